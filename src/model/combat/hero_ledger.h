#pragma once
// The heroes' hit points and maximum (lethal damage may be redirected or
// guarded; damage spills blood into the side's tally and wakes the hero's
// passives) and the sides' gold and income.
//
// Part of one CombatEngine: it changes the fight only through the engine's
// operations, which emit the events.
class CombatEngine;
class CombatState;

class HeroLedger {
 public:
  explicit HeroLedger(CombatEngine& engine);
  HeroLedger(const HeroLedger&) = delete;
  HeroLedger& operator=(const HeroLedger&) = delete;

  void damage_hero(int side, int amount, int source_uid);
  // Hit points paid as a price: damage from no source.
  void pay_blood(int side, int amount);
  void raise_max_hp(int side, int amount);
  void heal_hero(int side, int amount);
  void grant_gold(int side, int amount, int source_uid);
  void spend_gold(int side, int amount);
  // Only recorded: the match pays the income.
  void grant_income(int side, int amount);

 private:
  CombatEngine& _engine;
  CombatState& _state;
};
