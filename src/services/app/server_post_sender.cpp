/*
 * Dumps a report or feedback body to compact JSON, posts it through the server API and folds the
 * reply into one bool.
 */
#include "services/app/server_post_sender.h"

#include "services/app/server_api.h"

void ServerPostSender::post(const char* path, double timeout, const Dict& body, std::function<void(bool)> done) {
  // Invalid UTF-8 in the body becomes the replacement character; the default handler would throw
  // during the dump.
  _server.send("POST", path, QByteArray::fromStdString(body.dump(-1, ' ', false, Dict::error_handler_t::replace)),
               false, timeout, [done = std::move(done)](const HttpReply& reply) {
                 if (done) done(reply.transport_ok() && reply.code == 200);
               });
}

void ServerPostSender::post_error(const Dict& payload, std::function<void(bool)> done) {
  post(ERROR_PATH, ERROR_TIMEOUT_SEC, payload, std::move(done));
}

void ServerPostSender::post_feedback(const Dict& body, std::function<void(bool)> done) {
  post(FEEDBACK_PATH, FEEDBACK_TIMEOUT_SEC, body, std::move(done));
}
