#pragma once
// What stands over the match screen: the settings layer with the in-match
// menu (also the pause menu) and its menu button, the round banner at the
// top centre, the spectator count, and in online matches the pause that a
// player asks of the server, with the pause banner and the pause-vote
// banner. The online client, the royales and the driver's clock are reached
// through the interfaces it is given; the server's messages arrive through
// the on_* handlers.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/dict_fwd.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_feedback.h"
#include "screens/table/match_hud_sources.h"

class EventBus;
class GameBoard;
class GameManager;
class HeroManager;
class I18nManager;
class QLabel;
class QPushButton;
class QWidget;
class RoundBanner;

// The online client's side of a match played on the server: the pause a
// player asks of it and the votes on another's. The program plays no online
// match on screen yet; without one the match service says whether the match
// is online and nothing is sent.
struct OnlineMatchPause {
  virtual ~OnlineMatchPause() = default;
  virtual bool is_online_match() const = 0;
  virtual bool online_royale_active() const = 0;   // OnlineRoyaleManager
  virtual void request_pause(bool pause) = 0;      // "pause_request" {pause}
  virtual void send_pause_vote(bool yes) = 0;      // "pause_vote" {yes}
  // The online royale's round (counted from 0) and the player's opponent of it.
  virtual int online_royale_round_index() const { return 0; }
  virtual std::string online_royale_opponent() const { return ""; }
};

// The offline royale's round, which the round banner names with its opponent
// (BattleRoyaleManager); without it the banner names the duel's.
struct OfflineRoyaleRound {
  virtual ~OfflineRoyaleRound() = default;
  virtual bool offline_royale_active() const = 0;
  virtual int offline_royale_round_index() const = 0;
  virtual std::string offline_royale_opponent() const = 0;
};

// The combat driver's action clock held (or released) by a named holder.
struct ActionClockHold {
  virtual ~ActionClockHold() = default;
  virtual void hold_action_clock(const std::string& holder, bool on) = 0;
};

// The menu's leave action (surrender, leave the replay).
struct MatchLeave {
  virtual ~MatchLeave() = default;
  virtual void leave_match() = 0;
};

class MatchOverlays : public QObject, public MatchMenu, public PauseAndLeave {
  Q_OBJECT
 public:
  static constexpr int COMPACT_BOARD_H = 620;
  static constexpr int BANNER_TOP = 7;
  static constexpr int PAUSE_BANNER_TOP = 72;
  static constexpr double BANNER_REFRESH_SEC = 0.5;
  static constexpr double LIFTED_TOAST_SEC = 1.5;
  static constexpr double VOTE_TOAST_SEC = 2.0;
  static constexpr double WARNING_SEC = 2.0;
  static constexpr const char* HOLD_MENU = "menu";

  explicit MatchOverlays(GameBoard* board);
  ~MatchOverlays() override;

  void set_online(OnlineMatchPause* online) { _online = online; }
  void set_watching(MatchWatching* watching) { _watching = watching; }
  void set_royale_round(OfflineRoyaleRound* round) { _royale_round = round; }
  void set_action_clock(ActionClockHold* clock) { _action_clock = clock; }
  void set_leave(MatchLeave* leave) { _leave = leave; }
  // Test seam: the toasts; the board's notifications when unset.
  void set_toasts(MatchToasts* toasts) { _toasts = toasts; }

  // The settings layer and its in-match menu are built the first time they
  // are asked for (the player opens the menu, a pause banner needs the
  // layer): until then the board carries none of their widgets.
  QWidget* settings_layer();
  InMatchMenu* settings_menu();
  bool settings_built() const { return _menu != nullptr; }
  // Whether the menu is open; never builds it.
  bool menu_open() const { return _menu && _menu->is_open(); }
  // What else goes on the layer with the menu (the program's settings
  // screen): run once when the layer is built, at once when it already is.
  using LayerSetup = std::function<void(QWidget* layer, InMatchMenu* menu)>;
  void set_layer_setup(LayerSetup setup);
  QPushButton* menu_button() const { return _menu_button; }
  QLabel* spectator_badge() const { return _badge; }
  RoundBanner* round_banner() const { return _banner; }
  QWidget* pause_banner() const { return _pause_banner; }
  QWidget* vote_banner() const { return _vote_banner; }

  void _toggle_pause_menu();
  void _refresh_round_banner();
  void _refresh_spectator_badge();
  // Places the top widgets and re-decides the banner's visibility (every fit).
  void fit();
  void retranslate();

  // Pause state.
  bool asked() const { return _asked; }
  bool vote_mine() const { return _vote_mine; }
  bool clocks_held() const { return _held.has_value(); }
  bool game_paused() const override { return _game_paused; }
  void toggle_menu() override { _toggle_pause_menu(); }
  // The in-match menu's pause (offline) and its leave action.
  void set_game_paused(bool paused) override;
  void leave_match() override;
  void release_held_clocks();

  // Server messages.
  void on_match_paused(const Dict& msg);
  void on_match_unpaused(const Dict& msg);
  void on_match_resumed();
  void on_pause_refused(const std::string& reason);
  void on_pause_vote(const Dict& msg);
  void on_pause_vote_result(const Dict& msg);
  void on_spectators_update(int count);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool online() const;
  bool watching() const;
  bool spectating() const;
  double now() const;
  void on_menu_closed();
  void default_game_pause(bool paused);
  void show_pause_banner(const std::string& by_name, double lift_after, double max_sec, bool mine);
  void refresh_pause_banner();
  void show_vote_banner(const std::string& by_name, double sec, int yes, int need);
  void refresh_vote_banner();
  void close_vote_banner();
  void update_layer_mask();
  void build_settings_layer();
  void info(const QString& text, double seconds);
  void warning(const QString& text, double seconds);
  void on_frame();
  std::string opponent_name() const;
  int round_number() const;
  // The match services of the screen; none without a match.
  GameManager* match_service() const;
  HeroManager* hero_service() const;
  EventBus* event_bus() const;

  QPointer<GameBoard> _board;
  OnlineMatchPause* _online = nullptr;
  MatchWatching* _watching = nullptr;
  OfflineRoyaleRound* _royale_round = nullptr;
  ActionClockHold* _action_clock = nullptr;
  MatchLeave* _leave = nullptr;
  MatchToasts* _toasts = nullptr;
  QWidget* _layer = nullptr;
  InMatchMenu* _menu = nullptr;
  LayerSetup _layer_setup;
  QPushButton* _menu_button = nullptr;
  QLabel* _badge = nullptr;
  RoundBanner* _banner = nullptr;

  bool _asked = false;
  std::optional<bool> _held;
  bool _game_paused = false;
  bool _frames_stopped = false;
  bool _vote_mine = false;
  bool _vote_toast_shown = false;

  QPointer<QWidget> _pause_banner;
  QLabel* _pause_owner = nullptr;
  QLabel* _pause_time = nullptr;
  QPushButton* _pause_button = nullptr;
  double _pause_start = 0, _pause_lift_after = 0, _pause_max = 0;
  bool _pause_mine = false;

  QPointer<QWidget> _vote_banner;
  QLabel* _vote_count = nullptr;
  double _vote_end = 0;
  int _vote_yes = 0, _vote_need = 0;
  double _last_refresh = -1e9;
  QMetaObject::Connection _tick;
  size_t _language_slot = 0;
  I18nManager* _language_texts = nullptr;  // whose language change _language_slot follows
};
