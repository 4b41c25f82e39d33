/*
 * Turns an avatar id into an image: an id that yields a card is answered by the art manager, and
 * only otherwise is it tried as a hero's portrait.
 */
#include "screens/cosmetics/look_pictures.h"

#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "screens/card/card_art_manager.h"
#include "screens/cosmetics/appearance.h"
#include "screens/table/hero_ui.h"
#include "services/app/ui_asset_manager.h"

LookPictures::LookPictures(const CardDatabase& cards, const HeroDatabase& heroes, ArtManager& art,
                           const I18nManager* i18n)
    : _cards(cards), _heroes(heroes), _art(art), _i18n(i18n) {}

QImage LookPictures::portrait_texture(const QString& avatar_id) const {
  const std::string card_id = Appearance::card_of(avatar_id).toStdString();
  if (!card_id.empty()) {
    CardPtr card = _cards.get_card(card_id);
    // A card id the database lacks ends the search here with a null image; the hero branch is not
    // tried for it.
    if (!card) return {};
    ArtTexture art = _art.get_card_art(card_id, card->get_display_name(_i18n), card->faction);
    return art ? art->image : QImage();
  }
  const std::string hero_id = Appearance::hero_of(avatar_id).toStdString();
  if (hero_id.empty()) return {};
  auto texture = AssetLoader::load_texture(_heroes.portrait_path(hero_id));
  if (!texture || texture->isNull()) return {};
  return HeroUI::portrait_crop(*texture);
}
