/*
 * Holds the values of a card's passing marks and moves them with tweens, asking the card to
 * repaint at each step; nothing is drawn here. The tint has a single eased change at a time, so
 * the setters stop the running one before they write or ease to another. The highlight's pulse is
 * a chain of short tweens, each started by the finished handler of the one before. Handlers
 * compare their own tween with the member pointer, so one that was replaced can't disturb its
 * successor.
 */
#include "screens/card/card_face_marks.h"

#include <functional>
#include <memory>

#include "model/combat/combat_unit.h"
#include "screens/card/card_zone.h"
#include "screens/theme/tween.h"

CardFaceMarks::~CardFaceMarks() {
  // The tweens live on the card a moment longer: none may step into marks gone.
  stop_tint_tween();
  if (_highlight_pulse) _highlight_pulse->kill();
}

// Does nothing when no ease runs. With the pointer cleared, a late finished handler of the old
// tween finds no match and leaves a newer ease alone.
void CardFaceMarks::stop_tint_tween() {
  if (!_tint_tween) return;
  _tint_tween->kill();
  _tint_tween = nullptr;
}

void CardFaceMarks::set_exhausted(bool is_exhausted) {
  stop_tint_tween();
  if (!is_exhausted) {
    // The way back to ready is a jump, the way to spent an ease. A dying or dragged card keeps the
    // tint it has.
    if (!_card.is_dying() && !_card.is_dragging) apply_tint(resting_tint());
    return;
  }
  CardTint target = _card.has_tag("poisoned") ? CardUI::POISONED_EXHAUSTED : CardUI::EXHAUSTED_MODULATE;
  // Replaces the alpha alone, so a spent card keeps its spent colours and still looks half seen.
  if (shows_invisibility()) target.a = 0.6;
  tween_tint(target);
}

void CardFaceMarks::set_selected(bool is_selected) {
  if (_card.is_dying()) return;
  if (is_selected) {
    stop_tint_tween();
    apply_tint(CardUI::SELECTED_MODULATE);
    return;
  }
  // Deselecting goes by the attacks left: 0 eases to the spent tint, 1 returns to the resting one.
  set_exhausted(_card.attacks_left <= 0);
}

void CardFaceMarks::set_ready_frame(bool enabled, bool own) {
  if (!enabled || _card.is_dying()) {
    _ready_on = false;
  } else {
    _ready_color = own ? CardUI::READY_FRAME_OWN : CardUI::READY_FRAME_ENEMY;
    _ready_on = true;
  }
  _card.update();
}

void CardFaceMarks::set_target_highlight(bool enabled, CardUI::TargetKind kind) {
  if (_highlight_pulse) {
    _highlight_pulse->kill();
    _highlight_pulse->deleteLater();
    _highlight_pulse = nullptr;
  }
  _highlight_alpha = 1.0;
  _highlight_on = enabled;
  if (enabled) {
    _highlight_color = kind == CardUI::DEFENDER   ? CardUI::TARGET_HIGHLIGHT_DEFENDER
                       : kind == CardUI::FRIENDLY ? CardUI::TARGET_HIGHLIGHT_FRIENDLY
                                                  : CardUI::TARGET_HIGHLIGHT_NORMAL;
    // Pulses without end: down to 0.6 and back, 0.45 s each way.
    // The cycle holds itself only weakly; the running pulse's finished
    // handler keeps it alive, so it goes with the last pulse.
    auto start_cycle = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weak_cycle = start_cycle;
    *start_cycle = [this, weak_cycle] {
      std::shared_ptr<std::function<void()>> start_cycle = weak_cycle.lock();
      // The lock fails once no handler holds the cycle any more, and a highlight switched off in
      // between ends the chain here.
      if (!start_cycle || !_highlight_on) return;
      _highlight_pulse = new Tween(&_card);
      auto get = [this] { return _highlight_alpha; };
      auto set = [this](double v) {
        _highlight_alpha = v;
        _card.update();
      };
      _highlight_pulse->track(get, set, 0.6, 0.45, Tween::Ease::QuadOut);
      // The delay of 0.45 s starts the way up when the way down ends, so one cycle takes 0.9 s.
      _highlight_pulse->track(get, set, 1.0, 0.45, Tween::Ease::QuadIn, 0.45);
      Tween* mine = _highlight_pulse;
      QObject::connect(mine, &Tween::finished, &_card, [this, mine, start_cycle] {
        mine->deleteLater();
        if (_highlight_pulse == mine) (*start_cycle)();
      });
      _highlight_pulse->start();
    };
    (*start_cycle)();
  }
  _card.update();
}

