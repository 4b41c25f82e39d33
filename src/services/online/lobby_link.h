#pragma once
// What the set-up form and the lobby screens use of the online client: the
// matchmaking and lobby requests, the lobby as the server last described it,
// and the answers as signals. The program hands the screens the client's own
// link; screen tests hand them one that records the requests.
#include <QObject>
#include <QString>
#include <string>

#include "core/dict.h"

Q_MOC_INCLUDE("core/dict.h")

class OnlineClient;

class LobbyLink : public QObject {
  Q_OBJECT
 public:
  explicit LobbyLink(QObject* parent = nullptr) : QObject(parent) {}
  ~LobbyLink() override = default;

  virtual void find_match(const std::string& display_name, const std::string& token, const std::string& faction,
                          bool ranked, const std::string& mode, const std::string& opponent, const Dict& options) = 0;
  virtual void cancel_find_match() = 0;
  virtual bool is_playback() const = 0;

  virtual void create_lobby(const std::string& display_name, const std::string& faction, const std::string& token) = 0;
  virtual void join_lobby(const std::string& code, const std::string& role, const std::string& display_name,
                          const std::string& faction, const std::string& token) = 0;
  virtual void leave_lobby() = 0;
  virtual void set_lobby_role(const std::string& role) = 0;
  virtual void set_lobby_ready(bool ready) = 0;
  virtual void set_lobby_faction(const std::string& faction) = 0;
  virtual void set_lobby_options(const Dict& options) = 0;
  virtual void kick_member(const std::string& member_key) = 0;
  virtual void start_lobby_match() = 0;
  // The lobby's players queue together for an online match of that many seats.
  virtual void queue_party(int size, bool ranked) = 0;
  virtual void cancel_party_queue() = 0;

  virtual bool is_in_lobby() const = 0;
  virtual std::string lobby_code() const = 0;
  virtual std::string lobby_member_key() const = 0;
  virtual Dict lobby_state() const = 0;
  virtual bool return_to_lobby_after_match() const = 0;
  virtual bool is_spectating() const = 0;
  virtual Dict spectate_started_payload() const = 0;
  // A copy of the live entries received so far.
  virtual Dict spectate_buffer() const = 0;

 Q_SIGNALS:
  void queue_updated(int queue_size, int max_players);
  void match_found(const Dict& info);
  void connection_error(const QString& reason);
  void server_draining();
  void version_rejected(const Dict& payload);
  void lobby_joined(const Dict& payload);
  void lobby_error(const Dict& payload);
  void lobby_state_changed(const Dict& state);
  void lobby_closed(const QString& reason);
  void spectate_started(const Dict& payload);
  void spectate_sync(const Dict& entries);
  void spectate_ended(const Dict& payload);
};

// The link of the program's one online client: requests go to it, its signals come through.
class OnlineLobbyLink : public LobbyLink {
  Q_OBJECT
 public:
  explicit OnlineLobbyLink(OnlineClient& client, QObject* parent = nullptr);

  void find_match(const std::string& display_name, const std::string& token, const std::string& faction, bool ranked,
                  const std::string& mode, const std::string& opponent, const Dict& options) override;
  void cancel_find_match() override;
  bool is_playback() const override;
  void create_lobby(const std::string& display_name, const std::string& faction, const std::string& token) override;
  void join_lobby(const std::string& code, const std::string& role, const std::string& display_name,
                  const std::string& faction, const std::string& token) override;
  void leave_lobby() override;
  void set_lobby_role(const std::string& role) override;
  void set_lobby_ready(bool ready) override;
  void set_lobby_faction(const std::string& faction) override;
  void set_lobby_options(const Dict& options) override;
  void kick_member(const std::string& member_key) override;
  void start_lobby_match() override;
  void queue_party(int size, bool ranked) override;
  void cancel_party_queue() override;
  bool is_in_lobby() const override;
  std::string lobby_code() const override;
  std::string lobby_member_key() const override;
  Dict lobby_state() const override;
  bool return_to_lobby_after_match() const override;
  bool is_spectating() const override;
  Dict spectate_started_payload() const override;
  Dict spectate_buffer() const override;

 private:
  OnlineClient& _client;
};
