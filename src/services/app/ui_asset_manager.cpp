/*
 * Turns art and sound keys into images, scaled copies and audio streams. load_config fills
 * asset_paths from a JSON table, and resolve_path maps an entry to a file in the user folder, in
 * the content folder or at an absolute path. get_texture loads and caches the art by key;
 * source_image passes it on to the fitted and crisp versions, which are halved, finished with a
 * Lanczos filter and cached by key and size. The caches know nothing of paths, so a change to
 * asset_paths needs clear_texture_caches, which assets_updated triggers.
 */
#include "services/app/ui_asset_manager.h"

#include <cerrno>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/service_scope.h"

namespace {
// The object property that names the art table of a widget tree.
constexpr const char* ASSETS_PROPERTY = "quorval_ui_assets";
constexpr const char* USER_PREFIX = "user://";

// The normalised sinc, sin(πx)/(πx). Close to 0 it returns the limit 1, since the division would
// be 0/0 there.
double sinc(double x) {
  if (std::abs(x) < 1e-9) return 1.0;
  x *= M_PI;
  return std::sin(x) / x;
}
// The three-lobed Lanczos kernel: 1 at the centre, practically 0 at other whole distances and
// exactly 0 from 3 outward.
double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// One separable Lanczos pass along x (transpose handles y).
QImage resample_x(const QImage& src, int w) {
  // The weights of each output column are worked out once; then each row is
  // filtered left to right straight into its scan line.
  struct Column {
    // The first source column that weights[0] applies to; the rest follow without gaps.
    int lo = 0;
    std::vector<float> weights;  // normalised
  };
  // Rows of src are read as QRgb below, so src must already be in a 32-bit ARGB format; lanczos
  // converts it before the first pass.
  QImage out(w, src.height(), QImage::Format_ARGB32);
  double scale = double(src.width()) / w;
  // When shrinking, the kernel widens with the scale so that each source pixel counts; when
  // enlarging it stays 3 pixels to each side. From 400 to 100 columns the scale is 4 and the
  // support 12.
  double support = 3.0 * std::max(1.0, scale);
  std::vector<Column> columns(size_t(std::max(0, w)));
  for (int x = 0; x < w; ++x) {
    // Positions are pixel centres. In the 400 to 100 case column 0 is centred at 2, and its range
    // of -10 to 14 is cut to 0 to 14 at the image edge.
    double centre = (x + 0.5) * scale;
    int lo = std::max(0, int(std::floor(centre - support))), hi = std::min(src.width() - 1, int(std::ceil(centre + support)));
    Column& c = columns[size_t(x)];
    c.lo = lo;
    double total = 0;
    for (int i = lo; i <= hi; ++i) {
      double wgt = lanczos3((i + 0.5 - centre) / std::max(1.0, scale));
      c.weights.push_back(float(wgt));
      total += wgt;
    }
    // Dividing by the total makes the weights add up to 1, so columns whose range was cut at an
    // edge keep their brightness.
    for (float& wgt : c.weights) wgt = float(wgt / (total == 0 ? 1 : total));
  }
  // Half away from zero, as std::lround, without its library call per channel.
  auto cl = [](double v) { return v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5); };
  // Each row once as premultiplied channels, the four of a pixel filtered
  // together as one vector.
  typedef float Px __attribute__((vector_size(16)));
  std::vector<Px> pre(size_t(src.width()));
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int i = 0; i < src.width(); ++i) {
      float pa = qAlpha(row[i]) / 255.0f;
      // Colour is weighted by its alpha, so the hidden colour of transparent pixels does not bleed
      // into the edges of the art.
      pre[size_t(i)] = Px{qRed(row[i]) * pa, qGreen(row[i]) * pa, qBlue(row[i]) * pa, pa};
    }
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const Column& c = columns[size_t(x)];
      Px sum = {0, 0, 0, 0};
      const Px* p = &pre[size_t(c.lo)];
      for (size_t k = 0; k < c.weights.size(); ++k) sum += p[k] * c.weights[k];
      // Divides the alpha out of the colour again. Where next to no alpha is left, the pixel
      // becomes transparent black instead of dividing by almost 0.
      double ia = sum[3] > 1e-6f ? 1.0 / sum[3] : 0.0;
      line[x] = qRgba(cl(sum[0] * ia), cl(sum[1] * ia), cl(sum[2] * ia), cl(sum[3] * 255.0));
    }
  }
  return out;
}

