#pragma once
// Card abilities of the buy phase in an offline match: a card entering a
// board, the start and the end of a buy phase and consumables each become one
// board operation of the combat driver, which runs the buy-board rules of the
// combat model on a snapshot of the boards. It also opens the prompts an
// on-play effect needs (a chosen ally, a mutation draft) and lists the cards
// a consumable or an on-play effect may target. It holds no state of its own.
//
// Cards are named by their instance keys. The match screen turns the hub's
// combat_unit_spawned widget into a zone and a key (identify_card); without a
// screen card_entered is called directly.
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/card_data.h"
#include "match/combat_board.h"
#include "match/match_links.h"

class CombatController;
class EventBus;

// The match screen the buy-phase abilities prompt on.
struct AbilityScreen {
  virtual ~AbilityScreen() = default;
  // A match screen is registered (GameManager._game_board).
  virtual bool has_board() = 0;
  // The zone and key of a card widget; none for a card outside both boards.
  virtual std::optional<std::pair<CombatBoard::Zone, std::string>> identify_card(QObject* card) = 0;
  // The driver's play targeting with the source and its valid targets.
  virtual void start_play_targeting(const std::string& source_key, const std::vector<std::string>& target_keys) = 0;
  // The match screen's mutation draft overlay (MutationDraftUI.start_draft).
  virtual void start_mutation_draft(int drafts, const std::string& card_key) = 0;
};

class AbilityEngine : public QObject {
  Q_OBJECT
 public:
  AbilityEngine(EventBus* bus, CombatController* driver, QObject* parent = nullptr);
  ~AbilityEngine() override;

  void set_links(MatchLinksPtr links) { _links = std::move(links); }
  // The match screen; none: the abilities run without prompts.
  void set_screen(AbilityScreen* screen) { _screen = screen; }

  bool owns_board() const;
  // A card was placed on a board through its ordinary placing.
  void card_entered(CombatBoard::Zone zone, const std::string& instance_key);
  // A bought unit landed on the player's board; its entry already ran in the
  // shop's own operation, so only the prompts remain.
  void bought_unit_entered(const std::string& instance_key);
  void play_consumable(const CardPtr& card, const std::string& chosen_key = "", const std::string& item_key = "");
  std::vector<std::string> consumable_target_cards(const CardPtr& card);
  std::vector<std::string> play_target_cards(const std::string& source_key);
  bool _maybe_start_play_target(const std::string& instance_key);
  void _maybe_start_mutation_draft(const std::string& instance_key);

  // Slot forms for the shop.
  std::vector<int> consumable_target_slots(const CardPtr& card);
  void play_consumable_at(const CardPtr& card, int chosen_slot, const std::string& item_key = "");

 private:
  const MatchLinks& links() const;
  bool in_buy_phase() const;
  bool has_player_board() const;
  CardPtr card_of(const std::string& instance_key) const;
  int slot_of(const std::string& instance_key) const;
  std::string key_at(int slot) const;
  std::vector<std::string> player_keys_in(const std::vector<std::string>& keys) const;
  void on_buy_phase_end();

  QPointer<EventBus> _bus;
  QPointer<CombatController> _driver;
  MatchLinksPtr _links;
  AbilityScreen* _screen = nullptr;
};
