// The server's buy state adopted by an offscreen match screen: an unchanged
// full state (8 units, full rows), and one whose general row changed.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/dict.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/online_buy_sync.h"
#include "widget_bench_main.h"

namespace {

// Holds the card data, a board and the sync that applies states to it, and builds the state
// snapshots itself. Each benchmark applies one snapshot before the loop, so the timed calls meet a
// board that is already filled. The snapshots are also built beforehand, which leaves only apply
// in the measurement.
struct Table {
  FactionDatabase factions;
  CardDatabase cards;
  std::unique_ptr<GameBoard> board;
  std::unique_ptr<OnlineBuySync> sync;
  std::vector<std::string> ids;

  Table() {
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    cards.set_factions(&factions);
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    for (const CardPtr& c : cards.get_all_cards())
      if (!c->is_consumable) ids.push_back(c->id);
    board = std::make_unique<GameBoard>();
    board->resize(1280, 800);
    // The sync gets the address of a member, so a Table must stay where it was built; sync is
    // declared last and therefore destroyed before the cards.
    OnlineBuySync::Deps deps;
    deps.cards = &cards;
    sync = std::make_unique<OnlineBuySync>(deps);
  }
  Dict row(CardDropZone* zone, size_t offset) const {
    Dict out = Dict::array();
    // Takes consecutive ids from offset and wraps at the end of the list, so ids must not be
    // empty. With three slots, offset 40 gives ids 40, 41, 42 and offset 41 gives 41, 42, 43:
    // every slot changes.
    for (int i = 0; i < zone->max_slots(); ++i) out.push_back(ids[(offset + size_t(i)) % ids.size()]);
    return out;
  }
  Dict state(size_t general_offset) const {
    Dict units = Dict::array();
    for (int i = 0; i < 8 && i < board->player_zone->max_slots(); ++i)
      units.push_back(Dict{{"instance_key", "k" + std::to_string(i)}, {"card_id", ids[size_t(i)]}, {"slot", i},
                           {"attack", 2 + i}, {"health", 3 + i}, {"stack_count", 1}});
    // Only general_row depends on the argument; gold, racial row and units are the same in every
    // snapshot.
    return Dict{{"gold", 5},
                {"racial_row", row(board->racial_zone, 20)},
                {"general_row", row(board->shop_zone, general_offset)},
                {"board", units}};
  }
};

void BM_UnchangedState(benchmark::State& state) {
  Table t;
  const Dict snapshot = t.state(40);
  t.sync->apply(t.board.get(), snapshot);
  for (auto _ : state) t.sync->apply(t.board.get(), snapshot);
}
BENCHMARK(BM_UnchangedState)->Unit(benchmark::kMicrosecond);

void BM_OneChangedRow(benchmark::State& state) {
  Table t;
  const Dict a = t.state(40);
  const Dict b = t.state(41);
  t.sync->apply(t.board.get(), a);
  // State a was just applied, so the first timed call uses b. Alternating from there makes each
  // call differ from the one before.
  bool flip = false;
  for (auto _ : state) {
    t.sync->apply(t.board.get(), flip ? a : b);
    flip = !flip;
  }
}
BENCHMARK(BM_OneChangedRow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
