#pragma once
// A whole local duel, headless, on the packaged content: the lifecycle, the
// shop, the combat driver on plain boards and the duel bot. The duel tests
// and the match recorder's tests play their matches on it. Time runs on the
// manual clock and the frame clock.
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "game_manager_fixture.h"
#include "model/combat/combat_rules.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "services/match/combat_bot_screen.h"
#include "services/match/combat_controller.h"
#include "services/match/memory_combat_board.h"
#include "services/match/shop_controller.h"
#include "services/match/task_pool.h"

namespace gm_test {

class LocalDuelFixture : public GameManagerFixture {
 protected:
  void SetUp() override {
    GameManagerFixture::SetUp();
    LogCapture quiet;
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    real_cards.set_factions(&factions);
    real_cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    real_heroes.set_factions(&factions);
    real_heroes.load_database_from_json(Paths::content_path(HeroDatabase::DEFAULT_PATH));
    gm->set_card_database(&real_cards);
    gm->set_hero_database(&real_heroes);
    gm->set_faction_database(&factions);
    player->set_hero_database(&real_heroes);

    driver = std::make_unique<CombatController>(bus.get(), player.get(), hero_manager.get(), &frames);
    driver->set_links(links);
    driver->set_board(&board);
    driver->set_task_pool(&tasks);
    driver->set_card_database(&real_cards);
    shop = std::make_unique<ShopController>(bus.get(), player.get(), &frames);
    shop->set_links(links);
    shop->set_card_database(&real_cards);
    shop->set_faction_database(&factions);
    bot_screen = std::make_unique<CombatBotScreen>(driver.get());
    gm->wire_shop(shop.get());
    gm->wire_combat_driver(driver.get());
    bots.screen = bot_screen.get();
  }

  void TearDown() override {
    gm.reset();
    shop.reset();
    driver.reset();
    GameManagerFixture::TearDown();
  }

  void step(int frames_count = 1) {
    for (int i = 0; i < frames_count; ++i) {
      clock.advance(FrameClock::FRAME_SECONDS);
      frames.step();
    }
  }

  // The scripted player's side of a fight: the first ready unit at its
  // first legal target, else the end of the turn.
  void play_fight() {
    for (int guard = 0; guard < 20000 && gm->match_active() && gm->current_phase() == MatchPhase::COMBAT; ++guard) {
      if (driver->is_combat_active() && driver->is_local_turn() && !driver->is_presenting()) {
        const CombatState* state = driver->get_state();
        const int me = driver->local_side;
        bool acted = false;
        for (const CombatUnit* u : CombatRules::ready_attackers(*state, me)) {
          const std::vector<TargetRef> targets = CombatRules::attack_targets(*state, u);
          if (targets.empty()) continue;
          acted = driver->submit_action(CombatAction::attack(me, u->uid, targets.front())).empty();
          if (acted) break;
        }
        if (!acted) driver->end_local_turn();
      }
      step();
    }
  }

  // Both heroes chosen, humans against undeads; seed 0 takes one from the fixture's generator.
  MatchConfig duel_config(const std::string& difficulty, int64_t seed = 0) {
    random.seed(4242);
    MatchConfig config;
    config.player_hero = real_heroes.get_all_hero_data().front().id;
    config.enemy_hero = real_heroes.get_all_hero_data().back().id;
    config.player_faction = "humans";
    config.enemy_faction = "undeads";
    config.ai_difficulty = difficulty;
    config.match_seed = seed;
    return config;
  }

  FactionDatabase factions;
  CardDatabase real_cards;
  HeroDatabase real_heroes;
  MemoryCombatBoard board;
  SyncTaskPool tasks;
  std::unique_ptr<CombatController> driver;
  std::unique_ptr<ShopController> shop;
  std::unique_ptr<CombatBotScreen> bot_screen;
};

}  // namespace gm_test
