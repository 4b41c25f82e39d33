#pragma once
// What the online royale's tests share: a task pool whose tasks finish when
// the test says, an outbox that keeps what would go to the server, and a
// small card set..
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../model/bots/ai_test_support.h"
#include "core/task_pool.h"
#include "services/online/royale_outbox.h"

namespace royale_test {

class HeldTaskPool : public TaskPool {
 public:
  struct Held : Task {
    std::function<void()> work;
    bool done = false;
    bool finished() const override { return done; }
    void wait() override {}
  };
  TaskPtr start(std::function<void()> work) override {
    auto t = std::make_shared<Held>();
    t->work = std::move(work);
    tasks.push_back(t);
    return t;
  }
  bool threaded() const override { return true; }
  void finish(size_t i) {
    tasks.at(i)->work();
    tasks.at(i)->done = true;
  }
  std::vector<std::shared_ptr<Held>> tasks;
};

class RecordingOutbox : public RoyaleOutbox {
 public:
  void get_fight_log(const std::string& fight_id) override { log_requests.push_back(fight_id); }
  void send_bot_fight_result(const Dict& payload) override { results.push_back(payload); }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const Dict& r : results) out.push_back(dict_str(r, "fight_id"));
    return out;
  }
  std::vector<std::string> log_requests;
  std::vector<Dict> results;
};

inline std::shared_ptr<const CombatCatalog> cards() {
  static const std::shared_ptr<const CombatCatalog> cat = ai_test::catalog({
      ai_test::card("grunt", Dict{{"attack", 2}, {"health", 5}, {"max_attacks", 2}}),
      ai_test::card("brute", Dict{{"attack", 4}, {"health", 7}, {"max_attacks", 2}}),
  });
  return cat;
}

inline Dict seat(const std::vector<std::string>& ids) {
  Dict units = Dict::array();
  for (const std::string& id : ids) units.push_back(Dict{{"card_id", id}});
  return Dict{{"units", units}, {"hero_hp", 20}};
}

// A job as the server sends it; round < 0 leaves the round out.
inline Dict job(const std::string& id, int round, const std::vector<std::string>& a = {"grunt", "brute"},
                const std::vector<std::string>& b = {"brute", "grunt"}, const std::string& seed = "4242") {
  Dict j{{"fight_id", id}, {"seat_a", seat(a)}, {"seat_b", seat(b)}, {"seed", seed}};
  if (round >= 0) j["round"] = round;
  return j;
}

}  // namespace royale_test
