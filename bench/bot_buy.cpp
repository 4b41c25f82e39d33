// One off-screen bot buy turn on the packaged cards: a royale bot at its
// fifth turn with a half-full board and gold to spend.
#include <benchmark/benchmark.h>

#include "ai/model/bot_buy_turn_seat.h"
#include "ai/model/offscreen_buy_model.h"
#include "ai/model/shared_fight_catalog.h"
#include "core/paths.h"
#include "data/card_database.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "data/hero_database.h"
#include "match/rules/shop_rules.h"

namespace {

struct Content_ {
  CardDatabase cards;
  FactionDatabase factions;
  HeroDatabase heroes;
  Content_() {
    Paths::set_content(QUORVAL_BENCH_CONTENT);
    cards.load_database_from_json();
    factions.load_from_json();
    heroes.load_database_from_json();
    Content::set_cards(&cards);
    Content::set_factions(&factions);
    Content::set_heroes(&heroes);
  }
};

void BM_OffscreenBuyTurn(benchmark::State& state) {
  static Content_ content;
  const auto catalog = SharedFightCatalog::get_catalog();
  const CardPool start_pool = ShopRules::initial_pool(content.cards.get_all_cards(), 10);
  BotBuySeat proto;
  proto.rng.set_seed(42);
  proto.initialize("humans", "", "hard");
  proto.participant_id = "ai_1";
  proto.is_combat_focus = false;
  proto.bind_random_hero();
  proto.tavern_tier = 3;
  proto.sync_upgrade_cost();
  proto.buy_turns_taken = 5;
  proto.fill_racial();
  for (size_t i = 0; i < 4 && i < proto.racial_offers.size(); ++i)
    proto.unit_board.push_back(BoardRow{{"card_id", proto.racial_offers[i]}, {"slot", static_cast<int>(i)}});
  proto.gold = 12;

  for (auto _ : state) {
    state.PauseTiming();
    CardPool pool = start_pool;
    BotBuySeat seat = proto;
    seat.env.shared_pool = &pool;
    state.ResumeTiming();
    BotBuyModel::play(seat, catalog);
    benchmark::DoNotOptimize(seat.unit_board.data());
  }
}
BENCHMARK(BM_OffscreenBuyTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
