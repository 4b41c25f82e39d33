#pragma once
// Seeded matches played on a few threads: each worker takes every n-th match
// and writes only its own slots, so the results are in seed order whatever
// the thread count.
#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

template <class Result, class PlayOne>
std::vector<Result> play_seeded_matches(uint64_t first_seed, int matches, int threads, PlayOne play_one) {
  const size_t count = static_cast<size_t>(std::max(0, matches));
  std::vector<Result> results(count);
  const size_t workers = std::clamp<size_t>(static_cast<size_t>(std::max(1, threads)), 1, std::max<size_t>(1, count));
  auto work = [&](size_t from) {
    for (size_t m = from; m < count; m += workers) results[m] = play_one(first_seed + m);
  };
  if (workers == 1) {
    work(0);
  } else {
    std::vector<std::thread> pool;
    for (size_t w = 0; w < workers; ++w) pool.emplace_back(work, w);
    for (std::thread& t : pool) t.join();
  }
  return results;
}
