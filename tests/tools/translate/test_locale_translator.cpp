// The translation tool: what it asks for, what it writes, and how it fails.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "gen_stub.h"
#include "locale_translator.h"

namespace {

using Table = LocaleTranslator::Table;

// Each test gets its own temporary locale folder and its own local stub service, and options
// already points at both. Tests write locale files, call run() and read the files back from disk,
// so they check what was really written and not a value in memory. A failed ASSERT in SetUp keeps
// the test body from running.
class Translate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(stub.start());
    options.locale_dir = dir.path().toStdString();
    options.api_url = stub.url(GenStub::TRANSLATE_PATH);
    options.key = "tr-secret";
  }
  void write(const std::string& name, const Dict& value) {
    ASSERT_TRUE(FileIO::write_atomic(options.locale_dir + "/" + name, Hashing::packaged_json(value)));
  }
  // A function that returns a value cannot use ASSERT, so a parse failure is recorded with the
  // file name and the test goes on with whatever d holds.
  Dict read(const std::string& name) {
    Dict d;
    EXPECT_TRUE(parse_dict(FileIO::read(options.locale_dir + "/" + name).data, d)) << name;
    return d;
  }
  // The lines are cleared first, so after a second run they hold the progress of that run alone.
  LocaleTranslator::Summary run() {
    lines.clear();
    return LocaleTranslator::run(options, [this](const std::string& l) { lines.push_back(l); });
  }

  QTemporaryDir dir;
  GenStub stub;
  LocaleTranslator::Options options;
  std::vector<std::string> lines;
};

}  // namespace

TEST(LocaleTranslatorPlan, MissingAndOutdatedKeys) {
  // The blank text of e gives nothing to translate, so e lands in neither list although the target
  // lacks it.
  const Table source = {{"a", "один"}, {"b", "два"}, {"c", "три"}, {"d", "четыре"}, {"e", "  "}};
  // The target has a, but its blank text counts as missing. The key x has no source text and is
  // left out of the plan.
  const Table target = {{"b", "two"}, {"c", "three"}, {"d", "four"}, {"x", "only here"}, {"a", " "}};
  // A key is outdated when its recorded hash differs from the hash of today's source. Here c was
  // recorded for "три-было" while the source now says "три". No record means no proof of a change,
  // so d is kept.
  const std::map<std::string, std::string> hashes = {
      {"b", LocaleTranslator::source_hash("два")},       // up to date
      {"c", LocaleTranslator::source_hash("три-было")},  // the source changed since
  };                                                     // d: never recorded, kept
  const LocaleTranslator::Plan plan = LocaleTranslator::plan(source, target, hashes, true);
  EXPECT_EQ(plan.missing, std::vector<std::string>{"a"});
  EXPECT_EQ(plan.outdated, std::vector<std::string>{"c"});
  // With the last argument false, even c, whose hash differs, is not listed.
  EXPECT_TRUE(LocaleTranslator::plan(source, target, hashes, false).outdated.empty());
}

TEST_F(Translate, FillsMissingAndOutdatedKeysAndRecordsTheirSources) {
  // Work goes both ways: hello is missing in English, and english_only is missing in Russian.
  // Together with the outdated old these make the 2 missing and 1 outdated keys in 2 languages of
  // the summary.
  write("ru.json", Dict{{"hello", "Привет, {name}"}, {"world", "Мир"}, {"old", "Новый текст"},
                        {"_meta", {{"language", "ru"}, {"name", "Русский"}}}});
  write("en.json", Dict{{"world", "World"}, {"old", "Old text"}, {"english_only", "Only in English"},
                        {"_meta", {{"language", "en"}, {"name", "English"}}}});
  // The recorded hash belongs to an earlier Russian text, which makes old outdated. There is no
  // record for world, so its translation has to survive.
  write("en.meta.json", Dict{{"old", {{"source_hash", LocaleTranslator::source_hash("Старый текст")}, {"reviewed", true}}}});

  const LocaleTranslator::Summary summary = run();
  EXPECT_EQ(summary.line(), "quorval-translate: filled 2 missing and 1 outdated keys in 2 languages, 0 failed.");
  EXPECT_EQ(summary.exit_code(), 0);
  const Dict en = read("en.json");
  // The placeholder {name} must come through unchanged.
  EXPECT_EQ(en["hello"], "[en] Привет, {name}");
  EXPECT_EQ(en["old"], "[en] Новый текст");
  EXPECT_EQ(en["world"], "World");
  EXPECT_EQ(en["_meta"]["name"], "English");
  const Dict ru = read("ru.json");
  EXPECT_EQ(ru["english_only"], "[ru] Only in English");
  EXPECT_EQ(ru["world"], "Мир");
  const Dict review = read("en.meta.json");
  EXPECT_EQ(review["hello"]["machine"], true);
  EXPECT_EQ(review["hello"]["source_hash"], LocaleTranslator::source_hash("Привет, {name}"));
  EXPECT_EQ(review["old"]["source_hash"], LocaleTranslator::source_hash("Новый текст"));
  // A translation that was there gets its source recorded from now on.
  EXPECT_EQ(review["world"]["source_hash"], LocaleTranslator::source_hash("Мир"));
  // The key went in the header, to the configured address only.
  ASSERT_EQ(stub.requests_to(GenStub::TRANSLATE_PATH).size(), 2);
  for (const GenStub::Request& r : stub.requests_to(GenStub::TRANSLATE_PATH)) {
    EXPECT_EQ(r.header("authorization"), "Bearer tr-secret");
    EXPECT_FALSE(r.body.contains("tr-secret"));
  }
  // Progress counts keys and not requests: hello and old for English plus english_only for Russian
  // give 3, although two requests were sent.
  EXPECT_EQ(lines.back(), "progress 3/3");

  // Nothing left to do: nothing is asked.
  const LocaleTranslator::Summary again = run();
  EXPECT_EQ(again.line(), "quorval-translate: filled 0 missing and 0 outdated keys in 0 languages, 0 failed.");
  // The stub's list covers both runs, so a total that is still 2 means the second run sent
  // nothing.
  EXPECT_EQ(stub.requests_to(GenStub::TRANSLATE_PATH).size(), 2);
}

