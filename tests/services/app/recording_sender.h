#pragma once
// A stand-in for the game server's post endpoints: records every payload and
// answers when the test says so (or at once with a set answer).
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/dict.h"
#include "services/app/error_reports.h"

class RecordingSender : public ErrorReportSender {
 public:
  std::vector<Dict> posted;
  std::optional<bool> answer_at_once = true;  // unset: the test answers with reply()

  void post_error(const Dict& payload, std::function<void(bool)> done) override {
    posted.push_back(payload);
    if (answer_at_once) done(*answer_at_once);
    else _pending.push_back(std::move(done));
  }
  size_t pending() const { return _pending.size(); }
  void reply(bool ok) {
    if (_pending.empty()) return;
    auto done = std::move(_pending.front());
    _pending.pop_front();
    done(ok);
  }

 private:
  std::deque<std::function<void(bool)>> _pending;
};
