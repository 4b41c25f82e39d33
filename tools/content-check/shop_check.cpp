/*
 * Walks the living-art catalogue of a content root and gathers findings instead of stopping at the
 * first fault. run reads and parses the file, then takes the entries in file order. An entry that
 * is an object with an id not seen before goes through check_cards, check_params and check_frames,
 * which report through a shared Entry. That Entry holds a reference to the Result under
 * construction and the name that opens each message. A file that cannot be parsed, or whose list
 * is not an array, ends the run with one finding.
 */
#include "shop_check.h"

#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cmath>
#include <set>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/card_database.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/living_art_layer.h"

namespace {

// out refers to the Result that run returns, so an Entry must not outlive that call. who may
// change midway: run starts with the position and switches to the id once it is known.
struct Entry {
  ShopCheck::Result& out;
  std::string who;  // "item 'x'" or "entry 3"

  void error(const std::string& text) { out.findings.push_back({LogLevel::Error, "ShopCheck: " + who + " " + text}); }
};

bool known_param(const std::string& key) {
  return std::any_of(std::begin(LivingArtLayer::PARAMS), std::end(LivingArtLayer::PARAMS),
                     [&](const char* p) { return key == p; });
}

// A bad card_id does not end the check: the optional card_ids list is still read, so one run
// reports the faults of both.
void check_cards(Entry& e, const Dict& item, const CardDatabase& cards) {
  const Dict& main = dict::get(item, "card_id");
  if (!main.is_string() || main.get<std::string>().empty())
    e.error("names no card_id, so the gallery cannot show it.");
  else if (!cards.get_card(main.get<std::string>()))
    e.error("names card_id '" + main.get<std::string>() + "', which is not a card.");
  if (!item.contains("card_ids")) return;
  const Dict& more = item["card_ids"];
  if (!more.is_array()) {
    e.error("has card_ids that are not an array.");
    return;
  }
  for (const Dict& id : more) {
    if (!id.is_string()) e.error("has a card_ids entry that is not a string.");
    else if (!cards.get_card(id.get<std::string>())) e.error("names card '" + id.get<std::string>() + "', which is not a card.");
  }
}

void check_params(Entry& e, const Dict& item) {
  if (!item.contains("params")) return;
  const Dict& params = item["params"];
  if (!params.is_object()) {
    e.error("has params that are not an object.");
    return;
  }
  for (auto it = params.begin(); it != params.end(); ++it) {
    if (!known_param(it.key())) {
      e.error("sets '" + it.key() + "', which the living look does not read.");
    } else if (it.key() == "glow") {
      // The '#' test comes first because Qt also accepts colour names: "red" is a valid colour to
      // isValidColorName but is refused here.
      const bool colour = it.value().is_string() && text::starts_with(it.value().get<std::string>(), "#") &&
                          QColor::isValidColorName(QString::fromStdString(it.value().get<std::string>()));
      if (!colour) e.error("has a glow that is not a \"#rrggbb\" colour.");
    } else if (!it.value().is_number()) {
      e.error("has a " + it.key() + " that is not a number.");
    }
  }
}

// A whole positive number, or absent (its default holds).
bool positive_int(const Dict& frames, const char* key) {
  // Only a missing key counts as absent. A key written as null is present and not a number, so it
  // fails; 8 and 8.0 pass, 8.5 and 0 do not.
  if (!frames.contains(key)) return true;
  const Dict& v = frames[key];
  return v.is_number() && v.get<double>() >= 1 && std::floor(v.get<double>()) == v.get<double>();
}

// Stops at the first fault, unlike the card and parameter checks, because each step relies on the
// ones before: the grid needs valid numbers, and the picture test needs a usable path and grid.
void check_frames(Entry& e, const Dict& item) {
  if (!item.contains("frames")) return;
  const Dict& f = item["frames"];
  if (!f.is_object()) {
    e.error("has frames that are not an object.");
    return;
  }
  const Dict& path_v = dict::get(f, "path");
  const Dict& rev_v = dict::get(f, "rev");
  if (!path_v.is_string() || path_v.get<std::string>().empty()) {
    e.error("has a frame atlas without a path.");
    return;
  }
  // A revision that is missing or null is allowed and becomes an empty string for the cache name.
  if (!rev_v.is_null() && !rev_v.is_string()) {
    e.error("has an atlas revision that is not a string.");
    return;
  }
  const QString path = QString::fromStdString(path_v.get<std::string>());
  const QString rev = rev_v.is_string() ? QString::fromStdString(rev_v.get<std::string>()) : QString();
  if (AtlasCache::cache_name(path, rev).isEmpty()) {
    e.error("has atlas '" + path.toStdString() + "' (revision '" + rev.toStdString() +
            "') whose file name or revision is not a plain name [A-Za-z0-9_.-]: it could never be downloaded.");
    return;
  }
  // This has to run before the picture test, which takes the remainder by cols and rows: a zero
  // there would be a division by zero.
  for (const char* key : {"cols", "rows", "count"})
    if (!positive_int(f, key)) {
      e.error(std::string("has an atlas ") + key + " that is not a whole number of at least 1.");
      return;
    }
  if (f.contains("fps") && (!f["fps"].is_number() || f["fps"].get<double>() <= 0)) {
    e.error("has an atlas fps that is not a positive number.");
    return;
  }
  // The defaults fit each other, 8 x 5 = 40, but overriding one can break that. With cols 4 and
  // nothing else set, 40 frames meet a grid of 4 x 5 = 20 and the entry is reported.
  const int cols = dict_int(f, "cols", 8), rows = dict_int(f, "rows", 5), count = dict_int(f, "count", 40);
  if (count > cols * rows) {
    e.error(text::fmt("has %s frames, more than its %s x %s grid holds.",
                      {std::to_string(count), std::to_string(cols), std::to_string(rows)}));
    return;
  }
  const QString file = AtlasCache::packaged_file(path);
  if (file.isEmpty()) {
    e.error("has atlas '" + path.toStdString() + "', which is not a path inside the content folder.");
    return;
  }
  if (!FileIO::exists(file.toStdString())) return;  // not packaged: the game downloads it
  QImageReader reader(file);
  // size() asks for the dimensions without decoding the whole picture, so canRead and a valid size
  // are what is tested here, not every pixel.
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid()) {
    e.error("has atlas '" + path.toStdString() + "', which is not an image the game can decode.");
  } else if (size.width() % cols || size.height() % rows) {
    // Each frame must be a whole number of pixels: with 8 columns a width of 1024 gives 128 per
    // frame, while 1001 leaves a remainder of 1.
    e.error(text::fmt("has atlas '%s' of %s x %s, which does not divide into its %s x %s grid.",
                      {path.toStdString(), std::to_string(size.width()), std::to_string(size.height()),
                       std::to_string(cols), std::to_string(rows)}));
  }
}

}  // namespace

