#pragma once
// Turns the display's safe area (the part of a phone screen free of notches,
// rounded corners and system bars) into four insets in the window's view
// pixels, and announces when they change. Desktop builds report zero insets
// unless the test override is set.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <optional>

class QWidget;
class DisplaySettings;

struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};

class SafeArea : public QObject {
  Q_OBJECT
 public:
  // What the display says; the program fills it from the screen, tests by hand.
  struct Display {
    bool headless = false;
    bool mobile_build = false;
    QSize screen_size;          // whole screen pixels
    QRect safe_rect;            // the display's safe area in screen pixels
    bool has_view = true;
    QTransform view_to_screen;  // view coordinates to screen pixels
    QRectF view_rect;           // the view's visible rectangle (view coordinates)
  };

  explicit SafeArea(QObject* parent = nullptr);
  ~SafeArea() override;

  Display display;
  // Starts following the window and the display settings, then refreshes.
  void start(QWidget* window = nullptr, DisplaySettings* settings = nullptr);

  Insets get_insets() const { return _insets; }
  void apply_to_margins(QWidget* container) const;  // a widget with a layout

  void set_override(double left = 0, double top = 0, double right = 0, double bottom = 0);
  void set_override_rect(const QRectF& rect);  // position = left/top, size = right/bottom
  void clear_override();
  void refresh();
  Insets compute_insets() const;

 Q_SIGNALS:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill_from_window();
  Insets _insets;
  std::optional<Insets> _test_override;
  QPointer<QWidget> _window;
};

// Keeps its children inside the safe area of its parent (overlay layers).
class SafeAreaPad : public QObject {
  Q_OBJECT
 public:
  // area: the safe area the pad follows (the screen switcher's); none keeps the full parent.
  SafeAreaPad(QWidget* pad, SafeArea* area);
  void apply_insets();

 private:
  QPointer<QWidget> _pad;
  QPointer<SafeArea> _area;
};
