/*
 * Defines the fuzz targets that feed raw bytes to the program's readers, and the helpers they
 * share. A target either parses the bytes in memory or has put write them to a scratch file for a
 * reader that takes a path. Some go on to check that data survives a round trip or to play a short
 * fight with it. Refused input is a normal outcome; a broken expectation goes to fail, which ends
 * the process. targets joins this list with those of the app and net groups.
 */
#include "fuzz_targets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/config_file.h"
#include "core/dict.h"
#include "core/file_io.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_state.h"
#include "model/combat/det_rng.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/rules/game_rules.h"
#include "sim_runner.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// One scratch folder per process; readers that take a path read the bytes
// from a file in it.
const fs::path& scratch() {
  // Built on first use, and the exit handler is registered with it just once. That handler works
  // out the path again because atexit takes a plain function, so its lambda cannot capture. After
  // an abort it does not run, and the folder stays.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("quorval-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d / "data" / "locale");
    std::atexit([] { std::error_code ec; fs::remove_all(fs::temp_directory_path() / ("quorval-fuzz-" + std::to_string(::getpid())), ec); });
    return d;
  }();
  return dir;
}

}  // namespace

void write_plain(const std::string& path, std::span<const uint8_t> bytes) {
  // No flush to disk: a scratch file only has to be there for the next read.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Empty input skips fwrite, since an empty span may have a null data pointer. The result of
  // fclose counts as well, because buffered bytes may only reach the file there.
  if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) || std::fclose(f) != 0)
    fail("scratch", "cannot write " + path);
}

