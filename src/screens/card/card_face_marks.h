#pragma once
// The marks a card's face wears for the moment, over its picture: the
// whole-card tint (spent, selected, poisoned, half seen while invisible) and
// its ease, the ready frame, the target highlight with its endless pulse, the
// health badge's pulse and the carapace's flash. The card's face painter
// reads them; every change repaints the card. One per card, made with it.
#include <QColor>

#include "screens/card/card_ui.h"

class Tween;

class CardFaceMarks {
 public:
  explicit CardFaceMarks(CardUI& card) : _card(card) {}
  CardFaceMarks(const CardFaceMarks&) = delete;
  CardFaceMarks& operator=(const CardFaceMarks&) = delete;
  ~CardFaceMarks();

  // Spent (greyed, green while poisoned) or back to the resting tint.
  void set_exhausted(bool is_exhausted);
  void set_selected(bool is_selected);
  void set_ready_frame(bool enabled, bool own);
  void set_target_highlight(bool enabled, CardUI::TargetKind kind);
  // The tint the card rests at now: poisoned green, see-through while invisible.
  void refresh_resting_tint();
  void pulse_health(const QColor& colour);
  void play_carapace_break();

  const CardTint& tint() const { return _tint; }
  bool ready_on() const { return _ready_on; }
  const QColor& ready_color() const { return _ready_color; }
  bool highlight_on() const { return _highlight_on; }
  const QColor& highlight_color() const { return _highlight_color; }
  double highlight_alpha() const { return _highlight_alpha; }
  double pulse_scale() const { return _pulse_scale; }
  const QColor& pulse_tint() const { return _pulse_tint; }
  double carapace_flash() const { return _carapace_flash; }

 private:
  void apply_tint(const CardTint& t);
  void tween_tint(const CardTint& t);
  CardTint resting_tint() const;
  bool shows_invisibility() const;
  void stop_tint_tween();

  CardUI& _card;
  CardTint _tint;
  Tween* _tint_tween = nullptr;
  bool _ready_on = false;
  QColor _ready_color;
  bool _highlight_on = false;
  QColor _highlight_color = CardUI::TARGET_HIGHLIGHT_NORMAL;
  double _highlight_alpha = 1.0;
  Tween* _highlight_pulse = nullptr;
  double _pulse_scale = 1.0;
  QColor _pulse_tint = Qt::white;
  double _carapace_flash = 0.0;
};
