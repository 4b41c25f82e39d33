// The hero pool handed to bots and the two heroes of the match.
#include <gtest/gtest.h>

#include <set>

#include "core/log.h"
#include "match_fixture.h"

using match_test::MatchFixture;

namespace {

HeroData make_hero(const std::string& id, int health = 40) {
  HeroData h;
  h.id = id;
  h.max_health = health;
  return h;
}

// The ids run from hero_0 to hero_(n-1) in order, all different, so a repeated id in a test can
// only come from the pool.
std::vector<HeroData> roster(int n) {
  std::vector<HeroData> heroes;
  for (int i = 0; i < n; ++i) heroes.push_back(make_hero("hero_" + std::to_string(i)));
  return heroes;
}

// Records what the hero manager announces: hero choices and health changes from the bus, and the
// end of a match from the player state. Tests compare the whole lists, so a signal sent twice
// fails as surely as one that is missing.
class HeroManagerTest : public MatchFixture {
 protected:
  // A seeded picker in place of the match's hero stream.
  const HeroManager::Picker shuffle = [this](int64_t lo, int64_t hi) { return random.range(lo, hi); };
  // The base SetUp comes first because it provides the bus and the player that the listeners
  // connect to.
  void SetUp() override {
    MatchFixture::SetUp();
    QObject::connect(bus.get(), &EventBus::hero_selected,
                     [this](bool is_player, const std::string& id) { selected.push_back({is_player, id}); });
    QObject::connect(bus.get(), &EventBus::hero_health_changed,
                     [this](bool is_player, int hp) { health.push_back({is_player, hp}); });
    QObject::connect(player.get(), &PlayerState::game_over, [this](bool won) { game_overs.push_back(won); });
  }

  std::vector<std::pair<bool, std::string>> selected;
  std::vector<std::pair<bool, int>> health;
  std::vector<bool> game_overs;
};

// Asks for 3 + 1 + 2 + 4 = 10 heroes from a pool of 7. The first three calls take 6, so the last
// gets the single hero left, and together they hand out each hero once.
TEST_F(HeroManagerTest, DraftChoicesNeverRepeatAHero) {
  hero_manager->initialize_pool(roster(7), shuffle);
  std::set<std::string> seen;
  for (int amount : {3, 1, 2, 4}) {
    for (const HeroData& h : hero_manager->get_draft_choices(amount)) {
      EXPECT_TRUE(seen.insert(h.id).second) << h.id << " handed out twice";
    }
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(hero_manager->pool_size(), 0u);
}

// Asking for zero or fewer returns nothing and takes nothing: both heroes are still there for the
// call that asks for three.
TEST_F(HeroManagerTest, AnExhaustedPoolHandsOutWhatIsLeft) {
  hero_manager->initialize_pool(roster(2), shuffle);
  EXPECT_TRUE(hero_manager->get_draft_choices(0).empty());
  EXPECT_TRUE(hero_manager->get_draft_choices(-2).empty());
  EXPECT_EQ(hero_manager->get_draft_choices(3).size(), 2u);
  EXPECT_EQ(hero_manager->pool_size(), 0u);
  EXPECT_TRUE(hero_manager->get_draft_choices(1).empty());
}

TEST_F(HeroManagerTest, ChoicesComeOffTheEndOfThePool) {
  hero_manager->initialize_pool(roster(5), shuffle);
  // A copy taken before the draft, because drafting removes heroes from the pool itself.
  const std::vector<HeroData> pool = hero_manager->pool();
  const std::vector<HeroData> taken = hero_manager->get_draft_choices(2);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].id, pool[4].id);
  EXPECT_EQ(taken[1].id, pool[3].id);
}

// Thirteen heroes go in and twelve stay, since the one with an empty id is left out. The set of
// ids shows that shuffling neither lost nor doubled one.
TEST_F(HeroManagerTest, ThePoolIsRefilledAndShuffled) {
  std::vector<HeroData> heroes = roster(12);
  heroes.push_back(make_hero(""));  // not a hero
  hero_manager->initialize_pool(heroes, shuffle);
  EXPECT_EQ(hero_manager->pool_size(), 12u);
  std::vector<std::string> order;
  for (const HeroData& h : hero_manager->pool()) order.push_back(h.id);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 12u);
  // Twelve heroes left in catalogue order by a shuffle is a one-in-479001600 chance.
  std::vector<std::string> catalogue;
  for (const HeroData& h : roster(12)) catalogue.push_back(h.id);
  EXPECT_NE(order, catalogue);

  // Refilling replaces the pool: 3 heroes, not 12 + 3.
  hero_manager->initialize_pool(roster(3), shuffle);
  EXPECT_EQ(hero_manager->pool_size(), 3u) << "a new match starts from a new pool";
}

