// The home screen's profile section and bestiary overlay live as long as the
// menu: what the player set in them is there at the next opening, and opening
// them while an online search runs leaves the search running.
#include <QComboBox>
#include <gtest/gtest.h>

#include "dev_server.h"
#include "program_fixture.h"
#include "room_server.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/profile/profile_ui.h"
#include "screens/social/bestiary_ui.h"
#include "screens/social/player_profile_ui.h"
#include "services/app/profile_manager.h"
#include "services/app/server_api.h"

namespace {

class ProgramMenuSections : public ProgramFixture {
 protected:
  void SetUp() override {
    DevRoomsOptions rooms;
    rooms.bot_wait_ms = 3'600'000;  // the searcher stays queued for the whole test
    server.set_room_options(rooms);
    server.set_match_content(&program_test::room_content().content.catalogs(), &program_test::room_content().rules);
    ASSERT_TRUE(server.start(0, {}));
    start_program(online_options(server.base_url()), 67);
    program->shown_window().resize(1280, 720);
    program->shown_window().show();
    step(2);
  }
  bool queued() const { return server.rooms().queue_size() == 1; }
  DevServer server;
};

TEST_F(ProgramMenuSections, ProfileAndBestiaryKeepTheirStateAcrossOpeningsWhileASearchRuns) {
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  choose_play(menu, "mp_casual");
  press_play(menu);
  ASSERT_TRUE(pump_until([&] { return menu->setup_form()->is_searching() && queued(); }))
      << menu->setup_form()->is_searching() << " " << server.rooms().queue_size() << "\n"
      << server.request_log().join('\n').toStdString();

  // The profile, twice, with a filter and a tab set in between.
  QTest::mouseClick(nav_button(menu, "profile"), Qt::LeftButton);
  step(2);
  ASSERT_EQ(main_menu(*program), menu) << "the profile mounted a screen of its own";
  ProfileUI* profile = menu->profile_screen();
  ASSERT_TRUE(profile && profile->isVisible());
  profile->set_current_tab(ProfileUI::HISTORY);
  QComboBox* queue_filter = profile->filter_box(0);
  ASSERT_GT(queue_filter->count(), 1);
  queue_filter->setCurrentIndex(1);
  Q_EMIT queue_filter->activated(1);
  const Dict filters = profile->filters();
  EXPECT_NE(dict_str(filters, "queue"), "all");
  menu->page_back();
  step(2);
  EXPECT_TRUE(menu->current_section().isEmpty());
  QTest::mouseClick(nav_button(menu, "profile"), Qt::LeftButton);
  step(2);
  EXPECT_EQ(menu->profile_screen(), profile) << "a new profile screen at the second opening";
  EXPECT_EQ(profile->current_tab(), int(ProfileUI::HISTORY));
  EXPECT_EQ(profile->filters(), filters);
  menu->page_back();
  step(2);

  // The bestiary, twice, with a filter and a selection in between. Its
  // backdrop is picked at its first opening, not when the menu made it.
  ASSERT_TRUE(menu->bestiary());
  EXPECT_EQ(menu->bestiary()->background_key(), "");
  QTest::mouseClick(nav_button(menu, "bestiary"), Qt::LeftButton);
  step(2);
  BestiaryUI* bestiary = menu->bestiary();
  ASSERT_TRUE(bestiary && bestiary->isVisible());
  const std::string backdrop = bestiary->background_key();
  EXPECT_EQ(backdrop.rfind("bg_main_menu", 0), 0u) << backdrop;
  ASSERT_GE(bestiary->groups(false).size(), 2u);
  const std::string faction = bestiary->groups(false)[1].id;
  const std::string card = bestiary->groups(false)[1].entries.front().id;
  bestiary->set_faction_filter(false, faction);
  bestiary->select(card, false);
  QTest::mouseClick(bestiary->back_button(), Qt::LeftButton);
  step(2);
  EXPECT_FALSE(menu->home_layer()->isHidden());
  QTest::mouseClick(nav_button(menu, "bestiary"), Qt::LeftButton);
  step(2);
  EXPECT_EQ(menu->bestiary(), bestiary);
  EXPECT_EQ(bestiary->filter(false), faction);
  EXPECT_EQ(bestiary->selected_id(), card);
  EXPECT_EQ(bestiary->background_key(), backdrop);
  QTest::mouseClick(bestiary->back_button(), Qt::LeftButton);
  step(2);

  // All the while the search went on, and nothing asked the server to end it.
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(main_menu(*program), menu);
  EXPECT_TRUE(menu->setup_form()->is_searching());
  EXPECT_TRUE(menu->hero()->searching());
  EXPECT_TRUE(queued());
  EXPECT_FALSE(server.request_log().join('\n').contains("WS cancel_find_match"));

  // The match settings opened now show the running search's form as it stands.
  menu->open_match_settings();
  step(2);
  EXPECT_TRUE(menu->setup_form()->isVisible());
  EXPECT_TRUE(menu->setup_form()->is_searching());
  EXPECT_TRUE(queued());
}

// The match settings' form stands under the compact rating header: the
// player's name and both ratings, and a rename shows at once.
TEST_F(ProgramMenuSections, TheSetUpFormShowsTheCompactRatingHeader) {
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  choose_play(menu, "mp_ranked");
  menu->open_match_settings();
  step(2);
  LobbySetupUI* form = menu->setup_form();
  ASSERT_TRUE(form->isVisible());
  auto* header = form->findChild<PlayerProfileUI*>();
  ASSERT_TRUE(header) << "the form holds no rating header";
  EXPECT_TRUE(header->isVisible());
  EXPECT_GE(header->height(), PlayerProfileUI::MIN_HEIGHT);
  EXPECT_EQ(header->name_text(), program->profile().display_name());
  EXPECT_FALSE(header->value_text(0).isEmpty());
  EXPECT_FALSE(header->value_text(1).isEmpty());
  program->profile().choose_name("Renamed Owl");
  step();
  EXPECT_EQ(header->name_text(), program->profile().display_name());
}

}  // namespace