// Swaps rows and columns, so resample_x can filter the vertical direction as well. Applying it
// twice restores the orientation.
QImage transposed(const QImage& img) {
  QImage src = img.convertToFormat(QImage::Format_ARGB32);
  QImage out(src.height(), src.width(), QImage::Format_ARGB32);
  // The pointer is taken once, before the loops, since the non-const bits() checks for shared data
  // at each call.
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    // Source pixel (x, y) lands at (y, x): x picks the output row through the stride, y the pixel
    // within it.
    for (int x = 0; x < src.width(); ++x) reinterpret_cast<QRgb*>(bits + x * stride)[y] = row[x];
  }
  return out;
}
}  // namespace

// The keys that load_config puts into the table even when the file does not name them, with an
// empty path.
const std::vector<std::string>& UIAssetManager::default_keys() {
  static const std::vector<std::string> keys = {
      "icon_gold", "icon_income", "icon_tavern_general", "icon_xp", "icon_hp", "icon_sp", "icon_card_cost",
      "icon_card_attack", "icon_card_health", "defender_shield", "element_fire", "element_air", "element_earth",
      "element_water", "element_lightning", "element_ice", "element_light", "element_void", "faction_humans",
      "faction_evolphs", "faction_undeads", "faction_elementals", "faction_demons", "faction_elves",
      "faction_dwarves", "faction_underwater", "faction_abyssal", "icon_league_bronze", "icon_league_silver",
      "icon_league_gold", "icon_league_diamond", "icon_league_master", "bg_tavern", "bg_combat", "bg_main_menu",
      "bg_world_map", "btn_reroll", "btn_upgrade", "btn_end_turn", "btn_freeze", "ui_mode_1v1", "ui_mode_br",
      "ui_mode_ranked", "ui_mode_casual", "bgm_main_menu", "bgm_main_menu_2", "bgm_main_menu_3", "bgm_main_menu_4",
      "bgm_tavern", "bgm_tavern_2", "bgm_tavern_3", "bgm_tavern_4", "bgm_combat", "bgm_combat_2", "bgm_combat_3",
      "bgm_combat_4", "bgm_story", "sfx_phase_buy", "sfx_phase_combat", "sfx_ui_hover", "sfx_ui_click",
      "sfx_buy_card", "sfx_upgrade_tavern", "sfx_error", "sfx_victory", "sfx_defeat"};
  return keys;
}

// Bare status names; load_config puts "icon_status_" before each, so "poison" becomes the key
// "icon_status_poison".
const std::vector<std::string>& UIAssetManager::status_badges() {
  // The status catalogue's display order (its own class is not written yet).
  static const std::vector<std::string> badges = {
      "defender", "carapace", "ranged", "inspiration", "swift", "madness", "cleave", "pierce", "vampirism",
      "poison", "poisoned", "regeneration", "healer", "invisible", "cannot_attack", "machine", "legacy", "streak",
      "fallen", "spilled", "blood_cost", "aura", "risen", "legion", "drowned"};
  return badges;
}

UIAssetManager::UIAssetManager(QObject* parent) : QObject(parent) {
  // Connected in the constructor, ahead of outside listeners. Qt calls direct connections in the
  // order they were made, so those listeners find the caches already empty.
  connect(this, &UIAssetManager::assets_updated, this, &UIAssetManager::clear_texture_caches);
}

void UIAssetManager::attach_to(QObject* root) { ServiceScope::attach(root, ASSETS_PROPERTY, this); }

