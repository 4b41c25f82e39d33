#pragma once
// The combat driver's view of the two boards of the match screen. Outside a
// fight the boards exist only here (on screen: card widgets in the player's
// and the enemy's drop zones); every rule-bearing change is made on a state
// built from them and written back. A card is known by its instance key (the
// widget's id), which outlives the uids of any one state.
//
// The match screen implements this over its zones and its combat presenter;
// MemoryCombatBoard keeps the zones as plain records, so the driver, the
// buy-phase hooks and whole matches run without widgets.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_data.h"

struct BoardCard {
  int slot = -1;
  std::string instance_key;
  // The unit as the widget carries it (CombatUnit::to_dict form: card id,
  // attack, health, attacks left, stack count, tags, statuses, poison ...).
  UnitSnapshot unit = Dict::object();
  // The "bought_card" marker of a card that was just bought onto the board.
  bool bought = false;
};

class CombatBoard {
 public:
  enum class Zone { PLAYER = 0, ENEMY = 1 };

  virtual ~CombatBoard() = default;

  // Slots of the zone; -1 when the zone does not exist.
  virtual int slot_count(Zone zone) const = 0;
  // The cards of the zone in slot order.
  virtual std::vector<BoardCard> cards(Zone zone) const = 0;
  // Brings the zone in line with these units (a side's living units after a
  // board operation or a fight): cards are matched by instance key and
  // updated, new ones placed in their slots, cards without a unit removed.
  virtual void sync_zone(Zone zone, const std::vector<UnitSnapshot>& units) = 0;
  // Reads and clears the "bought_card" marker of a card.
  virtual bool take_bought_marker(Zone zone, const std::string& instance_key) = 0;
  // A new card in an empty slot, quietly (no rules run); false when the slot
  // is out of range or taken.
  virtual bool place_card(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                          bool bought) = 0;

  // ---- presentation (the combat view); a board without one shows nothing
  // Shows one event and calls done once it has been shown (at once here).
  virtual void present(const Dict& event, std::function<void()> done) {
    (void)event;
    if (done) done();
  }
  // Seconds until the visible effects started so far have played out.
  virtual double fx_pending_sec() const { return 0.0; }
  virtual void set_ready_frame(const std::string& instance_key, bool on, bool own_side) {
    (void)instance_key;
    (void)on;
    (void)own_side;
  }
  virtual void reset_combat_visuals() {}
  // The card widget of a key, for hub signals that carry widgets; none here.
  virtual QObject* card_widget(const std::string& instance_key) const {
    (void)instance_key;
    return nullptr;
  }
};
