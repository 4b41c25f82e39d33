#pragma once
// Living card art: the packaged catalogue (data/shop.json), the player's
// per-item switch (user data cosmetics.cfg, [cosmetics] disabled = [ids],
// written whole on each change), which item animates a card, and putting an
// item's material on a card's art layer. Atlases come from the atlas cache
// and, when neither the package nor cards_live/ has one, from a download.
//
// No GPU: the two looks are recipes (assets/shaders/card_living_art and
// assets/shaders/card_frames, JSON like card_burn) whose materials keep the
// uniforms a shader would read. The program owns the one instance.
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "screens/card/living_art_item.h"

class AtlasCache;
class AtlasDownloads;
class DisplaySettings;
class I18nManager;
class LivingArtLayer;

class CardCosmetics : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* CATALOGUE_PATH = "data/shop.json";
  static constexpr const char* SWITCH_FILE = "cosmetics.cfg";
  static constexpr const char* PROCEDURAL_RECIPE = "assets/shaders/card_living_art";
  static constexpr const char* FRAMES_RECIPE = "assets/shaders/card_frames";

  // display: effects simplified means no card animates (may be null: never
  // simplified); i18n gives the item texts (may be null: the keys).
  CardCosmetics(AtlasCache& atlases, AtlasDownloads& downloads, const DisplaySettings* display,
                const I18nManager* i18n, QObject* parent = nullptr);

  // Makes this the living art of that object and everything under it.
  void attach_to(QObject* root);
  // The living art attached nearest to the object; null when none is (cards then stay still).
  static CardCosmetics* of(const QObject* object);

  const std::vector<LivingArtItem>& items();
  // The item with that id, or an empty one.
  LivingArtItem item(const QString& item_id);
  QString display_name(const QString& item_id) const;
  QString description(const QString& item_id) const;
  bool is_enabled(const QString& item_id);
  // Switches an item on or off and rewrites the switch file; a failed write
  // keeps the switch in memory and answers false.
  bool set_enabled(const QString& item_id, bool enabled);
  // The item animating this card now: none when it is switched off or
  // effects are simplified.
  LivingArtItem animation_for_card(const QString& card_id);

  // Puts the item's look on the layer (an empty item removes any living-art
  // material). An item with frames shows its procedural look until its
  // atlas is in memory.
  void apply(LivingArtLayer* rect, const LivingArtItem& item);
  // Aligns the procedural look with the visible part of the art.
  static void fit(LivingArtLayer* rect);

 private:
  void load();
  bool try_frames(LivingArtLayer* rect, const FrameAtlasSpec& spec);
  static bool recipe_present(const char* path, const char* name);

  AtlasCache& _atlases;
  AtlasDownloads& _downloads;
  const DisplaySettings* _display;
  const I18nManager* _i18n;
  bool _loaded = false;
  std::vector<LivingArtItem> _items;
  std::map<QString, size_t> _by_id, _by_card;
  std::set<QString> _disabled;
  std::optional<bool> _procedural_ok, _frames_ok;
};