UIAssetManager* UIAssetManager::of(const QObject* object) {
  return ServiceScope::find_as<UIAssetManager>(object, ASSETS_PROPERTY);
}

// Textures are shared pointers, so a widget that still holds one keeps a valid image after the
// caches are emptied.
void UIAssetManager::clear_texture_caches() {
  _texture_cache.clear();
  _fitted_cache.clear();
}

QString UIAssetManager::config_file() const {
  return QString::fromStdString(config_path_override.empty() ? Paths::content_path(CONFIG_PATH)
                                                             : config_path_override);
}

// Empties the caches and resets the table before reading, so after a failed load the known keys
// are present with empty paths. It does not emit assets_updated itself.
void UIAssetManager::load_config() {
  clear_texture_caches();
  asset_paths.clear();
  for (const auto& k : default_keys()) asset_paths[k] = "";
  for (const auto& b : status_badges()) asset_paths["icon_status_" + b] = "";
  std::string file = config_file().toStdString();
  FileReadResult r = FileIO::read(file);
  if (!r.exists) {
    // No table yet: every key stays without a file. Reading content never
    // writes it; the admin panel's save creates the table.
    if (!FileIO::exists(file)) return;
    r.error = EISDIR;  // a folder stands in the table's place: one that cannot be opened
  }
  if (!r.ok) {
    Log::error(text::fmt("UIAssetManager: Failed to open '%s' (error %s).", {CONFIG_PATH, std::to_string(r.error)}));
    return;
  }
  Dict root;
  if (!parse_dict(r.data, root) || !root.is_object()) {
    Log::error(text::fmt("UIAssetManager: Expected a JSON object at root of '%s'.", {CONFIG_PATH}));
    return;
  }
  // The first loop fills the known keys, blanking those the file leaves out. The second adds the
  // file's other keys, so custom entries survive a load followed by a save.
  for (auto& [key, value] : asset_paths) value = root.contains(key) ? dict::to_str(root[key]) : "";
  for (auto it = root.begin(); it != root.end(); ++it)
    if (!asset_paths.count(it.key())) asset_paths[it.key()] = dict::to_str(it.value());
}

// Writes the table as it stands in memory, keys with empty paths included. The write is atomic,
// and a failure is logged and returned as false.
bool UIAssetManager::save_config() {
  Dict table = Dict::object();
  for (const auto& [k, v] : asset_paths) table[k] = v;
  int err = 0;
  if (!FileIO::write_atomic(config_file().toStdString(), Hashing::packaged_json(table), &err)) {
    Log::error(text::fmt("UIAssetManager: Failed to write '%s' (error %s).", {CONFIG_PATH, std::to_string(err)}));
    return false;
  }
  return true;
}

QString UIAssetManager::resolve_path(const std::string& raw) {
  std::string p = text::trim(raw);
  if (p.empty()) return "";
  if (text::starts_with(p, USER_PREFIX)) {
    std::string rel = p.substr(std::string(USER_PREFIX).size());
    return Paths::is_safe_relative(rel) ? QString::fromStdString(Paths::user_path(rel)) : "";
  }
  // A NUL byte would end the path early in the system's file calls, so such a path is refused.
  if (p[0] == '/') return p.find('\0') == std::string::npos ? QString::fromStdString(p) : "";
  // A packaged path stays inside the content root.
  return Paths::is_safe_relative(p) ? QString::fromStdString(Paths::content_path(p)) : "";
}

bool UIAssetManager::prefer_raw_file(const std::string& path, bool editor) {
  if (!editor) return false;
  QString f = resolve_path(path);
  return !f.isEmpty() && QFileInfo(f).isFile();
}

