// Hostile replay files: mutated copies of the fixtures (flipped, cut and
// inserted bytes; wrong types at every key the player reads; deep nesting)
// go through the reader, the seeks, the steps and a full playback. Nothing
// may crash or read out of bounds (run under the asan preset). Mutations
// come from a fixed seed; every file kept in fixtures/replays/fuzz (inputs
// that once failed) is played first. QUORVAL_REPLAY_FUZZ_ROUNDS sets the budget.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/gzip.h"
#include "model/replay/replay_player.h"
#include "replay_fixtures.h"

namespace {

namespace fs = std::filesystem;

// With QUORVAL_REPLAY_FUZZ_CRASHES=DIR each input is written there before it
// is played, so the one that stops a sanitizer run stays behind.
void keep_input(const std::string& bytes) {
  static const char* dir = std::getenv("QUORVAL_REPLAY_FUZZ_CRASHES");
  if (dir && *dir) FileIO::write_atomic(std::string(dir) + "/crash-replay.qreplay", bytes);
}

// Everything a viewer does with a document; answers how many messages it played.
int exercise(const std::string& bytes, std::mt19937& rng) {
  keep_input(bytes);
  ReplayPlayer p("cv");
  if (!p.load_bytes(bytes)) {
    EXPECT_FALSE(p.last_error().empty());
    EXPECT_EQ(p.size(), 0);
    return 0;
  }
  int played = 0;
  for (int seat : {0, 1, 7}) {
    p.set_seat(seat);
    (void)p.players();
    (void)p.player_at(seat);
    (void)p.opponent_of(seat);
    (void)p.balance_label();
    for (int r : p.rounds()) {
      p.seek_round(r, "buy");
      p.seek_round(r, "combat");
    }
    for (int i = 0; i < 8; ++i) {
      p.seek_index(static_cast<int>(rng() % static_cast<unsigned>(p.size() + 3)) - 1);
      p.step(-1);
      (void)p.current_round();
    }
    p.seek_index(0);
    while (p.has_next()) {
      const Dict m = p.next_message();
      EXPECT_TRUE(m.is_object());
      ++played;
    }
    p.step(-1);
  }
  p.append_entries(Dict::array({1, "x", Dict::object()}));
  return played;
}

std::string inflate(const std::string& bytes) {
  std::string out;
  Gzip::decompress(bytes, out);
  return out;
}

std::string deflate(const std::string& text) {
  std::string out;
  Gzip::compress(text, out, 1);
  return out;
}

std::string mutate_bytes(std::string s, std::mt19937& rng) {
  if (s.empty()) return std::string(1, static_cast<char>(rng()));
  switch (rng() % 3) {
    case 0:
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) s[rng() % s.size()] ^= static_cast<char>(1 << (rng() % 8));
      break;
    case 1:
      s.resize(rng() % s.size());
      break;
    default:
      s.insert(rng() % (s.size() + 1), std::string(1 + rng() % 8, static_cast<char>(rng())));
  }
  return s;
}

std::vector<std::string> seeds() {
  std::vector<std::string> out;
  for (const char* name : {"duel_3_rounds.qreplay", "seat_only_1.qreplay", "left_in_buy.qreplay",
                           "royale_finale.qreplay", "other_content.qreplay"})
    out.push_back(replay_test::fixture(name));
  out.push_back(replay_test::bytes_of(replay_test::three_rounds()));
  return out;
}

int rounds_budget() {
  const char* env = std::getenv("QUORVAL_REPLAY_FUZZ_ROUNDS");
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 300;
}

TEST(ReplayFuzz, KeptCorpusPlaysSafely) {
  std::mt19937 rng(7);
  const fs::path dir = fs::path(QUORVAL_FIXTURES) / "replays" / "fuzz";
  int files = 0;
  for (const auto& f : fs::directory_iterator(dir)) {
    if (!f.is_regular_file()) continue;
    ++files;
    exercise(FileIO::read(f.path().string()).data, rng);
  }
  EXPECT_GT(files, 0) << "the corpus folder holds the inputs that once failed";
}

TEST(ReplayFuzz, MutatedBytesAreRefusedOrPlayedSafely) {
  std::mt19937 rng(20270101);
  const std::vector<std::string> base = seeds();
  for (int i = 0; i < rounds_budget(); ++i) exercise(mutate_bytes(base[i % base.size()], rng), rng);
}

TEST(ReplayFuzz, MutatedJsonTextIsRefusedOrPlayedSafely) {
  std::mt19937 rng(424242);
  const std::vector<std::string> base = seeds();
  for (int i = 0; i < rounds_budget(); ++i) {
    const std::string text = inflate(base[i % base.size()]);
    exercise(deflate(mutate_bytes(text, rng)), rng);
  }
}

TEST(ReplayFuzz, WrongTypesAtEveryKeyPlaySafely) {
  std::mt19937 rng(99);
  const std::vector<std::string> base = seeds();
  int played = 0;
  for (int i = 0; i < rounds_budget(); ++i) {
    Dict doc;
    ASSERT_TRUE(parse_dict(inflate(base[i % base.size()]), doc));
    for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) replay_test::retype_somewhere(doc, rng);
    played += exercise(replay_test::bytes_of(doc), rng);
  }
  EXPECT_GT(played, 0) << "some retyped documents still load and play";
}

TEST(ReplayFuzz, DeepNestingIsRefusedAsBadJson) {
  std::mt19937 rng(1);
  for (int depth : {600, 5000, 100000}) {
    const std::string text = R"({"format":"quorval-replay","version":1,"timeline":[{"payload":)" +
                             std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']') + "}]}";
    ReplayPlayer p;
    EXPECT_FALSE(p.load_bytes(deflate(text))) << depth;
    EXPECT_EQ(p.last_error(), "replay_bad_json");
    exercise(deflate(text), rng);
  }
}

}  // namespace
