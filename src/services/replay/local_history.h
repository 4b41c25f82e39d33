#pragma once
// The recorder of every match the local player plays and the local match
// history. Online matches are recorded as the server's messages arrive;
// offline ones as messages of the same shapes, built from the match model
// (its seat 0 is the player) at each buy phase, fight action and end. The
// offline document also carries the model's command log and its state
// fingerprint, so a saved duel can be checked against its own rerun. When a
// match ends the replay file is written and an entry heads history/index.json.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "services/match/game_manager_links.h"

class Clock;
class FrameClock;
class CombatController;
class GameManager;
class MatchModel;
class PlayerState;
class HeroManager;

// What the recorder reads from the services around it; the program fills
// every field.
struct LocalHistoryLinks {
  std::function<std::string()> display_name;
  std::function<std::string()> content_version;
  std::function<std::string()> balance_label;
  // A replay played back or a match watched: nothing is recorded.
  std::function<bool()> watch_only;
  // A localised text.
  std::function<std::string(const std::string& key, const std::string& fallback)> text;
};

// What the recorder reads of the royales; a missing answer means no royale.
struct RoyaleHistoryLinks {
  // The offline royale's opponent of the player's current round, named in
  // the player's language; "" outside an active offline royale.
  std::function<std::string()> offline_opponent;
  // The offline royale's seats (its bots and the player).
  std::function<int()> offline_seats;
  // The online royale's seat is knocked out while the match goes on, and its place.
  std::function<bool()> online_eliminated;
  std::function<int()> online_placement;
};

class LocalHistory : public QObject, public MatchHistoryLog {
  Q_OBJECT
 public:
  static constexpr const char* DIR = "history/";
  static constexpr const char* TOOL_RUN_DIR = "history_tool_runs/";
  static constexpr const char* INDEX_FILE = "index.json";
  static constexpr int MAX_ENTRIES = 50;
  // Fifty entries come nowhere near it; a larger file is not read.
  static constexpr size_t MAX_INDEX_BYTES = 4u << 20;
  static constexpr double BUY_POLL_SEC = 0.4;
  static constexpr int MAX_RANDOM_ID = 99999;

  // frames: its ticks run the buy-phase poll and its wall clock stamps the
  // entries; folder: the user-data path of the history (DIR or TOOL_RUN_DIR).
  LocalHistory(FrameClock* frames, std::string folder, LocalHistoryLinks links, QObject* parent = nullptr);
  ~LocalHistory() override;

  // The offline match the recorder reads; the driver whose fights it records.
  void set_match(GameManager* match, PlayerState* player, HeroManager* heroes);
  void set_combat_driver(CombatController* driver);
  void set_royales(RoyaleHistoryLinks royales) { _royales = std::move(royales); }
  // The first argument that names a packaged test or tool script.
  static bool is_tool_run(const std::vector<std::string>& args, const std::string& content_root);

  // ---- MatchHistoryLog (called by the match lifecycle)
  std::string match_started(bool royale) override;
  void buy_started() override;
  void game_over(bool won) override;
  void abandon() override;
  std::vector<Dict> entries() override;
  int final_board_units() override { return static_cast<int>(final_board.size()); }

  // Every inbound server message, before the client handles it.
  void online_message(const std::string& type, const Dict& payload);
  // The offline royale's play-out finale, added to the royale last saved
  // (or to the one still recorded, when it is saved).
  void attach_finale(const Dict& finale);
  // The fights of an offline match, as the combat driver reports them.
  void offline_combat_start(const Dict& initial, const Dict& state, const std::vector<Dict>& events);
  void offline_combat_events(const Dict& action, const std::vector<Dict>& events, const Dict& state);
  // One look at the buy phase: records a buy_update when anything changed.
  void poll_buy_state();

  // The replay bytes of the running recording, else of the last saved match.
  std::string current_bytes() const;
  // A saved match's replay bytes, "" when it has none.
  std::string load_bytes(const std::string& match_id) const;
  std::string replay_path(const std::string& match_id) const;
  std::string folder_path() const;
  bool recording() const { return _active; }
  const std::string& last_saved_id() const { return _last_saved_id; }
  // The own board at the start of the last recorded fight.
  std::vector<Dict> final_board;
  // That board when it is of the match with this id (its recording's id), else none.
  std::vector<Dict> final_board_of(const std::string& match_id) const;

 Q_SIGNALS:
  void history_changed();
  // A damaged history file was moved aside before the history wrote anew
  // (name: relative to the user-data folder), so the player can be told.
  void file_kept_aside(const QString& name);

 private:
  void begin(const Dict& meta, const Dict& players, int seat, bool offline);
  void record(const std::string& type, const Dict& payload);
  void finish(bool won, const std::string& reason, int placement);
  void save(const Dict& entry);
  void remember_boards(const Dict& payload);
  Dict named_boards() const;
  Dict document_now() const;
  Dict buy_snapshot() const;
  Dict buy_snapshot_of(int seat) const;
  Dict opponent_summary() const;
  // The summary of that seat as its opponent sees it.
  Dict opponent_summary_of(int other) const;
  void record_opponent_twin(const std::string& type, const Dict& payload);
  const MatchModel* model() const;
  bool watch_only() const { return _links.watch_only && _links.watch_only(); }
  std::string now_iso() const;
  int64_t now_ms() const;
  std::string text(const std::string& key, const std::string& fallback) const;

  void on_tick();

  FrameClock* _frames;
  const Clock* _clock;
  std::string _folder;
  LocalHistoryLinks _links;
  RoyaleHistoryLinks _royales;
  GameManager* _match = nullptr;
  PlayerState* _player = nullptr;
  HeroManager* _heroes = nullptr;
  bool _polling = false;
  double _last_poll = 0.0;

  bool _active = false;
  bool _offline = false;
  bool _royale = false;
  int _seat = 0;
  int64_t _start_ms = 0;
  Dict _document = Dict::object();
  Dict _timeline = Dict::array();
  int _round = 0;
  int _seq = 0;
  std::string _last_buy_text;
  std::string _last_other_buy_text;  // the opponent's, in an offline duel recorded from both seats
  bool _hero_sent = false;
  Dict _last_boards = Dict::array();
  std::string _board_match_id;  // the recording final_board belongs to
  std::string _last_opponent;   // the offline royale's opponent of the last recorded fight
  Dict _pending_finale;         // a finale that came while its royale was still recorded
  std::string _last_royale_id;  // the last offline royale saved in this run
  std::string _last_saved_id;
  uint64_t _id_counter = 0;
};
