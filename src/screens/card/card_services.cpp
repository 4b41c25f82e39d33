/*
 * Hangs a set of service pointers on an object and looks them up again from another object. Five
 * of them go through their own classes; the event bus goes through a named property that attach_to
 * and bus_of must share.
 */
#include "screens/card/card_services.h"

#include "screens/card/card_art_manager.h"
#include "screens/theme/theme_manager.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/service_scope.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/event_bus.h"

namespace {
constexpr const char* BUS_PROPERTY = "quorval_event_bus";
}

void CardServices::attach_to(QObject* root) const {
  // A null member is skipped, so whatever root already carries for that service stays in place.
  if (assets) assets->attach_to(root);
  if (art) art->attach_to(root);
  if (frames) frames->attach_to(root);
  if (theme) theme->attach_to(root);
  if (bus) ServiceScope::attach(root, BUS_PROPERTY, bus);
  if (content) content->attach_to(root);
}

CardServices CardServices::of(const QObject* object) {
  // This is aggregate initialisation: the order must match the order of the struct's fields.
  return {UIAssetManager::of(object), ArtManager::of(object), FrameClock::of(object), ThemeManager::of(object),
          bus_of(object), ContentScope::find(object)};
}

EventBus* CardServices::bus_of(const QObject* object) { return ServiceScope::find_as<EventBus>(object, BUS_PROPERTY); }
