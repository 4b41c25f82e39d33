#pragma once
// Error reports and feedback reach the game server through the server API's
// requests: a POST of the JSON body, no account token, success on status 200.
#include <functional>

#include "core/dict_fwd.h"
#include "services/app/error_reports.h"

class ServerAPI;

// Posts the feedback form's message; done(true) on status 200.
class FeedbackSender {
 public:
  virtual ~FeedbackSender() = default;
  virtual void post_feedback(const Dict& body, std::function<void(bool ok)> done) = 0;
};

class ServerPostSender : public ErrorReportSender, public FeedbackSender {
 public:
  static constexpr const char* ERROR_PATH = "/error";
  static constexpr double ERROR_TIMEOUT_SEC = 10.0;
  static constexpr const char* FEEDBACK_PATH = "/feedback";
  static constexpr double FEEDBACK_TIMEOUT_SEC = 40.0;

  explicit ServerPostSender(ServerAPI& server) : _server(server) {}

  void post_error(const Dict& payload, std::function<void(bool ok)> done) override;
  void post_feedback(const Dict& body, std::function<void(bool ok)> done) override;

 private:
  void post(const char* path, double timeout, const Dict& body, std::function<void(bool)> done);
  ServerAPI& _server;
};
