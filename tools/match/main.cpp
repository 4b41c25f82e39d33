// quorval-match: plays a whole headless bot-vs-bot match from a seed and prints
// the SHA-256 of its command log and the result; the same seed gives the same
// two lines on every run. With --matches N it plays the seeds from --seed on
// and prints one line per match and a tally (wins, rounds, and how many copies
// of one card the bots' boards held), for tuning the bots; --versus sets the
// line of the first seat (or of --versus-seat), which may be hero_rush (every strike at the enemy hero).
//   quorval-match [--seed N] [--seats N] [--difficulty easy|normal|hard] [--versus LINE]
//                 [--versus-seat N] [--matches N] [--content DIR] [--log]
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/paths.h"
#include "model/bots/fight_run.h"
#include "model/bots/headless_match.h"
#include "model/bots/match_content.h"

namespace {

int usage() {
  std::cerr << "usage: quorval-match [--seed N] [--seats N] [--difficulty easy|normal|hard] [--versus LINE]"
               " [--versus-seat N] [--matches N] [--content DIR] [--log]\n";
  return 2;
}

bool known_line(const std::string& line) {
  return line == "easy" || line == "normal" || line == "hard" || line == FightRun::HERO_RUSH;
}

// The most copies of one card on a seat's board, and that card.
std::pair<int, std::string> most_copies(const SeatState& seat) {
  std::map<std::string, int> copies;
  for (const CombatUnit& u : seat.board) copies[u.card_id] += std::max(1, u.stack_count);
  std::pair<int, std::string> best{0, ""};
  for (const auto& [id, n] : copies)
    if (n > best.first) best = {n, id};
  return best;
}

struct Tally {
  int matches = 0;
  int rounds = 0;
  int draws = 0;
  std::vector<int> wins;
  std::vector<int> peak_copies;            // per seat, summed over matches
  std::map<std::string, int> peak_cards;   // the card behind each seat's peak, counted
  std::vector<int> worst_copies;
};

// Plays one match, noting each seat's highest copy count at the end of its turns.
void play_counted(HeadlessMatch& match, Tally& tally) {
  const int seats = match.model().seat_count();
  std::vector<std::pair<int, std::string>> peak(static_cast<size_t>(seats), {0, ""});
  for (int i = 0; i <= 1000 && !match.model().game_over(); ++i) {
    if (match.model().state().phase != MatchPhase::BUY) {
      match.step();
      continue;
    }
    // The same turns as step() plays, each board read before its turn ends.
    for (BotSeatPlayer& bot : match.bots_mut()) {
      const int s = bot.seat_index();
      const bool plays = match.model().seat(s).alive && !match.model().seat(s).ended_turn;
      bot.play_turn(false);
      if (!plays) continue;
      const auto now = most_copies(match.model().seat(s));
      if (now.first > peak[static_cast<size_t>(s)].first) peak[static_cast<size_t>(s)] = now;
      match.model().apply(Command::end_turn(s));
    }
  }
  ++tally.matches;
  tally.rounds += match.model().state().round;
  const int winner = match.model().state().winner;
  if (winner >= 0) ++tally.wins[static_cast<size_t>(winner)];
  else ++tally.draws;
  for (int s = 0; s < seats; ++s) {
    const auto& p = peak[static_cast<size_t>(s)];
    tally.peak_copies[static_cast<size_t>(s)] += p.first;
    tally.worst_copies[static_cast<size_t>(s)] = std::max(tally.worst_copies[static_cast<size_t>(s)], p.first);
    if (!p.second.empty()) ++tally.peak_cards[p.second];
  }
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
  std::string versus;
  unsigned long long versus_seat = 0;
  unsigned long long matches = 0;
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
    } else if (a == "--versus" && has_value) {
      versus = args[++i];
      if (!known_line(versus)) return usage();
    } else if (a == "--versus-seat" && has_value) {
      if (!whole(args[++i], versus_seat)) return usage();
    } else if (a == "--matches" && has_value) {
      if (!whole(args[++i], matches) || matches == 0 || matches > 100000) return usage();
    } else if (a == "--content" && has_value) {
      root = args[++i];
    } else if (a == "--log") {
      print_log = true;
    } else {
      return usage();
    }
  }
  options.difficulties.assign(static_cast<size_t>(options.seats), difficulty);
  if (versus_seat >= options.difficulties.size()) return usage();
  if (!versus.empty()) options.difficulties[versus_seat] = versus;
  MatchContent content;
  std::string error;
  if (!content.load(root.empty() ? Paths::content() : root, error)) {
    std::cerr << "quorval-match: " << error << "\n";
    return 2;
  }
  if (matches > 0) {
    Tally tally;
    const size_t seats = static_cast<size_t>(options.seats);
    tally.wins.assign(seats, 0);
    tally.peak_copies.assign(seats, 0);
    tally.worst_copies.assign(seats, 0);
    const uint64_t first = options.seed;
    for (unsigned long long m = 0; m < matches; ++m) {
      options.seed = first + m;
      HeadlessMatch match(options, content.catalogs());
      play_counted(match, tally);
      std::cout << match.summary() << "\n";
    }
    std::cout << "matches " << tally.matches << " rounds/match "
              << static_cast<double>(tally.rounds) / std::max(1, tally.matches) << " draws " << tally.draws;
    for (size_t s = 0; s < seats; ++s)
      std::cout << " | seat " << s << " " << options.difficulties[s] << " wins " << tally.wins[s]
                << " copies/match " << static_cast<double>(tally.peak_copies[s]) / std::max(1, tally.matches)
                << " most " << tally.worst_copies[s];
    std::cout << "\n";
    std::vector<std::pair<int, std::string>> cards;
    for (const auto& [id, n] : tally.peak_cards) cards.emplace_back(n, id);
    std::sort(cards.rbegin(), cards.rend());
    std::cout << "most copied:";
    for (size_t i = 0; i < cards.size() && i < 6; ++i) std::cout << " " << cards[i].second << " " << cards[i].first;
    std::cout << "\n";
    return 0;
  }
  HeadlessMatch match(options, content.catalogs());
  match.run();
  if (print_log)
    for (const Command& c : match.model().log()) std::cout << c.to_dict().dump() << "\n";
  std::cout << "commands " << match.model().log().size() << " sha256 " << match.model().log_sha256() << "\n";
  std::cout << match.summary() << "\n";
  return match.model().game_over() ? 0 : 1;
}
