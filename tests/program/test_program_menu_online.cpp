// The main menu over the program's own account and server services, against
// the development server in this process: the play block's rating line, the
// eyebrow's season and the tournaments poster's badge follow what the server
// answers.
#include <QLabel>
#include <gtest/gtest.h>

#include "../services/app/journal_player.h"
#include "../tools/devserver/room_player.h"
#include "menu_drive.h"
#include "model/data/i18n_manager.h"
#include "program_fixture.h"
#include "screens/home/menu_hero.h"
#include "screens/home/menu_poster_tile.h"
#include "screens/home/menu_posters.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/menu_background.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"

namespace {

using room_test::RoomServer;

// The development server sits in a member, so it exists before SetUp runs; its address has to be
// known when the options are built, ahead of the program's start.
class ProgramMenuOnline : public ProgramFixture {
 protected:
  void SetUp() override {
    const Program::Options options = online_options(rs.server->base_url());
    start_program(options, 41);
    step(2);
  }
  // Looks the text up through the running program's own translator, so the expectations hold in
  // whichever language is active.
  std::string t(const std::string& key, const Dict& params = Dict::object()) {
    return program->content().i18n()->t(key, params);
  }
  // The group goes first because a variant's index counts only within its group. A mode its group
  // doesn't list matches nothing in the loop, and set_variant is then never called.
  void choose(const std::string& mode) {
    MenuHero* hero = main_menu(*program)->hero();
    const int group = HomeModeChoice::group_of(mode);
    hero->set_mode(group, false);
    const auto& variants = HomeModeChoice::modes()[size_t(group)].variants;
    for (size_t i = 0; i < variants.size(); ++i)
      if (variants[i] == mode) hero->set_variant(int(i));
  }
  RoomServer rs;
};

TEST_F(ProgramMenuOnline, TheRatingLineShowsForRatedModesOnceThereIsAnAccount) {
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  choose("mp_ranked");
  // isHidden reads the label's own flag, while isVisible would also depend on every parent widget
  // being shown.
  EXPECT_TRUE(menu->hero()->rating_line()->isHidden()) << "no account yet";

  QString token;
  // The answer arrives through the callback, which writes to the local token by reference; pumping
  // until it is filled keeps that local alive for the write.
  program->server().ensure_account("Ann", true, [&](const QString& got) { token = got; });
  ASSERT_TRUE(pump_until([&] { return !token.isEmpty(); }));
  step(2);
  QLabel* line = menu->hero()->rating_line();
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->toolTip().toStdString(), t("ui.rating.kind.duel"));
  RankedManager& ranked = program->ranked();
  const QString qualifying = RankedManager::qualifying_label(*program->content().i18n(), ranked.online_qualifying_left(),
                                                             ranked.online_qualifying_games());
  // A player still in placement games sees how far along they are instead of a number.
  if (!qualifying.isEmpty()) EXPECT_EQ(line->text(), qualifying);
  else EXPECT_TRUE(line->text().contains(QString::number(ranked.current_elo()))) << line->text().toStdString();

  // The same label pointer is checked through both mode changes: hidden for the local mode, then
  // back with another tooltip.
  choose("sp_1v1");
  EXPECT_TRUE(line->isHidden()) << "a local mode has no rating";
  choose("sr_1v1");
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->toolTip().toStdString(), t("ui.rating.kind.solo"));
}

TEST_F(ProgramMenuOnline, TheEyebrowCarriesTheSeasonAndThePosterTheTournamentBadge) {
  MainMenuUI* menu = main_menu(*program);
  ASSERT_TRUE(menu);
  // Found by object name, so renaming the label in the menu stops the test at the next line.
  auto* eyebrow = menu->hero()->findChild<QLabel*>("HeroEyebrow");
  ASSERT_TRUE(eyebrow);
  const QString stage = QString::fromStdString(t("ui.build.stage")).toUpper();
  EXPECT_EQ(eyebrow->text(), stage);

  // The signal is emitted by hand, so no request is involved, and the text is checked without a
  // frame in between. 2 * 86400 - 60 is 172740 seconds, a minute short of two days, yet the line
  // must say 2: a started day counts as whole, where rounding down would give 1.
  Q_EMIT program->server().player_data().season_received(Dict{{"id", 3}, {"seconds_left", 2 * 86400 - 60}});
  const QString season = QString::fromStdString(t("ui.season.line", Dict{{"n", 3}, {"days", 2}})).toUpper();
  EXPECT_EQ(eyebrow->text(), stage + QStringLiteral(" · ") + season);
  // A failed request answers an empty record: the stage alone again.
  Q_EMIT program->server().player_data().season_received(Dict::object());
  EXPECT_EQ(eyebrow->text(), stage);

  MenuPosterTile* poster = menu->posters()->tiles.at("tournaments");
  EXPECT_FALSE(poster->badge_shown());
  const Dict due{{"id", "t1"}, {"phase", "checkin"}, {"me", Dict{{"registered", true}, {"checked_in", false}}}};
  const Dict done{{"id", "t1"}, {"phase", "checkin"}, {"me", Dict{{"registered", true}, {"checked_in", true}}}};
  // The entry that still needs a check-in comes second, so looking at the first tournament alone
  // would miss the badge.
  Q_EMIT program->server().tournaments().my_tournaments_received(Dict{{"tournaments", Dict::array({done, due})}});
  EXPECT_TRUE(poster->badge_shown());
  Q_EMIT program->server().tournaments().my_tournaments_received(Dict{{"tournaments", Dict::array({done})}});
  EXPECT_FALSE(poster->badge_shown()) << "lost at the next answer that needs nothing";
}

// Only the player for the Music role gets the journal, the other roles a null one, so the size of
// music counts music entries without card or interface sounds.
class ProgramMenuMusic : public ProgramFixture {
 protected:
  void SetUp() override {
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    options.player_factory = [this](AudioManager::Role role) {
      return std::make_unique<JournalPlayer>(role == AudioManager::Role::Music ? &music : nullptr, true);
    };
    start_program(options, 43);
    step(90);  // the music's fade
  }
  std::vector<std::string> music;
};

// The menu plays one of its tracks; a new menu while it still plays lets it
// play on, and after other music a new menu picks a track again.
TEST_F(ProgramMenuMusic, ANewMenuLetsTheMenuTrackPlayOn) {
  ASSERT_TRUE(main_menu(*program));
  const std::string track = MenuBackground::menu_track();
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  ASSERT_EQ(track.rfind(MenuBackground::MENU_TRACK, 0), 0u) << track;
  ASSERT_EQ(music.size(), 1u);
  EXPECT_NE(music[0].find("bgm_main_menu"), std::string::npos) << music[0];

  program->scenes().open_main_menu();
  // As many frames as SetUp waits, so a restarted track would have had time to reach the journal.
  step(90);
  EXPECT_EQ(music.size(), 1u) << "not restarted";

  program->audio().play_music(program->assets().get_audio("bgm_combat"), 0.0);
  step(2);
  program->scenes().open_main_menu();
  step(90);
  // One entry from the first menu, one for the combat music and one for the new pick make 3; the
  // last must be a menu track again.
  ASSERT_GE(music.size(), 3u);
  EXPECT_NE(music.back().find("bgm_main_menu"), std::string::npos) << music.back();
}

}  // namespace
