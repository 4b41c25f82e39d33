#pragma once
// The game server's tournament requests: the list, a tournament's page, its
// actions and game replays, and the own tournaments, asked for on a timer
// while an account is held, whose check-ins and matches waiting for the
// player raise a reminder once each in a run.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/dict.h"

class FrameClock;
class ServerTransport;

class ServerTournaments : public QObject {
  Q_OBJECT
 public:
  // The own tournaments are asked for this often while an account exists ("TournamentPoll").
  static constexpr double TOURNAMENT_POLL_SEC = 30.0;
  using DictFn = std::function<void(const Dict&)>;
  // The replay's bytes, or empty bytes and "unreachable", "not_found" or "http_<status>".
  using BytesFn = std::function<void(const QByteArray& bytes, const QString& error)>;

  ServerTournaments(ServerTransport& transport, FrameClock& frames, QObject* parent = nullptr);

  // {ok, code, data, error} of any tournament path; the bearer line only with an account.
  void tournament_request(const QString& path, const QByteArray& method, const Dict& body, DictFn done);
  void tournaments_list(DictFn done);
  void tournament_detail(const QString& tournament_id, DictFn done);
  void tournament_action(const QString& tournament_id, const QString& action, const Dict& body, DictFn done);
  void tournament_replay(const QString& tournament_id, const QString& match_id, int game, BytesFn done);
  void poll_my_tournaments();
  const Dict& my_tournaments() const { return _my_tournaments; }
  // "checkin", "match" or "" for one tournament record.
  static QString tournament_needs_me(const Dict& t);
  // A toast the service shows (the reminders); none: not shown.
  void set_alert_sink(std::function<void(const QString& key, const Dict& args)> sink) { _alert = std::move(sink); }

  // The poll runs while an account is held: it starts with a poll once the frame is done.
  void set_polling(bool on);
  bool polling() const { return _due > 0.0; }
  // A poll when its time on the frames' wall clock has come.
  void on_frame();

 Q_SIGNALS:
  void my_tournaments_received(const Dict& data);

 private:
  ServerTransport& _net;
  FrameClock& _frames;
  double _due = 0.0;  // 0 = poll stopped
  Dict _my_tournaments = Dict::object();
  QStringList _alerts_shown;
  std::function<void(const QString&, const Dict&)> _alert;
};
