// The reader of replay files: each check in its order, the codes it answers,
// and the parts of the format the recorder relies on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "core/gzip.h"
#include "model/replay/replay_format.h"
#include "replay_fixtures.h"

using replay_test::fixture;

namespace {

// Each row drives both expectations of the table test: the error string is compared as it stands,
// and its emptiness decides whether ok must be true. A row therefore can't ask for a refusal
// without naming its code.
struct ReadCase {
  const char* file;
  const char* error;  // "" when the file is accepted
};

// Holds no state of its own; it gives the parameterised test a suite name, which the instantiation
// below must repeat for its rows to run.
class ReplayReaderTable : public ::testing::TestWithParam<ReadCase> {};

// Reads with the web flag off, so the desktop cap applies to each row. A refusal must also leave
// the document null, so a caller can't go on with a half-checked one.
TEST_P(ReplayReaderTable, AnswersTheFirstFailingCheck) {
  const ReadCase c = GetParam();
  const ReplayReadResult r = ReplayFormat::read(fixture(c.file), false);
  EXPECT_EQ(r.error, c.error) << c.file;
  EXPECT_EQ(r.ok, std::string(c.error).empty());
  if (!r.ok) {
    EXPECT_TRUE(r.document.is_null()) << "a refused file keeps no document";
  }
}

// The refused rows go from the outer layer inwards: no bytes, the gzip stream, the JSON text, the
// format, then the version. Among the accepted rows, other_content.qreplay shows that a different
// content version doesn't refuse a file; content_mismatch reports it separately.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayReaderTable,
                         ::testing::Values(ReadCase{"empty.qreplay", "replay_empty"},
                                           ReadCase{"one_byte.qreplay", "replay_bad_gzip"},
                                           ReadCase{"plain_json.qreplay", "replay_bad_gzip"},
                                           ReadCase{"gzip_empty.qreplay", "replay_bad_gzip"},
                                           ReadCase{"truncated.qreplay", "replay_bad_gzip"},
                                           ReadCase{"gzip_array.qreplay", "replay_bad_json"},
                                           ReadCase{"gzip_not_json.qreplay", "replay_bad_json"},
                                           ReadCase{"deep_nesting.qreplay", "replay_bad_json"},
                                           ReadCase{"other_format.qreplay", "replay_unknown_format"},
                                           ReadCase{"version_2.qreplay", "replay_unsupported_version"},
                                           ReadCase{"no_version.qreplay", "replay_unsupported_version"},
                                           ReadCase{"duel_3_rounds.qreplay", ""},
                                           ReadCase{"seat_only_1.qreplay", ""},
                                           ReadCase{"other_content.qreplay", ""},
                                           ReadCase{"left_in_buy.qreplay", ""},
                                           ReadCase{"royale_finale.qreplay", ""}));

// The fraction is dropped before the comparison, so 1.75 counts as version 1. A string is not
// converted: "1" is refused with the same code as an unsupported number.
TEST(ReplayReader, VersionIsReadAsTheIntegerPartOfAnyNumber) {
  Dict doc = replay_test::three_rounds();
  doc["version"] = 1.75;
  EXPECT_TRUE(ReplayFormat::read(replay_test::bytes_of(doc), false).ok);
  doc["version"] = "1";
  EXPECT_EQ(ReplayFormat::read(replay_test::bytes_of(doc), false).error, "replay_unsupported_version");
}

TEST(ReplayReader, WebCapRefusesOneByteOverAndTheDesktopLoadsIt) {
  // A valid document padded to exactly one byte over the web cap.
  const std::string head = R"({"format":"quorval-replay","version":1,"pad":")";
  const std::string tail = R"("})";
  // The padding fills what the fixed parts leave: head is 46 bytes and tail is 2, so pad is the
  // cap minus 47 and the whole text is the cap plus 1.
  const size_t pad = ReplayFormat::WEB_MAX_RAW_BYTES + 1 - head.size() - tail.size();
  std::string text = head + std::string(pad, 'x') + tail;
  ASSERT_EQ(text.size(), ReplayFormat::WEB_MAX_RAW_BYTES + 1);
  std::string bytes;
  ASSERT_TRUE(Gzip::compress(text, bytes, 1));
  // The raw text is no longer needed once compressed, and clear() alone would keep its capacity.
  // Asking for the memory back matters because the desktop read below has to unpack a text of the
  // same size.
  text.clear();
  text.shrink_to_fit();
  // Both reads take the same bytes, so the flag alone turns the refusal into a successful load.
  EXPECT_EQ(ReplayFormat::read(bytes, true).error, "replay_too_big");
  EXPECT_TRUE(ReplayFormat::read(bytes, false).ok);
}

// Ties the desktop limit to the decompressor's own constant, so changing one without the other
// fails here. The web limit is pinned as a number: 48 * 1024 * 1024 is 50331648 bytes, counted on
// the unpacked text and not on the file.
TEST(ReplayReader, DesktopCapIsTheOneGzipCap) {
  EXPECT_EQ(ReplayFormat::raw_cap(false), Gzip::MAX_OUTPUT);
  EXPECT_EQ(ReplayFormat::raw_cap(true), size_t{48} * 1024 * 1024);
}

