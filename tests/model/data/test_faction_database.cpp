/*
 * Covers the faction catalogue: its built-in list, loading and saving JSON, and turning the ways a
 * faction may be named into an id. Each test gets its own folder and log capture from the fixture,
 * and most build a FactionDatabase that starts with the built-in factions. A load or set_factions
 * replaces that list as a whole, and validity, selection and random choice then follow the new
 * list. Localised names come in only after set_texts has been given an I18nManager.
 */
#include <gtest/gtest.h>

#include "data_test_support.h"
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/random_source.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"

namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(QUORVAL_FIXTURES) + "/factions/";
// Order matters, because the tests compare this list with get_ids() element by element.
const std::vector<std::string> BUILTIN = {"humans", "evolphs", "undeads", "elementals", "neutral"};

// The folder name joins the process id and the test name, so tests running in parallel do not
// share files. SetUp empties it first in case an earlier process with the same id left something
// behind.
class FactionDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("quorval_factions_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The caller owns the manager, while a database receives only a raw pointer through set_texts.
  // The returned pointer must therefore outlive every name lookup. The settings file lies in the
  // test's own folder, so no saved setting carries over from another test.
  std::unique_ptr<I18nManager> install_locale(const std::string& lang) {
    auto i18n = data_test::make_i18n(FIXTURES + "locale", (dir / "settings.cfg").string(), SystemLocale{lang, lang});
    return i18n;
  }

  // As a member it is built before the test body runs, so it also records what a database logs
  // while being constructed.
  LogCapture log;
  fs::path dir;
};

}  // namespace

TEST_F(FactionDatabaseTest, StartsWithTheBuiltinFactions) {
  FactionDatabase db;
  EXPECT_EQ(db.get_ids(), BUILTIN);
  EXPECT_TRUE(db.is_valid("Neutral"));
  // The default passed in is the opposite of the expected answer, here and in the next line, so a
  // missing "selectable" key would fail.
  EXPECT_FALSE(dict_bool(db.get_faction("neutral"), "selectable", true));
  EXPECT_TRUE(dict_bool(db.get_faction("humans"), "selectable", false));
  EXPECT_EQ(db.get_selectable_factions().size(), 4u);
}

TEST_F(FactionDatabaseTest, UnusableFilesGiveTheBuiltinFactions) {
  const std::string missing = (dir / "missing.json").string();
  const std::string empty_file = (dir / "empty.json").string();
  ASSERT_TRUE(FileIO::write_atomic(empty_file, ""));
  struct Case {
    std::string path;
    LogLevel level;
    std::string message;
  };
  // There are two groups. A path that cannot be read, or whose root is not an array, logs an
  // error. An array that yields no usable entry is not an error: it logs the normal info line, and
  // its count of 5 is that of the built-ins.
  const std::vector<Case> cases = {
      {missing, LogLevel::Error, "FactionDatabase: JSON not found at '" + missing + "'."},
      {dir.string(), LogLevel::Error, "FactionDatabase: Failed to open '" + dir.string() + "' (error 21)."},
      {empty_file, LogLevel::Error, "FactionDatabase: Expected a JSON array at root of '" + empty_file + "'."},
      {FIXTURES + "malformed.json", LogLevel::Error,
       "FactionDatabase: Expected a JSON array at root of '" + FIXTURES + "malformed.json'."},
      {FIXTURES + "root_object.json", LogLevel::Error,
       "FactionDatabase: Expected a JSON array at root of '" + FIXTURES + "root_object.json'."},
      {FIXTURES + "empty_array.json", LogLevel::Info,
       "FactionDatabase: Loaded 5 factions from '" + FIXTURES + "empty_array.json'."},
      {FIXTURES + "no_ids.json", LogLevel::Info,
       "FactionDatabase: Loaded 5 factions from '" + FIXTURES + "no_ids.json'."},
  };
  for (const auto& c : cases) {
    log.clear();
    FactionDatabase db;
    // Putting in a stale list first proves that a failed load replaces what was there and does not
    // simply leave the old factions standing.
    db.set_factions({Dict{{"id", "stale"}}});
    db.load_from_json(c.path);
    EXPECT_EQ(db.get_ids(), BUILTIN) << c.path;
    EXPECT_FALSE(db.is_valid("stale")) << c.path;
    EXPECT_TRUE(log.contains(c.level, c.message)) << c.path;
  }
}

