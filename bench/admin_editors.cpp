// The admin panel's Cards tab over the packaged content: the card editor
// filled (with its preview) for the pack's longest card, switched to from a
// card without abilities; the same fields filled by an editor that has made no
// ability row yet; and the card list rebuilt for the whole pack.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "core/dict.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/card_editor.h"
#include "widget_bench_main.h"

namespace {

// A panel over a copy of the packaged data, so nothing it does reaches the pack.
struct CardsTab {
  CardsTab() {
    if (!dir.isValid()) std::abort();
    root = dir.path().toStdString();
    std::filesystem::copy(std::filesystem::path(QUORVAL_BENCH_CONTENT) / "data", std::filesystem::path(root) / "data",
                          std::filesystem::copy_options::recursive);
    Paths::set_content(root);
    I18nSetup setup;
    setup.locale_dir = root + "/data/locale";
    setup.settings_path = root + "/settings.cfg";
    setup.system_locale = SystemLocale::from_name("ru_RU");
    i18n = std::make_unique<I18nManager>(setup);
    factions.load_from_json(root + "/data/factions.json");
    heroes.load_database_from_json(root + "/data/heroes.json");
    cards.load_database_from_json(root + "/data/cards.json");
    AdminServices services;
    services.i18n = i18n.get();
    services.cards = &cards;
    services.factions = &factions;
    services.heroes = &heroes;
    services.content_root = root;
    panel = std::make_unique<AdminPanel>(services);
    panel->resize(1920, 1080);
    panel->show();
    QApplication::processEvents();
  }
  ~CardsTab() {
    panel.reset();
    Paths::set_content("");
  }
  // The entry whose record is longest: the most abilities, tags and keys.
  int longest_card() const {
    int best = 0;
    size_t best_size = 0;
    for (size_t i = 0; i < panel->current_cards.size(); ++i) {
      const size_t size = panel->current_cards[i].dump().size();
      if (size > best_size) {
        best_size = size;
        best = static_cast<int>(i);
      }
    }
    return best;
  }
  // A card without abilities: switching from it makes every ability row anew.
  int plain_card() const {
    for (size_t i = 0; i < panel->current_cards.size(); ++i) {
      const Dict abilities = panel->current_cards[i].value("abilities", Dict::array());
      if (!abilities.is_array() || abilities.empty()) return static_cast<int>(i);
    }
    return 0;
  }

  QTemporaryDir dir;
  std::string root;
  std::unique_ptr<I18nManager> i18n;
  FactionDatabase factions;
  HeroDatabase heroes;
  CardDatabase cards;
  std::unique_ptr<AdminPanel> panel;
};

void BM_CardEditorFillLongestCard(benchmark::State& state) {
  CardsTab tab;
  const int longest = tab.longest_card();
  const int plain = tab.plain_card();
  for (auto _ : state) {
    state.PauseTiming();
    tab.panel->cards_tab()->select_card(plain);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    // The shown card stored, then every field, the ability rows and the
    // preview filled from the longest entry.
    tab.panel->cards_tab()->select_card(longest);
    QApplication::processEvents();
    benchmark::DoNotOptimize(tab.panel->current_cards[static_cast<size_t>(longest)]);
  }
  state.SetLabel(tab.panel->current_cards[static_cast<size_t>(longest)].value("id", "") + " after " +
                 tab.panel->current_cards[static_cast<size_t>(plain)].value("id", ""));
}

// The first card with abilities an editor shows: every ability row is made.
void BM_CardEditorFirstFillLongestCard(benchmark::State& state) {
  CardsTab tab;
  const Dict longest = tab.panel->current_cards[static_cast<size_t>(tab.longest_card())];
  QWidget host;
  host.resize(1200, 900);
  host.show();
  for (auto _ : state) {
    state.PauseTiming();
    auto* editor = new CardEditor(tab.i18n.get(), &host);
    editor->set_card_choices(tab.panel->current_cards);
    editor->show();
    QApplication::processEvents();
    state.ResumeTiming();
    editor->fill(longest);
    QApplication::processEvents();
    state.PauseTiming();
    delete editor;
    state.ResumeTiming();
  }
}

void BM_CardListRebuildPack(benchmark::State& state) {
  CardsTab tab;
  for (auto _ : state) {
    // With no card shown this is the list rebuild alone.
    tab.panel->cards_tab()->notify_balance_cards_reverted();
    benchmark::DoNotOptimize(tab.panel->cards_tab()->card_index_of_row(0));
  }
  state.counters["cards"] = double(tab.panel->current_cards.size());
}

BENCHMARK(BM_CardEditorFillLongestCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardEditorFirstFillLongestCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardListRebuildPack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_widget_benchmarks(argc, argv); }
