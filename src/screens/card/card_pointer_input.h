#pragma once
// A card's pointer input: presses and releases (taps, buys, splits, the
// fight's clicks), the long press and the right click that open the
// inspection, the hover with its lift, shine and tooltip, and the drag with
// its preview and tilt. The state it works on is the card's; this keeps
// the rules of input in one place.
#include <QPoint>

class CardUI;
class QMouseEvent;

class CardPointerInput {
 public:
  explicit CardPointerInput(CardUI& card) : card(card) {}
  CardPointerInput(const CardPointerInput&) = delete;
  CardPointerInput& operator=(const CardPointerInput&) = delete;

  void press(QMouseEvent* event);
  void move(QMouseEvent* event);
  void release(QMouseEvent* event);
  void enter();
  void leave();

  void cancel_inspection_preview();
  void stop_hover_tooltip();
  void on_long_press();
  void on_hover_timeout();
  void clear_stale_hover();
  void end_hover();
  bool split_possible_here() const;
  void stack_badge_pressed();
  void on_any_drag_ended();
  // The tilt of a drag and a hit's kick easing back, on the card's frame clock.
  void tick(double delta);

 private:
  void open_inspection();
  void inspection_toggle();
  void buy_phase_tap();
  void show_hold_tip();
  void tween_hover(double target_scale, bool play_shine);
  void sync_hover_lift();
  bool can_start_drag() const;
  void start_drag(const QPoint& pointer);
  void drag_move(const QPoint& global_pointer);
  void finish_drag(const QPoint& global_pointer);

  CardUI& card;
};
