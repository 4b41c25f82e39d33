/*
 * Styling and keyboard helpers that work on the widgets handed to them; the icon cache is the only
 * state kept between calls. A skill record is read through id_of(), is_active() and cost_of(), and
 * skill_icon() builds on the first two to find or draw a picture. The keyboard helpers take the
 * caller's list as the set of choices and return whether they used the key, so the caller can pass
 * on the rest. settle_entrance() returns at once and does its work later from timers.
 */
#include "screens/table/skill_tree_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/dict.h"
#include "core/text.h"
#include "screens/card/frame_timer.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/stage_view.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/player_state.h"
#include "screens/theme/clear_scroll.h"

void SkillTreeStyle::dress_panel(ThemedPanel* panel, int margin) {
  if (!panel) return;
  GlassPanel::apply_to(panel, true);
  panel->set_style_override(UITokens::make_flat(UITokens::GLASS_TINT_STRONG, UITokens::GOLD_RIM, UITokens::RADIUS_MD,
                                                1, margin, UITokens::SHADOW_SIZE, UITokens::SHADOW));
  if (ThemeManager* tm = ThemeManager::of(panel)) tm->skin_panel(panel);
}

QFont SkillTreeStyle::display_font(int px) {
  // If no display font can be made, the default font in bold stands in at the same pixel size.
  if (auto f = UITokens::make_display_font()) return f->to_qfont(px);
  QFont f;
  f.setPixelSize(px);
  f.setBold(true);
  return f;
}

QFont SkillTreeStyle::body_font(int px, bool bold) {
  QFont f;
  if (auto g = UITokens::make_body_font(false, bold ? 700 : 500)) f = g->to_qfont(px);
  // Set again outside the branch so that the default font gets the size too when no body font can
  // be made.
  f.setPixelSize(px);
  if (bold) f.setBold(true);
  return f;
}

void SkillTreeStyle::set_colour(QWidget* w, const QColor& c) {
  if (!w) return;
  QPalette pal = w->palette();
  // A label inside a button draws with ButtonText (its background role is
  // the button's), so that role carries the colour too.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // All three groups are set, so the colour stays the same when the window loses focus or the
    // widget is disabled.
    pal.setColor(group, QPalette::WindowText, c);
    pal.setColor(group, QPalette::Text, c);
    pal.setColor(group, QPalette::ButtonText, c);
  }
  w->setPalette(pal);
}

std::string SkillTreeStyle::id_of(const Dict& skill) { return text::trim(dict_str(skill, "id")); }

bool SkillTreeStyle::is_active(const Dict& skill) {
  // Case and outer spaces do not matter, so " Active " counts as active; any other text means
  // passive.
  return text::lower(text::trim(dict_str(skill, "type"))) == "active";
}

int SkillTreeStyle::cost_of(const Dict& skill) { return dict_int(skill, "cost", 0); }