TEST_F(FactionDatabaseTest, LoadTrimsIdsDefaultsSelectableAndKeepsDuplicates) {
  FactionDatabase db;
  db.load_from_json(FIXTURES + "custom.json");
  EXPECT_TRUE(log.contains(LogLevel::Info, "FactionDatabase: Loaded 4 factions from '" + FIXTURES + "custom.json'."));
  // The ids come out trimmed and in file order, and the count of 4 logged above includes the
  // repeated "pirates".
  EXPECT_EQ(db.get_ids(), (std::vector<std::string>{"pirates", "humans", "hidden", "pirates"}));
  // Duplicates both stay; lookups find the first.
  EXPECT_EQ(dict_str(db.get_faction("pirates"), "color"), "#aa3300");
  // The entry itself must hold a real boolean after loading, which dict_bool with a default could
  // not show.
  EXPECT_TRUE(db.get_faction("humans")["selectable"].is_boolean());
  EXPECT_TRUE(dict_bool(db.get_faction("humans"), "selectable", false));

  std::vector<std::string> selectable;
  for (const Dict& f : db.get_selectable_factions()) selectable.push_back(dict_str(f, "id"));
  // Four ids shrink to two here: "hidden" and the second "pirates" entry do not appear.
  EXPECT_EQ(selectable, (std::vector<std::string>{"pirates", "humans"}));

  EXPECT_TRUE(db.is_valid("pirates"));
  // A usable file replaces the built-ins and is not merged with them, so "undeads" is no longer
  // valid.
  EXPECT_FALSE(db.is_valid("undeads"));
  // An older capitalised name still resolves, whether or not that faction is loaded.
  EXPECT_EQ(db.resolve_id("Undeads"), "undeads");
  EXPECT_FALSE(db.is_valid("Undeads"));
}

TEST_F(FactionDatabaseTest, ResolveIdAcceptsEveryWayOfNamingAFaction) {
  FactionDatabase db;
  struct Case {
    std::string raw;
    std::string id;
  };
  // Surrounding spaces are removed in every case, but letter case changes only for a known
  // faction: " Gnomes " keeps its capital because nothing matches it. Blank input gives an empty
  // id.
  const std::vector<Case> cases = {
      {"  Humans ", "humans"},
      {"humans", "humans"},
      {"UNDEADS", "undeads"},
      {"Evolphs", "evolphs"},
      {"NeUtRaL", "neutral"},
      {" Gnomes ", "Gnomes"},
      {"", ""},
      {"   ", ""},
      {"Люди", "Люди"},  // no locale installed: a localised name is just an unknown value
  };
  for (const auto& c : cases) EXPECT_EQ(db.resolve_id(c.raw), c.id) << "'" << c.raw << "'";
}

TEST_F(FactionDatabaseTest, ResolveIdFindsLocalisedNamesThroughTheFallbackChain) {
  // Declared before the database, so it is destroyed after it and the pointer given to set_texts
  // stays valid throughout.
  auto i18n = install_locale("en");
  FactionDatabase db;
  db.set_texts(i18n.get());
  EXPECT_EQ(db.resolve_id("Humankind"), "humans");
  EXPECT_EQ(db.resolve_id("Elementals of Old"), "elementals");
  // The current language is English, so this match shows that the search goes on into other
  // language tables.
  EXPECT_EQ(db.resolve_id(" Нежить "), "undeads");  // only the Russian table names it
  EXPECT_EQ(db.resolve_id("Пираты"), "Пираты");     // a name of a faction that is not loaded
  EXPECT_TRUE(db.is_valid("Нежить"));
  // The static form uses the texts of the database it is given, so localised names work there too.
  EXPECT_EQ(FactionDatabase::resolve_in(&db, "Humankind"), "humans");
}

TEST_F(FactionDatabaseTest, DisplayNamesUseTheResolvedIdOrTheRawValue) {
  FactionDatabase db;
  // Without texts the resolved id itself is the display name, which is why the capital is gone.
  EXPECT_EQ(db.get_display_name("Humans"), "humans");
  EXPECT_EQ(db.get_display_name("gnomes"), "gnomes");

  auto i18n = install_locale("ru");
  db.set_texts(i18n.get());
  EXPECT_EQ(db.get_display_name("Humans"), "Люди");
  // The name shown falls back along the same chain: first the Russian table, then the English one,
  // and for "evolphs", which has no name in either, the id.
  EXPECT_EQ(db.get_display_name("elementals"), "Elementals of Old");  // Russian table lacks it
  EXPECT_EQ(db.get_display_name("evolphs"), "evolphs");
  EXPECT_EQ(db.get_display_name("pirates"), "Пираты");  // unknown value, looked up as given
  EXPECT_EQ(db.get_display_name("gnomes"), "gnomes");
}

