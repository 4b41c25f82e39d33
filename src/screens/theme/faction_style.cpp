/*
 * Looks up a faction's colour and emblem, and turns pictures into round medallions. Faction names
 * pass through normalize before they meet the style table or form an asset key, so the lookups
 * agree on one spelling. Emblem pictures come from the asset manager, and a missing one leads to a
 * hidden widget or an entry without an icon. RoundIcon works apart from the factions: it combines
 * a picture with shared layers and keeps each result in a cache by key.
 */
#include "screens/theme/faction_style.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/text.h"
#include "services/app/ui_asset_manager.h"

namespace {

struct Styled {
  const char* id;
  float r, g, b;
};
// Each id must be written just as normalize returns it, since find_style compares with that form.
const Styled STYLES[] = {
    {"humans", 0.3f, 0.5f, 0.95f},     {"evolphs", 0.62f, 0.86f, 0.22f}, {"undeads", 0.82f, 0.8f, 0.68f},
    {"elementals", 1.0f, 0.55f, 0.15f}, {"demons", 0.88f, 0.16f, 0.16f},  {"elves", 0.18f, 0.72f, 0.42f},
    {"dwarves", 0.82f, 0.6f, 0.28f},   {"underwater", 0.16f, 0.66f, 0.72f}, {"abyssal", 0.6f, 0.3f, 0.85f},
};

const Styled* find_style(const std::string& faction) {
  const std::string id = FactionStyle::normalize(faction);
  for (const Styled& s : STYLES)
    if (id == s.id) return &s;
  return nullptr;
}

class EmblemRect : public QWidget {
 public:
  EmblemRect(std::shared_ptr<const QImage> img, double side, QWidget* parent) : QWidget(parent), _img(std::move(img)) {
    setObjectName("FactionEmblem");
    // Clicks go through to whatever the emblem lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int s = static_cast<int>(std::ceil(side));
    setMinimumSize(s, s);
    setVisible(_img && !_img->isNull());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_img || _img->isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture keeps its proportions and is centred: one of 64 by 32 in a 40 by 40 widget is
    // drawn 40 by 20, starting 10 down.
    QSizeF fit = QSizeF(_img->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit), *_img);
  }

 private:
  std::shared_ptr<const QImage> _img;
};

// The three layers of every medallion, made once.
struct Layers {
  QImage ring, shade, disc;
};

// The pixel loops run on the first call only; later calls get the same static layers, which
// callers may read but not change.
const Layers& layers() {
  static const Layers made = [] {
    const int n = RoundIcon::SIZE;
    // At SIZE 192 and RING 0.12, half is 96 and the ring begins at 0.88 of the radius.
    const double half = n / 2.0, inner = 1.0 - RoundIcon::RING;
    Layers l{QImage(n, n, QImage::Format_RGBA8888), QImage(n, n, QImage::Format_RGBA8888),
             QImage(n, n, QImage::Format_RGBA8888)};
    for (QImage* img : {&l.ring, &l.shade, &l.disc}) img->fill(Qt::transparent);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // Pixel centres mapped to -1..1 with the medallion's middle at 0; the first column lands
        // at (0.5 - 96) / 96, about -0.995.
        const double px = (x + 0.5 - half) / half, py = (y + 0.5 - half) / half;
        const double r = std::hypot(px, py);
        if (r > 1.0) continue;
        if (r >= inner) {
          // t is 1 at the top, where py is -1, and 0 at the bottom, so the gold runs from light
          // above to dark below.
          const double t = std::clamp(0.5 - 0.5 * py, 0.0, 1.0);
          double cr = 0.42 + (0.95 - 0.42) * t, cg = 0.29 + (0.8 - 0.29) * t, cb = 0.1 + (0.45 - 0.1) * t;
          // Darkens a line of about 1.5 pixels along the ring's inner edge and 2 along its outer
          // one.
          if (r < inner + 1.5 / half || r > 1.0 - 2.0 / half) {
            cr *= 0.7;
            cg *= 0.7;
            cb *= 0.7;
          }
          // (1 - r) * half is the distance to the rim in pixels, so alpha falls to 0 over the last
          // pixel and smooths the edge.
          const double a = std::clamp((1.0 - r) * half, 0.0, 1.0);
          l.ring.setPixelColor(x, y, QColor::fromRgbF(float(cr), float(cg), float(cb), float(a)));
        } else {
          // A mask: opaque inside the ring and transparent elsewhere, which is what RoundIcon::of
          // tests for.
          l.disc.setPixelColor(x, y, QColor(255, 255, 255, 255));
          // Black that deepens towards the ring: alpha 0 up to r = 0.68, then rising to 0.45 at
          // 0.88.
          const double lit = 0.55 + 0.45 * std::clamp((inner - r) / 0.2, 0.0, 1.0);
          l.shade.setPixelColor(x, y, QColor::fromRgbF(0, 0, 0, float(1.0 - lit)));
        }
      }
    }
    return l;
  }();
  return made;
}

