/*
 * Holds the fixed vocabulary for hero skills: the phases, cooldowns, targets and triggers, plus
 * two tables that pair effect keys with a text on how their parameters are read. Active and
 * passive effects have separate tables because one key can stand in both with a different text.
 * describe looks a key up in one of them, and is_card_effect tests a key against a separate list
 * that must be kept in step by hand.
 */
#include "screens/admin/hero_skill_catalog.h"

#include <algorithm>
#include <cstring>

// Like the other lists here, it is built on the first call and lives until the program ends, so
// callers may keep the reference. The entries are plain C strings: compare them by content, as
// is_card_effect does through std::string, since == between two const char* compares addresses.
const std::vector<const char*>& HeroSkillCatalog::USABLE_PHASES() {
  static const std::vector<const char*> v{"COMBAT_PHASE", "BUY_PHASE"};
  return v;
}

const std::vector<const char*>& HeroSkillCatalog::COOLDOWNS() {
  static const std::vector<const char*> v{"ONCE_PER_TURN", "ONCE_PER_COMBAT_PHASE", "ONCE_PER_BUY_PHASE",
                                          "EVERY_OTHER_BUY_PHASE"};
  return v;
}

// NONE is an entry of its own for skills that pick nothing; the text of APPLY_STATUS_ALL asks for
// it.
const std::vector<const char*>& HeroSkillCatalog::TARGETS() {
  static const std::vector<const char*> v{"ENEMY_UNIT",       "FRIENDLY_UNIT", "ANY_UNIT",         "FRIENDLY_UNIT_OR_HERO",
                                          "ANY_UNIT_OR_HERO", "EMPTY_SLOT",    "FRIENDLY_MACHINE", "NONE"};
  return v;
}

// Several passive texts name one of these keys, as in "MODIFIER: +value" for SELL_BONUS or
// ON_UNLOCK for ADD_INCOME. The texts are plain strings, so renaming a trigger here does not
// change them.
const std::vector<const char*>& HeroSkillCatalog::TRIGGERS() {
  static const std::vector<const char*> v{
      "AURA",           "ON_UNLOCK",         "MODIFIER",          "BUY_PHASE_START",        "COMBAT_START",
      "COMBAT_END",     "HERO_DAMAGED",      "ENEMY_UNIT_KILLED", "ALLY_UNIT_DIED",         "LAST_ALLY_DIED",
      "UNIT_SUMMONED_IN_COMBAT", "HERO_HEALED", "HERO_LOST_HP_BUY_PHASE", "BLOOD_PURCHASE", "MACHINE_BOUGHT",
      "TURN_START",     "COMEBACK"};
  return v;
}

// Mixes keys from both effect tables: SUMMON_SQUAD is only active, SUMMON_IN_PLACE only passive,
// and SUMMON is in both. SUMMON_RANDOM is not listed; its active text describes string_value as
// several ids separated by commas rather than one card id. A new effect added to a table is not a
// card effect until its key is added here too.
const std::vector<const char*>& HeroSkillCatalog::CARD_EFFECTS() {
  static const std::vector<const char*> v{"SUMMON",          "SUMMON_FILL",        "SUMMON_SQUAD",    "SUMMON_IN_PLACE",
                                          "SUMMON_OR_BUFF",  "SUMMON_RANDOM_SLOT", "HERO_PAY_SUMMON", "MACHINE_SCRAP",
                                          "LEGION_RAISE",    "LEGION_FILL"};
  return v;
}

