#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_rules.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/seat_state.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

void PlayerState::take_seat(const SeatState& seat) {
  const SeatEconomy& e = seat.economy;
  const SeatHero& h = seat.hero;
  faction = seat.faction;
  if (gold != e.gold) {
    gold = e.gold;
    emit_gold();
  }
  income = e.income;
  income_bonus = e.income_bonus;
  income_growth = e.income_growth;
  buy_phases_started = e.buy_phases_started;
  tavern_tier = e.tavern_tier;
  current_upgrade_cost = e.upgrade_cost;
  is_shop_frozen = e.frozen;
  free_rerolls_used = e.free_rerolls_used;
  blood_price_used = e.blood_price_used;
  buy_discount_used = e.buy_discount_used;
  emit_tavern_economy();

  take_seat_vitals(seat);
  const int xp_before = current_xp;
  while (hero_level < h.level) {
    ++hero_level;
    Q_EMIT level_up(hero_level);
  }
  hero_level = std::max(1, h.level);
  total_xp = h.total_xp;
  xp_earned = h.xp_earned;
  recompute_max_xp();
  current_xp = hero_level >= get_max_hero_level() ? max_xp : h.xp;
  if (current_xp != xp_before) Q_EMIT xp_changed(xp_before, current_xp, max_xp);
  used_skills_this_phase = h.used_skills;
  take_seat_skills(seat, h.skill_points);
}

void PlayerState::take_seat_vitals(const SeatState& seat) {
  tally = seat.economy.tally.is_object() ? seat.economy.tally : Dict::object();
  max_hp_bonus = seat.hero.max_hp() - hero_base_max_hp();
  if (seat.hero.hp != current_hp) set_hp(std::max(0, seat.hero.hp));
}

void PlayerState::take_seat_skills(const SeatState& seat, int points) {
  const SeatHero& h = seat.hero;
  if (skill_points != points) {
    skill_points = std::max(0, points);
    Q_EMIT skill_points_changed(skill_points);
  }
  std::vector<Dict> fresh;
  for (const Dict& skill : h.skills) {
    const std::string id = text::trim(dict_str(skill, "id"));
    if (!id.empty() && !is_skill_unlocked(id)) fresh.push_back(enrich_skill(skill, id));
  }
  unlocked_skills = h.unlocked_ids;
  unlocked_active_skills.clear();
  unlocked_passive_skills.clear();
  for (const Dict& skill : h.skills) {
    const std::string id = text::trim(dict_str(skill, "id"));
    if (id.empty()) continue;
    Dict enriched = enrich_skill(skill, id);
    const std::string type = text::lower(dict_str(enriched, "type"));
    if (type == "active") unlocked_active_skills.push_back(std::move(enriched));
    else if (type == "passive") unlocked_passive_skills.push_back(std::move(enriched));
  }
  // The model has run each unlock's own effect; the signal only redraws.
  for (const Dict& skill : fresh) Q_EMIT skill_unlocked(skill);
  Q_EMIT skill_cooldowns_reset();
}
