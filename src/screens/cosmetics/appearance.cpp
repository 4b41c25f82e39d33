/*
 * Keeps the player's worn avatar and frame, and the lists that come with them, in step with the
 * server. sync() and equip() both send a request and hand a good answer to adopt(), which replaces
 * the whole state and announces it on the event bus. An error answer leaves the present state as
 * it was.
 */
#include "screens/cosmetics/appearance.h"

#include <QPointer>

#include "model/data/i18n_manager.h"
#include "screens/cosmetics/avatar_frame.h"
#include "services/app/server_api.h"
#include "services/match/event_bus.h"

namespace {

QString text_of(const Dict& d, const char* key) {
  auto it = d.find(key);
  return it != d.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QStringList list_of(const Dict& d, const char* key) {
  QStringList out;
  auto it = d.find(key);
  if (it == d.end() || !it->is_array()) return out;
  for (const auto& id : *it)
    if (id.is_string()) out << QString::fromStdString(id.get<std::string>());
  return out;
}

// Gives the rest of the id, so "hero:x" with prefix "hero:" yields "x"; an id of another kind
// yields an empty string.
QString after_prefix(const QString& id, const QString& prefix) {
  return id.startsWith(prefix) ? id.mid(prefix.size()) : QString();
}

}  // namespace

PlayerLook PlayerLook::from_dict(const Dict& appearance) {
  if (!appearance.is_object()) return {};
  return {text_of(appearance, "avatar"), text_of(appearance, "frame")};
}

Appearance::Appearance(ServerAPI& server, EventBus& bus, QObject* parent)
    : QObject(parent), _server(server), _bus(bus) {}

void Appearance::sync(std::function<void(bool)> done) {
  auto finish = [done](bool ok) {
    if (done) done(ok);
  };
  // Only one sync runs at a time; a call made meanwhile gets false at once and does not wait for
  // the running one.
  if (_syncing || !_server.has_account()) return finish(false);
  _syncing = true;
  QPointer<Appearance> self(this);
  _server.get_appearance([self, finish](const Dict& answer) {
    // If this object is gone when the answer comes, `done` is not called; equip() still calls its
    // own.
    if (!self) return;
    self->_syncing = false;
    if (answer.is_object() && answer.contains("error")) return finish(false);
    self->adopt(answer);
    finish(true);
  });
}

void Appearance::equip(const QString& avatar, const QString& frame, std::function<void(const Dict&)> done) {
  if (!_server.has_account()) {
    if (done) done(Dict{{"error", "no_account"}});
    return;
  }
  QPointer<Appearance> self(this);
  _server.set_appearance(avatar, frame, [self, done](const Dict& answer) {
    if (self && !(answer.is_object() && answer.contains("error"))) self->adopt(answer);
    if (done) done(answer);
  });
}

void Appearance::reset() {
  _synced = false;
  _avatar.clear();
  _frame.clear();
  _avatars.clear();
  _frames.clear();
  _items.clear();
}

// Keys absent from the answer empty their fields. The signal goes last, so listeners read the new
// state.
void Appearance::adopt(const Dict& answer) {
  // An answer that is no object reads as the empty look.
  const Dict d = answer.is_object() ? answer : Dict::object();
  _synced = true;
  const PlayerLook worn = PlayerLook::from_dict(d);
  _avatar = worn.avatar;
  _frame = worn.frame;
  _avatars = list_of(d, "avatars");
  _frames = list_of(d, "frames");
  _items = list_of(d, "items");
  Q_EMIT _bus.appearance_changed();
}

QString Appearance::hero_of(const QString& avatar_id) { return after_prefix(avatar_id, "hero:"); }
QString Appearance::card_of(const QString& avatar_id) { return after_prefix(avatar_id, "card:"); }

QString Appearance::frame_label(const QString& frame_id, const I18nManager& i18n) {
  const std::string id = frame_id.toStdString();
  // An unknown frame is labelled with its bare id.
  return AvatarFrame::is_known(id) ? AvatarFrame::tooltip_for(id, i18n) : frame_id;
}