// The same parameter means different things from key to key, so the text is what tells an editor
// how to fill it. value2 is a price in gold for BUY_STATS, a price in hero health for
// HERO_PAY_GOLD, and the upper end of a range for SUMMON_SQUAD, where value 2 and value2 4
// describe one squad of 2 to 4 units.
const HeroSkillCatalog::Described& HeroSkillCatalog::ACTIVE_EFFECTS() {
  static const Described v{
      {"DEAL_DAMAGE", "value = урон"},
      {"AOE_DAMAGE", "value = урон всем врагам"},
      {"SELF_DAMAGE_AOE", "value = урон врагам, value2 = урон себе"},
      {"ADD_ATTACK", "value = +атака навсегда"},
      {"BUY_STATS", "value = +X/+X, value2 = цена в золоте"},
      {"BUFF_STATUS", "value/value2 = +атака/+здоровье, string_value = статус"},
      {"APPLY_STATUS", "string_value = статус"},
      {"MUTATE", "случайная мутация"},
      {"HEAL", "value = лечение (существо или герой)"},
      {"HEAL_ALL", "value = лечение всем своим и герою"},
      {"SUMMON", "string_value = id карты, value = количество"},
      {"SUMMON_COPY",
       "Машина → выбранный пустой слот: временная копия с базовыми характеристиками и её ключевыми словами"},
      {"SUMMON_FILL", "string_value = id карты, value = максимум"},
      {"SUMMON_SQUAD", "string_value = id карты; один отряд из value..value2 существ в выбранный слот, бьёт сразу"},
      {"SUMMON_RANDOM", "string_value = id через запятую, value = количество"},
      {"SACRIFICE_HEAL_HERO", "убить своё существо, герою половина его здоровья"},
      {"SELL_UNIT", "продать своё существо по цене покупки"},
      {"STEAL_UNIT", "купить вражеское существо: цена × существ, растёт со статами"},
      {"HERO_PAY_BUFF", "value = +атака, value2 = цена здоровьем героя"},
      {"SACRIFICE_BUFF_ALL", "пожертвовать; остальным value/value2"},
      {"SACRIFICE_AOE", "пожертвовать; урон его атакой всем врагам"},
      {"SACRIFICE_HEAL_MAX",
       "пожертвовать; герою его максимальное здоровье; смерть считается дружественным огнём"},
      {"SACRIFICE_OPPOSITE",
       "пожертвовать; врагу напротив (тот же слот, иначе ближайший) урон = его макс. здоровью"},
      {"HERO_PAY_GOLD", "value = золото, value2 = цена здоровьем героя"},
      {"HERO_PAY_SUMMON", "string_value = id карты в выбранный пустой слот, value2 = цена здоровьем героя"},
      {"HEART_RELEASE", "каждому врагу урон = зарядам Сердца × value (минимум 1), заряды сгорают"},
      {"CREDIT", "в закупке: value золота сейчас, value2 отдаётся в начале следующей закупки"},
      {"BUFF_ALL", "value/value2 навсегда всем своим существам"},
      {"GRANT_ATTACK", "выбранное своё существо получает ещё value ударов в этом бою"},
      {"LEGION_RAISE",
       "string_value = id скелета; value скелетов вступают в Легион (нет — он встаёт на выбранное / первое "
       "свободное место)"},
      {"APPLY_STATUS_ALL", "string_value = статус всем своим существам без него (цель NONE)"},
  };
  return v;
}

