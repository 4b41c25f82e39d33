/*
 * Turns one catalogue entry into a LivingArtItem, refusing it without an id and otherwise filling
 * gaps with defaults.
 */
#include "screens/card/living_art_item.h"

std::optional<LivingArtItem> LivingArtItem::from_dict(const Dict& d) {
  if (!d.is_object()) return std::nullopt;
  LivingArtItem item;
  item.id = QString::fromStdString(dict_str(d, "id"));
  if (item.id.isEmpty()) return std::nullopt;
  item.card_id = QString::fromStdString(dict_str(d, "card_id"));
  for (const std::string& id : dict_str_list(d, "card_ids")) item.card_ids.append(QString::fromStdString(id));
  const Dict params = dict_obj(d, "params");
  if (params.is_object()) item.params = params;
  const auto f = d.find("frames");
  if (f != d.end() && f->is_object()) {
    FrameAtlasSpec spec;
    spec.path = QString::fromStdString(dict_str(*f, "path"));
    spec.rev = QString::fromStdString(dict_str(*f, "rev"));
    // Grid and count are kept at 1 or more because they serve as divisors when a cell is picked:
    // cols of 0 becomes 1, while a missing cols keeps the spec's 8.
    spec.cols = std::max(1, dict_int(*f, "cols", spec.cols));
    spec.rows = std::max(1, dict_int(*f, "rows", spec.rows));
    spec.count = std::max(1, dict_int(*f, "count", spec.count));
    spec.fps = std::max(0.0, dict_double(*f, "fps", spec.fps));
    item.frames = spec;
  }
  return item;
}
