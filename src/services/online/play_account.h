#pragma once
// What the set-up form and the lobby screens use of the player's account:
// the token and names, a guest account made on demand, the rating refresh,
// the friends list, friend requests and lobby invitations with their
// three-second cool-down. The program hands the screens the one over its
// REST client; screen tests hand them one that records the requests.
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "core/dict.h"

Q_MOC_INCLUDE("core/dict.h")

class Clock;
class ProfileManager;
class RankedManager;
class ServerAPI;

class PlayAccount : public QObject {
  Q_OBJECT
 public:
  static constexpr double INVITE_COOLDOWN_SEC = 3.0;
  // How a lobby invitation request went out.
  enum class InviteSend { Sent, BlankName, NoAccount, NotInLobby };

  explicit PlayAccount(const Clock& clock, QObject* parent = nullptr) : QObject(parent), _clock(clock) {}
  ~PlayAccount() override = default;

  virtual bool has_account() const = 0;
  virtual std::string my_token() const = 0;
  virtual std::string my_username() const = 0;
  // The account's user name, else the local profile name.
  virtual std::string display_name() = 0;
  // Answers the account's token, making a guest account when there is none; "" on failure.
  virtual void ensure_account(const std::string& display_name, std::function<void(const std::string&)> done) = 0;
  virtual void fetch_player_elo() = 0;
  // Answered by friends_received or friends_failed.
  virtual void friends_list() = 0;
  // Answered by friend_action_done("request", name) or friend_action_failed("request", reason).
  virtual void friend_request(const std::string& username) = 0;

  // Stamps the cool-down and posts the invitation; in_lobby says whether the client is in a lobby.
  InviteSend send_lobby_invite(const std::string& username, bool in_lobby);
  void mark_invite_sent(const std::string& username);
  bool was_invite_sent_recently(const std::string& username) const;

 Q_SIGNALS:
  void friends_received(const Dict& data);
  void friends_failed(const QString& reason);
  void friend_action_done(const QString& action, const QString& username);
  void friend_action_failed(const QString& action, const QString& reason);
  void lobby_invite_sent(const QString& username, const Dict& invite);
  void lobby_invite_send_failed(const QString& username, const QString& reason);

 protected:
  // The request itself; only the user name goes out.
  virtual void post_lobby_invite(const std::string& username) = 0;

 private:
  const Clock& _clock;
  std::map<std::string, double> _invites_sent;  // trimmed name -> when
};

// Over the program's REST client, profile and leagues: the friends and
// invitation requests are the client's, and so are their answers.
class ServerPlayAccount : public PlayAccount {
  Q_OBJECT
 public:
  ServerPlayAccount(ServerAPI& server, ProfileManager& profile, RankedManager& ranked, const Clock& clock,
                    QObject* parent = nullptr);

  bool has_account() const override;
  std::string my_token() const override;
  std::string my_username() const override;
  std::string display_name() override;
  void ensure_account(const std::string& display_name, std::function<void(const std::string&)> done) override;
  void fetch_player_elo() override;
  void friends_list() override;
  void friend_request(const std::string& username) override;

 protected:
  void post_lobby_invite(const std::string& username) override;

 private:
  ServerAPI& _server;
  ProfileManager& _profile;
  RankedManager& _ranked;
};
