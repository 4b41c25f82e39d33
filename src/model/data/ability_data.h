#pragma once
// One ability of a card: a trigger, an effect with its number and payload, a
// target, and the optional filters, per-count and condition.
#include <string>
#include <string_view>

#include "core/dict.h"

class AbilityData {
 public:
  // Older forms of trigger and effect, consulted only when a label is empty.
  enum class TriggerType {
    ON_DEATH,
    ON_ANY_DEATH,
    ON_KILL,
    ON_BUY_PHASE_START,
    ON_BUY_PHASE_END,
    ON_COMBAT_START,
    ON_COMBAT_PHASE_END,
    ON_ATTACK,
    ON_STRIKE_END,
    ON_TAKE_DAMAGE,
    ON_HERO_ABILITY,
    ON_SPAWN,
    ON_PLAY,
  };
  enum class EffectType { DEAL_DAMAGE, HEAL, GIVE_GOLD, BUFF_STATS, SPAWN_TOKEN, APPLY_STATUS };

  std::string trigger_label;
  std::string effect_label;
  TriggerType trigger = TriggerType::ON_ATTACK;
  EffectType effect = EffectType::DEAL_DAMAGE;
  int effect_value = 0;
  std::string string_value;
  std::string target_type = "SELF";
  std::string filter;
  std::string recipient_filter;
  std::string per;
  std::string condition;
  Dict vfx = Dict::object();

  std::string get_trigger_label() const;
  std::string get_effect_label() const;
  // get_trigger_label() == want, and the trimmed labels == want,
  // answered without building the labels: the combat rules ask them of every
  // unit at every strike and trigger. want is upper case.
  bool trigger_label_is(std::string_view want) const;
  bool trimmed_trigger_label_is(std::string_view want) const;
  bool trimmed_effect_label_is(std::string_view want) const;
  // get_effect_label() == want, without building the label; want is upper case.
  bool effect_label_is(std::string_view want) const;
  // The dictionary form (AbilityEffect) that the combat model interprets; a fresh copy each call.
  Dict to_effect_dictionary() const;
  static AbilityData from_dictionary(const Dict& data);

  static const char* trigger_name(TriggerType t);
  static const char* effect_name(EffectType e);
  static TriggerType trigger_from_label(const std::string& label);
  static EffectType effect_from_label(const std::string& label);
};
