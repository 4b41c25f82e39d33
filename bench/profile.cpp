// The profile screen's heaviest builds: a 50-item history page with boards
// (aim: under 16 ms), a 12-player match card (under 20 ms) and the overview
// (under 10 ms), each laid out in a window-sized screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QTemporaryDir>
#include <memory>

#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/profile/history_view.h"
#include "screens/profile/profile_ui.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/services.h"
#include "bench_catalogs.h"
#include "fixed_names.h"
#include "widget_bench_main.h"

namespace {

// Holds the catalogs, the stand-alone services and the row context that the three benchmarks
// share, and makes test boards and screens from them. The constructor's body runs after all
// members are built, so a member whose own constructor read the user data path would not see the
// one set here.
struct Env {
  Env() {
    Paths::set_user_data(dir.path().toStdString());
    i18n.switch_language("en", false);
    bench::load_catalogs(i18n, factions, cards, heroes);
    rows.i18n = &i18n;
    rows.factions = &factions;
    rows.heroes = &heroes;
    rows.cards = &cards;
    rows.art = &art;
    // A fixed time keeps the rows the same from run to run. It lies 13 days and 22 hours after the
    // ended_at of the history rows below.
    rows.now_unix = [] { return int64_t(1800000000); };
  }
  // Picks a card by index and wraps round at the end of the catalog, so the cards must be loaded
  // and not empty, or the modulo divides by zero. Index 13 gives attack 4 and health 7; health is
  // at least 1 because of the + 1.
  Dict unit(size_t i) const {
    const auto& all = cards.all_cards();
    return Dict{{"card_id", all[i % all.size()]->id}, {"attack", int(i % 9)}, {"health", int(i % 7 + 1)}, {"stack_count", 1}};
  }
  // Each seed takes its own run of seven indices: seed 2 covers 14 to 20 and seed 3 goes on at 21.
  // Boards therefore differ in their cards until the catalog wraps round.
  Dict board(size_t seed) const {
    Dict b = Dict::array();
    for (size_t k = 0; k < 7; ++k) b.push_back(unit(seed * 7 + k));
    return b;
  }
  std::unique_ptr<ProfileUI> screen() {
    ProfileUI::Links links{server, i18n, ranks, rows};
    auto ui = std::make_unique<ProfileUI>(std::move(links));
    // The screen is given a size but is not shown here, which is why the benchmarks activate the
    // layouts themselves.
    ui->resize(1920, 1080);
    return ui;
  }
  // dir has to come before server and player, whose initialisers build file paths from it. In the
  // same way secrets, names, clock and frames precede server, and player and i18n precede ranks.
  QTemporaryDir dir;
  I18nManager i18n{Services::packaged_i18n_setup()};
  FactionDatabase factions;
  CardDatabase cards;
  HeroDatabase heroes;
  ArtManager art{false};
  HistoryContext rows;
  MemorySecretStore secrets;
  FixedNames names;
  ManualClock clock{1.0};
  FrameClock frames;
  // Nothing listens there: the benchmarks hand the answers in themselves.
  ServerAPI server{"http://127.0.0.1:9", dir.filePath("account.cfg"), secrets, names, clock, frames};
  ProfileManager player{dir.filePath("profile.save")};
  RankedManager ranks{QString::fromStdString(Paths::content_path(RankedManager::RULES_PATH)), player, i18n};
};

// Built on the first call and kept until the program ends. The benchmarks call it before their
// loops, so loading the catalogs is not in any timing.
Env& env() {
  static Env e;
  return e;
}

void history_page_50(benchmark::State& state) {
  Env& e = env();
  Dict items = Dict::array();
  for (int i = 0; i < 50; ++i)
    items.push_back(Dict{{"match_id", "m" + std::to_string(i)}, {"queue", "duel_ranked"}, {"mode", "online_1v1"},
                         {"result", i % 2 ? "win" : "loss"}, {"ended_at", "2027-01-01T10:00:00Z"}, {"rounds", 9},
                         {"rating", Dict{{"kind", "duel"}, {"delta", 12}, {"after", 1200}}},
                         {"me", Dict{{"faction", "humans"}, {"hero_id", "hero_hum_king"}, {"final_board", e.board(size_t(i))}}},
                         {"opponent", Dict{{"name", "Bob"}, {"faction", "undeads"}}}});
  std::unique_ptr<ProfileUI> ui = e.screen();
  // Selected once before the loop, so the switch of tab is not timed.
  ui->set_current_tab(ProfileUI::HISTORY);
  for (auto _ : state) {
    // The answer around items is put together inside the loop, so building it is part of the time;
    // the two benchmarks below build theirs beforehand.
    Q_EMIT e.server.player_data().matches_received(Dict{{"items", items}, {"next", nullptr}});
    ui->history_scroll()->widget()->layout()->activate();
    QApplication::processEvents();  // the frame after: old rows go, new ones show
    // processEvents() does not by itself carry out a deleteLater() made outside an event loop.
    // Sending the DeferredDelete events by hand frees such widgets in the pass that dropped them;
    // otherwise they would pile up from pass to pass and their cost would be missed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(history_page_50)->Unit(benchmark::kMillisecond);

void match_card_12(benchmark::State& state) {
  Env& e = env();
  Dict players = Dict::array();
  // Boards 1 to 12 use card indices 7 to 90 before wrapping, which gives the card 84 units to
  // show.
  for (int p = 1; p <= 12; ++p)
    players.push_back(Dict{{"name", "P" + std::to_string(p)}, {"placement", p}, {"seat", p}, {"faction", "evolphs"},
                           {"hero_id", "hero_evo_kzarr"}, {"final_board", e.board(size_t(p))},
                           {"rating", Dict{{"kind", "royale"}, {"delta", -4}, {"after", 1100}}}});
  Dict log = Dict::array();
  for (int r = 1; r <= 14; ++r) log.push_back(Dict{{"round", r}, {"seat", r % 12}});
  const Dict details{{"id", "r1"}, {"rounds", 14}, {"duration_sec", 900}, {"players", players}, {"rounds_log", log}};
  std::unique_ptr<ProfileUI> ui = e.screen();
  for (auto _ : state) {
    Q_EMIT e.server.archive().match_details_received(details);
    ui->card()->layout()->activate();
    QApplication::processEvents();  // the frame after: old rows go, new ones show
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(match_card_12)->Unit(benchmark::kMillisecond);

void overview(benchmark::State& state) {
  Env& e = env();
  Dict history = Dict::array();
  // Since 37 and 300 share no factor, the 200 ratings are all different and swing between 1000 and
  // 1299: entry 8 is 1296 and entry 9 drops to 1033.
  for (int i = 0; i < 200; ++i) history.push_back(Dict{{"mmr_after", 1000 + (i * 37) % 300}});
  const Dict profile{{"username", "Ann"}, {"mmr", 1300}, {"rank", Dict{{"id", "gold"}}}, {"solo_mmr", 1200},
                     {"solo_games", 9}, {"totals", Dict{{"games", 120}, {"vs_bot_games", 40}, {"current_streak", 3}}},
                     {"by_queue", Dict{{"ranked", Dict{{"winrate", 55.5}}}}},
                     {"factions", Dict::array({Dict{{"id", "humans"}, {"games", 50}}})},
                     {"heroes", Dict::array({Dict{{"id", "hero_hum_king"}, {"games", 30}}})},
                     {"mmr_history", history}};
  std::unique_ptr<ProfileUI> ui = e.screen();
  for (auto _ : state) {
    Q_EMIT e.server.player_data().profile_received(profile);
    // The cast gives null if the overview page is not a QScrollArea, and the next call would then
    // fail, so this line depends on how the screen wraps its tabs.
    qobject_cast<QScrollArea*>(ui->tab_page(ProfileUI::OVERVIEW))->widget()->layout()->activate();
    QApplication::processEvents();  // the frame after: old rows go, new ones show
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(overview)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv, QUORVAL_BENCH_CONTENT); }