TEST_F(FactionDatabaseTest, RandomChoicesComeFromSelectableFactions) {
  FactionDatabase db;
  RandomSource random(7);
  std::set<std::string> seen;
  // The fixed seed makes the run repeatable, and 200 draws leave ample room for each of the four
  // selectable ids to turn up. "neutral" must not, as it is not selectable.
  for (int i = 0; i < 200; ++i) seen.insert(db.resolve_random(FactionDatabase::RANDOM_ID, random));
  EXPECT_EQ(seen, (std::set<std::string>{"humans", "evolphs", "undeads", "elementals"}));
  EXPECT_EQ(db.resolve_random("undeads", random), "undeads");
  // The word that asks for a draw is matched exactly, unlike faction names: "Random" with a
  // capital is handed back unchanged.
  EXPECT_EQ(db.resolve_random("Random", random), "Random");

  db.load_from_json(FIXTURES + "none_selectable.json");
  // With nothing to choose from, the answer is a fixed "Humans", capital included. It is not an id
  // as stored, but resolve_id turns it into "humans".
  EXPECT_EQ(db.resolve_random("random", random), "Humans");
  EXPECT_TRUE(db.get_selectable_factions().empty());
}

TEST_F(FactionDatabaseTest, SaveWritesPackagedJsonAndExtraKeysSurviveARoundTrip) {
  FactionDatabase db;
  db.load_from_json(FIXTURES + "custom.json");
  const std::string out = (dir / "factions.json").string();
  ASSERT_TRUE(db.save_to_json(out));

  FileReadResult written = FileIO::read(out);
  ASSERT_TRUE(written.ok);
  Dict expected = Dict::array();
  // The expected text is built from the list in memory, so the file must hold the factions in the
  // same order and with the same keys.
  for (const Dict& f : db.all_factions()) expected.push_back(f);
  EXPECT_EQ(written.data, Hashing::packaged_json(expected));
  EXPECT_EQ(written.data.back(), '\n');
  EXPECT_NE(written.data.find("\n\t{"), std::string::npos);

  FactionDatabase again;
  again.load_from_json(out);
  ASSERT_EQ(again.all_factions().size(), db.all_factions().size());
  for (size_t i = 0; i < db.all_factions().size(); ++i) {
    // Comparing canonical text checks the whole entry, nested values included, and not just the
    // id.
    EXPECT_EQ(Hashing::canonical_json(again.all_factions()[i]), Hashing::canonical_json(db.all_factions()[i]));
  }
  // In the braces, pairs that begin with a string make an object, while {3, 1} makes an array. The
  // array must come back as 3, 1 and not sorted.
  EXPECT_EQ(Hashing::canonical_json(again.get_faction("pirates")["order"]),
            Hashing::canonical_json(Dict{{"menu", 2}, {"bestiary", {3, 1}}}));
}

TEST_F(FactionDatabaseTest, SaveFailureIsReportedAndLeavesNoFile) {
  const std::string blocker = (dir / "blocker").string();
  ASSERT_TRUE(FileIO::write_atomic(blocker, "x"));
  // A file in place of a folder stops the write for every user, whereas a read-only folder would
  // not stop root.
  const std::string out = blocker + "/factions.json";  // a file stands where the folder should be
  FactionDatabase db;
  EXPECT_FALSE(db.save_to_json(out));
  EXPECT_TRUE(log.contains(LogLevel::Error, "FactionDatabase: Failed to write '" + out + "' (error 20)."));
  EXPECT_FALSE(FileIO::exists(out));
}

TEST_F(FactionDatabaseTest, SetFactionsReplacesTheListAndTheValidIds) {
  FactionDatabase db;
  // The middle element is not an object and is dropped. "ninjas" has no "selectable" key and
  // counts as selectable, which makes it the single one found below.
  db.set_factions({Dict{{"id", "pirates"}, {"selectable", false}}, Dict("not an object"), Dict{{"id", "ninjas"}}});
  EXPECT_EQ(db.get_ids(), (std::vector<std::string>{"pirates", "ninjas"}));
  // Letter case is forgiven for the new ids as well, so name matching follows the current list and
  // not the built-in one.
  EXPECT_TRUE(db.is_valid("Pirates"));
  EXPECT_FALSE(db.is_valid("humans"));
  EXPECT_EQ(db.get_selectable_factions().size(), 1u);
}

TEST_F(FactionDatabaseTest, ResolutionUsesTheGivenCatalogueElseTheBuiltins) {
  // A null catalogue stands for the built-in factions, so callers without a loaded database can
  // still resolve names.
  EXPECT_EQ(FactionDatabase::resolve_in(nullptr, " Elementals"), "elementals");
  EXPECT_TRUE(FactionDatabase::is_valid_in(nullptr, "neutral"));
  EXPECT_FALSE(FactionDatabase::is_valid_in(nullptr, "pirates"));

  FactionDatabase custom;
  custom.load_from_json(FIXTURES + "custom.json");
  const FactionDatabase* faction_db = &custom;
  EXPECT_TRUE(FactionDatabase::is_valid_in(faction_db, "PIRATES"));
  EXPECT_EQ(FactionDatabase::resolve_in(faction_db, "PIRATES"), "pirates");
  // Once a catalogue is given, the built-ins no longer help: "neutral" is missing from the custom
  // file and so is not valid.
  EXPECT_FALSE(FactionDatabase::is_valid_in(faction_db, "neutral"));
}
