#pragma once
// The tournaments page: the server's tournaments as a list, one tournament
// in detail (information, phase with a countdown from the server's clock,
// the own standing, faction and hero picks, entry and ready buttons, the
// bracket), and the start of a bracket match when the server pairs the
// player. The page keeps nothing of the server's data beyond what it shows;
// while on screen it polls every POLL_SEC and ticks the countdown every
// second, both read from the frame clock's wall clock, so tests move them.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/dict.h"

class Clock;
class FactionDatabase;
class FrameClock;
class HeroDatabase;
class I18nManager;
class OnlineClient;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class RandomSource;
class ServerAPI;
class TournamentBracket;

Q_MOC_INCLUDE("core/dict.h")

// What the page asks of the program: the one match entry point and the two
// kinds of playback. Each playback answers false when it refused to start.
struct TournamentLaunch {
  virtual ~TournamentLaunch() = default;
  virtual void start_game(const Dict& config) = 0;
  // A downloaded game replay; leaving it comes back to this tournament.
  virtual bool play_tournament_replay(const std::string& bytes, const std::string& tournament_id) = 0;
  // A live view of a bracket match (the tournament id rides in the payload).
  virtual bool watch_tournament_live(const Dict& started_payload, const Dict& entries) = 0;
};

class TournamentsUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr double POLL_SEC = 5.0;
  static constexpr double TICK_SEC = 1.0;
  static constexpr double WATCH_TIMEOUT_SEC = 10.0;
  static constexpr const char* BANNER_PATH = "assets/images/ui/tournament_banner.jpg";
  static constexpr int BANNER_H = 100;

  struct Links {
    ServerAPI& server;
    OnlineClient& online;
    I18nManager& i18n;
    FrameClock& frames;  // its wall clock times the poll, the tick and the watch time-out
    RandomSource& random;
    TournamentLaunch* launch = nullptr;
    const FactionDatabase* factions = nullptr;
    const HeroDatabase* heroes = nullptr;
    std::function<QString()> display_name = {};  // the name an account is created under
    std::function<int()> bias_minutes = {};      // the system's time-zone bias; none: UTC
    QString banner_file = {};                    // the banner's file; "" or missing: no banner
  };

  explicit TournamentsUI(Links links, QWidget* parent = nullptr);
  ~TournamentsUI() override;

  // ---- for the host
  void open_tournament(const QString& tournament_id);
  void go_back();

  // ---- rules with tables of their own
  static double iso_to_unix(const QString& iso);
  static QString local_time(const QString& iso, int bias_minutes);
  // The remaining-time text of a countdown: "m:ss", "h:mm:ss", or the days text.
  static QString left_text(int64_t seconds, const I18nManager& i18n);
  // The key of the last time the server's picks were applied.
  static QString pick_sync_key(const QString& tournament_id, const Dict& me);
  // A round's name among `rounds` rounds.
  static QString round_name(int round, int rounds, const I18nManager& i18n);
  // A translated name, prize or description.
  static QString translated(const Dict& record, const char* key, const std::string& language);
  // The text of an error code: its own text, else the generic one with the code.
  static QString error_text(const std::string& code, const I18nManager& i18n);
  // The match configuration of a tournament match start.
  Dict match_config(const Dict& started) const;

  // ---- state, for tests
  const QString& current_id() const { return _current_id; }
  const Dict& detail() const { return _detail; }
  bool waiting_opponent() const { return _waiting_opponent; }
  bool busy() const { return _busy; }
  bool opening_watch() const { return _opening_watch; }
  const QString& deadline_key() const { return _deadline_key; }
  QString phase_text() const;
  QString status_text() const;
  QString own_text() const;
  QString error_line() const;
  QString title_text() const;
  QListWidget* list() const { return _list; }
  QComboBox* faction_picker() const { return _faction; }
  QComboBox* hero_picker() const { return _hero; }
  QPushButton* register_button() const { return _register; }
  QPushButton* checkin_button() const { return _checkin; }
  QPushButton* unregister_button() const { return _unregister; }
  QPushButton* ready_button() const { return _ready; }
  QPushButton* back_button() const { return _back; }
  QPushButton* refresh_button() const { return _refresh; }
  QLabel* banner() const { return _banner; }
  QWidget* pick_row() const { return _pick_row; }
  TournamentBracket* bracket() const { return _bracket; }
  bool polling() const { return _on_screen; }

  // ---- the bracket's actions
  void watch_pair(const Dict& match);
  void fetch_replay(const QString& match_id, int game);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  void bind_texts();
  void on_frame();
  void poll();
  void load_list();
  void render_list();
  void load_detail();
  void render_detail();
  void render_own();
  void countdown_tick();
  void fill_pickers();
  void sync_picks();
  void act(const QString& action);
  void press_ready();
  void show_error(const std::string& code);
  void set_error_line(const QString& text);
  QString number_text(const Dict& t) const;
  QString text_of(const std::string& key, const Dict& values = Dict::object()) const;
  QString pick(QComboBox* box) const;
  const Clock& clock() const;
  // ---- pushes and the live view
  void on_update(const Dict& payload);
  void on_waiting(const Dict& payload);
  void on_error(const Dict& payload);
  void on_match_found(const Dict& payload);
  void on_spectate_started(const Dict& payload);
  void try_open_watch();

  Links _l;
  QStackedWidget* _views = nullptr;
  QListWidget* _list = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _refresh = nullptr;
  QLabel* _heading = nullptr;
  QScrollArea* _detail_scroll = nullptr;
  QPushButton* _back = nullptr;
  QLabel* _banner = nullptr;
  QLabel* _title = nullptr;
  QLabel* _info = nullptr;
  QLabel* _phase = nullptr;
  QLabel* _own = nullptr;
  QWidget* _pick_row = nullptr;
  QLabel* _faction_caption = nullptr;
  QLabel* _hero_caption = nullptr;
  QComboBox* _faction = nullptr;
  QComboBox* _hero = nullptr;
  QWidget* _action_row = nullptr;
  QPushButton* _register = nullptr;
  QPushButton* _checkin = nullptr;
  QPushButton* _unregister = nullptr;
  QWidget* _ready_row = nullptr;
  QPushButton* _ready = nullptr;
  QLabel* _error = nullptr;
  TournamentBracket* _bracket = nullptr;

  std::vector<Dict> _items;
  QString _current_id;
  Dict _detail = Dict::object();
  double _deadline_unix = 0.0;  // on the wall clock's seconds
  QString _deadline_key;
  bool _waiting_opponent = false;
  bool _busy = false;
  bool _auto_open_pending = false;
  QString _pick_synced;
  bool _on_screen = false;
  double _next_poll = 0.0, _next_tick = 0.0;
  QString _list_status_key;
  // The bracket's live view: one attempt at a time.
  bool _opening_watch = false;
  int _watch_seq = 0;
  double _watch_deadline = 0.0;
  int _watch_deadline_seq = -1;
  QPointer<QObject> _alive;
  uint64_t _language_conn = 0;
};
