#pragma once
// The development server in the test's process for the program's online
// matches: its rooms play the packaged content on the test's clock, and a
// lone searcher meets the server's bot at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dev_server.h"
#include "model/bots/match_content.h"
#include "model/match/rules/game_rules.h"

namespace program_test {

struct RoomContent {
  MatchContent content;
  GameRules rules;
};

inline const RoomContent& room_content() {
  static std::unique_ptr<RoomContent> c = [] {
    auto out = std::make_unique<RoomContent>();
    std::string error;
    if (!out->content.load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    out->rules = GameRules::load_file(std::string(QUORVAL_CONTENT) + "/" + GameRules::RULES_PATH);
    return out;
  }();
  return *c;
}

// A started server, or none when it could not listen.
inline std::unique_ptr<DevServer> room_server(std::function<qint64()> clock, uint64_t seed) {
  DevServerOptions options;
  options.clock = std::move(clock);
  options.sweep_interval_ms = 60'000;  // the frames tick the rooms
  auto server = std::make_unique<DevServer>(options);
  DevRoomsOptions rooms;
  rooms.bot_wait_ms = 0;
  rooms.seed = seed;
  server->set_room_options(rooms);
  server->set_match_content(&room_content().content.catalogs(), &room_content().rules);
  if (!server->start(0, QString())) return nullptr;
  return server;
}

}  // namespace program_test