// Gives a null image for a refused path, a missing file or data Qt cannot decode. Everything else
// comes back as ARGB32, the format the pixel loops above read.
QImage UIAssetManager::load_image_from_path(const std::string& path) {
  QString f = resolve_path(path);
  if (f.isEmpty() || !QFileInfo(f).isFile()) return QImage();
  QImage img(f);
  return img.isNull() ? QImage() : img.convertToFormat(QImage::Format_ARGB32);
}

// Looks at the disk on each call, so a key with a path but no file behind it counts as missing.
bool UIAssetManager::has_asset(const std::string& key) const {
  auto it = asset_paths.find(key);
  if (it == asset_paths.end()) return false;
  QString f = resolve_path(it->second);
  return !f.isEmpty() && QFileInfo(f).isFile();
}

// Callers of get_texture receive this translucent grey tile in place of a null pointer.
UIAssetManager::Texture UIAssetManager::make_placeholder_texture() {
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(QColor::fromRgbF(0.2f, 0.2f, 0.25f, 0.6f));
  return std::make_shared<const QImage>(img);
}

// Off mobile, or within the size limit, the image is passed on at full size. Otherwise both sides
// shrink by the same factor, so an image twice as long as the limit is halved, and a very thin
// side is kept at 1 pixel or more.
UIAssetManager::Texture UIAssetManager::cap_mobile_texture(const QImage& img) const {
  int longest = std::max(img.width(), img.height());
  if (!platform.mobile || longest <= MOBILE_TEXTURE_MAX_SIZE) return std::make_shared<const QImage>(img);
  double f = double(MOBILE_TEXTURE_MAX_SIZE) / longest;
  return std::make_shared<const QImage>(lanczos(img, std::max(1, int(std::lround(img.width() * f))),
                                                std::max(1, int(std::lround(img.height() * f)))));
}

UIAssetManager::Texture UIAssetManager::load_texture_from_path(const std::string& path) const {
  QImage img = load_image_from_path(path);
  if (img.isNull() || img.width() == 0) return nullptr;
  return cap_mobile_texture(img);
}

UIAssetManager::Texture UIAssetManager::get_texture(const std::string& key) {
  auto it = asset_paths.find(key);
  // Tested before the cache, so a key whose path has been blanked shows the placeholder even if
  // its old texture is still cached.
  if (it == asset_paths.end() || text::trim(it->second).empty()) return make_placeholder_texture();
  auto cached = _texture_cache.find(key);
  if (cached != _texture_cache.end()) return cached->second;
  Texture tex = load_texture_from_path(it->second);
  if (!tex) return make_placeholder_texture();  // not cached: tried again next time
  _texture_cache[key] = tex;
  return tex;
}