void CardFaceMarks::refresh_resting_tint() {
  if (_card.is_dying() || _card.is_dragging) return;
  apply_tint(resting_tint());
}

void CardFaceMarks::apply_tint(const CardTint& t) {
  _tint = t;
  _card.update();
}

void CardFaceMarks::tween_tint(const CardTint& t) {
  _tint_tween = new Tween(&_card);
  auto chan = [this](double CardTint::*field, double to) {
    // The accessors copy the member pointer, because chan's arguments are gone when the tween
    // steps.
    _tint_tween->track([this, field] { return _tint.*field; },
                       [this, field](double v) {
                         _tint.*field = v;
                         _card.update();
                       },
                       to, CardUI::EXHAUST_TWEEN_SEC);
  };
  chan(&CardTint::r, t.r);
  chan(&CardTint::g, t.g);
  chan(&CardTint::b, t.b);
  chan(&CardTint::a, t.a);
  Tween* mine = _tint_tween;
  QObject::connect(mine, &Tween::finished, &_card, [this, mine] {
    if (_tint_tween == mine) _tint_tween = nullptr;
    mine->deleteLater();
  });
  _tint_tween->start();
}

bool CardFaceMarks::shows_invisibility() const {
  if (!_card.has_tag("invisible")) return false;
  CardZone* z = _card._zone_ancestor();
  // A card outside any zone counts as shown invisible; in the shop it stays opaque.
  return !z || z->zone_type() != CardZone::SHOP;
}

CardTint CardFaceMarks::resting_tint() const {
  CardTint t;
  if (_card.has_tag("poisoned")) t = {0.75, 1.0, 0.75, 1.0};
  if (shows_invisibility()) t.a = 0.6;
  return t;
}

void CardFaceMarks::pulse_health(const QColor& colour) {
  if (!_card.in_tree()) return;
  auto* t = new Tween(&_card);
  _pulse_scale = 1.0;
  QColor lit = colour.lighter(135);
  auto set_scale = [this](double v) {
    _pulse_scale = v;
    _card.update();
  };
  t->track([this] { return _pulse_scale; }, set_scale, 1.28, 0.12, Tween::Ease::CubicOut);
  // Starts when the growth ends at 0.12 s, so the badge is back at its size after 0.38 s.
  t->track([this] { return _pulse_scale; }, set_scale, 1.0, 0.26, Tween::Ease::QuadOut, 0.12);
  _pulse_tint = lit;
  QObject::connect(t, &Tween::finished, &_card, [this, t] {
    _pulse_tint = Qt::white;
    t->deleteLater();
    _card.update();
  });
  t->start();
}

void CardFaceMarks::play_carapace_break() {
  if (!_card.in_tree() || !_card.has_tag(CombatUnit::CARAPACE_TAG) || !_card.card_data) return;
  auto* t = new Tween(&_card);
  _carapace_flash = 1.0;
  // The flash must end at exactly 0.0, as the painter leaves out the middle seams only at that
  // value.
  t->track([this] { return _carapace_flash; },
           [this](double v) {
             _carapace_flash = v;
             _card.update();
           },
           0.0, 0.42, Tween::Ease::CubicOut);
  QObject::connect(t, &Tween::finished, t, &QObject::deleteLater);
  t->start();
}
