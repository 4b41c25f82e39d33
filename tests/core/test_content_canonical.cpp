/*
 * Pins down the canonical text of JSON content and the short version digested from it. The text
 * tests pass small JSON strings through canon() and compare the exact output, while the version
 * tests build a throwaway data folder with ContentRoot, write files into it and recompute the
 * version from disk. Input that is missing, malformed or beyond the reader's limits becomes the
 * text null, so a version exists even for an empty folder. The expected texts and the fixed digest
 * are part of the format: changing how a number, string or key order is written changes versions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/content_canonical.h"
#include "core/dict.h"
#include "core/hashing.h"
#include "core/log.h"

namespace fs = std::filesystem;

namespace {

std::string canon(const std::string& json) { return ContentCanonical::canonical_json_text(json); }

// A temporary content folder that lives as long as the object. The path depends on the name alone,
// so two roots alive together need different names, or the second would delete the first one's
// files. Clearing the folder first removes what an interrupted run left behind.
struct ContentRoot {
  fs::path root;
  explicit ContentRoot(const std::string& name) : root(fs::temp_directory_path() / ("quorval_canon_" + name)) {
    fs::remove_all(root);
    fs::create_directories(root / "data");
  }
  ~ContentRoot() { fs::remove_all(root); }
  void write(const std::string& rel, const std::string& text) const {
    // Binary mode keeps the bytes as given. The stream is a temporary, so the file is closed by
    // the end of the statement and can be read at once.
    std::ofstream(root / rel, std::ios::binary) << text;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    // Keeps the order of data_files() and puts this root in front of each relative path. The files
    // need not exist.
    for (const auto& rel : ContentCanonical::data_files()) out.push_back((root / rel).string());
    return out;
  }
  // Reads the files afresh on each call, so a test can write, ask, write again and compare.
  std::string version() const { return ContentCanonical::content_version_of(files()); }
};

}  // namespace

// Half a millionth rounds away from zero, so -0.0000005 gives -0.000001, while -0.0000004 becomes
// 0 with no minus sign. Whole numbers take the value of the nearest double: 9007199254740993 comes
// out ending in 992. Large values are written out in full, so 1e21 has no exponent.
TEST(ContentCanonical, NumbersKeepAtMostSixDecimalsRoundedHalfUpOnTheMagnitude) {
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {"0.1", "0.1"},           {"2.50", "2.5"},          {"12.3456789", "12.345679"},
      {"0.3333333333333333", "0.333333"}, {"1.9999996", "2"},   {"-1.9999996", "-2"},
      {"0.0000004", "0"},       {"-0.0000004", "0"},      {"-0.0000005", "-0.000001"},
      {"3.0", "3"},             {"-2.0", "-2"},           {"-0.0", "0"},
      {"3", "3"},               {"-17", "-17"},           {"1e3", "1000"},
      {"0.000123", "0.000123"}, {"1.05", "1.05"},         {"9007199254740993", "9007199254740992"},
      {"18446744073709551615", "18446744073709551616"},   {"1e21", "1000000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(canon(c.json), c.text) << c.json;
  EXPECT_EQ(ContentCanonical::number(1.0 / 3.0), "0.333333");
}

TEST(ContentCanonical, StringsEscapeOnlyQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(canon(R"("a\tb\"c\\d\ne")"), "\"a\\u0009b\\\"c\\\\d\\u000ae\"");
  // 0x1f is the last control character that gets escaped; 0x7f and the slash go through as they
  // are.
  EXPECT_EQ(canon(R"("\u001f\u007f/")"), std::string("\"\\u001f\x7f/\""));
  // Non-ASCII characters go in as UTF-8, never as \u escapes.
  EXPECT_EQ(canon(R"("\u00e9 é 😀")"), "\"é é 😀\"");
}

TEST(ContentCanonical, ObjectsSortByCodePointAndHaveNoBlanks) {
  // Capitals come first because B is 0x42 and a is 0x61; there is no case folding.
  EXPECT_EQ(canon(R"({"b": 1, "B": 2, "a": 3})"), R"({"B":2,"a":3,"b":1})");
  // A key sorts before a longer one that starts with it, and é (U+00E9) comes after z (U+007A).
  EXPECT_EQ(canon(R"({"ab": 1, "a": 2, "é": 3, "z": 4})"), R"({"a":2,"ab":1,"z":4,"é":3})");
  EXPECT_EQ(canon(R"({ "x" : [ 1 , { } , [ ] , null , true , false ] })"), R"({"x":[1,{},[],null,true,false]})");
  // A repeated key keeps its last value.
  EXPECT_EQ(canon(R"({"k": 1, "k": 2})"), R"({"k":2})");
}

TEST(ContentCanonical, TextsThatDoNotParseAndMissingFilesCountAsNull) {
  EXPECT_EQ(canon("{not json"), "null");
  EXPECT_EQ(canon(""), "null");
  // A leading UTF-8 byte order mark is skipped and does not count as bad text.
  EXPECT_EQ(canon("\xEF\xBB\xBF{\"a\":1}"), R"({"a":1})");
  EXPECT_EQ(ContentCanonical::canonical_file("/no/such/quorval/file.json"), "null");
}

// A version is digested from files anyone can edit; one nested 200,000
// levels deep once took the checker and the error report down.
TEST(ContentCanonical, TextsTheBoundedReaderRefusesCountAsNull) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // Exactly at the depth limit, so it must still be read; together with the deep text it fixes
  // which side of the limit is refused.
  const std::string at_limit = std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']');
  std::string many = "{";
  // The loop runs to the limit inclusive, which makes one key more than allowed. All keys differ,
  // so merging repeats cannot bring the count down.
  for (size_t i = 0; i <= MAX_JSON_OBJECT_KEYS; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  many += "}";
  EXPECT_EQ(canon(deep), "null");
  EXPECT_EQ(canon(many), "null");
  EXPECT_EQ(canon(at_limit), at_limit);

  ContentRoot root("deep");
  root.write("data/rules.json", "{\"balance_version\": \"b\", \"x\": " + deep + "}");
  // The label stands before the deep part, yet nothing is taken from a file that is refused as a
  // whole.
  EXPECT_EQ(ContentCanonical::balance_label_of((root.root / "data/rules.json").string()), "");
  EXPECT_EQ(root.version(), "ac8299c6aae7");  // four nulls, as with no files at all
}

TEST(ContentCanonical, VersionOfFourMissingFilesIsTheDigestOfFourNulls) {
  ContentRoot root("missing");
  // Four times four letters plus three newlines make 19: the texts are joined by newlines, with
  // none at the end.
  EXPECT_EQ(std::string("null\nnull\nnull\nnull").size(), 19u);
  EXPECT_EQ(root.version(), "ac8299c6aae7");
  // The version is the first 12 hex digits of the SHA-256 of the joined texts.
  EXPECT_EQ(root.version(), Hashing::sha256_hex("null\nnull\nnull\nnull").substr(0, 12));
}

TEST(ContentCanonical, LayoutDoesNotChangeTheVersionButAnyValueDoes) {
  ContentRoot root("layout");
  root.write("data/cards.json", R"([{"id": "a", "attack": 2.5, "tags": ["x", "y"], "cost": 3}])");
  root.write("data/heroes.json", R"({"h": {"name": "Ведьма"}})");
  root.write("data/factions.json", "[]");
  root.write("data/rules.json", R"({"balance_version": " 2026-12a ", "gold": 1.0000001})");
  const std::string base = root.version();
  ASSERT_EQ(base.size(), 12u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);

  // Same content, other layout: key order, blanks, 2.50 and 3.0, a BOM, and a
  // number within the same millionth.
  root.write("data/cards.json", "\xEF\xBB\xBF[\n\t{\"cost\": 3.0, \"tags\": [\"x\", \"y\"],\n \"attack\": 2.50, \"id\": \"a\"}\n]\n");
  // Both 1.0000001 and 1.0000002 round to 1 at six decimals, so the changed digit is lost before
  // hashing.
  root.write("data/rules.json", R"({"gold": 1.0000002, "balance_version": " 2026-12a "})");
  EXPECT_EQ(root.version(), base);

  // One change per row: list order, a text, a number, a letter that merely looks the same, and an
  // empty object in place of an empty list.
  const char* changes[][2] = {
      {"data/cards.json", R"([{"id": "a", "attack": 2.5, "tags": ["y", "x"], "cost": 3}])"},
      {"data/cards.json", R"([{"id": "b", "attack": 2.5, "tags": ["x", "y"], "cost": 3}])"},
      {"data/cards.json", R"([{"id": "a", "attack": 2.6, "tags": ["x", "y"], "cost": 3}])"},
      {"data/heroes.json", R"({"h": {"name": "Ведьмa"}})"},  // a Latin a
      {"data/factions.json", "{}"},
  };
  for (const auto& change : changes) {
    // A fresh copy for each row keeps the changes from adding up. The name can be reused because
    // the previous copy is destroyed at the end of its pass.
    ContentRoot other("change");
    for (const auto& rel : ContentCanonical::data_files())
      std::filesystem::copy_file(root.root / rel, other.root / rel);
    other.write(change[0], change[1]);
    EXPECT_NE(other.version(), base) << change[1];
  }
  // The blanks around the stored label are trimmed off when it is read.
  EXPECT_EQ(ContentCanonical::balance_label_of((root.root / "data/rules.json").string()), "2026-12a");
}

TEST(ContentCanonical, BalanceLabelIsEmptyWithoutAnObjectOrKey) {
  ContentRoot root("label");
  const std::string rules = (root.root / "data/rules.json").string();
  // Three ways to have no label, in turn: no file yet, a list at the top level, and an object
  // without the key.
  EXPECT_EQ(ContentCanonical::balance_label_of(rules), "");
  root.write("data/rules.json", "[1]");
  EXPECT_EQ(ContentCanonical::balance_label_of(rules), "");
  root.write("data/rules.json", R"({"gold": 3})");
  EXPECT_EQ(ContentCanonical::balance_label_of(rules), "");
}