namespace {

// Round crop of a picture, scaled to cover the square.
QImage round_of(const QImage& picture, int px) {
  QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath disc;
  disc.addEllipse(QRectF(0.5, 0.5, px - 1.0, px - 1.0));
  p.setClipPath(disc);
  // The shorter side fills the square and the longer one is cropped evenly. A 200 x 100 picture at
  // 50 px becomes 100 x 50 and is drawn from x = -25.
  QSizeF s = QSizeF(picture.size()).scaled(QSizeF(px, px), Qt::KeepAspectRatioByExpanding);
  p.drawImage(QRectF((px - s.width()) / 2, (px - s.height()) / 2, s.width(), s.height()), picture);
  // The rim is drawn unclipped so that the disc's edge does not cut into it. Its width grows with
  // the icon, 2.4 px at 96, but never falls below 1.
  p.setClipping(false);
  p.setPen(QPen(UITokens::GOLD, std::max(1.0, px / 40.0)));
  p.drawEllipse(QRectF(1, 1, px - 2.0, px - 2.0));
  return out;
}

// No picture: a dark disc with a gold rim, a bolt for an active skill, a shield for a passive one.
QImage drawn_emblem(bool active, int px) {
  QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r(1, 1, px - 2.0, px - 2.0);
  QRadialGradient g(r.center(), r.width() / 2);
  QColor inner = active ? QColor::fromRgbF(0.42f, 0.22f, 0.08f) : QColor::fromRgbF(0.12f, 0.2f, 0.3f);
  g.setColorAt(0, inner);
  g.setColorAt(1, UITokens::BG_DEEP);
  p.setBrush(g);
  p.setPen(QPen(UITokens::GOLD, std::max(1.0, px / 32.0)));
  p.drawEllipse(r);
  // The mark's points lie on a grid of 100 units; at 96 px the middle, 50, lands on 48.
  const double u = px / 100.0;
  QPainterPath mark;
  if (active) {
    mark.moveTo(56 * u, 18 * u);
    mark.lineTo(30 * u, 56 * u);
    mark.lineTo(48 * u, 56 * u);
    mark.lineTo(42 * u, 84 * u);
    mark.lineTo(70 * u, 44 * u);
    mark.lineTo(52 * u, 44 * u);
    mark.closeSubpath();
  } else {
    mark.moveTo(50 * u, 20 * u);
    mark.lineTo(74 * u, 30 * u);
    mark.cubicTo(74 * u, 58 * u, 64 * u, 72 * u, 50 * u, 82 * u);
    mark.cubicTo(36 * u, 72 * u, 26 * u, 58 * u, 26 * u, 30 * u);
    mark.closeSubpath();
  }
  QLinearGradient gold(0, 18 * u, 0, 84 * u);
  gold.setColorAt(0, UITokens::GOLD_HOVER);
  gold.setColorAt(1, UITokens::GOLD_PRESSED);
  p.setPen(QPen(UITokens::GOLD_INK, std::max(1.0, 2 * u)));
  p.setBrush(gold);
  p.drawPath(mark);
  return out;
}

}  // namespace

QImage SkillTreeStyle::skill_icon(const Dict& skill, int px) {
  // Clamped before the cache key is made, so a request for 3 px shares the entry for 8 and no
  // image of zero or negative size is created.
  px = std::max(8, px);
  const std::string id = id_of(skill);
  std::string path = text::trim(dict_str(skill, "icon_path"));
  // With neither a path nor an id the path stays empty and the emblem is drawn.
  if (path.empty() && !id.empty()) path = std::string(PlayerState::SKILL_ICON_DIR) + id + ".png";
  // Icons repeat across rebuilds of the tree; keep each size once.
  static std::map<std::tuple<std::string, int, bool>, QImage> cache;
  // The kind is part of the key because skills that share a path without a picture still need
  // different emblems.
  auto key = std::make_tuple(path, px, is_active(skill));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QImage icon;
  if (!path.empty()) {
    if (auto tex = AssetLoader::load_texture(path)) icon = round_of(*tex, px);
  }
  if (icon.isNull()) icon = drawn_emblem(is_active(skill), px);
  // Emblems are cached as well, so a path that failed to load is not tried again for the same size
  // and kind.
  cache[key] = icon;
  return icon;
}

void SkillTreeStyle::follow_theme(QWidget* root) {
  ThemeManager* tm = ThemeManager::of(root);
  // When the application already runs on the theme's style, new widgets have it and nothing needs
  // applying.
  if (!root || !tm || !tm->style() || QApplication::style() == tm->style()) return;
  tm->apply_style_to(root);
}

void SkillTreeStyle::warn(const QWidget* from, const QString& text) {
  if (NotificationManager* n = NotificationManager::of(from)) n->show_warning(text);
}

