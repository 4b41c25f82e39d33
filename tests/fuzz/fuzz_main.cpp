// quorval-fuzz: feeds files to the readers of outside input.
//   quorval-fuzz --list
//   quorval-fuzz TARGET PATH...        every file (a folder: every file in it) once
//   quorval-fuzz TARGET --mutate SECONDS [--seed N] [--crashes DIR] CORPUS...
//       a seeded mutation loop over the corpus for about SECONDS; each input
//       is written to DIR (default: the working folder) as crash-<n> before it
//       runs, so the one that brings the process down is left behind.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/log.h"
#include "fuzz_targets.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> files_of(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<std::string> inside;
      for (const fs::directory_entry& e : fs::directory_iterator(p, ec))
        if (e.is_regular_file(ec)) inside.push_back(e.path().string());
      std::sort(inside.begin(), inside.end());
      out.insert(out.end(), inside.begin(), inside.end());
    } else {
      out.push_back(p);
    }
  }
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& path) {
  const FileReadResult r = FileIO::read(path);
  if (!r.ok) {
    std::fprintf(stderr, "quorval-fuzz: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::vector<uint8_t>(r.data.begin(), r.data.end());
}

// Changes the kinds of things that broke readers before: flipped bits,
// bytes dropped, copied or replaced by ones the formats care about, cut
// files, runs of nesting and numbers at the edges of their ranges.
void mutate(std::vector<uint8_t>& data, std::mt19937_64& rng, const std::vector<std::vector<uint8_t>>& corpus) {
  static const std::vector<std::string> tokens = {
      "[", "]", "{", "}", "\"", ":", ",", "=", "\n", "\r\n", ";", "#", "[a]", "null", "true", "-",
      "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "-2147483648", "2147483647",
      "-2147483647", "2147483648", "4294967296", "3e9", "3000000000", "-3e9", "1e308", "-1e308", "1e400",
      "18446744073709551615", "18446744073709551616", "0.5", "2.5", "-0.5", "1e-300", "NaN", "-0", "1000000000", "\\u0000", "\xff", "\xd0\x9a", "\"uid\": ", "\"value\": ", "\"seed\": "};
  auto pos = [&](size_t extra) { return static_cast<size_t>(rng() % (data.size() + extra)); };
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 9) {
      case 0:
        if (!data.empty()) data[pos(0)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        if (!data.empty()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(pos(0)));
        break;
      case 2: {
        const std::string& t = tokens[rng() % tokens.size()];
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(pos(1)), t.begin(), t.end());
        break;
      }
      case 3:
        if (!data.empty()) data.resize(pos(0));
        break;
      case 4: {  // a copied stretch
        if (data.empty()) break;
        const size_t from = pos(0), len = std::min<size_t>(data.size() - from, 1 + rng() % 64);
        const std::vector<uint8_t> piece(data.begin() + static_cast<std::ptrdiff_t>(from),
                                         data.begin() + static_cast<std::ptrdiff_t>(from + len));
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(pos(1)), piece.begin(), piece.end());
        break;
      }
      case 5: {  // deep nesting
        const size_t at = pos(1), depth = 1 + rng() % 200;
        const char open = rng() % 2 ? '[' : '{';
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), depth, static_cast<uint8_t>(open));
        break;
      }
      case 6: {  // a piece of another corpus file
        const std::vector<uint8_t>& other = corpus[rng() % corpus.size()];
        if (other.empty()) break;
        const size_t from = rng() % other.size(), len = std::min<size_t>(other.size() - from, 1 + rng() % 256);
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(pos(1)), other.begin() + static_cast<std::ptrdiff_t>(from),
                    other.begin() + static_cast<std::ptrdiff_t>(from + len));
        break;
      }
      case 7: {  // a number put in place of another: the readers' ranges at their edges
        static const std::vector<std::string> numbers = {
            "-2147483648", "2147483647", "-2147483647", "2147483648", "9223372036854775807", "-9223372036854775808",
            "9223372036854775808", "18446744073709551615", "3e9", "-3e9", "1e308", "-1e308", "0.5", "2.5", "-0.5",
            "1e400", "-0", "1000000001", "-1000000001"};
        std::vector<size_t> starts;
        for (size_t i = 0; i < data.size(); ++i)
          if (data[i] >= '0' && data[i] <= '9' && (i == 0 || !(data[i - 1] >= '0' && data[i - 1] <= '9')))
            starts.push_back(i > 0 && data[i - 1] == '-' ? i - 1 : i);
        if (starts.empty()) break;
        const size_t at = starts[rng() % starts.size()];
        size_t end = at + (data[at] == '-' ? 1 : 0);
        while (end < data.size() && ((data[end] >= '0' && data[end] <= '9') || data[end] == '.' || data[end] == 'e' ||
                                     data[end] == 'E' || data[end] == '+'))
          ++end;
        const std::string& n = numbers[rng() % numbers.size()];
        data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(end));
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), n.begin(), n.end());
        break;
      }
      default: {  // a digit run made longer
        for (size_t i = 0; i < data.size(); ++i) {
          if (data[i] >= '0' && data[i] <= '9' && rng() % 4 == 0) {
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(i), static_cast<size_t>(1 + rng() % 20), '9');
            break;
          }
        }
      }
    }
  }
  if (data.size() > (1u << 20)) data.resize(1u << 20);
}

