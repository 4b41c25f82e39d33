// Several headless bot-vs-bot matches at once on the match services' thread
// pool: each task owns its match model, the catalogues are shared read-only,
// and every match ends exactly as the same seed ends when played alone.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/bots/headless_match.h"
#include "model/bots/match_content.h"
#include "services/match/task_pool.h"

namespace {

std::string play(uint64_t seed, const MatchCatalogs& catalogs) {
  HeadlessMatch::Options o;
  o.seed = seed;
  o.seats = seed % 2 == 0 ? 2 : 4;
  HeadlessMatch match(o, catalogs);
  match.run();
  return match.model().log_sha256() + " " + match.summary();
}

TEST(HeadlessMatches, RunSideBySideOnThePoolLikeAlone) {
  MatchContent content;
  std::string error;
  ASSERT_TRUE(content.load(QUORVAL_CONTENT, error)) << error;
  const std::vector<uint64_t> seeds = {11, 12, 13, 14, 15, 16, 17, 18};
  std::vector<std::string> alone;
  for (uint64_t seed : seeds) alone.push_back(play(seed, content.catalogs()));

  ThreadTaskPool pool;
  std::vector<std::string> results(seeds.size());
  std::vector<TaskPool::TaskPtr> tasks;
  for (size_t i = 0; i < seeds.size(); ++i)
    tasks.push_back(pool.start([&, i] { results[i] = play(seeds[i], content.catalogs()); }));
  // The main thread polls, as the program's frame clock does, and waits only on finished tasks.
  for (bool all = false; !all;) {
    all = true;
    for (const TaskPool::TaskPtr& t : tasks) all = all && t->finished();
    QCoreApplication::processEvents();
  }
  for (const TaskPool::TaskPtr& t : tasks) t->wait();
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_EQ(results[i], alone[i]) << "seed " << seeds[i];
  EXPECT_NE(alone[0], alone[2]);
}

}  // namespace
