#pragma once
// The packaged catalogue of looks the picker lists (data/cosmetics.json):
// the frames in file order with how each is earned, and the cards whose art
// may serve as avatars. Whether one is unlocked is the server's word alone;
// the catalogue only chooses the hint a locked frame shows.
#include <QString>
#include <string>
#include <vector>

#include "core/dict.h"

class CardDatabase;
class I18nManager;

class CosmeticsCatalog {
 public:
  static constexpr const char* PATH = "data/cosmetics.json";

  // A missing or malformed file reads as an empty catalogue and is tried
  // again on the next load().
  explicit CosmeticsCatalog(const CardDatabase& cards, std::string path = "");
  void load();

  // Entries that are objects with an id that is a frame style, in file order.
  const std::vector<Dict>& frames_catalog() const { return _frames; }
  // The avatar card ids that are cards of the catalogue, in file order.
  const std::vector<std::string>& card_avatar_ids() const { return _cards_ids; }
  const CardDatabase& cards() const { return _cards; }

  // The hint of a locked frame, by the first unlock key present.
  static QString lock_hint(const Dict& entry, const I18nManager& i18n);

 private:
  const CardDatabase& _cards;
  std::string _path;
  bool _loaded = false;
  std::vector<Dict> _frames;
  std::vector<std::string> _cards_ids;
};