// Passive keys without a written description show their key as the tooltip.
const HeroSkillCatalog::Described& HeroSkillCatalog::PASSIVE_EFFECTS() {
  // Long texts are split into adjacent literals that join with nothing between them, so the space
  // before each break has to stay. Worked from the INTEREST text: with value 10 and value2 3,
  // holding 45 gold would earn 4, held to 3.
  static const Described v{
      {"ADD_STATS",
       "AURA: value/value2; string_value = faction:<id> | faction:own (своя фракция, не нейтральные) | tag:<tag> | "
       "пусто"},
      {"HEAL_HERO", ""},
      {"HEAL_HERO_IF_BELOW", "value = лечение, value2 = порог здоровья"},
      {"ADD_GOLD", ""},
      {"ADD_INCOME", "value = +доход (ON_UNLOCK)"},
      {"ADD_MAX_HP", ""},
      {"AOE_DAMAGE", ""},
      {"DAMAGE_RANDOM_ENEMY", ""},
      {"BUFF_SURVIVORS", ""},
      {"BUFF_OTHER_ALLIES", ""},
      {"BUFF_RANDOM_ALLY", "value/value2 случайному своему (string_value = скольким разным)"},
      {"BUFF_FACTION", ""},
      {"BUFF_TAGGED", ""},
      {"BUFF_ALL_SELF_DAMAGE", ""},
      {"HEAL_ALL", ""},
      {"GOLD_PER_MISSING_HP", ""},
      {"SUMMON", ""},
      {"SUMMON_FILL", ""},
      {"SUMMON_IN_PLACE", ""},
      {"MACHINE_SCRAP", ""},
      {"BUFF_PURCHASED", ""},
      {"SUMMON_OR_BUFF", ""},
      {"ADD_ATTACK", ""},
      {"SELL_BONUS", "MODIFIER: +value к продаже"},
      {"SKELETON_UPGRADE", "MODIFIER: string_value = из>в"},
      {"SPELL_POWER", ""},
      {"FREE_REROLL", ""},
      {"TAVERN_DISCOUNT", ""},
      {"OVERHEAL_TO_GOLD",
       "MODIFIER: лечение героя сверх максимума → золото 1:1; value = лимит за бой (0 = без лимита)"},
      {"DROWN_ATTACK_DECAY", ""},
      {"DROWN_NO_RETALIATION", ""},
      {"DROWN_SPLASH", ""},
      {"LETHAL_REDIRECT", ""},
      {"LETHAL_GUARD", ""},
      {"DROWN_KILLER_IF_DEFENDER", ""},
      {"DROWN_ALL_ENEMIES", ""},
      {"EXPLODE_ON_FRIENDLY_FIRE", ""},
      {"GRANT_COMBAT_STATUS", ""},
      {"DAMAGE_RANDOM_ENEMY_BY_HEAL", ""},
      {"SUMMON_RANDOM_SLOT", ""},
      {"OVERHEAL_MAX_HP", ""},
      {"COMBAT_STATUS_STRONGEST",
       "COMBAT_START: string_value = статус[:среди] до конца боя самому сильному своему (атака + здоровье), напр. "
       "swift или carapace:defender"},
      {"COMBAT_BUFF_KILLER", ""},
      {"HEART_CHARGE", ""},
      {"SPELL_ECHO", ""},
      {"SUMMON_STATUS", "MODIFIER: string_value = id карты:статус — призванные такие получают статус навсегда"},
      {"ELEMENTAL_ASCENSION", ""},
      {"BUFF_KILLER", ""},
      {"HEART_BLAZE", ""},
      {"HEART_ASH", ""},
      {"INTEREST",
       "COMBAT_START: в начале следующей закупки +1 золото за каждые value золота у вас в бою, не больше value2 (раз "
       "за раунд)"},
      {"GOLD_HOARD", ""},
      {"HEAL_TEMPER", ""},
      {"HEAL_MOST_WOUNDED", ""},
      {"DROWN_RANDOM_ENEMY", ""},
      {"LEGION_RAISE", ""},
      {"COMEBACK_GOLD", ""},
      {"COMEBACK_INVEST", ""},
      {"GOLD_PER_LOST_UNIT", ""},
      {"SUMMON_RANDOM", ""},
      {"LEGION_FILL", ""},
      {"LEGION_ATTACK", ""},
      {"BLOOD_PRICE",
       "MODIFIER: покупка в таверне на value золота дешевле за столько же здоровья героя, value2 раз за закупку"},
      {"BUFF_WEAKEST", ""},
      {"STATUS_RANDOM_ALLY", ""},
      {"GROW_ALL", ""},
      {"STEALTH_GROWTH", ""},
      {"STEALTH_AMBUSH", ""},
  };
  return v;
}

// Exact, case-sensitive match on the whole key, so SUMMON_STATUS does not pass for starting with
// SUMMON.
bool HeroSkillCatalog::is_card_effect(const std::string& key) {
  const auto& v = CARD_EFFECTS();
  return std::any_of(v.begin(), v.end(), [&](const char* k) { return key == k; });
}

// The active flag matters for keys found in both tables: AOE_DAMAGE has a written text only as an
// active effect. A key absent from the chosen table is not looked for in the other one.
std::string HeroSkillCatalog::describe(const std::string& key, bool active) {
  // Both functions return references to lasting tables, so the choice between them copies nothing.
  for (const auto& [k, description] : active ? ACTIVE_EFFECTS() : PASSIVE_EFFECTS())
    if (key == k) return description;
  return "";
}
