#pragma once
// The overlay through which a replay or a live view is driven: the players'
// line and the version warning at the top, the transport bar at the bottom
// (round scrubber, side, rounds, steps, play/pause, speed, skip-buy, exit),
// keyboard shortcuts and the end panel. It keeps no playback state beyond
// what it shows: every control only emits, and the replay controller acts
// and tells it what to show. Pointer events outside its bars and panel go
// through to the match screen.
#include <QPointer>
#include <QMargins>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "services/replay/replay_links.h"

class I18nManager;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

class ReplayControlsUI : public QWidget, public ReplayControlsView {
  Q_OBJECT
 public:
  static constexpr int LAYER_LEVEL = 90;
  static constexpr std::array<double, 4> SPEEDS = {0.5, 1.0, 2.0, 4.0};
  static constexpr int BAR_HEIGHT = 100;
  static constexpr int TOP_BAR_TOP = 8;
  static constexpr int TOP_BAR_BOTTOM = 96;
  static constexpr int TOP_BAR_LEFT = 124;
  static constexpr int TOP_BAR_RIGHT = 110;
  // The top lines end this far left of the middle, where the match screen's round banner stands.
  static constexpr int ROUND_BANNER_HALF = 100;
  static constexpr int LINES_MIN_WIDTH = 240;
  static constexpr int ROUND_BUTTON_W = 36;
  static constexpr int ROUND_BUTTON_H = 28;
  static constexpr int END_BUTTON_W = 220;
  static constexpr int END_BUTTON_H = 40;

  // parent: the widget it covers (the window the match screen is mounted in).
  ReplayControlsUI(QWidget* parent, const I18nManager* i18n);
  // The display name of a faction id for the line naming the players.
  void set_faction_names(std::function<std::string(const std::string&)> name_of) { _faction_name = std::move(name_of); }

  // ---- ReplayControlsView
  void setup(const Dict& players, int seat, const std::vector<int>& rounds, const std::string& balance_label,
             bool content_mismatch) override;
  void setup_live(const Dict& players, int seat, const std::string& balance_label, bool content_mismatch,
                  int delay_sec, const std::string& friend_name, bool lock_side) override;
  void set_speed_index(int index) override;
  void set_paused(bool paused) override;
  void show_ended() override;
  void show_ended_live(bool back_to_friends, bool back_to_tournament) override;
  void hide_ended() override;
  void set_shown(bool shown) override;

  // A key press no other part of the screen took: true when it was used.
  // Ignored while hidden and on auto-repeat.
  bool handle_key(int key, bool auto_repeat);
  int speed_index() const { return _speed_index; }
  int seat() const { return _seat; }
  bool ended_shown() const;
  QString meta_text_shown() const;
  // A part of the screen below that the top lines must not cover (the
  // participants' rail in the top left corner): while it is shown in the top
  // bar's band, the bar starts to its right, and follows its moves. None: the bar's own place.
  void keep_clear_of(QWidget* part);
  int top_bar_left() const;
  // The display's safe-area insets the bars keep inside (a phone's notch and rounded corners).
  void set_insets(const QMargins& insets);
  QWidget* transport_bar() const { return _bar; }

 Q_SIGNALS:
  void play_pause_pressed();
  void speed_changed(double mult);
  void step_forward_pressed();
  void step_back_pressed();
  void prev_round_pressed();
  void next_round_pressed();
  void seek_round_pressed(int round_number, const QString& phase);
  void side_changed(int seat);
  void exit_pressed();
  void skip_buy_toggled(bool enabled);
  void restart_pressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString t(const std::string& key, const std::string& fallback, const Dict& params = Dict::object()) const;
  QString meta_text(const std::string& balance_label) const;
  void refresh_side();
  void refresh_speed();
  void rebuild_scrubber();
  void show_transport(bool shown);
  void place();
  void update_mask();
  QPushButton* make_button(const QString& name, int min_w = 0, int min_h = 0);

  std::function<std::string(const std::string&)> _faction_name;
  const I18nManager* _i18n;
  Dict _players = Dict::array();
  int _seat = 0;
  std::vector<int> _rounds;
  int _speed_index = 1;

  QWidget* _top = nullptr;
  QLabel* _meta = nullptr;
  QLabel* _banner = nullptr;
  QWidget* _bar = nullptr;
  QWidget* _scrubber = nullptr;
  QHBoxLayout* _scrubber_row = nullptr;
  QPushButton* _side = nullptr;
  QPushButton* _prev_round = nullptr;
  QPushButton* _step_back = nullptr;
  QPushButton* _play = nullptr;
  QPushButton* _step_forward = nullptr;
  QPushButton* _next_round = nullptr;
  QPushButton* _speed = nullptr;
  QCheckBox* _skip_buy = nullptr;
  QPushButton* _exit = nullptr;
  QWidget* _end = nullptr;
  QLabel* _end_title = nullptr;
  QPushButton* _restart = nullptr;
  QPushButton* _end_exit = nullptr;
  QPointer<QWidget> _key_source;
  QPointer<QWidget> _clear_of;
  QMargins _insets;
};
