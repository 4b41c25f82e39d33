// The compact rating header: numbers without an account, placement labels
// and the faded icon while placement games are left (each rating on its own
// count), the league pulse on the manual frame clock, renaming.
#include "screens/social/player_profile_ui.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "social_test.h"

namespace {

class PlayerProfileUITest : public SocialPageTest {
 protected:
  void SetUp() override {
    start("player_profile_ui");
    player = std::make_unique<ProfileManager>(QString::fromStdString((user_dir / "profile.save").string()));
    // Sets a local name before any header exists, so the header has one to show without an
    // account.
    player->choose_name("Ann");
    ranks = std::make_unique<RankedManager>(QString(QUORVAL_CONTENT) + "/data/rules.json", *player, *i18n);
    ranks->set_server(api.get());
  }
  void TearDown() override {
    header.reset();
    finish();
  }
  PlayerProfileUI& make() {
    // The pulse runs on the fixture's frame clock, so an animation moves only when a test calls
    // frames.advance().
    header = std::make_unique<PlayerProfileUI>(PlayerProfileUI::Links{*ranks, *api, *player, *i18n, nullptr, &frames});
    header->resize(400, 90);
    header->show();
    return *header;
  }
  std::unique_ptr<ProfileManager> player;
  std::unique_ptr<RankedManager> ranks;
  std::unique_ptr<PlayerProfileUI> header;
};

}  // namespace

// Cell 0 is the duel rating from the rank manager, cell 1 the solo rating from the account,
// rounded to the nearest whole number. Expected values are read from those sources, so a changed
// starting rating does not break the test.
TEST_F(PlayerProfileUITest, WithoutAnAccountBothCellsShowNumbers) {
  PlayerProfileUI& h = make();
  EXPECT_EQ(h.name_text(), "Ann");
  const int r = ranks->current_elo();
  EXPECT_EQ(h.value_text(0), QString::number(r));
  EXPECT_EQ(h.value_color(0), RankedManager::get_league_color(ranks->get_league_id(r)));
  EXPECT_EQ(h.value_text(1), QString::number(static_cast<int>(std::lround(api->account().solo_mmr))));
  EXPECT_DOUBLE_EQ(h.icon_opacity(), 1.0);
  EXPECT_EQ(h.icon_key().toStdString(), dict_str(ranks->get_league_data(r), "icon"));
  // The duel tooltip names the league with its division.
  EXPECT_TRUE(h.value_tooltip(0).endsWith(QString::fromStdString(dict_str(ranks->get_league_data(r), "label"))));
}

TEST_F(PlayerProfileUITest, PlacementLabelsFadeTheIconAndEachRatingFollowsItsOwnCount) {
  ASSERT_TRUE(sign_up("Ann"));
  PlayerProfileUI& h = make();
  struct Case {
    int duel_left, solo_left;
  };
  // Placement left in duel only, in solo only, then in neither. The icon belongs to the duel
  // rating: with {0, 2} the solo cell shows its gold label while the icon stays at full opacity.
  for (const Case c : {Case{3, 0}, Case{0, 2}, Case{0, 0}}) {
    api->set_qualifying_left(c.duel_left, c.solo_left);
    h.refresh();
    const QString duel_label =
        RankedManager::qualifying_label(*i18n, ranks->online_qualifying_left(), ranks->online_qualifying_games());
    const QString solo_label =
        RankedManager::qualifying_label(*i18n, ranks->solo_qualifying_left(), ranks->solo_qualifying_games());
    // A label must be empty exactly when no games are left; otherwise the comparisons below could
    // pass on two empty texts.
    ASSERT_EQ(duel_label.isEmpty(), c.duel_left == 0);
    ASSERT_EQ(solo_label.isEmpty(), c.solo_left == 0);
    if (c.duel_left > 0) {
      EXPECT_EQ(h.value_text(0), duel_label);
      EXPECT_EQ(h.value_color(0), UITokens::GOLD);
      EXPECT_DOUBLE_EQ(h.icon_opacity(), PlayerProfileUI::PLACEMENT_OPACITY);
      EXPECT_TRUE(h.value_tooltip(0).endsWith(
          QString::fromStdString(i18n->t("ui.league.qualifying_hint", Dict{{"n", c.duel_left}}))));
    } else {
      EXPECT_EQ(h.value_text(0), QString::number(ranks->current_elo()));
      EXPECT_DOUBLE_EQ(h.icon_opacity(), 1.0);
    }
    if (c.solo_left > 0) {
      EXPECT_EQ(h.value_text(1), solo_label);
      EXPECT_EQ(h.value_color(1), UITokens::GOLD);
    } else {
      EXPECT_EQ(h.value_text(1), QString::number(static_cast<int>(std::lround(api->account().solo_mmr))));
    }
  }
}

TEST_F(PlayerProfileUITest, ALeagueChangePulsesUpOrDownAndBack) {
  PlayerProfileUI& h = make();
  const std::pair<bool, double> cases[] = {{true, PlayerProfileUI::PULSE_UP}, {false, PlayerProfileUI::PULSE_DOWN}};
  for (const auto& [up, peak] : cases) {
    // Both cases name the same leagues, so the direction must come from the sign of the rating
    // change: +12 grows the icon, -12 shrinks it.
    Q_EMIT ranks->rank_changed("silver", "gold", up ? 12 : -12);
    EXPECT_TRUE(h.pulsing());
    frames.advance(PlayerProfileUI::PULSE_OUT_SEC);
    EXPECT_NEAR(h.icon_scale(), peak, 0.02) << up;
    // The extra 0.05 s carries the clock past the end, where the scale must be back at 1 and the
    // pulse marked as over.
    frames.advance(PlayerProfileUI::PULSE_BACK_SEC + 0.05);
    EXPECT_NEAR(h.icon_scale(), 1.0, 1e-9) << up;
    EXPECT_FALSE(h.pulsing());
  }
  // A second change during a pulse starts it again from 1.
  Q_EMIT ranks->rank_changed("silver", "gold", 5);
  frames.advance(0.1);
  EXPECT_GT(h.icon_scale(), 1.0);
  // Sent while the icon is still enlarged. The scale must read 1 before any further frame, so the
  // downward pulse does not start from the leftover size of the upward one.
  Q_EMIT ranks->rank_changed("gold", "silver", -5);
  EXPECT_DOUBLE_EQ(h.icon_scale(), 1.0);
  frames.advance(PlayerProfileUI::PULSE_OUT_SEC);
  EXPECT_NEAR(h.icon_scale(), PlayerProfileUI::PULSE_DOWN, 0.02);
}

TEST_F(PlayerProfileUITest, RenamingShowsTheNewNameAtOnce) {
  PlayerProfileUI& h = make();
  // No refresh() follows: the header has to react to the profile's change by itself.
  player->choose_name("Bea");
  EXPECT_EQ(h.name_text(), "Bea");
}
