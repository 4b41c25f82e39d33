#pragma once
// Turns a finger drag (or, on a desktop layout, a left-button drag) that
// starts inside a scroll area into scrolling of that area, with a fling that
// decays after release. It sees the window's input before any control; once
// it scrolls, the press that began the drag is cancelled so that it never
// becomes a click. It keeps working while the game is paused.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class Clock;
class DisplaySettings;
class QWidget;
class QWindow;

// The screens' own drags, which never become a scroll: a card being dragged
// and the combat targeting arrow. The program fills it; none: neither runs.
struct OtherDrags {
  virtual ~OtherDrags() = default;
  virtual bool card_drag_running() const = 0;
  virtual bool targeting() const = 0;
};

class TouchDragScroll : public QObject {
  Q_OBJECT
 public:
  static constexpr double FRICTION = 6.0;
  static constexpr double MIN_FLING_SPEED = 60.0;
  static constexpr double MAX_FLING_SPEED = 4000.0;
  static inline const QPoint CANCEL_POS{-100000, -100000};

  // A point of the input window in root's coordinates.
  using ToRoot = std::function<QPointF(QPointF)>;
  // Watches the input of the window that holds root. A root shown by another
  // widget (the stage inside its view) has no window of its own: `input` is
  // the widget whose native window takes the input, and `to_root` maps its
  // points onto the root.
  TouchDragScroll(QWidget* root, const DisplaySettings* display, QObject* parent = nullptr, QWidget* input = nullptr,
                  ToRoot to_root = {});

  std::optional<bool> enabled_override;
  std::optional<bool> mouse_override;
  // Test seam: the monotonic clock (tests move it by hand); the scroller's own when unset.
  void set_clock(const Clock* clock) { _clock = clock; }
  void set_other_drags(const OtherDrags* drags) { _other_drags = drags; }

  bool is_enabled() const;
  bool is_mouse_enabled() const;
  bool is_dragging() const { return _dragging; }
  bool is_flinging() const { return _fling != nullptr; }
  double fling_velocity() const { return _fling_velocity; }
  // One step of a running fling (the frame timer calls it; tests too).
  void step_fling(double dt);
  static bool can_scroll(QAbstractScrollArea* scroll, int axis);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Kind { Press, Release, Drag };
  bool handle(Kind kind, int index, QPoint pos);
  bool on_drag(int index, QPoint pos);
  void on_press(int index, QPoint pos);
  void on_release(int index);
  bool try_begin(QPoint moved);
  QWidget* origin_at(QPoint pos) const;
  QPoint on_root(QPointF window_point) const;
  void cancel_press();
  void stop_fling();
  double now() const;
  void scroll_by(QAbstractScrollArea* scroll, int axis, double amount);

  QPointer<QWidget> _root;
  ToRoot _to_root;
  QPointer<QWindow> _window;
  const DisplaySettings* _display = nullptr;
  int _index = -1;
  QPoint _start_pos, _last_pos;
  QPointer<QWidget> _origin;
  bool _origin_looked = false;
  QPointer<QAbstractScrollArea> _scroll;
  int _axis = -1;
  bool _dragging = false;
  double _velocity = 0.0, _last_time = 0.0;
  double _residue = 0.0;  // sub-pixel scrolling carried over
  QPointer<QAbstractScrollArea> _fling;
  int _fling_axis = -1;
  double _fling_velocity = 0.0;
  double _fling_residue = 0.0;
  QTimer _fling_timer;
  QElapsedTimer _monotonic;
  double _last_fling_tick = 0.0;
  const Clock* _clock = nullptr;
  const OtherDrags* _other_drags = nullptr;
};
