/*
 * Reads the catalogue of card animations and the player's list of switched-off items once, on
 * first need, and answers which item a card should show. Putting an item on a layer first tries
 * its frame atlas; while that is not in memory, the layer gets a procedural look and a load or
 * download is started. When the cache releases an atlas, layers still using it are applied again
 * from the item they remember. Items live in one list, and the lookups by item id and by card hold
 * positions in it.
 */
#include "screens/card/card_cosmetics.h"

#include <QColor>
#include <QRandomGenerator>
#include <QSizeF>
#include <QPointF>
#include <algorithm>

#include "core/config_file.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "screens/card/living_art_layer.h"
#include "services/app/display_settings.h"
#include "services/app/service_scope.h"

namespace {

// Turns a JSON value into the type a material uniform holds: "#ff8800" becomes a colour, other
// text stays text, and [0.5, 1] becomes a point. Whatever fits no case gives an invalid QVariant.
QVariant uniform_of(const Dict& v) {
  if (v.is_string()) {
    const QString s = QString::fromStdString(v.get<std::string>());
    if (s.startsWith(u'#')) return QColor(s);
    return s;
  }
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>();
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
    return QPointF(v[0].get<double>(), v[1].get<double>());
  return QVariant();
}

}  // namespace

CardCosmetics::CardCosmetics(AtlasCache& atlases, AtlasDownloads& downloads, const DisplaySettings* display,
                             const I18nManager* i18n, QObject* parent)
    : QObject(parent), _atlases(atlases), _downloads(downloads), _display(display), _i18n(i18n) {
  // A released atlas leaves the card on its procedural look until it is on screen again.
  connect(&_atlases, &AtlasCache::atlas_released, this, [this](QWidget* rect, const QString&) {
    auto* layer = qobject_cast<LivingArtLayer*>(rect);
    // A layer that already shows another look, or remembers no item, is left alone.
    if (layer && !layer->remembered().empty() && layer->material().kind == LivingArtMaterial::FRAMES) {
      layer->material().atlas.reset();
      layer->material().kind = LivingArtMaterial::NONE;
      apply(layer, layer->remembered());
    }
  });
}

namespace {
constexpr const char* COSMETICS_PROPERTY = "quorval_card_cosmetics";
}

void CardCosmetics::attach_to(QObject* root) { ServiceScope::attach(root, COSMETICS_PROPERTY, this); }

CardCosmetics* CardCosmetics::of(const QObject* object) {
  return ServiceScope::find_as<CardCosmetics>(object, COSMETICS_PROPERTY);
}

void CardCosmetics::load() {
  if (_loaded) return;
  // Set before reading, so a missing or broken catalogue is not read again on every call; the
  // lists then stay empty.
  _loaded = true;
  const FileReadResult r = FileIO::read(Paths::content_path(CATALOGUE_PATH));
  Dict root;
  if (r.ok && parse_dict(r.data, root) && root.is_object()) {
    const auto anims = root.find("animations");
    if (anims != root.end() && anims->is_array()) {
      for (const Dict& entry : *anims) {
        std::optional<LivingArtItem> item = LivingArtItem::from_dict(entry);
        if (!item) continue;
        // A position is stored rather than a pointer, because push_back may move the items.
        const size_t at = _items.size();
        _items.push_back(*item);
        _by_id[item->id] = at;  // a later id wins here; both stay listed
        QStringList cards = item->card_ids;
        cards.prepend(item->card_id);
        for (const QString& card : cards)
          if (!card.isEmpty()) _by_card.emplace(card, at);  // the first item keeps a card
      }
    }
  }
  ConfigFile cfg;
  // When the switch file does not load, no item counts as switched off.
  if (cfg.load(Paths::user_path(SWITCH_FILE)) == ConfigFile::LoadStatus::Ok) {
    const Dict off = cfg.get("cosmetics", "disabled", Dict::array());
    if (off.is_array())
      for (const Dict& id : off)
        if (id.is_string()) _disabled.insert(QString::fromStdString(id.get<std::string>()));
  }
}

const std::vector<LivingArtItem>& CardCosmetics::items() {
  load();
  return _items;
}

LivingArtItem CardCosmetics::item(const QString& item_id) {
  load();
  const auto it = _by_id.find(item_id);
  return it == _by_id.end() ? LivingArtItem() : _items[it->second];
}

QString CardCosmetics::display_name(const QString& item_id) const {
  const std::string key = "shop.anim." + item_id.toStdString() + ".name";
  return QString::fromStdString(_i18n ? _i18n->t(key) : key);
}

QString CardCosmetics::description(const QString& item_id) const {
  const std::string key = "shop.anim." + item_id.toStdString() + ".desc";
  return QString::fromStdString(_i18n ? _i18n->t(key) : key);
}

bool CardCosmetics::is_enabled(const QString& item_id) {
  load();
  return !_disabled.count(item_id);
}

// The id is not checked against the catalogue, so an unknown one is stored as well. The file is
// built afresh from the set and holds nothing but this list.
bool CardCosmetics::set_enabled(const QString& item_id, bool enabled) {
  load();
  if (enabled) {
    _disabled.erase(item_id);
  } else {
    _disabled.insert(item_id);
  }
  Dict off = Dict::array();
  for (const QString& id : _disabled) off.push_back(id.toStdString());
  ConfigFile cfg;
  cfg.set("cosmetics", "disabled", off);
  return cfg.save(Paths::user_path(SWITCH_FILE));  // written whole: temporary file, rename
}

