#pragma once
// A web page whose state object answers from a script, one entry per read
// (the last stays), and which records the calls of its sign-in functions.
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "services/app/platform_services.h"

class ScriptedPage : public WebBridge {
 public:
  std::set<QString> functions{"quorvalYaAuth", "quorvalVkAuth"};
  mutable std::deque<QString> answers;
  std::vector<std::pair<QString, bool>> calls;
  mutable int reads = 0;
  bool has_function(const QString& name) const override { return functions.count(name) > 0; }
  void call(const QString& name, bool interactive) override { calls.emplace_back(name, interactive); }
  QString read_json(const QString&) const override {
    ++reads;
    if (answers.empty()) return {};
    QString a = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return a;
  }
};
