/*
 * Builds the three posters as child buttons, passes their clicks on under the poster's id, and
 * hands each one its art and tint. The layout step scales them to the room it is given, sets them
 * side by side and then sizes the row to fit them exactly.
 */
#include "screens/home/menu_posters.h"

#include <algorithm>
#include <cmath>

#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"
#include "screens/home/menu_poster_tile.h"

MenuPosters::MenuPosters(QWidget* parent) : QWidget(parent) {
  setObjectName("MenuPosters");
  for (int i = 0; i < IDS.size(); ++i) {
    const QString id = IDS[i];
    auto* tile = new MenuPosterTile(id, i * 0.37, this);
    connect(tile, &QAbstractButton::clicked, this, [this, id] { Q_EMIT tile_pressed(id); });
    // One poster's art due to move repaints the row's art: the three move on
    // in the same frames, so the row costs one repaint where it cost three.
    tile->on_drift_due = [this] {
      for (auto& [other_id, other] : tiles)
        if (other->drifting()) other->repaint_drift();
    };
    tiles[id] = tile;
  }
}

void MenuPosters::set_art(const std::map<QString, QImage>& art_for_id) {
  for (auto& [id, tile] : tiles) {
    auto it = art_for_id.find(id);
    // A poster with no entry in the map is handed a null image rather than being skipped.
    tile->set_art(it == art_for_id.end() ? QImage() : it->second);
  }
}

QColor MenuPosters::tint_for(const QColor& faction_colour) {
  // A fully transparent colour counts as no faction colour and gives the default tint.
  if (faction_colour.alphaF() <= 0.0) return MenuPosterTile::DEFAULT_TINT;
  QColor half = faction_colour;
  half.setAlphaF(0.5f);
  return MenuStyle::mix(half, MenuPosterTile::DEFAULT_TINT, 0.35);
}

void MenuPosters::set_faction_tint(const QColor& faction_colour) {
  const QColor tint = tint_for(faction_colour);
  for (auto& [id, tile] : tiles) tile->set_tint(tint);
}

void MenuPosters::layout(double k, double max_width, double max_height) {
  const double gap = MenuStyle::px(DESIGN_GAP, k, 8);
  const double dw = DESIGN_W * k, dh = DESIGN_H * k;
  const double fit_w = (max_width - 2 * gap) / 3.0;
  // With k 1, a gap of 18, max_width 456 and height to spare, fit_w is 140, shrink 0.667 and each
  // poster 140 by 130. The 1e-9 below keeps a product a hair under a whole number from losing a
  // pixel.
  const double shrink = std::min({1.0, fit_w / dw, max_height / dh});
  const double used = std::max(0.4, shrink);
  const QSize poster(int(std::floor(dw * used + 1e-9)), int(std::floor(dh * used + 1e-9)));
  // The scale for the tile's contents stops falling at 0.55, while the poster itself goes on
  // shrinking to 0.4.
  _tile_scale = k * std::max(0.55, shrink);
  int x = 0;
  for (const QString& id : IDS) {
    MenuPosterTile* tile = tiles[id];
    tile->move(x, 0);
    tile->layout(poster, _tile_scale);
    x += poster.width() + int(std::lround(gap));
  }
  const QSize row(3 * poster.width() + 2 * int(std::lround(gap)), poster.height());
  setMinimumSize(row);
  resize(row);
}