TEST_F(HeroManagerTest, SelectingTheLocalHeroHealsThePlayerToItsMaximum) {
  // Brings the player from 100 to 30 hit points, so that choosing the knight, whose maximum is 50,
  // visibly heals.
  player->show_hp(player->current_hp() - (70));
  std::vector<std::array<int, 3>> hp;
  // Connected after the drop, so it hears only the selection: from 30 to 50 with a maximum of 50.
  // The health list has listened since SetUp and therefore holds the 30 as well.
  QObject::connect(player.get(), &PlayerState::hp_changed, [&hp](int a, int b, int c) { hp.push_back({a, b, c}); });
  hero_manager->select_hero(true, hero("knight"));
  EXPECT_EQ(player->current_hp(), 50);
  EXPECT_EQ(player->get_max_hp(), 50);
  EXPECT_EQ(hero_manager->player_hero_health(), 50);
  ASSERT_EQ(hp.size(), 1u);
  EXPECT_EQ(hp[0], (std::array<int, 3>{30, 50, 50}));
  EXPECT_EQ(selected, (std::vector<std::pair<bool, std::string>>{{true, "knight"}}));
  EXPECT_EQ(health, (std::vector<std::pair<bool, int>>{{true, 30}, {true, 50}}));
}

// Damage belongs to the hero that took it: the witch falls from 30 to 18, yet the knight who
// replaces her starts at his full 50.
TEST_F(HeroManagerTest, ANewEnemyHeroComesAtFullHealth) {
  hero_manager->select_hero(false, hero("witch"));
  hero_manager->apply_damage(false, 12);
  EXPECT_EQ(hero_manager->enemy_health(), 18);
  hero_manager->select_hero(false, hero("knight"));
  EXPECT_EQ(hero_manager->enemy_health(), 50);
  EXPECT_EQ(selected.back(), (std::pair<bool, std::string>{false, "knight"}));
  EXPECT_EQ(health.back(), (std::pair<bool, int>{false, 50}));
}

// The opponent's hit points live in the local seat's view: a view taken
// between settlements keeps what the fight showed, another seat shown reads
// its own rival, and a watched fight's side leaves the seats' rivals alone.
TEST_F(HeroManagerTest, TheShownOpponentIsARivalOfTheSeatsView) {
  // Two rivals with 41 and 42 hit points, different so that each check shows which one was read.
  SeatView view;
  view.seat = 0;
  for (int i = 1; i <= 2; ++i) {
    RivalSeatView r;
    r.index = i;
    r.hp = 40 + i;
    view.rivals.push_back(r);
  }
  player->take_view(view);
  // No opponent has been chosen yet (-1), so the enemy health falls back to the first rival.
  EXPECT_EQ(player->opponent_seat(), -1);
  EXPECT_EQ(hero_manager->enemy_health(), 41) << "the first rival, as in a duel";

  hero_manager->select_hero(false, hero("witch"));
  hero_manager->show_enemy_seat(2, 42);
  hero_manager->apply_damage(false, 12);
  EXPECT_EQ(hero_manager->enemy_seat(), 2);
  EXPECT_EQ(hero_manager->enemy_health(), 30);
  // The same view again, still giving seat 2 its old 42. The shown rival keeps its 42 - 12 = 30,
  // otherwise damage already seen would be undone on screen.
  player->take_view(view);
  EXPECT_EQ(hero_manager->enemy_health(), 30) << "a buy-phase view keeps the hit points the fight showed";
  EXPECT_EQ(player->view().rivals[0].hp, 41) << "the other rival follows the view";

  // The watched side has hit points of its own: its 7 must not be written into either rival, which
  // the checks on both rivals confirm further down.
  hero_manager->show_enemy_seat(PlayerState::WATCHED_SIDE, 7);
  EXPECT_EQ(hero_manager->enemy_health(), 7);
  hero_manager->show_enemy_seat(2, 30);
  EXPECT_EQ(hero_manager->enemy_health(), 30);
  EXPECT_EQ(player->view().rivals[0].hp, 41);
  EXPECT_EQ(player->view().rivals[1].hp, 30);

  player->reset_match_state();
  EXPECT_EQ(hero_manager->enemy_seat(), -1);
  EXPECT_EQ(hero_manager->enemy_health(), 0);
}

