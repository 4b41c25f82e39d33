/*
 * Paints a hero's round portrait inside a ring that empties as hit points fall, with the number on
 * a pill at the bottom. setup takes a hero record and starts at full health, while set_health and
 * set_faction change one part later. Each path ends in a repaint request, and paintEvent draws
 * from the stored state alone.
 */
#include "ui/table/hero_hud.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/paths.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "data/hero_database.h"
#include "ui/theme/ui_tokens.h"

HeroHUD::HeroHUD(QWidget* parent) : QWidget(parent), _faction_colour(UITokens::GOLD_DIM) {
  setMinimumSize(HERO_UI_SIZE, HERO_UI_SIZE);
}

void HeroHUD::setup(const Dict& hero) {
  _hero_id = dict_str(hero, "id", "");
  _name = QString::fromStdString(HeroDatabase::hero_name(_hero_id));
  // Kept at 1 or more because the ring's arc divides by it.
  _max_hp = std::max(1, int(dict_int(hero, "max_health", HeroDatabase::DEFAULT_HEALTH)));
  _hp = _max_hp;
  // Cleared first, so a hero whose picture is missing gets the drawn initial and not the previous
  // hero's portrait.
  _portrait = QImage();
  if (!_hero_id.empty()) {
    QImage img(QString::fromStdString(Paths::content_path(std::string(HeroDatabase::PORTRAIT_DIR) + _hero_id + ".png")));
    if (!img.isNull()) _portrait = img;
  }
  // A record without a faction keeps the current one; this call also requests the repaint for the
  // whole setup.
  set_faction(dict_str(hero, "faction", faction));
}

void HeroHUD::set_faction(const std::string& faction_id) {
  faction = faction_id;
  _faction_colour = UITokens::GOLD_DIM;
  if (FactionDatabase* f = Content::factions()) {
    QColor c(QString::fromStdString(dict_str(f->get_faction(faction_id), "color", "")));
    if (c.isValid()) _faction_colour = c;
  }
  update();
}

void HeroHUD::set_health(int current, int max) {
  _max_hp = std::max(1, max);
  // With a maximum of 40, a current value of 50 is stored as 40 and -3 as 0.
  _hp = std::clamp(current, 0, _max_hp);
  update();
}

void HeroHUD::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  double side = std::min(width(), height()) - 8.0;
  QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
  // Hit-point ring.
  p.setPen(QPen(QColor(0, 0, 0, 150), 7));
  p.drawEllipse(disc.adjusted(3, 3, -3, -3));
  p.setPen(QPen(UITokens::DANGER, 5, Qt::SolidLine, Qt::FlatCap));
  // Qt counts arcs in sixteenths of a degree, from twelve o'clock here, and a negative span runs
  // clockwise: 30 of 40 hit points give -4320, three quarters of the circle.
  p.drawArc(disc.adjusted(3, 3, -3, -3), 90 * 16, int(-360.0 * 16 * _hp / _max_hp));
  QRectF inner = disc.adjusted(9, 9, -9, -9);
  QPainterPath clip;
  clip.addEllipse(inner);
  p.save();
  p.setClipPath(clip);
  if (!_portrait.isNull()) {
    p.drawImage(inner, _portrait);
  } else {
    QRadialGradient g(inner.center(), inner.width() / 2);
    g.setColorAt(0, _faction_colour.lighter(130));
    g.setColorAt(1, _faction_colour.darker(250));
    p.fillPath(clip, g);
    QFont f = font();
    f.setPixelSize(int(inner.height() * 0.42));
    f.setBold(true);
    p.setFont(f);
    p.setPen(UITokens::TEXT_PRIMARY);
    p.drawText(inner, Qt::AlignCenter, _name.isEmpty() ? QString("?") : _name.left(1).toUpper());
  }
  // Drops the circular clip, which would otherwise cut the outer half of the rim and part of the
  // pill.
  p.restore();
  p.setPen(QPen(_faction_colour, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(inner);
  // Hit points on a small pill at the bottom.
  QFont f = font();
  f.setPixelSize(std::max(11, int(side * 0.15)));
  f.setBold(true);
  p.setFont(f);
  QRectF pill(disc.center().x() - side * 0.22, disc.bottom() - side * 0.2, side * 0.44, side * 0.2);
  p.setBrush(QColor(20, 8, 8, 220));
  p.setPen(QPen(UITokens::DANGER, 1.5));
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  p.setPen(UITokens::TEXT_PRIMARY);
  p.drawText(pill, Qt::AlignCenter, QString::number(_hp));
}
