// quorval-balance: plays seeded two-bot duels headless and writes the balance
// report the admin panel's Balance tab reads (docs/balance_report.json under
// the content root): per card how often it was offered, bought and bought by
// the winner, the pick rate and the win rate when bought with its 95 % Wilson
// interval. Match m plays seed S + m; the tallies are merged in seed order,
// so the file is the same for any --threads. --date fixes the date written
// (today in UTC otherwise), so a run can be repeated byte for byte.
// With --strategy-tiers it writes instead the packaged strategy statistics
// (data/strategy_tiers.json): each strategy's tier, win rate, games and card picks.
//   quorval-balance [--matches N] [--seed S] [--threads T] [--date YYYY-MM-DD] [--content DIR] [--strategy-tiers]
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/content_canonical.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/hashing.h"
#include "model/bots/bot_tuning.h"
#include "model/bots/card_balance_run.h"
#include "model/bots/strategy_stats_run.h"
#include "model/bots/match_content.h"

namespace {

int usage() {
  std::cerr << "usage: quorval-balance [--matches N] [--seed S] [--threads T] [--date YYYY-MM-DD] [--content DIR]"
               " [--strategy-tiers]\n";
  return 2;
}

bool whole(const std::string& text, unsigned long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return false;
  out = std::stoull(text);
  return true;
}

std::string today_utc() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::ostringstream out;
  out << std::put_time(&tm, "%Y-%m-%d");
  return out.str();
}

int write_strategy_tiers(const std::string& root, unsigned long long seed, unsigned long long matches,
                         unsigned long long threads, const MatchContent& content, const GameRules& rules,
                         std::chrono::steady_clock::time_point start) {
  const MatchCatalogs& catalogs = content.catalogs();
  const StrategyTally tally =
      StrategyStatsRun::play(seed, static_cast<int>(matches), static_cast<int>(threads), catalogs, rules);
  static const std::vector<Dict> NO_BUILDS;
  const Dict stats = StrategyStatsRun::stats(tally, catalogs.bot_tuning ? catalogs.bot_tuning->builds() : NO_BUILDS);
  const std::string target = Paths::join(root, StrategyStatsRun::TIERS_PATH);
  int write_error = 0;
  if (!FileIO::write_atomic(target, Hashing::packaged_json(stats), &write_error)) {
    std::cerr << "quorval-balance: cannot write " << target << " (error " << write_error << ")\n";
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "wrote " << target << ": " << matches << " matches, " << stats["builds"].size() << " strategies\n"
            << std::fixed << std::setprecision(1) << "played in " << seconds << " s\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  std::vector<std::string> args(argv + 1, argv + argc);
  unsigned long long matches = 500;
  unsigned long long seed = 1;
  unsigned long long threads = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
  std::string date;
  std::string root;
  bool strategy_tiers = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--strategy-tiers") {
      strategy_tiers = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const std::string& value = args[++i];
    if (a == "--matches") {
      if (!whole(value, matches) || matches == 0 || matches > 1000000) return usage();
    } else if (a == "--seed") {
      if (!whole(value, seed) || seed == 0) return usage();
    } else if (a == "--threads") {
      if (!whole(value, threads) || threads == 0 || threads > 64) return usage();
    } else if (a == "--date") {
      if (!std::regex_match(value, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) return usage();
      date = value;
    } else if (a == "--content") {
      root = value;
    } else {
      return usage();
    }
  }
  if (root.empty()) root = Paths::content();
  if (date.empty()) date = today_utc();
  MatchContent content;
  std::string error;
  if (!content.load(root, error)) {
    std::cerr << "quorval-balance: " << error << "\n";
    return 2;
  }
  const GameRules rules = GameRules::load_file(Paths::join(root, GameRules::RULES_PATH));
  const auto start = std::chrono::steady_clock::now();
  if (strategy_tiers) return write_strategy_tiers(root, seed, matches, threads, content, rules, start);
  const CardBalanceTally tally =
      CardBalanceRun::play(seed, static_cast<int>(matches), static_cast<int>(threads), content.catalogs(), rules);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::vector<std::string> data_files;
  for (const std::string& f : ContentCanonical::data_files()) data_files.push_back(Paths::join(root, f));
  CardBalanceRun::Facts facts;
  facts.date = date;
  facts.matches = static_cast<int>(matches);
  facts.balance_label = ContentCanonical::balance_label_of(Paths::join(root, GameRules::RULES_PATH));
  facts.content_version = ContentCanonical::content_version_of(data_files);
  const Dict report = CardBalanceRun::report(tally, facts);
  const std::string target = Paths::join(root, CardBalanceRun::REPORT_PATH);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  int write_error = 0;
  if (!FileIO::write_atomic(target, report.dump(1, '\t') + "\n", &write_error)) {
    std::cerr << "quorval-balance: cannot write " << target << " (error " << write_error << ")\n";
    return 1;
  }
  std::cout << "wrote " << target << ": " << matches << " matches, " << report["cards"].size() << " cards\n"
            << std::fixed << std::setprecision(1) << "played in " << seconds << " s on " << threads << " thread"
            << (threads == 1 ? "" : "s") << " (" << (seconds > 0 ? static_cast<double>(matches) / seconds : 0.0)
            << " matches/s)\n";
  return 0;
}