bool SkillTreeStyle::move_focus(const std::vector<QWidget*>& items, int key) {
  QPointF dir;
  switch (key) {
    case Qt::Key_Left: dir = {-1, 0}; break;
    case Qt::Key_Right: dir = {1, 0}; break;
    case Qt::Key_Up: dir = {0, -1}; break;
    case Qt::Key_Down: dir = {0, 1}; break;
    default: return false;
  }
  std::vector<QWidget*> usable;
  // Hidden and disabled items can neither take the focus nor serve as its starting point.
  for (QWidget* w : items)
    if (w && w->isVisible() && w->isEnabled()) usable.push_back(w);
  if (usable.empty()) return false;
  QWidget* focused = StageView::focused_in(usable.front());
  auto current = std::find(usable.begin(), usable.end(), focused);
  // With the focus outside the choices, an arrow of whichever direction first brings it to the
  // first usable item.
  if (current == usable.end()) {
    usable.front()->setFocus(Qt::TabFocusReason);
    return true;
  }
  QWidget* top = focused->window();
  // Centres are compared in window coordinates, as the items may have different parents.
  auto centre = [top](QWidget* w) { return QPointF(w->mapTo(top, w->rect().center())); };
  const QPointF from = centre(focused);
  QWidget* best = nullptr;
  double best_score = 0;
  for (QWidget* w : usable) {
    if (w == focused) continue;
    QPointF d = centre(w) - from;
    double along = d.x() * dir.x() + d.y() * dir.y();
    // Drops what lies behind or level: for Right, an item straight below has along = 0. The 1 px
    // margin absorbs rounding of the centres.
    if (along <= 1.0) continue;
    // For Right, an item 200 px ahead on the same line scores 200, while one 80 ahead and 70 aside
    // scores 80 + 140 = 220 and loses.
    double across = std::abs(d.x() * dir.y() - d.y() * dir.x());
    // Prefer what lies straight ahead; a step sideways costs more than one forward.
    double score = along + 2.0 * across;
    if (!best || score < best_score) {
      best = w;
      best_score = score;
    }
  }
  // The focus does not wrap round at the edge; the key is left to the caller.
  if (!best) return false;
  best->setFocus(Qt::TabFocusReason);
  return true;
}

bool SkillTreeStyle::press_focused(const std::vector<QWidget*>& items, int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
  QWidget* focused = StageView::focused_in(items.empty() ? nullptr : items.front());
  // A focused widget outside the list is not pressed, and an empty list ends here too.
  if (std::find(items.begin(), items.end(), focused) == items.end()) return false;
  auto* button = qobject_cast<QAbstractButton*>(focused);
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

namespace {

// A staggered entrance can outlast the first look (a draft of many cards):
// fades still running are looked at again, a few times at most.
constexpr int SETTLE_RETRIES = 8;
// With the default first look at 0.35 s, eight retries put the last look at about 0.35 + 8 * 0.2 =
// 1.95 s.
constexpr double SETTLE_RETRY_SEC = 0.2;
constexpr double SETTLED_OPACITY = 0.995;

void settle_after(QWidget* root, double after_sec, int retries_left) {
  auto* timer = new FrameTimer(after_sec, root);
  QPointer<QWidget> guard(root);
  // root is the connection's context, so the callback does not run once root is destroyed. Each
  // look uses up its own timer, and a retry makes a new one.
  QObject::connect(timer, &FrameTimer::timeout, root, [guard, timer, retries_left] {
    timer->deleteLater();
    if (!guard) return;
    QList<QWidget*> all = guard->findChildren<QWidget*>();
    // findChildren() leaves out the widget it is called on, yet root may carry a fade of its own.
    all.prepend(guard.data());
    bool fading = false;
    for (QWidget* w : all) {
      // Other kinds of graphics effect fail the cast and stay. Setting a null effect makes Qt
      // delete the finished one.
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
      if (!effect) continue;
      // A fade's last step may stop a hair short of 1.
      if (effect->opacity() >= SETTLED_OPACITY) w->setGraphicsEffect(nullptr);
      else fading = true;
    }
    // Looks again only while a fade is unfinished; an effect still below the threshold at the last
    // look is left in place.
    if (fading && retries_left > 0) settle_after(guard.data(), SETTLE_RETRY_SEC, retries_left - 1);
  });
  timer->start();
}

}  // namespace

void SkillTreeStyle::settle_entrance(QWidget* root, double after_sec) {
  if (!root) return;
  settle_after(root, after_sec, SETTLE_RETRIES);
}
