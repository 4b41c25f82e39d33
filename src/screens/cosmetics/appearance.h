#pragma once
// The own look (avatar and frame) as the game server holds it, mirrored in
// memory with the avatars, frames and living-art items the account owns:
// read and changed through the server, adopted unchanged, never written to a
// file. Every adopted answer is announced on the event bus.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/dict_fwd.h"

// A look as answers and rows carry it: an avatar id and a frame id, each ""
// when missing or not text.
struct PlayerLook {
  QString avatar, frame;
  static PlayerLook from_dict(const Dict& appearance);
  bool empty() const { return avatar.isEmpty() && frame.isEmpty(); }
};

class ServerAPI;
class EventBus;
class I18nManager;

class Appearance : public QObject {
  Q_OBJECT
 public:
  Appearance(ServerAPI& server, EventBus& bus, QObject* parent = nullptr);

  // Reads and adopts the look; done(false) at once while a read runs or
  // without an account, and after an error answer (the state unchanged).
  void sync(std::function<void(bool)> done = {});
  // Sends the whole look; done gets the server's answer (adopted unless it
  // holds an error), or {"error": "no_account"} at once without an account.
  void equip(const QString& avatar, const QString& frame, std::function<void(const Dict&)> done = {});
  // Back to the start-up state; announces nothing.
  void reset();

  const QString& avatar() const { return _avatar; }
  const QString& frame() const { return _frame; }
  QStringList unlocked_avatars() const { return _avatars; }
  QStringList unlocked_frames() const { return _frames; }
  // The living-art items the account was given (reward-path picks).
  QStringList owned_items() const { return _items; }
  bool synced_once() const { return _synced; }
  bool syncing() const { return _syncing; }

  static QString hero_of(const QString& avatar_id);
  static QString card_of(const QString& avatar_id);
  // The tooltip of a frame: the frame's text for a known style, else the id.
  static QString frame_label(const QString& frame_id, const I18nManager& i18n);

 private:
  void adopt(const Dict& answer);

  ServerAPI& _server;
  EventBus& _bus;
  bool _synced = false;
  bool _syncing = false;
  QString _avatar, _frame;
  QStringList _avatars, _frames, _items;
};
