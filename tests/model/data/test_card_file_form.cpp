/*
 * Pins down the normal form that CardFileForm gives to card entries, the text it prints for them
 * and the faults it reports on reading. The in-memory cases send a JSON literal through parsed()
 * and normalize_card() and inspect the resulting Dict. The file cases write into a TempDir, read
 * back through CardFileForm::read and compare entries or text. Normalising and printing belong
 * together here: text that has been read and printed again must not change, and the last test
 * holds the packaged card file to the same rule.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/dict.h"
#include "core/file_io.h"
#include "model/data/card_database.h"
#include "model/data/card_file_form.h"

namespace fs = std::filesystem;

namespace {

// Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function
// returning void. Text that does not parse fails the test, which then goes on with whatever d
// holds.
Dict parsed(const std::string& text) {
  Dict d;
  EXPECT_TRUE(parse_dict(text, d)) << text;
  return d;
}

// The process id keeps parallel test processes apart and the counter keeps several directories
// within one process apart. Removal sits in the destructor, so it also happens when an ASSERT
// leaves the test early.
struct TempDir {
  TempDir() {
    path = fs::temp_directory_path() / ("card_file_form_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  fs::path path;
  static inline int counter = 0;
};

}  // namespace

TEST(CardFileForm, TierIsAnIntegerFromOneToSix) {
  struct Case {
    const char* entry;
    int tier;
  };
  // A missing or null tier becomes 1. Numbers outside the range go to the nearer end, so 9 gives 6
  // and -2 gives 1. A real is cut, not rounded (4.7 gives 4), and digits in a string are read as a
  // number.
  const Case cases[] = {
      {R"({"id":"a","tier":0})", 1},     {R"({"id":"a","tier":9})", 6},   {R"({"id":"a","tier":null})", 1},
      {R"({"id":"a"})", 1},              {R"({"id":"a","tier":3.0})", 3}, {R"({"id":"a","tier":4.7})", 4},
      {R"({"id":"a","tier":"5"})", 5},   {R"({"id":"a","tier":-2})", 1},
  };
  for (const Case& c : cases) {
    const Dict card = CardFileForm::normalize_card(parsed(c.entry));
    // The type is checked on its own because get<int>() would also turn a real 3.0 into 3 and hide
    // a tier that was left as a real.
    ASSERT_TRUE(card["tier"].is_number_integer()) << c.entry;
    EXPECT_EQ(card["tier"].get<int>(), c.tier) << c.entry;
  }
}

TEST(CardFileForm, AttackAndHealthAreMirroredIntoBaseAndMaximum) {
  struct Case {
    const char* entry;
    int attack, health;
  };
  // In the second case health 2.7 becomes 2, and that 2 also replaces both base_health 9 and
  // max_health 12. An entry with neither key gets attack 0 but health 1.
  const Case cases[] = {
      {R"({"base_attack":3,"base_health":4})", 3, 4},
      // The plain keys win over the base ones; reals are cut toward zero.
      {R"({"attack":5,"base_attack":2,"health":2.7,"base_health":9,"max_health":12})", 5, 2},
      {R"({})", 0, 1},
  };
  for (const Case& c : cases) {
    const Dict card = CardFileForm::normalize_card(parsed(c.entry));
    EXPECT_EQ(card["attack"], c.attack) << c.entry;
    EXPECT_EQ(card["base_attack"], c.attack) << c.entry;
    for (const char* key : {"health", "base_health", "max_health"}) EXPECT_EQ(card[key], c.health) << c.entry << key;
  }
}

TEST(CardFileForm, WholeNumbersBecomeIntegersAtEveryDepth) {
  const Dict card = CardFileForm::normalize_card(parsed(
      R"({"id":"a","cost":2.0,"xp_bounty":2.5,"abilities":[{"value":2.0,"nested":{"n":[1.0000001,3.25]}}]})"));
  EXPECT_TRUE(card["cost"].is_number_integer());
  EXPECT_EQ(card["cost"], 2);
  EXPECT_TRUE(card["xp_bounty"].is_number_float());
  EXPECT_DOUBLE_EQ(card["xp_bounty"].get<double>(), 2.5);
  const Dict& ability = card["abilities"][0];
  EXPECT_TRUE(ability["value"].is_number_integer());
  // A real does not have to be exactly whole to become an integer: 1.0000001 is close enough to
  // turn into 1, while 3.25 beside it stays a real.
  EXPECT_EQ(ability["nested"]["n"][0], 1);
  EXPECT_TRUE(ability["nested"]["n"][0].is_number_integer());
  EXPECT_DOUBLE_EQ(ability["nested"]["n"][1].get<double>(), 3.25);
  // The printed file shows them the same way.
  const std::string text = CardFileForm::file_text({card});
  // The newline in the pattern shuts out 2.0. No comma comes between because "value" sorts after
  // "nested" and so ends its object.
  EXPECT_NE(text.find("\"value\": 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"xp_bounty\": 2.5"), std::string::npos) << text;
  EXPECT_EQ(text.find("2.0"), std::string::npos) << text;
}

TEST(CardFileForm, LegacyTextKeysAndTagsAreNormalised) {
  Dict raw = parsed(R"({"id":"a","tags":[" Defender","defender","clief","",7],"keep":"me"})");
  // Every legacy key is given a value first, so the loop below proves a removal and not merely
  // that the key was absent.
  for (const std::string& key : CardFileForm::legacy_text_fields()) raw[key] = "old text";
  const Dict card = CardFileForm::normalize_card(raw);
  for (const std::string& key : CardFileForm::legacy_text_fields()) EXPECT_FALSE(card.contains(key)) << key;
  // " Defender" is trimmed and lowercased, which makes it a duplicate of the next tag, so one
  // remains. "clief" is rewritten to "cleave", the empty tag is dropped and the number 7 becomes
  // text.
  EXPECT_EQ(card["tags"], parsed(R"(["defender","cleave","7"])"));
  EXPECT_EQ(card["keep"], "me");
  // A bare string is not taken as a list of one tag; anything but an array here would break code
  // that loops over tags.
  EXPECT_EQ(CardFileForm::normalize_tags(parsed(R"("defender")")), Dict::array());
}

TEST(CardFileForm, TheFileHasSortedKeysTabsAndAFinalNewlineAndReadsBackUnchanged) {
  const std::vector<Dict> cards = {parsed(R"({"id":"b","tier":2,"cost":3.0,"abilities":[{"value":1.0,"effect":"X"}]})"),
                                   parsed(R"({"id":"a","base_attack":1})")};
  const std::string text = CardFileForm::file_text(cards);
  // rfind with position 0 can match only at the start of the text, so this is a prefix test. The
  // input has "value" before "effect"; the output has them sorted.
  EXPECT_EQ(text.rfind("[\n\t{\n\t\t\"abilities\": [\n\t\t\t{\n\t\t\t\t\"effect\": \"X\",\n\t\t\t\t\"value\": 1\n", 0), 0u)
      << text;
  EXPECT_EQ(text.back(), '\n');
  // Together with the line above this asks for exactly one newline at the end.
  EXPECT_NE(text.substr(0, text.size() - 1).back(), '\n');
  // The order of the entries is the working copy's.
  EXPECT_LT(text.find("\"id\": \"b\""), text.find("\"id\": \"a\""));
  // Written text read and written again is the same text.
  TempDir dir;
  ASSERT_TRUE(FileIO::write_atomic(dir.file("cards.json"), text));
  CardFileForm::ReadResult read = CardFileForm::read(dir.file("cards.json"));
  ASSERT_EQ(read.fault, CardFileForm::Fault::NONE);
  EXPECT_EQ(CardFileForm::file_text(read.cards), text);
  // The game's reader takes what the editor wrote.
  CardDatabase db;
  db.load_database_from_json(dir.file("cards.json"));
  ASSERT_EQ(db.all_cards().size(), 2u);
  // Card "a" was given no tier, so the 1 comes from normalising.
  EXPECT_EQ(db.get_card("a")->tier, 1);
}

TEST(CardFileForm, ReadingTellsMissingUnreadableAndNonArrayFilesApart) {
  TempDir dir;
  EXPECT_EQ(CardFileForm::read(dir.file("none.json")).fault, CardFileForm::Fault::MISSING);
  // A folder exists under that name but cannot be read as a file, which separates UNREADABLE from
  // MISSING.
  fs::create_directories(dir.file("folder.json"));
  EXPECT_EQ(CardFileForm::read(dir.file("folder.json")).fault, CardFileForm::Fault::UNREADABLE);
  ASSERT_TRUE(FileIO::write_atomic(dir.file("object.json"), R"({"id":"a"})"));
  EXPECT_EQ(CardFileForm::read(dir.file("object.json")).fault, CardFileForm::Fault::NOT_ARRAY);
  // Text that breaks off does not parse at all, yet it shares the NOT_ARRAY fault with a valid
  // object at the root.
  ASSERT_TRUE(FileIO::write_atomic(dir.file("broken.json"), "[{\"id\": "));
  EXPECT_EQ(CardFileForm::read(dir.file("broken.json")).fault, CardFileForm::Fault::NOT_ARRAY);
  // Elements that are not objects are dropped; the rest come in normal form.
  ASSERT_TRUE(FileIO::write_atomic(dir.file("mixed.json"), R"([1, {"id":"a","tier":0}, "x", {"id":"b"}])"));
  CardFileForm::ReadResult read = CardFileForm::read(dir.file("mixed.json"));
  ASSERT_EQ(read.fault, CardFileForm::Fault::NONE);
  ASSERT_EQ(read.cards.size(), 2u);
  EXPECT_EQ(read.cards[0]["tier"], 1);
  EXPECT_EQ(read.cards[1]["id"], "b");
}

// The packaged file is what the editor would write of it, so the editor's
// save of one changed field rewrites only that field.
TEST(CardFileForm, ThePackagedCardFileIsItsOwnNormalForm) {
  const std::string path = std::string(QUORVAL_CONTENT) + "/data/cards.json";
  const FileReadResult file = FileIO::read(path);
  ASSERT_TRUE(file.ok);
  const CardFileForm::ReadResult read = CardFileForm::read(path);
  ASSERT_EQ(read.fault, CardFileForm::Fault::NONE);
  ASSERT_FALSE(read.cards.empty());
  // Compared byte for byte, so a packaged file with another key order, other indentation or 2.0
  // for 2 fails. EXPECT_TRUE over == keeps a failure from printing both texts in full.
  EXPECT_TRUE(CardFileForm::file_text(read.cards) == file.data);
}