// Halves cheaply while both sides are at least four times the target, which leaves the slower
// Lanczos pass a smaller image. For a side of 64, 1024x512 becomes 512x256 and then 256x128, where
// the height stops the loop. The side must be at least 1, or the condition would hold forever.
QImage UIAssetManager::halve_towards(QImage img, int side) {
  while (img.width() >= 4 * side && img.height() >= 4 * side)
    img = img.scaled(img.width() / 2, img.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return img;
}

// Filters the width, turns the image, filters the height with the same code and turns it back.
QImage UIAssetManager::lanczos(const QImage& img, int w, int h) {
  QImage src = img.convertToFormat(QImage::Format_ARGB32);
  QImage x = resample_x(src, w);
  return transposed(resample_x(transposed(x), h));
}

// A key without usable art yields the placeholder's pixels, so the scaled versions show the same
// tile. On mobile the pixels are already reduced to the size limit.
QImage UIAssetManager::source_image(const std::string& key) {
  Texture src = get_texture(key);
  QImage img = src ? *src : QImage();
  if (img.isNull()) {
    auto it = asset_paths.find(key);
    if (it != asset_paths.end()) img = load_image_from_path(it->second);
  }
  return img.convertToFormat(QImage::Format_ARGB32);
}

UIAssetManager::Texture UIAssetManager::get_fitted_texture(const std::string& key, int size_px) {
  // Sizes below 8 are raised to 8, which also keeps halve_towards from getting 0.
  int side = std::max(8, size_px);
  // The flag keeps fitted and crisp entries apart when their side lengths are equal.
  auto k = std::make_tuple(false, key, side);
  if (auto it = _fitted_cache.find(k); it != _fitted_cache.end()) return it->second;
  QImage img = source_image(key);
  if (img.isNull()) return get_texture(key);
  img = halve_towards(img, side);
  // The result is a square, so art that is not square is stretched to fit.
  if (img.size() != QSize(side, side)) img = lanczos(img, side, side);
  auto tex = std::make_shared<const QImage>(img);
  _fitted_cache[k] = tex;
  return tex;
}

UIAssetManager::Texture UIAssetManager::get_crisp_texture(const std::string& key, int size_px) {
  int want = std::max(8, size_px) * CRISP_OVERSAMPLE;
  auto k = std::make_tuple(true, key, want);
  if (auto it = _fitted_cache.find(k); it != _fitted_cache.end()) return it->second;
  QImage img = source_image(key);
  if (img.isNull()) return get_texture(key);
  // The side does not go beyond the art's longer side: if 256 is wanted from a 100x60 image, the
  // result is 100x100. The cache key keeps the wanted 256, so the next request finds it without
  // loading the art.
  int side = std::min(want, std::max(img.width(), img.height()));
  img = halve_towards(img, side);
  if (img.size() != QSize(side, side)) img = lanczos(img, side, side);
  // Qt filters a reduced image when it is drawn smoothly; no mipmap chain is kept.
  auto tex = std::make_shared<const QImage>(img);
  _fitted_cache[k] = tex;
  return tex;
}

std::shared_ptr<AudioStream> UIAssetManager::get_audio(const std::string& key) const {
  auto it = asset_paths.find(key);
  if (it == asset_paths.end() || text::trim(it->second).empty()) return nullptr;
  QString f = resolve_path(it->second);
  if (f.isEmpty() || !QFileInfo(f).isFile()) return nullptr;
  auto stream = std::make_shared<AudioStream>();
  stream->path = f;
  stream->format = QFileInfo(f).suffix().toLower();
  // An mp3 is read into memory here, and an unreadable or empty one gives no stream. Other formats
  // carry the path and leave data empty. The suffix was lowercased, so "MP3" counts too.
  if (stream->format == "mp3") {
    const FileReadResult bytes = FileIO::read(f.toStdString());
    if (!bytes.ok) return nullptr;
    stream->data = QByteArray::fromStdString(bytes.data);
    if (stream->data.isEmpty()) return nullptr;
  }
  return stream;
}

// Picks at random among the key itself and its variants "_2" to "_9" that have a path. A gap in
// the numbers is skipped and does not end the search.
std::string UIAssetManager::random_variant_key(const std::string& key, const std::string& avoid) const {
  std::vector<std::string> found;
  for (int i = 1; i <= 9; ++i) {
    std::string cand = i == 1 ? key : key + "_" + std::to_string(i);
    auto it = asset_paths.find(cand);
    if (it == asset_paths.end() || text::trim(it->second).empty()) continue;
    if (platform.web && !has_asset(cand)) continue;
    found.push_back(cand);
  }
  // The avoided key is dropped when there is another choice, so a lone track may repeat.
  // Candidates are distinct, so at least one remains after the removal.
  if (found.size() > 1) found.erase(std::remove(found.begin(), found.end(), avoid), found.end());
  if (found.empty()) return "";
  // Music choice is presentation only: the general generator is fine here.
  return found[QRandomGenerator::global()->bounded(int(found.size()))];
}

// Loads straight from a path, without the key table, the texture cache or the mobile size limit.
UIAssetManager::Texture AssetLoader::load_texture(const std::string& path) {
  QImage img = UIAssetManager::load_image_from_path(path);
  if (img.isNull() || img.width() == 0) return nullptr;
  return std::make_shared<const QImage>(img);
}
