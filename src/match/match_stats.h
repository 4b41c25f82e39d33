#pragma once
// The statistics of one match, for the results screen and the offline match
// summary. Gold spent counts what was really paid: the shop reports each
// payment and each refund (negative), so a purchase that was given back does
// not count, whatever amounts the hub's events carry.
#include <QObject>
#include <QPointer>

#include "data/card_data.h"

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
  bool is_counting() const { return _counting; }
  bool is_finished() const { return _finished; }

  void count_reroll();
  void count_gold_spent(int amount);
  // Damage the combat driver dealt to an enemy hero.
  void count_hero_damage(int amount);

  int units_bought = 0;
  int rerolls = 0;
  int gold_spent = 0;
  int damage_dealt = 0;
  int final_board_units = 0;

 private:
  void on_card_bought(const CardData& card);

  QPointer<EventBus> _bus;
  QMetaObject::Connection _bought;
  bool _counting = false;
  bool _finished = false;
};
