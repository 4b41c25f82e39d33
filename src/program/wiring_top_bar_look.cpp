/*
 * Gives the top bar the account's portrait and frame, read from the look at each call, and relays
 * the bus's appearance change as its own signal so the bar knows when to read again.
 */
#include "program/wiring_top_bar_look.h"

#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/avatar_frame.h"
#include "screens/cosmetics/look_pictures.h"
#include "services/app/server_api.h"
#include "services/match/event_bus.h"

ProgramTopBarLook::ProgramTopBarLook(Appearance& look, EventBus& bus, ServerAPI& server, const LookPictures* pictures,
                                     const I18nManager& i18n, QObject* parent)
    : TopBarLook(parent), _look(look), _server(server), _pictures(pictures), _i18n(i18n) {
  connect(&bus, &EventBus::appearance_changed, this, &TopBarLook::changed);
}

QImage ProgramTopBarLook::portrait() const {
  const QString avatar = _look.avatar();
  return avatar.isEmpty() || !_pictures ? QImage() : _pictures->portrait_texture(avatar);
}

bool ProgramTopBarLook::framed() const { return AvatarFrame::is_known(_look.frame().toStdString()); }

void ProgramTopBarLook::attach_frame(QWidget* avatar) const {
  // An unknown frame is passed on as an empty name; the call is still made.
  AvatarFrame::attach(avatar, framed() ? _look.frame().toStdString() : std::string(), _i18n);
}

void ProgramTopBarLook::sync_once(std::function<void()> done) {
  // Without an account no look is fetched; a sync already running answers through the look's change.
  if (!_server.has_account() || _look.synced_once() || _look.syncing()) return;
  // The callback runs only for a sync started here: the early return above drops it. The sync's
  // result flag is ignored.
  _look.sync([done](bool) {
    if (done) done();
  });
}
