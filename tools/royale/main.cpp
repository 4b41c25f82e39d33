// quorval-royale: plays a whole offline battle royale headless from a seed (a
// bot in the player's seat, the live fight fought headless) and prints its
// standings as one JSON object; the same seed prints the same text every run.
//   quorval-royale [--seed N] [--seats 2..100] [--threads 0..4] [--difficulty easy|normal|hard]
//                  [--content DIR] [--log]
// --threads 0 fights the side fights on the calling thread; --log adds the whole fight log.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "model/bots/match_content.h"
#include "model/royale/headless_royale.h"
#include "services/match/task_pool.h"

namespace {

int usage() {
  std::cerr << "usage: quorval-royale [--seed N] [--seats 2..100] [--threads 0..4] "
               "[--difficulty easy|normal|hard] [--content DIR] [--log]\n";
  return 2;
}

bool whole(const std::string& text, unsigned long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return false;
  out = std::stoull(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  std::vector<std::string> args(argv + 1, argv + argc);
  unsigned long long seed = 1, seats = 10, threads = 4;
  std::string difficulty = "normal";
  std::string root;
  bool with_log = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--seed" && has_value) {
      if (!whole(args[++i], seed) || seed == 0 || seed > 0xFFFFFFFFull) return usage();
    } else if (a == "--seats" && has_value) {
      if (!whole(args[++i], seats) || seats < 2 || seats > 100) return usage();
    } else if (a == "--threads" && has_value) {
      if (!whole(args[++i], threads) || threads > 4) return usage();
    } else if (a == "--difficulty" && has_value) {
      difficulty = args[++i];
      if (difficulty != "easy" && difficulty != "normal" && difficulty != "hard") return usage();
    } else if (a == "--content" && has_value) {
      root = args[++i];
    } else if (a == "--log") {
      with_log = true;
    } else {
      return usage();
    }
  }
  MatchContent content;
  std::string error;
  if (!content.load(root.empty() ? Paths::content() : root, error)) {
    std::cerr << "quorval-royale: " << error << "\n";
    return 2;
  }
  RoyaleConfig config = RoyaleConfig::from_dict(
      Dict{{"player_count", seats}, {"match_seed", seed}, {"ai_difficulty", difficulty}});
  config.log_path.clear();
  RoyaleEnv env;
  std::unique_ptr<ThreadTaskPool> pool;
  if (threads > 0) {
    // Threads for the count asked: a device of that many cores and one more.
    pool = std::make_unique<ThreadTaskPool>(static_cast<int>(threads) + 1, false);
    env.pool = pool.get();
    env.cores = static_cast<int>(threads) + 1;
  }
  HeadlessRoyale royale(config, content.catalogs(), env, difficulty);
  royale.play_to_end();
  Dict out = royale.standings_json();
  if (with_log) out["log"] = royale.royale().log_document();
  std::cout << out.dump() << "\n";
  return royale.royale().finished() && !royale.royale().playout_running() ? 0 : 1;
}
