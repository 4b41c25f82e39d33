#pragma once
// Watching a recorded royale fight on the match screen: the record is
// re-simulated headless from its seats, seed and actions, the two seats'
// units go into the player and enemy zones, the opposing seat's hero becomes
// the enemy hero, and the re-simulated events are played through the
// screen's combat view with the live fight's timings. Stopping puts the board
// back as it was: both zones slot for slot, the enemy hero and its health,
// and the buy timer's pause.
//
// The presented events name units by the uids of the re-simulation, which
// numbers side a's units first, then side b's, in row order; every shown
// card is registered with the view under its unit's uid, so strikes, damage
// and deaths land on the right cards.
//
// What the viewer asks of the royale and the match flow comes through the
// interfaces it is given; a missing one answers as a match without that
// service would (no royale, no timer, no combat).
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/data/hero_data.h"

class CardDropZone;
class CardUI;
class CombatCatalog;
class CombatView;
class EventBus;
class GameBoard;
class HeroManager;
class PhaseTimer;

// The royale whose recorded fights are watched.
struct RoyaleFightRecords {
  virtual ~RoyaleFightRecords() = default;
  virtual bool royale_active() const = 0;
  virtual int player_place() const = 0;  // the player's final place; 0 while the match runs
  virtual std::vector<Dict> fight_log() const = 0;
  virtual void show_focus_pair() = 0;  // the royale puts its current opponent back on the board
  virtual void standings_changed() = 0;
};

// The match flow's phase and buy timer, which a viewing pauses.
struct ViewerMatchPhase {
  virtual ~ViewerMatchPhase() = default;
  virtual bool buy_phase() const = 0;
  virtual int layout_phase() const = 0;  // the phase whose layout the board returns to
  virtual PhaseTimer* buy_timer() const = 0;
};

// The combat driver the live fight runs on.
struct ViewerCombatDriver {
  virtual ~ViewerCombatDriver() = default;
  virtual bool combat_active() const = 0;  // the combat driver has a combat
  virtual std::shared_ptr<const CombatCatalog> catalog() const = 0;
  virtual void abort_combat() = 0;  // tears down the driver's combat and clears its view
  virtual int driver_side() const = 0;  // the side the live fight draws in the player zone
};

// The toast of a refused viewing, by text key.
struct ViewerWarnings {
  virtual ~ViewerWarnings() = default;
  virtual void warn(const std::string& key, const std::string& fallback, double seconds) = 0;
};

class RoyaleFightViewer : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* TIMER_HOLD = "royale_watch";
  static constexpr double BUY_ONLY_TOAST_SEC = 2.5;
  static constexpr double NOT_READY_TOAST_SEC = 2.0;
  static constexpr int DEFAULT_HERO_HP = 40;

  RoyaleFightViewer(GameBoard* board, CombatView* view, HeroManager* heroes, EventBus* bus, QObject* parent = nullptr);

  void set_royale(RoyaleFightRecords* royale) { _royale = royale; }
  void set_phase(ViewerMatchPhase* phase) { _phase = phase; }
  void set_combat(ViewerCombatDriver* combat) { _combat = combat; }
  void set_warnings(ViewerWarnings* warnings) { _warnings = warnings; }

  bool watching() const { return _watching; }
  // A fight of this match's log, by id; view_side 0 shows seat a in the player zone.
  bool watch_fight(const std::string& fight_id, int view_side = 0);
  bool watch_record(const Dict& record, int view_side = 0);
  void stop_watching();
  // Forgets a viewing without restoring the board (the match is being cleared).
  void clear();
  // The presentation has shown every event of the watched fight.
  bool presentation_done() const { return _presented_all; }

  // A captured row: the board-row keys, the slot it came from and the card's instance key.
  static std::vector<Dict> capture_zone(const CardDropZone* zone);

 Q_SIGNALS:
  void presentation_finished();

 private:
  void show_units(CardDropZone* zone, const Dict& units, const std::vector<int>& uids);
  void lend_shown();
  void restore_zone(CardDropZone* zone, const std::vector<Dict>& rows);
  void show_opposing_hero(const Dict& seat);
  void present_next(uint64_t generation, size_t index);
  void release_timer();
  CardUI* new_card(const std::string& card_id) const;

  QPointer<GameBoard> _board;
  QPointer<CombatView> _view;
  QPointer<HeroManager> _heroes;
  QPointer<EventBus> _bus;
  RoyaleFightRecords* _royale = nullptr;
  ViewerMatchPhase* _phase = nullptr;
  ViewerCombatDriver* _combat = nullptr;
  ViewerWarnings* _warnings = nullptr;

  bool _watching = false;
  uint64_t _generation = 0;
  bool _held_timer = false;
  bool _presented_all = false;
  std::vector<Dict> _saved_player;
  std::vector<Dict> _saved_enemy;
  std::optional<HeroData> _saved_enemy_hero;
  int _saved_enemy_hp = 0;
  int _saved_enemy_seat = -1;
  std::vector<Dict> _events;
  // Each shown card under the uid of its unit in the re-simulation.
  std::vector<std::pair<int, QPointer<CardUI>>> _shown;
};
