#pragma once
// The bottom HUD of the match screen: the local hero with experience and
// skill points, the hero skill slots, gold and income, the tavern tier dial
// and the round end-turn button whose ring and number show the running
// clock (the buy-phase timer or the current combat turn's action timer).
// It sizes itself from one ring size r (70 to 100 px) taken from the screen
// height, shrinks it when the row does not fit, and tells the screen its
// height. The screen's hotkeys (R, F, U, Space, 1 to 3, Escape) are read
// here, on key presses no focused control consumed.
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>

#include "screens/table/match_hud_sources.h"

class EndTurnButton;
class EventBus;
class FrameClock;
class GameBoard;
class GameManager;
class HeroManager;
class HeroSkillSlots;
class I18nManager;
class QKeyEvent;
class PlayerState;
class QPushButton;
class ThemedPanel;
class TierDial;

// A label drawn with a dark outline (the HUD's numbers and names).
class OutlinedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit OutlinedLabel(QWidget* parent = nullptr, int outline_px = 2);
  void set_outline(int px) { _outline = px; update(); }
  int outline() const { return _outline; }
  void set_color(const QColor& color);
  QColor color() const { return _color; }
  void set_elide(bool elide) { _elide = elide; update(); }
  // A text too wide for the label first takes a smaller font, down to that
  // share of the label's own size, and only then is cut with an ellipsis.
  void set_shrink_floor(double share) { _shrink_floor = share; update(); }
  // The font and the text as drawn at the label's current width.
  QFont shown_font() const;
  QString shown_text() const;
  // Draws the text scaled about the label's centre (the timer's beat).
  void set_scale(double scale);
  double scale() const { return _scale; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _outline;
  QColor _color;
  bool _elide = false;
  double _shrink_floor = 1.0;
  double _scale = 1.0;
};

// The experience bar: its own look unless the skin styles bars.
class XpBar : public QProgressBar {
  Q_OBJECT
 public:
  static constexpr int SCALE = 100;  // sub-steps per experience point, for the tween
  explicit XpBar(QWidget* parent = nullptr);
  // Sets the bar at once (value of needed, needed taken as at least 1).
  void set_now(int value, int needed);
  // Moves from old to new over the tween, replacing a move still running.
  void tween(int old_value, int new_value, int needed);
  bool tweening() const { return _tween_active; }
  double shown_xp() const { return double(value()) / SCALE; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void on_frame(double now);
  bool _tween_active = false;
  double _from = 0, _to = 0, _started = 0;
  QMetaObject::Connection _tick;
};

// What the HUD's clock and its end-turn button show follows from these alone.
struct MatchClockInputs {
  int texts = 0;  // counts the language changes
  bool watching = false, live = false, touch = false;
  bool buy = false, combat = false;  // which kind of phase the board shows (the clock tells no other apart)
  bool ended = false, can_resume = false, story = false;
  bool counting = false;  // the countdown, or the fight's action clock, runs
  double left = 0, full = 0;
  std::string wait;
  bool operator==(const MatchClockInputs&) const = default;
};

// A control's tip with its hotkey (none on a touch layout).
QString hotkey_tip_text(const QString& text, const QString& key, bool touch);

class MatchHUD : public QWidget {
  Q_OBJECT
 public:
  static constexpr int HUD_HEIGHT = 76;
  static constexpr int END_TURN_RING_MIN = 70;
  static constexpr int END_TURN_RING_MAX = 100;
  static constexpr double END_TURN_RING_SHARE = 0.155;
  static constexpr int END_TURN_RING_STEP = 6;
  // A long hero name gives up at most this share of its size before "…".
  static constexpr double HERO_NAME_SHRINK_FLOOR = 0.7;
  static constexpr int END_TURN_EDGE_PX = 12;
  static constexpr int HUD_FRAME_AIR_PX = 6;
  static constexpr int MARGIN_V = 3;
  static constexpr int MARGIN_LEFT = 208;
  static constexpr int ROW_SPACING = 14;
  static constexpr int END_TURN_MIN_PX = 44;
  static constexpr int TIMER_RED_SEC = 10;
  static constexpr int TIMER_PULSE_SEC = 5;
  static constexpr double BEAT_SCALE = 1.15;
  static constexpr double BEAT_HALF_SEC = 0.25;
  static constexpr double XP_BAR_TWEEN_SEC = 0.35;
  static constexpr double TURN_GLOW_HALF_SEC = 0.55;
  static constexpr int MIN_TOUCH_PX = 40;
  static inline const QColor XP_BAR_FILL = QColor::fromRgbF(0.58f, 0.45f, 0.96f);
  static inline const QColor GOLD_TEXT = QColor::fromRgbF(0.965f, 0.84f, 0.54f);
  static inline const QColor TURN_GLOW_TINT = QColor::fromRgbF(1.0f, 1.0f, 0.85f);

  explicit MatchHUD(GameBoard* board);
  ~MatchHUD() override;

  // What the HUD reads beside it; each unset one answers as a local duel without it.
  void set_flow(MatchHudFlow* flow) { _flow = flow; }
  void set_menu(MatchMenu* menu) { _menu = menu; }
  void set_watching(MatchWatching* watching) { _watching = watching; }

