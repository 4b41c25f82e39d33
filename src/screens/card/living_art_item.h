#pragma once
// One living-art item of the packaged catalogue (data/shop.json, key
// "animations"): the cards it animates and either a frame atlas, played as a
// flipbook, or parameters of the procedural look over the card's own art.
#include <QString>
#include <QStringList>
#include <optional>

#include "core/dict.h"

struct FrameAtlasSpec {
  QString path;  // packaged path; its file name is also the download's name
  QString rev;   // revision: part of the downloaded file's name and query
  int cols = 8;
  int rows = 5;
  int count = 40;
  double fps = 8.0;
};

struct LivingArtItem {
  QString id;
  QString card_id;      // the main card (the gallery sorts and filters by it)
  QStringList card_ids;  // further cards
  Dict params = Dict::object();  // uniform name -> value; "#rrggbb" strings are colours
  std::optional<FrameAtlasSpec> frames;

  bool empty() const { return id.isEmpty(); }
  // Null when the entry is not an object or has no id.
  static std::optional<LivingArtItem> from_dict(const Dict& d);
};
