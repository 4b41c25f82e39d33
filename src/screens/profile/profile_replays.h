#pragma once
// The profile's replays: the match card's actions (watch, share as a link,
// send a device game to the developers), the downloads they wait for (only
// the newest is answered), and the history tab's openers of a replay file or
// a pasted link.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "core/dict.h"

class ProfileUI;
class QPushButton;
class QWidget;

class ProfileReplays : public QObject {
  Q_OBJECT
 public:
  explicit ProfileReplays(ProfileUI& profile);

  QWidget* card_actions(const Dict& data, QWidget* parent);
  void start_watch_replay(const QString& match_id);
  void on_replay_downloaded(const QString& match_id, const QByteArray& bytes);
  void on_replay_failed(const QString& match_id, const QString& code);
  void watch_device_game(const std::string& id, int seat);
  void open_replay_file();
  void open_replay_link();
  // The seat a replay's player of that name played; fallback when none did.
  static int seat_in_replay(const QByteArray& bytes, const std::string& username, int fallback);
  const QString& pending_replay() const { return _pending_replay_match_id; }
  QString share_pending_match() const { return _share_pending.match_id; }

 private:
  void share_bytes(const QByteArray& bytes, int seat, QPushButton* button, QWidget* link_row);
  void send_device_game(const std::string& id, QPushButton* button);
  void end_superseded_downloads(const QString& newest);
  void launch(const QByteArray& bytes, int seat);

  ProfileUI& _p;
  QString _pending_replay_match_id;
  struct SharePending {
    QString match_id;
    QPointer<QPushButton> button;
    QPointer<QWidget> row;
  } _share_pending;
};
