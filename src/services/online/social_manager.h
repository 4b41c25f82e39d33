#pragma once
// Lobby invitations from friends: the pending list (polled every 15 s while
// an account of this server is held in account.cfg and no online match runs,
// and pushed over the socket), one prompt at a time and each invitation at
// most once per run, accepting (the server names the lobby, the socket joins
// it) and declining; and the player's own invitations with a short
// cool-down per friend.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/dict.h"

class Clock;
class FrameClock;
class I18nManager;
class OnlineClient;
class ServerAPI;

// What the player sees of the invitations: the prompt, toasts, and whether
// the screen mounted now (a story scene, the match board) holds prompts back.
class InviteUi {
 public:
  enum class Answer { Join, Decline, Closed };
  virtual ~InviteUi() = default;
  // Asks about one invitation from that sender; answer is called once.
  virtual void ask(const QString& from, std::function<void(Answer)> answer) = 0;
  // kind "warning" or "info".
  virtual void toast(const QString& kind, const QString& text, double seconds) = 0;
  virtual bool prompts_held() const = 0;
};

// Who joins a lobby of an accepted invitation.
class LobbyJoiner {
 public:
  virtual ~LobbyJoiner() = default;
  virtual QString display_name() const = 0;
  virtual QString faction() const = 0;
};

class SocialManager : public QObject {
  Q_OBJECT
 public:
  static constexpr double POLL_SEC = 15.0;
  static constexpr double INVITE_COOLDOWN_SEC = 3.0;

  // standard_account_path: the account file of a normal run; with another one set, nothing is polled.
  SocialManager(ServerAPI& server, QString standard_account_path, OnlineClient& online, const I18nManager& i18n, const Clock& clock,
                FrameClock& frames, InviteUi& ui, LobbyJoiner& joiner, QObject* parent = nullptr);

  bool can_poll_invites() const;
  bool can_prompt_invites() const;
  bool was_invite_sent_recently(const QString& username) const;
  void mark_invite_sent(const QString& username);
  void send_lobby_invite(const QString& username);
  void accept_invite(const QString& invite_id);
  void decline_invite(const QString& invite_id);
  // The pending invitations ordered by sender name, case-blind.
  std::vector<Dict> pending_list() const;
  QString invite_error_text(const QString& code) const;
  bool polling() const { return _poll_due > 0.0; }
  bool prompt_open() const { return _prompt_open; }

 Q_SIGNALS:
  void pending_invites_changed(const std::vector<Dict>& invites);
  void invite_accepted(const QString& lobby_id);
  void lobby_invite_join_started(const QString& code);
  // A friend declined the player's invitation: that friend may be invited again at once.
  void invite_declined_by(const QString& username);

 private:
  void on_frame();
  void poll();
  void on_invites(const Dict& data);
  void on_pushed(const Dict& invite);
  void on_accepted(const Dict& result);
  void on_accept_failed(const QString& reason);
  void on_lobby_joined(const Dict& payload);
  void on_lobby_error(const Dict& payload);
  void on_invite_declined_by(const Dict& payload);
  void prompt(const Dict& invite);
  void changed();
  QString text(const QString& key, const Dict& params = Dict::object()) const;

  ServerAPI& _server;
  QString _standard_path;
  OnlineClient& _online;
  const I18nManager& _i18n;
  const Clock& _clock;
  InviteUi& _ui;
  LobbyJoiner& _joiner;
  std::vector<std::pair<QString, Dict>> _pending;  // in the server's order
  std::map<QString, double> _sent_at;             // trimmed name -> seconds on the clock
  std::set<QString> _prompted;
  bool _prompt_open = false, _accepting = false, _awaiting_join = false;
  double _poll_due = 0.0;  // 0 = the poll timer is stopped
};