// A gzip stream of a document whose text is `size` bytes, made piece by
// piece so the text itself is never held.
std::string gzip_of_padded_document(size_t size) {
  const std::string head = R"({"format":"quorval-replay","version":1,"pad":")";
  const std::string tail = R"("})";
  // The zeroed struct leaves zalloc, zfree and opaque null, which zlib needs set before
  // deflateInit2 and reads as a request for its default allocators.
  z_stream zs{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead of
  // its own wrapper.
  EXPECT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out;
  char buf[1 << 16];
  const std::string pad(1 << 20, 'x');
  auto feed = [&](const char* data, size_t n, int flush) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = static_cast<uInt>(n);
    // A full output buffer means deflate may still hold output, so it is called again with the
    // same flush value until it leaves room in buf. Stopping after one call could lose compressed
    // bytes, above all the end of the stream.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      deflate(&zs, flush);
      out.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  // size must be at least 48, the length of head and tail together, or this unsigned subtraction
  // wraps to a huge count. The last piece may be shorter: 2.5 MiB of padding goes in as 1 MiB, 1
  // MiB and 0.5 MiB.
  for (size_t left = size - head.size() - tail.size(); left > 0;) {
    const size_t n = std::min(left, pad.size());
    feed(pad.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  // Z_FINISH belongs to the last piece only: it closes the stream and writes the gzip trailer,
  // after which no more input can be added.
  feed(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&zs);
  return out;
}

// The stream itself is well formed, so the size must be answered with its own code and not with
// replay_bad_gzip, as for a truncated file.
TEST(ReplayReader, TheDesktopRefusesOneByteOverTheGzipCap) {
  EXPECT_EQ(ReplayFormat::read(gzip_of_padded_document(Gzip::MAX_OUTPUT + 1), false).error, "replay_too_big");
}

TEST(ReplayReader, OtherContentIsMarkedAndEmptyContentNever) {
  const Dict other = ReplayFormat::read(fixture("other_content.qreplay"), false).document;
  EXPECT_TRUE(ReplayFormat::content_mismatch(other, "current"));
  const Dict same = ReplayFormat::read(fixture("duel_3_rounds.qreplay"), false).document;
  EXPECT_FALSE(ReplayFormat::content_mismatch(same, "current"));
  // three_rounds() stores "cv1" as the match's content_version, so the first comparison below
  // agrees and the second doesn't.
  Dict doc = replay_test::three_rounds();
  EXPECT_FALSE(ReplayFormat::content_mismatch(doc, "cv1"));
  EXPECT_TRUE(ReplayFormat::content_mismatch(doc, "cv2"));
}

TEST(ReplayFormat, WriteReadsBackTheSameDocument) {
  const Dict doc = replay_test::three_rounds();
  const std::string bytes = ReplayFormat::write(doc);
  // Fatal on purpose: the next check indexes the bytes. 0x1F is the first of the two bytes that
  // open a gzip stream.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1F);
  const ReplayReadResult r = ReplayFormat::read(bytes, false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.document, doc);
}

// Each unsafe character becomes one underscore, while the blanks and newline at the ends are cut
// and not replaced. Dots stay, so "../../etc" keeps its dots but loses both separators and is a
// single file name.
TEST(ReplayFormat, FileIdReplacesUnsafeCharactersAndTrims) {
  EXPECT_EQ(ReplayFormat::file_id("  room:a/b\\c?d*e\"f|g%h<i>j \n"), "room_a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(ReplayFormat::file_id("local-1700000000-42"), "local-1700000000-42");
  EXPECT_EQ(ReplayFormat::file_id("../../etc"), ".._.._etc");
}

TEST(ReplayFormat, SanitizeDropsSecretsAtAnyDepth) {
  const Dict payload = {{"resume_token", "x"},
                        {"room_id", "r"},
                        {"seats", Dict::array({{{"user_id", 5}, {"name", "a"}, {"deep", {{"token", "t"}}}}})},
                        {"auth", {{"access_token", "a"}, {"refresh_token", "b"}, {"keep", 1}}}};
  const Dict clean = ReplayFormat::sanitize(payload);
  const std::string text = clean.dump();
  // Searching the dumped text covers nested objects and arrays in one pass. The quotes around the
  // key make the match exact: "token" in quotes isn't found inside "resume_token".
  for (const std::string& key : ReplayFormat::secret_keys()) EXPECT_EQ(text.find('"' + key + '"'), std::string::npos) << key;
  // Neighbours of the dropped keys must survive at each level, including inside the array, so
  // removing a whole branch that holds a secret would fail here.
  EXPECT_EQ(clean["room_id"], "r");
  EXPECT_EQ(clean["seats"][0]["name"], "a");
  EXPECT_EQ(clean["auth"]["keep"], 1);
}

// Several codes share one message key, an unknown code comes back unchanged, and an empty code
// falls back to the bad-file key so that there is still something to show.
TEST(ReplayFormat, ErrorKeysFollowTheCodes) {
  EXPECT_EQ(ReplayFormat::error_key("replay_empty"), "ui.replay.error.bad_file");
  EXPECT_EQ(ReplayFormat::error_key("replay_bad_json"), "ui.replay.error.bad_file");
  EXPECT_EQ(ReplayFormat::error_key("replay_file_unreadable"), "ui.replay.error.file_missing");
  EXPECT_EQ(ReplayFormat::error_key("replay_too_big"), "ui.replay.error.too_big");
  EXPECT_EQ(ReplayFormat::error_key("something_else"), "something_else");
  EXPECT_EQ(ReplayFormat::error_key(""), "ui.replay.error.bad_file");
}

}  // namespace
