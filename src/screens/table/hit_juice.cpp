/*
 * Turns a damage amount into feedback on a widget: flash strength, kick angle, shake and number
 * size all derive from it. A hero portrait plays its own flash and kick, while other targets get a
 * temporary overlay, and cards also tilt. Shakes go through the effects linked to the table, if
 * there are some.
 */
#include "screens/table/hit_juice.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "screens/card/card_ui.h"
#include "screens/table/floating_text.h"
#include "screens/table/hero_ui.h"
#include "screens/table/table_fx_links.h"
#include "screens/theme/tween.h"
#include "services/app/display_settings.h"

namespace {

// A flat rectangle over the target whose opacity rises and falls, then frees itself.
class HitFlash : public QWidget {
 public:
  HitFlash(QWidget* target, const QColor& color, double peak) : QWidget(target), _color(color) {
    setObjectName("HitFlash");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(target->rect());
    show();
    raise();
    auto* t = new Tween(this);
    t->track([this] { return _alpha; }, [this](double v) { _alpha = v; update(); }, peak, HitJuice::FLASH_SEC);
    // Starts after FLASH_SEC, when the rise has ended, so the two tracks don't write _alpha at the
    // same time. The overlay lives 0.23 s in all.
    t->track([this] { return _alpha; }, [this](double v) { _alpha = v; update(); }, 0.0, HitJuice::RECOVER_SEC,
             Tween::Ease::Linear, HitJuice::FLASH_SEC);
    connect(t, &Tween::finished, this, &QObject::deleteLater);
    t->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = _color;
    c.setAlphaF(float(std::clamp(_alpha, 0.0, 1.0)));
    p.fillRect(rect(), c);
  }

 private:
  QColor _color;
  double _alpha = 0.0;
};

bool on_screen(const QWidget* w) { return w && w->isVisible(); }

}  // namespace

bool HitJuice::simplified(const QWidget* where) { return DisplaySettings::vfx_simplified_for(where); }

int HitJuice::number_px(int amount) {
  if (amount <= 0) return NUMBER_BASE_PX;
  // Grows by 6 px each time 1 + amount / 4 doubles: 4 gives 28, 12 gives 34, and 124 reaches the
  // cap of 52.
  double px = NUMBER_BASE_PX + 6.0 * std::log2(1.0 + amount / 4.0);
  return std::clamp(int(std::lround(px)), NUMBER_BASE_PX, NUMBER_MAX_PX);
}

HitJuice::Impact HitJuice::impact(QWidget* target, int amount, bool on_hero) {
  Impact out;
  if (!on_screen(target) || amount <= 0 || simplified(target)) return out;
  out.played = true;
  // Hits of 5 or less count as 0.25 and hits of 20 or more as 1. A hit of 10 gives 0.5: peak 0.525
  // and a kick of 4 degrees either way.
  double strength = std::clamp(amount / 20.0, 0.25, 1.0);
  out.peak = 0.35 + 0.35 * strength;
  auto* hero = qobject_cast<HeroUI*>(target);
  if (hero) hero->flash_hit(out.peak, FLASH_SEC, RECOVER_SEC);
  else new HitFlash(target, on_hero ? FLASH_HERO : FLASH_CARD, out.peak);

  const TableFx* fx = TableFx::of(target);
  bool positive = fx && fx->coin ? fx->coin->flip() : QRandomGenerator::global()->bounded(2) == 0;
  out.kick_deg = (positive ? 1.0 : -1.0) * (2.0 + 4.0 * strength);
  // The portrait turns back over a fixed time; a card eases back by its own tilt.
  if (hero) hero->kick(out.kick_deg, KICK_RETURN_SEC);
  else if (auto* card = qobject_cast<CardUI*>(target)) card->kick(out.kick_deg);

  if (on_hero && amount >= HERO_SHAKE_DAMAGE) {
    out.shook = true;
    if (fx && fx->effects) fx->effects->shake_screen();
  }
  return out;
}

bool HitJuice::killing_blow(const QWidget* where) {
  if (simplified(where)) return false;
  if (TableEffects* effects = TableFx::effects_of(where)) effects->shake_screen();
  return true;
}

void HitJuice::float_number(QWidget* target, const QString& text, const QColor& color, int amount) {
  if (!on_screen(target)) return;
  // Parented to the window, not the target, so the number isn't clipped to the target's area and
  // doesn't vanish if the target is deleted.
  auto* ft = new FloatingText(target->window());
  ft->setup(target->mapToGlobal(target->rect().center()), text, color, number_px(amount));
}