LivingArtItem CardCosmetics::animation_for_card(const QString& card_id) {
  load();
  const auto it = _by_card.find(card_id);
  if (it == _by_card.end()) return LivingArtItem();
  const LivingArtItem& item = _items[it->second];
  // The switch is looked up by item id, so turning off one item stills all the cards mapped to it.
  if (_disabled.count(item.id) || (_display && _display->is_vfx_simplified())) return LivingArtItem();
  return item;
}

// The file must parse as JSON and its "recipe" field must equal the name; existing is not enough.
bool CardCosmetics::recipe_present(const char* path, const char* name) {
  const FileReadResult r = FileIO::read(Paths::content_path(path));
  Dict d;
  return r.ok && parse_dict(r.data, d) && dict_str(d, "recipe") == name;
}

// Tries the looks in order: none for an empty item, frames when the atlas is ready, otherwise
// procedural. The material is changed in place through a reference to the layer's own.
void CardCosmetics::apply(LivingArtLayer* rect, const LivingArtItem& item) {
  if (!rect) return;
  LivingArtMaterial& m = rect->material();
  if (item.empty()) {
    m = LivingArtMaterial();
    rect->update();
    return;
  }
  // The optional keeps a "no" as well as a "yes", so each recipe file is read at most once by this
  // object.
  if (!_frames_ok) _frames_ok = recipe_present(FRAMES_RECIPE, "card_frames");
  if (!_procedural_ok) _procedural_ok = recipe_present(PROCEDURAL_RECIPE, "card_living_art");
  if (item.frames) {
    // Remembered even if the atlas is not ready, since the release handler needs the item to apply
    // it again.
    rect->remember(item);
    if (*_frames_ok && try_frames(rect, *item.frames)) {
      rect->update();
      return;
    }
  }
  if (!*_procedural_ok) {
    m = LivingArtMaterial();
    return;
  }
  if (m.kind != LivingArtMaterial::PROCEDURAL) {
    // A material reused on re-application keeps its offset, so the look does not jump.
    m = LivingArtMaterial();
    m.kind = LivingArtMaterial::PROCEDURAL;
    // A random start from 0 up to 100 keeps cards with the same item from moving in step.
    m.uniforms["time_offset"] = QRandomGenerator::global()->bounded(100.0);
  }
  for (auto it = item.params.begin(); it != item.params.end(); ++it)
    m.uniforms[QString::fromStdString(it.key())] = uniform_of(it.value());
  // Runs after the item's parameters, so the computed uv_origin, uv_size and aspect win over
  // parameters of the same names.
  fit(rect);
  rect->update();
}

// Answers false while the atlas is not in memory, which sends apply on to the procedural look. A
// download is requested only when start_load reports that it could not begin.
bool CardCosmetics::try_frames(LivingArtLayer* rect, const FrameAtlasSpec& spec) {
  if (spec.path.isEmpty()) return false;
  const AtlasTexture atlas = _atlases.atlas(spec.path);
  if (!atlas) {
    if (!_atlases.start_load(spec.path, spec.rev, rect)) _downloads.request(spec.path, rect, spec.rev);
    return false;
  }
  _atlases.touch(spec.path);
  _atlases.add_user(spec.path, rect);
  LivingArtMaterial& m = rect->material();
  // Coming from another look, the old uniforms are dropped so that procedural values do not linger
  // among the frame values.
  if (m.kind != LivingArtMaterial::FRAMES) m = LivingArtMaterial();
  m.kind = LivingArtMaterial::FRAMES;
  m.atlas = atlas;
  m.uniforms["frames"] = spec.path;
  m.uniforms["grid"] = QSizeF(spec.cols, spec.rows);
  m.uniforms["count"] = spec.count;
  m.uniforms["fps"] = spec.fps;
  return true;
}

// Finds the centred part of the art that stays visible when it is scaled to cover the layer. A 200
// x 200 layer with 512 x 768 art scales by 0.39 to 200 x 300, so uv_size is (1, 0.67) and
// uv_origin (0, 0.17).
void CardCosmetics::fit(LivingArtLayer* rect) {
  if (!rect || rect->material().kind != LivingArtMaterial::PROCEDURAL) return;
  const QSizeF r = rect->size(), t = rect->art_size();
  // Stops before the division by width below; earlier uniforms stay until the layer has a size.
  if (r.width() <= 0 || r.height() <= 0) return;
  QSizeF uv(1, 1);
  if (rect->covers() && t.width() > 0 && t.height() > 0) {
    const double scale = std::max(r.width() / t.width(), r.height() / t.height());
    uv = QSizeF(std::clamp(r.width() / (t.width() * scale), 0.0, 1.0),
                std::clamp(r.height() / (t.height() * scale), 0.0, 1.0));
  }
  auto& u = rect->material().uniforms;
  u["uv_origin"] = QPointF((1 - uv.width()) * 0.5, (1 - uv.height()) * 0.5);
  u["uv_size"] = QPointF(uv.width(), uv.height());
  u["aspect"] = r.height() / r.width();
}