int usage() {
  std::fprintf(stderr,
               "usage: quorval-fuzz --list\n"
               "       quorval-fuzz TARGET PATH...\n"
               "       quorval-fuzz TARGET --mutate SECONDS [--seed N] [--crashes DIR] CORPUS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The services' readers are Qt objects.
  QCoreApplication app(argc, argv);
  if (args.size() == 1 && args[0] == "--list") {
    for (const fuzz::TargetInfo& t : fuzz::targets()) std::printf("%s\n", t.name);
    return 0;
  }
  if (args.size() < 2) return usage();
  const fuzz::TargetInfo* target = fuzz::find_target(args[0]);
  if (!target) {
    std::fprintf(stderr, "quorval-fuzz: unknown target '%s' (see --list)\n", args[0].c_str());
    return 2;
  }
  // The readers warn about every bad input; thousands of lines say nothing.
  Log::set_echo(false);

  double seconds = -1;
  uint64_t seed = 1;
  std::string crashes = ".";
  std::vector<std::string> paths;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--mutate" && i + 1 < args.size()) {
      seconds = std::stod(args[++i]);
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      seed = std::stoull(args[++i]);
    } else if (args[i] == "--crashes" && i + 1 < args.size()) {
      crashes = args[++i];
    } else {
      paths.push_back(args[i]);
    }
  }
  const std::vector<std::string> files = files_of(paths);
  if (files.empty()) {
    std::fprintf(stderr, "quorval-fuzz: no input files\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> corpus;
  for (const std::string& f : files) {
    corpus.push_back(bytes_of(f));
    if (seconds < 0) target->run(corpus.back());
  }
  if (seconds < 0) {
    std::printf("quorval-fuzz %s: %zu files replayed\n", target->name, files.size());
    return 0;
  }

  std::mt19937_64 rng(seed);
  const std::string pending = (fs::path(crashes) / ("crash-" + std::string(target->name) + "-" + std::to_string(seed))).string();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<uint8_t> input = corpus[rng() % corpus.size()];
    mutate(input, rng, corpus);
    // Kept on disk while it runs: after a crash it is the reproducer.
    fuzz::write_plain(pending, input);
    target->run(input);
    ++runs;
  }
  std::error_code ec;
  fs::remove(pending, ec);
  std::printf("quorval-fuzz %s: %ld mutated inputs in %.0f s, seed %llu, nothing found\n", target->name, runs, seconds,
              static_cast<unsigned long long>(seed));
  return 0;
}
