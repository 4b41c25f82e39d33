#pragma once
// Brief messages to the player: a text in a pill-shaped glass banner that
// pops up in the middle of the screen, floats upward and fades. Info, warning
// and alert toasts, plus the phase banner and the your-turn banner that the
// service shows by itself during a match. An overlay over the mounted
// screens that takes no pointer input and keeps animating under pause.
#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "screens/theme/themed_panel.h"

struct AudioStream;
class QLabel;
class Tween;

// What the phase and your-turn banners read of the match screen: whether a
// match runs, and where its menu and popups stand (the layer's coordinates),
// where banners are not drawn. None: no match banners.
struct BannerMatch {
  virtual ~BannerMatch() = default;
  virtual bool match_active() const = 0;
  virtual QRegion banner_cover() const = 0;
};

// A screen that holds the phase banner back (a "blocks_phase_banner" node is visible).
struct PhaseBannerGate {
  virtual ~PhaseBannerGate() = default;
  virtual bool phase_banner_blocked() const = 0;
};

// The sound of a warning toast.
struct ToastSounds {
  virtual ~ToastSounds() = default;
  virtual void play_sfx(std::shared_ptr<AudioStream> stream) = 0;
};

// The holder of one toast: it places the toast and paints its banner with the
// banner's scale, opacity and float.
class ToastHolder : public QWidget {
  Q_OBJECT
 public:
  explicit ToastHolder(QWidget* parent);
  ThemedPanel* banner() const { return _banner; }
  QLabel* label() const { return _label; }
  double scale = 0.8;
  double opacity = 0.0;
  // The float above the stacked place: the holder itself moves, so the
  // banner is never drawn outside the holder and clipped.
  double rise = 0.0;
  int base_y = 0;  // the stacked place
  // A phase, turn or alert banner: drawn under the screen's menu and popups.
  bool under_popups = false;
  Tween* tween = nullptr;
  void place() { move(x(), base_y + int(std::lround(rise))); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class NotificationManager;
  ThemedPanel* _banner = nullptr;
  QLabel* _label = nullptr;
};

class NotificationManager : public QWidget {
  Q_OBJECT
 public:
  static constexpr int LAYER_ORDER = 120;
  static constexpr double PHASE_ALERT_DURATION = 1.8;
  static constexpr double YOUR_TURN_DURATION = 1.8;
  static constexpr double STACK_GAP = 8.0;
  static constexpr double TOAST_MAX_WIDTH_RATIO = 0.7;
  static constexpr int TOAST_FONT = 28;
  static constexpr int TOAST_FONT_WRAPPED = 22;
  static constexpr double TOAST_PAD_H = 30.0;
  static constexpr double TOAST_PAD_V = 10.0;

  // The layer covers its host (the main window) and stays above its content.
  explicit NotificationManager(QWidget* host = nullptr);
  // The toast layer of the window a widget is shown in (the program puts one
  // over its window), or nullptr.
  static NotificationManager* of(const QWidget* widget);

  // What the service reads of the match and plays through; set by the program and the match wiring.
  void set_match(const BannerMatch* match) { _match = match; }
  void set_banner_gate(const PhaseBannerGate* gate) { _gate = gate; }
  const PhaseBannerGate* banner_gate() const { return _gate; }
  void set_sounds(ToastSounds* sounds) { _sounds = sounds; }
  ToastSounds* sounds() const { return _sounds; }
  QRegion banner_cover() const { return _match ? _match->banner_cover() : QRegion(); }

  ToastHolder* show_info(const QString& text, double duration = 1.2);
  ToastHolder* show_warning(const QString& text, double duration = 1.2, const QColor& color = QColor());
  ToastHolder* show_alert(const QString& text, double duration = 1.8, const QColor& color = QColor());
  void dismiss_phase_banner();
  void clear_all_toasts();
  // A visible widget with this property set keeps the toasts' stack off its rectangle.
  static constexpr const char* KEEP_CLEAR_PROPERTY = "keeps_toasts_clear";

  // Match events (connected to the event hub by the program).
  void on_phase_changed(const QString& phase);
  void on_combat_turn_changed(bool is_player_turn, double time_left);
  void on_match_ended() { clear_all_toasts(); }

  const std::vector<QPointer<ToastHolder>>& active_toasts() const { return _active; }
  ToastHolder* phase_toast() const { return _phase_toast; }
  ToastHolder* turn_toast() const { return _turn_toast; }

 Q_SIGNALS:
  // The event hub's action_error: every warning goes out with its text.
  void action_error(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const BannerMatch* _match = nullptr;
  const PhaseBannerGate* _gate = nullptr;
  ToastSounds* _sounds = nullptr;
  ToastHolder* show_toast(const QString& text, double duration, const QColor& color, bool warning);
  void end_toast(ToastHolder* holder);
  void dismiss(ToastHolder* holder);
  void restack();
  void clear_combat_banners();
  void follow_host();

  std::vector<QPointer<ToastHolder>> _active;
  QPointer<ToastHolder> _phase_toast;
  QPointer<ToastHolder> _turn_toast;
  // The fight's notes (who strikes first, the turn banner) go when the tavern opens.
  bool _in_combat = false;
  std::vector<QPointer<ToastHolder>> _combat_infos;
};