  // Parts, by their names.
  EndTurnButton* end_turn_button() const { return _end_turn; }
  OutlinedLabel* phase_timer_label() const { return _clock; }
  HeroSkillSlots* skill_slots() const { return _slots; }
  QPushButton* skill_tree_button() const { return _tree_button; }
  QWidget* hero_block() const { return _hero_block; }
  QWidget* skill_points_box() const { return _sp_box; }
  OutlinedLabel* hero_name_label() const { return _hero_name; }
  QLabel* xp_label() const { return _xp_label; }
  XpBar* xp_bar() const { return _xp_bar; }
  OutlinedLabel* gold_label() const { return _gold; }
  QLabel* income_label() const { return _income; }
  OutlinedLabel* skill_points_label() const { return _sp_label; }
  TierDial* tier_dial() const { return _tier_dial; }
  OutlinedLabel* tier_label() const { return _tier_label; }
  QLabel* gold_icon() const { return _gold_icon; }
  QLabel* sp_icon() const { return _sp_icon; }
  QWidget* row() const { return _row; }

  // Sizes.
  static int ring_for_height(int screen_h);
  int ring_size() const { return _ring; }
  void _apply_ring_size(int ring);
  void _apply_hud_density();
  void _fit_hud_height();
  QMargins hud_margins() const;
  int row_needed_width() const;
  void refresh_layout_caches();

  // Refreshes.
  void refresh_economy();
  void refresh_hero();
  void refresh_xp_now();
  void _on_xp_changed(int old_value, int new_value, int needed);
  void retranslate();
  void on_phase_changed(int phase);

  // How many frames worked the clock out: a frame in which nothing it shows
  // from changed (a held countdown) leaves it as it is (tests count these).
  int clock_updates() const { return _clock_updates; }
  bool clock_big() const { return _clock_big; }
  bool number_pulsing() const { return _pulsing; }
  QString end_turn_caption(bool resume) const;  // "Resume" once the buy turn is ended

  // The turn glow of the end-turn button.
  void _set_end_turn_pulse(bool active);
  bool turn_glow_active() const { return _glow_active; }
  QColor end_turn_tint() const { return _tint; }

  // Hotkeys.
  bool hotkeys_allowed() const;
  // Acts on a key press; true when consumed.
  bool handle_key(QKeyEvent* event);

  // Touch layouts: the minimum touch size on the HUD's and screen's controls.
  void apply_touch_targets();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void build_left(QWidget* row);
  void build_hero(QWidget* row);
  void build_center(QWidget* row);
  void build_tier(QWidget* row);
  void build_end_turn(QWidget* row);
  void place_clock();
  void set_clock(const QString& text, bool big, double fraction, bool urgent, int seconds);
  void reset_number();
  void apply_clock_style();
  void apply_icon(QLabel* icon, const char* key, int px);
  void on_frame();
  using ClockInputs = MatchClockInputs;
  ClockInputs clock_inputs() const;
  void show_clock(const ClockInputs& in);
  double frame_time() const;  // the board's frame clock's time, 0 without one
  class SlotsHost;  // the skill slots' view of this HUD
  bool touch() const;
  bool watching() const;
  int phase() const;
  QString hotkey_tip(const QString& text, const QString& key) const;
  void watch_window();
  // The match services of the screen; none without a match.
  GameManager* match_service() const;
  PlayerState* player_service() const;
  HeroManager* hero_service() const;
  EventBus* event_bus() const;

  QPointer<GameBoard> _board;
  MatchHudFlow* _flow = nullptr;
  MatchMenu* _menu = nullptr;
  MatchWatching* _watching = nullptr;
  ThemedPanel* _skin = nullptr;
  QWidget* _margin = nullptr;
  QWidget* _row = nullptr;
  QWidget* _left = nullptr;
  QPushButton* _tree_button = nullptr;
  QWidget* _sp_box = nullptr;
  QLabel* _sp_icon = nullptr;
  OutlinedLabel* _sp_label = nullptr;
  QWidget* _hero_block = nullptr;
  OutlinedLabel* _hero_name = nullptr;
  QLabel* _xp_label = nullptr;
  XpBar* _xp_bar = nullptr;
  QWidget* _right = nullptr;
  HeroSkillSlots* _slots = nullptr;
  QWidget* _gap = nullptr;
  QWidget* _economy_label = nullptr;
  QLabel* _gold_icon = nullptr;
  OutlinedLabel* _gold = nullptr;
  QLabel* _income = nullptr;
  QWidget* _tier_box = nullptr;
  TierDial* _tier_dial = nullptr;
  OutlinedLabel* _tier_label = nullptr;
  QLabel* _tier_caption = nullptr;
  EndTurnButton* _end_turn = nullptr;
  OutlinedLabel* _clock = nullptr;

  int _ring = END_TURN_RING_MAX;
  int _gold_px = 42;
  bool _clock_big = true;
  QString _clock_text = "30";
  bool _pulsing = false;
  bool _danger = false;
  double _beat_start = -1.0;  // frame-clock time the running beat began; below 0 none runs
  std::optional<ClockInputs> _clock_shown;  // what the clock shows now was worked out from
  int _clock_texts = 0;
  int _clock_updates = 0;
  QString _hero_kind;
  bool _glow_active = false;
  double _glow_started = 0.0;
  QColor _tint = Qt::white;
  QPointer<QWidget> _window;
  QPointer<FrameClock> _frames;  // the board's, found when the HUD is made
  QMetaObject::Connection _tick;
  QMetaObject::Connection _skin_connection;  // to the window's display settings
  size_t _language_slot = 0;
  I18nManager* _language_texts = nullptr;  // whose language change _language_slot follows
};
