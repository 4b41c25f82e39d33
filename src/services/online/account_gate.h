#pragma once
// Whether the account's bearer token may go into a message: only while the
// REST client holds an account of the server the client talks to.
#include "services/app/server_api.h"

class AccountGate {
 public:
  virtual ~AccountGate() = default;
  virtual bool has_account() const = 0;
};

class ServerAccountGate : public AccountGate {
 public:
  explicit ServerAccountGate(const ServerAPI& server) : _server(server) {}
  bool has_account() const override { return _server.has_account(); }

 private:
  const ServerAPI& _server;
};