std::string text_of(std::span<const uint8_t> bytes) {
  // The explicit length keeps zero bytes inside the text instead of ending it at the first one.
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string scratch_path(const std::string& relative) { return (scratch() / relative).string(); }

// Writes to the same path on every call with the same name, so an input replaces the one before
// it.
std::string put(const std::string& relative, std::span<const uint8_t> bytes) {
  const std::string p = scratch_path(relative);
  fs::create_directories(fs::path(p).parent_path());
  write_plain(p, bytes);
  return p;
}

namespace {

// Loaded once and then reused, so that repeated runs do not pay for reading the packaged cards
// again.
const CardDatabase& packaged_cards() {
  static const CardDatabase cards = [] {
    CardDatabase db;
    db.load_database_from_json(std::string(QUORVAL_CONTENT) + "/data/cards.json");
    return db;
  }();
  return cards;
}

// ------------------------------------------------------------------ targets

void json(std::span<const uint8_t> bytes) {
  Dict out;
  std::string error;
  if (!parse_dict(text_of(bytes), out, error)) return;
  // What readers do next with a document: copy, compare and print it.
  const Dict copy = out;
  if (copy != out) fail("json", "a copy differs from its original");
  (void)out.dump(-1, ' ', false, Dict::error_handler_t::replace);
}

void settings_cfg(std::span<const uint8_t> bytes) {
  const std::string text = text_of(bytes);
  ConfigFile cfg;
  cfg.parse(text);
  // Holds for malformed input too: whatever the text was, it must come back byte for byte.
  if (cfg.to_text() != text) fail("settings_cfg", "a file read and written back unchanged differs");
  // One key changed: every other key reads back as it was.
  std::vector<std::pair<std::string, std::string>> keys;
  // The keys are listed before the probe is set, so the comparison below covers what the input
  // itself held. An input may already contain fuzz/probe, which is why that pair is left out
  // there.
  for (const std::string& s : cfg.sections())
    for (const std::string& k : cfg.keys(s)) keys.emplace_back(s, k);
  cfg.set("fuzz", "probe", 7);
  ConfigFile back;
  back.parse(cfg.to_text());
  if (back.get_int("fuzz", "probe") != 7) fail("settings_cfg", "a key set is not read back");
  for (const auto& [s, k] : keys)
    if (s != "fuzz" || k != "probe")
      if (back.get(s, k) != cfg.get(s, k)) fail("settings_cfg", "key " + s + "/" + k + " changed");
}

void cards(std::span<const uint8_t> bytes) {
  CardDatabase db;
  db.load_database_from_json(put("data/cards.json", bytes));
  std::vector<CardPtr> all = db.all_cards();
  auto catalog = CombatCatalog::from_cards(all);
  // The cards fight each other briefly: values from the file reach the engine.
  CombatState state;
  state.catalog = catalog;
  state.set_seed(1);
  // At most 16 cards take part, placed on sides 0 and 1 in turn: card 0 on side 0, card 1 on side
  // 1, card 2 on side 0.
  for (size_t i = 0; i < all.size() && i < 16; ++i) state.add_unit(CombatUnit::from_card_data(all[i]), static_cast<int>(i % 2));
  CombatEngine engine(state);
  engine.quiet = true;
  engine.begin(CombatState::SIDE_A);
  // The step limit bounds a fight that would not finish by itself, so one input cannot hold up the
  // loop.
  for (int step = 0; step < 200 && !state.is_over; ++step) {
    std::optional<CombatAction> action = CombatPolicy::first_legal_action(state);
    if (!action || !engine.apply(*action).ok) break;
  }
}

void heroes(std::span<const uint8_t> bytes) {
  HeroDatabase db;
  db.load_database_from_json(put("data/heroes.json", bytes));
  for (const HeroData& hero : db.get_all_hero_data()) (void)hero;
}

void factions(std::span<const uint8_t> bytes) {
  FactionDatabase db;
  db.load_from_json(put("data/factions.json", bytes));
  for (const Dict& f : db.all_factions()) (void)f;
}

void locale(std::span<const uint8_t> bytes) {
  // Written before the manager is built, because the manager is given only the folder to read
  // from.
  put("data/locale/en.json", bytes);
  I18nSetup setup;
  setup.locale_dir = (scratch() / "data" / "locale").string();
  setup.story_dir = (scratch() / "data" / "locale" / "story").string();
  setup.settings_path = (scratch() / "settings.cfg").string();
  setup.system_locale = SystemLocale::from_name("en_US");
  I18nManager i18n(setup);
  (void)i18n.text("card.card_hum_militia.name", Dict::object());
}

void rules(std::span<const uint8_t> bytes) {
  const GameRules r = GameRules::load_file(put("data/rules.json", bytes));
  (void)r.timers();
}

void sim_fight(std::span<const uint8_t> bytes) {
  // One runner serves all inputs of the process, and its output goes to local streams that are
  // dropped.
  static SimRunner runner;
  const std::string file = put("fight.json", bytes);
  std::ostringstream out, err;
  runner.run({"--content", QUORVAL_CONTENT, file}, out, err);
}

void combat_snapshot(std::span<const uint8_t> bytes) {
  Dict data;
  // Valid JSON that is not an object is passed over before any state is built.
  if (!parse_dict(text_of(bytes), data) || !data.is_object()) return;
  static const auto catalog = CombatCatalog::from_database(packaged_cards());
  CombatState state = CombatState::from_dict(data, catalog);
  // What the state says of itself, it reads back the same.
  const Dict saved = state.to_dict();
  // Compared with the first saved form rather than the input, since loading may normalise what the
  // input said. Saving must be stable from then on.
  if (CombatState::from_dict(saved, catalog).to_dict() != saved) fail("combat_snapshot", "a restored snapshot differs");
  CombatEngine engine(state);
  engine.quiet = true;
  // A fixed seed makes the choice of actions repeat for the same input, so a failure can be
  // replayed.
  DetRng rng(3);
  for (int step = 0; step < 200 && !state.is_over; ++step) {
    std::optional<CombatAction> action = CombatPolicy::random_legal_action(state, rng);
    if (!action) break;
    if (!engine.apply(*action).ok) break;
  }
}

constexpr TargetInfo kTargets[] = {
    {"json", json},           {"settings_cfg", settings_cfg}, {"cards", cards},         {"heroes", heroes},
    {"factions", factions},   {"locale", locale},             {"rules", rules},         {"sim_fight", sim_fight},
    {"combat_snapshot", combat_snapshot},
};

}  // namespace

// The joined list is built once and not changed afterwards, so the span and the pointers from
// find_target stay valid.
std::span<const TargetInfo> targets() {
  static const std::vector<TargetInfo> all = [] {
    std::vector<TargetInfo> list(std::begin(kTargets), std::end(kTargets));
    for (const TargetInfo& t : app_targets()) list.push_back(t);
    for (const TargetInfo& t : net_targets()) list.push_back(t);
    return list;
  }();
  return all;
}

// Matches the exact name and returns null when there is none; the caller has to check.
const TargetInfo* find_target(const std::string& name) {
  for (const TargetInfo& t : targets())
    if (name == t.name) return &t;
  return nullptr;
}

// Aborting rather than returning lets the fuzz loop's pending input file stay on disk as the
// reproducer.
void fail(const char* target, const std::string& what) {
  std::fprintf(stderr, "fuzz target %s: %s\n", target, what.c_str());
  std::abort();
}

}  // namespace fuzz