// The three runs share one folder, so each starts from what the one before left: two missing keys,
// two again after the refusal, then only a.
TEST_F(Translate, ARefusedKeyStopsTheRunAndBadAnswersChangeNothing) {
  write("ru.json", Dict{{"a", "Текст {value}"}, {"b", "Ещё"}});
  write("en.json", Dict::object());
  // The raw text is kept so that the later comparison also notices a file rewritten with the same
  // content in another layout.
  const std::string en_before = FileIO::read(options.locale_dir + "/en.json").data;

  stub.set_required_key("another-key");
  LocaleTranslator::Summary refused = run();
  EXPECT_TRUE(refused.stopped);
  EXPECT_EQ(refused.exit_code(), 1);
  // Both keys count as failed although the run stopped early, so the summary does not hide the
  // work left undone.
  EXPECT_NE(refused.line().find("2 failed (stopped: en: the service answered 401: Invalid API key.)"), std::string::npos)
      << refused.line();
  EXPECT_EQ(FileIO::read(options.locale_dir + "/en.json").data, en_before);

  // An answer that loses a placeholder is not taken; the other text is.
  stub.set_required_key("");
  stub.script(GenStub::TRANSLATE_PATH,
              GenStub::json(200, R"({"target":"en","translations":{"a":"Text without it","b":"More"}})"));
  LocaleTranslator::Summary partial = run();
  EXPECT_EQ(partial.line(), "quorval-translate: filled 1 missing and 0 outdated keys in 1 language, 1 failed.");
  // One filled key does not make the run a success: any failed key here gives exit code 1.
  EXPECT_EQ(partial.exit_code(), 1);
  const Dict en = read("en.json");
  EXPECT_FALSE(en.contains("a"));
  EXPECT_EQ(en["b"], "More");

  // A service that cannot be reached fails every key and writes nothing.
  options.api_url = "http://127.0.0.1:1/api/v1/translate";
  LocaleTranslator::Summary unreachable = run();
  // Only a is still missing, because b was filled by the run before, hence 1 and not 2.
  EXPECT_EQ(unreachable.failed, 1);
  EXPECT_EQ(read("en.json"), en);
}

TEST_F(Translate, TheKeyNeverFollowsARedirectToAnotherHost) {
  write("ru.json", Dict{{"a", "Текст"}});
  write("en.json", Dict::object());
  // The second stub plays the other host. It keeps its own request list, so a followed redirect
  // would show up there.
  GenStub elsewhere;
  ASSERT_TRUE(elsewhere.start());
  GenStub::Answer moved = GenStub::json(302, "{}");
  moved.headers.append({"Location", elsewhere.url(GenStub::TRANSLATE_PATH).toUtf8()});
  stub.script(GenStub::TRANSLATE_PATH, moved);
  const LocaleTranslator::Summary summary = run();
  // The redirect counts as a failed key and not as an empty success.
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.exit_code(), 1);
  EXPECT_TRUE(elsewhere.requests().isEmpty());
  EXPECT_FALSE(read("en.json").contains("a"));
}
