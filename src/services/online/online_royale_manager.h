#pragma once
// The client's picture of an online battle royale: seats and their heroes,
// the current round's pairs, standings, every round's fights in summary and
// in full, eliminations, the local place and the final result. The server
// decides all of it; this service takes over what its messages say, turns it
// into rows for the match screen, and plays a recorded fight through a fight
// viewer on request. It owns the worker that computes the bot fights the
// server hands this client.
//
// Everything runs on the main thread. A watch waits for its record on the
// frame clock, checking every 0.05 s of the wall clock for up to 3 s; the
// watch generation lets a stop or a clear end a waiting or playing watch
// without the watch touching the state afterwards.
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"

class BotFightWorker;
class FrameClock;
class I18nManager;
class OnlineClient;
class RoyaleOutbox;

// What the royale asks of the match flow and the screen around it.
class OnlineRoyaleMatch {
 public:
  virtual ~OnlineRoyaleMatch() = default;
  virtual bool buy_phase() const = 0;
  virtual bool combat_running() const = 0;
  // The mode of the match being set up or played ("online_royale", ...).
  virtual std::string configured_mode() const = 0;
  // A toast: the text key and the text as shown.
  virtual void alert(const std::string& key, const std::string& text, double seconds) = 0;
};

// Plays a recorded fight on the match board.
class OnlineFightViewer {
 public:
  struct Outcome {
    bool played = false;
    // The fingerprint of the viewer's re-simulation; empty when it did not run.
    std::string fingerprint;
  };
  virtual ~OnlineFightViewer() = default;
  // done is called once, when the fight has played or was refused (at once).
  virtual void watch_record(const Dict& record, int view_side, std::function<void(Outcome)> done) = 0;
  virtual bool is_watching() const = 0;
  virtual void stop_watching() = 0;
};

class OnlineRoyaleManager : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* MODE = "online_royale";
  static constexpr double WATCH_POLL_SEC = 0.05;
  static constexpr double WATCH_WAIT_SEC = 3.0;
  static constexpr double ELIMINATED_ALERT_SEC = 3.0;
  static constexpr double BUY_ONLY_ALERT_SEC = 2.5;
  static constexpr double NOT_READY_ALERT_SEC = 2.0;
  static constexpr double DIFFERS_ALERT_SEC = 3.0;

  // worker: the bot-fight worker this service hands jobs to and clears (it
  // becomes its child); viewer may be null (nothing can be watched then).
  OnlineRoyaleManager(FrameClock& frames, RoyaleOutbox& outbox, OnlineRoyaleMatch& match, const I18nManager* i18n,
                      std::unique_ptr<BotFightWorker> worker, QObject* parent = nullptr);
  ~OnlineRoyaleManager() override;

  // Listens to the client's royale messages (each once).
  void attach(OnlineClient& client);
  void set_viewer(OnlineFightViewer* viewer) { _viewer = viewer; }
  BotFightWorker& worker() { return *_worker; }

  // Queries.
  bool is_active() const { return _active; }
  bool is_eliminated() const { return _active && _placement > 0 && _match_over_payload.empty(); }
  bool has_won() const;
  int get_living_count() const;
  std::vector<Dict> get_standings() const;
  std::vector<Dict> get_opponent_roster() const;
  std::string get_opponent_display_name() const;
  std::vector<Dict> get_fights_for_round(int round_i = -1) const;

  // Fields others read.
  bool waiting_for_fights() const { return _waiting_for_fights; }
  int round_index() const { return _round_index; }
  int my_side() const { return _my_side; }
  int placement() const { return _placement; }
  bool watching() const { return _watching; }
  int current_opponent_side() const { return _current_opponent_side; }
  bool focus_is_ghost() const { return _focus_is_ghost; }
  int focus_ghost_source() const { return _focus_ghost_source; }
  const Dict& match_over_payload() const { return _match_over_payload; }
  size_t seat_count() const { return _seats.size(); }
  const std::map<std::string, Dict>& fight_records() const { return _fight_records; }
  // The match flow's "royale_result": the place (0 when absent) and the payload.
  void take_result(const Dict& payload);
  // A royale won whose connection ended for good before any place came: it counts as place 1.
  void count_won_place() {
    if (_placement <= 0) _placement = 1;
  }

  // Operations. done (optional) hears the watch's answer.
  void watch_fight(const std::string& fight_id, int view_side = 0, std::function<void(bool)> done = {});
  void stop_watching();
  void request_fight_log(const std::string& fight_id = "");
  void clear();

  // The server's messages.
  void on_match_started(const Dict& payload);
  void on_match_resumed(const Dict& payload);
  void on_buy_state(const Dict& payload);
  void on_round_combat(const Dict& payload);
  void on_round_results(const Dict& payload);
  void on_eliminations(const Dict& payload);
  void on_seat_update(const Dict& payload);
  void on_combat_start(const Dict& payload);
  void on_fight_log(const Dict& payload);
  void on_bot_fight_job(const Dict& payload);
  void on_match_over(const Dict& payload);

 Q_SIGNALS:
  void standings_changed();
  void pairs_changed();
  void opponent_changed(const QString& opponent_name, int opponent_hp);
  void eliminated(int placement);
  void match_finished(const Dict& payload);
  void fight_watch_started();
  void fight_watch_ended();
  void fight_log_ready(const QString& fight_id, const Dict& record);

 private:
  bool is_royale_start(const Dict& payload) const;
  void begin(const Dict& payload);
  void take_round(const Dict& payload);
  void take_standings(const Dict& payload);
  void replace_seats(const Dict& seats);
  void rebuild_standings();
  void take_pairs(const Dict& pairs);
  void focus_from_pair(const Dict& pair);
  void focus_from_opponent(const Dict& opponent);
  void emit_opponent();
  const Dict* seat(int side) const;
  std::string seat_name(int side, const std::string& fallback) const;
  std::string ghost_label(int source) const;
  std::string text(const std::string& key, const Dict& params, const std::string& fallback) const;
  void add_names(Dict& row) const;
  const Dict* playable_record(const std::string& fight_id) const;
  void wait_for_record(const std::string& fight_id, int view_side, int generation, double until,
                       std::function<void(bool)> done);
  void play(const std::string& fight_id, int view_side, int generation, std::function<void(bool)> done);

  FrameClock& _frames;
  RoyaleOutbox& _outbox;
  OnlineRoyaleMatch& _match;
  const I18nManager* _i18n;
  BotFightWorker* _worker;  // a child
  OnlineFightViewer* _viewer = nullptr;
  OnlineClient* _client = nullptr;

  bool _waiting_for_fights = false;
  bool _active = false;
  int _round_index = 0;
  int _my_side = -1;
  int _placement = -1;
  bool _watching = false;
  int _current_opponent_side = -1;
  bool _focus_is_ghost = false;
  int _focus_ghost_source = -1;
  Dict _match_over_payload = Dict::object();
  std::map<int, Dict> _seats;
  std::vector<Dict> _current_pairs;
  // The standings list: its own copies from a "standings" field, or (after a
  // rebuild) the seat table itself, so later seat changes show in it.
  std::vector<Dict> _standings;
  bool _standings_are_table = false;
  std::map<int, std::vector<Dict>> _fight_summaries;
  std::map<std::string, Dict> _fight_records;
  std::set<std::string> _finished_ids;
  int _watch_generation = 0;
};
