/*
 * Passes the card widgets' shared services through the object tree: attach_to hangs those that are
 * set on a root, skipping null ones, and of looks each up again from an object.
 */
#include "ui/card/card_services.h"

#include "app/frame_clock.h"
#include "app/ui_asset_manager.h"
#include "ui/card/card_art_manager.h"
#include "ui/theme/theme_manager.h"

void CardServices::attach_to(QObject* root) const {
  if (assets) assets->attach_to(root);
  if (art) art->attach_to(root);
  if (frames) frames->attach_to(root);
  if (theme) theme->attach_to(root);
}

CardServices CardServices::of(const QObject* object) {
  return {UIAssetManager::of(object), ArtManager::of(object), FrameClock::of(object), ThemeManager::of(object)};
}