// A null hero is logged and changes nothing: no hero is stored and no selection is announced.
TEST_F(HeroManagerTest, ANullHeroIsRefused) {
  LogCapture log;
  hero_manager->select_hero(true, nullptr);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "HeroManager.select_hero: hero is null."));
  EXPECT_FALSE(hero_manager->player_hero.has_value());
  EXPECT_TRUE(selected.empty());
}

// No damage ends nothing. A blow of 100 against 30 hit points stops at 0 and announces the win,
// and later blows at 0 stay silent, so the match cannot be won twice.
TEST_F(HeroManagerTest, FellingTheEnemyWinsTheDuelOnce) {
  hero_manager->select_hero(false, hero("witch"));
  hero_manager->apply_damage(false, 0);
  hero_manager->apply_damage(false, 100);
  EXPECT_EQ(hero_manager->enemy_health(), 0);
  EXPECT_EQ(game_overs, std::vector<bool>{true});
  hero_manager->apply_damage(false, 5);
  EXPECT_EQ(game_overs, std::vector<bool>{true}) << "a hero already at 0 ends nothing again";
}

TEST_F(HeroManagerTest, DamageWithoutAnEnemyHeroIsIgnored) {
  health.clear();
  hero_manager->apply_damage(false, 10);
  EXPECT_TRUE(health.empty());
  EXPECT_TRUE(game_overs.empty());
}

// Only a plain duel is won by felling the enemy. An offline royale counts a kill and goes on,
// while an online royale and a watched match do neither.
TEST_F(HeroManagerTest, WhoDecidesWhenTheEnemyFalls) {
  struct Row {
    bool offline_royale, online_royale, watch_only;
    int kills, wins;
  };
  const Row rows[] = {{true, false, false, 1, 0}, {false, true, false, 0, 0}, {false, false, true, 0, 0},
                      {false, false, false, 0, 1}};
  for (const Row& row : rows) {
    offline_royale = row.offline_royale;
    online_royale = row.online_royale;
    watch_only = row.watch_only;
    opponents_killed = 0;
    game_overs.clear();
    // Choosing the witch again restores her 30 hit points for each row. Without it she would stay
    // at 0 after the first row, and a hero at 0 triggers nothing.
    hero_manager->select_hero(false, hero("witch"));
    hero_manager->apply_damage(false, 30);
    EXPECT_EQ(opponents_killed, row.kills);
    EXPECT_EQ(static_cast<int>(game_overs.size()), row.wins);
  }
}

// The local hero has no separate health: 30 - 10 = 20 reads the same from the player state and the
// manager. The next 25 fells the hero, and the player state reports the loss.
TEST_F(HeroManagerTest, DamageToThePlayerGoesThroughThePlayerState) {
  hero_manager->select_hero(true, hero("witch"));
  hero_manager->apply_damage(true, 10);
  EXPECT_EQ(player->current_hp(), 20);
  EXPECT_EQ(hero_manager->player_hero_health(), 20);
  hero_manager->apply_damage(true, 25);
  EXPECT_EQ(game_overs, std::vector<bool>{false});
}

// With no hero chosen both health readings are 0, while the player's maximum returns to the
// default instead of keeping the knight's 50.
TEST_F(HeroManagerTest, ClearingForgetsBothHeroes) {
  hero_manager->select_hero(true, hero("knight"));
  hero_manager->select_hero(false, hero("witch"));
  hero_manager->clear_heroes();
  EXPECT_FALSE(hero_manager->player_hero.has_value());
  EXPECT_FALSE(hero_manager->enemy_hero.has_value());
  EXPECT_EQ(hero_manager->player_hero_health(), 0);
  EXPECT_EQ(hero_manager->enemy_health(), 0);
  EXPECT_EQ(player->get_max_hp(), PlayerState::DEFAULT_HERO_HP);
}

}  // namespace