// Entries are added by RoundIcon::of and none is removed, so the map grows with the number of
// distinct keys.
std::map<QString, QImage>& medallions() {
  static std::map<QString, QImage> cache;
  return cache;
}

}  // namespace

std::string FactionStyle::normalize(const std::string& faction) { return text::lower(text::trim(faction)); }
bool FactionStyle::has_style(const std::string& faction) { return find_style(faction) != nullptr; }

QColor FactionStyle::color(const std::string& faction) {
  const Styled* s = find_style(faction);
  return s ? QColor::fromRgbF(s->r, s->g, s->b, 1.0f) : QColor::fromRgbF(0, 0, 0, 0);
}

std::string FactionStyle::emblem_key(const std::string& faction) { return "faction_" + normalize(faction); }

std::shared_ptr<const QImage> FactionStyle::emblem(UIAssetManager* assets, const std::string& faction, int size_px) {
  if (!assets || !has_style(faction) || !assets->has_asset(emblem_key(faction))) return nullptr;
  return assets->get_crisp_texture(emblem_key(faction), size_px);
}

QWidget* FactionStyle::make_emblem_rect(UIAssetManager* assets, const std::string& faction, double side,
                                        QWidget* parent) {
  return new EmblemRect(emblem(assets, faction, static_cast<int>(std::ceil(side))), side, parent);
}

void FactionStyle::add_option_item(UIAssetManager* assets, QComboBox* option, const std::string& faction,
                                   const QString& label) {
  if (!option) return;
  const std::string key = emblem_key(faction);
  if (assets && has_style(faction) && assets->has_asset(key)) {
    if (auto tex = assets->get_fitted_texture(key, 3 * OPTION_ICON); tex && !tex->isNull()) {
      option->addItem(QIcon(QPixmap::fromImage(*tex)), label, QString::fromStdString(normalize(faction)));
      // The property marks the chooser as done, so the icon size is set with its first icon and a
      // size given to it afterwards stays.
      if (option->property("quorval_icon_set").isNull()) {
        option->setIconSize(QSize(OPTION_ICON, OPTION_ICON));
        option->setProperty("quorval_icon_set", true);
      }
      return;
    }
  }
  // Also reached when the texture comes back null. The entry still carries the normalized id as
  // its data, so a selection reads the same with or without an icon.
  option->addItem(label, QString::fromStdString(normalize(faction)));
}

QImage RoundIcon::of(const QImage& picture, const QString& key) {
  if (picture.isNull()) return picture;
  auto& cache = medallions();
  // Only the key is compared, not the pixels: a different picture under a used key gets the
  // earlier medallion.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const int big = static_cast<int>(std::lround(SIZE / ZOOM));  // 213
  const int cut = (big - SIZE) / 2;                             // 10 on the left and top, 11 right and bottom
  QImage pic = UIAssetManager::lanczos(picture.convertToFormat(QImage::Format_RGBA8888), big, big)
                   .convertToFormat(QImage::Format_RGBA8888)
                   .copy(cut, cut, SIZE, SIZE);
  const Layers& l = layers();
  {
    // The inner scope ends the painter before pic is read below.
    QPainter p(&pic);
    p.drawImage(0, 0, l.shade);
  }
  QImage out(SIZE, SIZE, QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  // Keeps the picture only under the disc mask. Pixels under the ring stay transparent, so the
  // ring's soft rim blends with whatever the icon is later drawn on, not with the picture.
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x)
      if (l.disc.pixelColor(x, y).alpha() == 255) out.setPixelColor(x, y, pic.pixelColor(x, y));
  {
    QPainter p(&out);
    p.drawImage(0, 0, l.ring);
  }
  cache.emplace(key, out);
  return out;
}

size_t RoundIcon::cache_size() { return medallions().size(); }