ShopCheck::Result ShopCheck::run(const std::string& root, const CardDatabase& cards) {
  Result out;
  const std::string path = Paths::join(root, FILE);
  // A missing file is not a finding, only a detail text, so a root without living art passes.
  if (!FileIO::exists(path)) {
    out.detail = "absent (no living art)";
    return out;
  }
  const FileReadResult r = FileIO::read(path);
  Dict data;
  if (!r.ok || !parse_dict(r.data, data) || !data.is_object()) {
    out.findings.push_back({LogLevel::Error, "ShopCheck: the file is not a JSON object."});
    out.detail = "not read";
    return out;
  }
  const Dict& anims = dict::get(data, "animations");
  if (!anims.is_array()) {
    out.findings.push_back({LogLevel::Error, "ShopCheck: 'animations' is not an array."});
    out.detail = "not read";
    return out;
  }
  std::set<std::string> seen;
  int n = 0;
  for (const Dict& item : anims) {
    // Counted before any test, so "entry 3" is the third element of the array even when earlier
    // ones were skipped.
    ++n;
    Entry e{out, "entry " + std::to_string(n)};
    if (!item.is_object()) {
      e.error("is not an object.");
      continue;
    }
    const Dict& id = dict::get(item, "id");
    if (!id.is_string() || id.get<std::string>().empty()) {
      e.error("has no id: the game skips it.");
      continue;
    }
    const std::string item_id = id.get<std::string>();
    e.who = "item '" + item_id + "'";
    // insert answers false for an id already seen. The repeated entry gets this one error, its
    // contents are not checked and its id is not listed again.
    if (!seen.insert(item_id).second) {
      e.error("comes twice: the later entry hides the earlier one.");
      continue;
    }
    // Listed before the content checks, so ids and the count in detail include items that turn out
    // to have faults.
    out.ids.push_back(item_id);
    check_cards(e, item, cards);
    check_params(e, item);
    check_frames(e, item);
  }
  out.detail = std::to_string(out.ids.size()) + (out.ids.size() == 1 ? " item" : " items");
  return out;
}
