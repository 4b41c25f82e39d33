#pragma once
// A card's pointer input: presses and releases (taps, buys, splits, the
// fight's clicks), the long press and the right click that open the
// inspection, the hover with its lift, shine and tooltip, and the drag with
// its preview and tilt. The press and drag bookkeeping is its own; what the
// card's face and the tests read (hover, shine, lift, preview) stays on the
// card. This keeps the rules of input in one place.
#include <QPoint>

class CardUI;
class CardZone;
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
  // The hover copy and the drag preview, which live on the window, not on the card.
  void drop_window_copies();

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
  bool _press_active = false;
  QPoint _press_point;
  bool _long_press_armed = false;
  bool _long_press_fired = false;
  bool _drag_suppressed = false;
  // This press opened an aim: the arrow takes its release, so the aim's end is the press's end.
  bool _press_began_aim = false;
  double _last_pointer_x = 0.0;
  double _tilt_dx = 0.0;
  QPoint _grab_point;
  CardZone* _hover_zone = nullptr;
};
