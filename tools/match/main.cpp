// quorval-match: plays a whole headless bot-vs-bot match from a seed and prints
// the SHA-256 of its command log and the result; the same seed gives the same
// two lines on every run.
//   quorval-match [--seed N] [--seats N] [--difficulty easy|normal|hard] [--content DIR] [--log]
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ai/model/headless_match.h"
#include "ai/model/match_content.h"
#include "core/paths.h"

namespace {

int usage() {
  std::cerr << "usage: quorval-match [--seed N] [--seats N] [--difficulty easy|normal|hard] [--content DIR] [--log]\n";
  return 2;
}

bool whole(const std::string& text, unsigned long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
  out = std::stoull(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  std::vector<std::string> args(argv + 1, argv + argc);
  HeadlessMatch::Options options;
  options.seed = 1;
  std::string root;
  std::string difficulty = "normal";
  bool print_log = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    unsigned long long n = 0;
    if (a == "--seed" && has_value) {
      if (!whole(args[++i], n) || n == 0) return usage();
      options.seed = n;
    } else if (a == "--seats" && has_value) {
      if (!whole(args[++i], n) || n < 2 || n > 100) return usage();
      options.seats = static_cast<int>(n);
    } else if (a == "--difficulty" && has_value) {
      difficulty = args[++i];
      if (difficulty != "easy" && difficulty != "normal" && difficulty != "hard") return usage();
    } else if (a == "--content" && has_value) {
      root = args[++i];
    } else if (a == "--log") {
      print_log = true;
    } else {
      return usage();
    }
  }
  options.difficulties.assign(static_cast<size_t>(options.seats), difficulty);
  MatchContent content;
  std::string error;
  if (!content.load(root.empty() ? Paths::content() : root, error)) {
    std::cerr << "quorval-match: " << error << "\n";
    return 2;
  }
  HeadlessMatch match(options, content.catalogs());
  match.run();
  if (print_log)
    for (const Command& c : match.model().log()) std::cout << c.to_dict().dump() << "\n";
  std::cout << "commands " << match.model().log().size() << " sha256 " << match.model().log_sha256() << "\n";
  std::cout << match.summary() << "\n";
  return match.model().game_over() ? 0 : 1;
}
