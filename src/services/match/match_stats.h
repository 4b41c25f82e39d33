#pragma once
// The statistics of one match, for the results screen and the offline match
// summary. Gold spent counts what was really paid: the shop reports each
// payment and each refund (negative), so a purchase that was given back does
// not count, whatever amounts the hub's events carry.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/data/card_data.h"

class EventBus;

class MatchStats : public QObject {
  Q_OBJECT
 public:
  explicit MatchStats(EventBus* bus, QObject* parent = nullptr);
  ~MatchStats() override;

  // Starts counting (listens to the hub's purchases); finish() stops it once
  // and keeps the final board's unit count.
  void begin();
  void finish(int final_board_units = 0);
  // Ends the counting with the player's board as it stands: card records
  // with their final attack and health. A second finish does nothing.
  void finish_with_board(const std::vector<Dict>& board);
  bool is_counting() const { return _counting; }
  bool is_finished() const { return _finished; }

  void count_reroll();
  void count_gold_spent(int amount);
  // The whole match's gold spent as the server's model counts it (online):
  // it replaces the sum, since the server's tally covers every payment.
  void take_gold_spent(int total);
  // Damage the combat driver dealt to an enemy hero.
  void count_hero_damage(int amount);
  // A change of the own hero's hit points: every fall is damage taken,
  // whatever its cause (a blow, the royale's fatigue, a card paid in hit
  // points), counted as it landed. The match flow leaves out the hero pick,
  // which sets the hit points to the new hero's maximum.
  void count_hp_change(int old_hp, int new_hp, int max_hp);
  // The events of one applied fight action, as the local player sees them:
  // damage and kills by own card, fights won, lost and drawn.
  void count_combat_events(const std::vector<Dict>& events, int local_side);

  struct CardTally {
    int damage = 0;
    int kills = 0;
  };
  // The card id with the highest damage + 10 x kills; the first met wins a tie.
  std::string best_card() const;
  // Whole minutes since begin(), rounded, at least 1.
  int minutes() const;
  // Seconds of the clock the minutes are read from (the match's clock).
  std::function<double()> now;
  // The own hero's hit points: at 0 or below the fight events count no more.
  std::function<int()> own_hero_hp;

  int units_bought = 0;
  int rerolls = 0;
  int gold_spent = 0;
  int damage_dealt = 0;
  int final_board_units = 0;
  int rounds = 0;
  int fights_won = 0;
  int fights_lost = 0;
  int fights_drawn = 0;
  int best_streak = 0;
  int damage_taken = 0;
  std::vector<Dict> final_board;
  std::map<std::string, CardTally> by_card;
  std::vector<std::string> card_order;  // by_card's ids in the order first met

 private:
  void on_card_bought(const CardData& card);

  QPointer<EventBus> _bus;
  QMetaObject::Connection _bought;
  bool _counting = false;
  bool _finished = false;
  int _streak = 0;
  double _began_at = 0.0;
  std::map<int, std::pair<std::string, int>> _units;  // uid -> (card id, side) of this fight
  CardTally& tally_of(const std::string& card_id);
};
