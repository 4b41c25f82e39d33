/*
 * Takes whole views of the local seat into the shown state and turns the differences into signals.
 * take_view replaces the stored view but first copies the shown hit points, skill points and
 * unlocked skills into the new one, so that take_view_vitals and take_view_skills, run afterwards,
 * still have the old values to compare with. The opponent's shown hit points sit in the same
 * view's rival list, under a seat number kept beside it, and so must be carried across each
 * replacement.
 */
#include <algorithm>
#include <optional>
#include <type_traits>

#include "core/text.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/match/rules/shop_rules.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

// The base maximum is looked up on a copy at each call, so the stored view stays untouched.
SeatView PlayerState::view() const {
  SeatView v = _view;
  v.own.hero.base_max_hp = hero_base_max_hp();
  return v;
}

namespace {

// The rival shown as the opponent; -1: the first.
template <typename Rivals>
auto* rival_of(Rivals& rivals, int seat) {
  using Entry = std::remove_reference_t<decltype(rivals.front())>;
  if (seat == -1) return rivals.empty() ? static_cast<Entry*>(nullptr) : &rivals.front();
  for (auto& r : rivals)
    if (r.index == seat) return &r;
  return static_cast<Entry*>(nullptr);
}

}  // namespace

const RivalSeatView* PlayerState::opponent_entry() const { return rival_of(_view.rivals, _opponent_seat); }

int PlayerState::opponent_hp() const {
  const RivalSeatView* r = opponent_entry();
  return r ? r->hp : 0;
}

void PlayerState::show_opponent(int seat, int hp) {
  _opponent_seat = seat;
  if (RivalSeatView* r = rival_of(_view.rivals, seat)) {
    r->hp = hp;
    return;
  }
  // A seat the view does not list (online, before the first view, a watched fight's side).
  RivalSeatView shown;
  // With seat -1 and no rivals the new entry carries index -1 and is found again as the first in
  // the list.
  shown.index = seat;
  shown.hp = hp;
  _view.rivals.push_back(std::move(shown));
}

void PlayerState::take_view(const SeatView& view) {
  const SeatHero& h = view.own.hero;
  const int gold_before = gold();
  const int level_before = hero_level();
  const int xp_before = current_xp();
  SeatView next = view;
  // The vitals and skills are taken below, each with its signals.
  next.own.hero.hp = current_hp();
  next.own.hero.max_hp_bonus = max_hp_bonus();
  next.own.hero.skill_points = skill_points();
  next.own.hero.level = std::max(1, h.level);
  next.own.hero.unlocked_ids = unlocked_skills();
  next.own.hero.skills = _view.own.hero.skills;
  // The opponent's hit points as shown stay until a settlement shows them.
  std::optional<RivalSeatView> opponent;
  // This is a copy because the pointer leads into the rival list that the assignment below
  // replaces.
  if (const RivalSeatView* r = opponent_entry()) opponent = *r;
  _view = std::move(next);
  if (opponent) show_opponent(_opponent_seat, opponent->hp);
  if (gold() != gold_before) emit_gold();
  emit_tavern_economy();

  take_view_vitals(view);
  // Going from level 3 to 5 emits 4 and then 5; a level that stays or falls emits nothing.
  for (int level = level_before + 1; level <= hero_level(); ++level) Q_EMIT level_up(level);
  if (current_xp() != xp_before) Q_EMIT xp_changed(xp_before, current_xp(), max_xp());
  take_view_skills(view, h.skill_points);
}

void PlayerState::take_view_vitals(const SeatView& view) {
  SeatEconomy& e = _view.own.economy;
  e.tally = view.own.economy.tally;
  SeatHero& h = _view.own.hero;
  h.base_max_hp = hero_base_max_hp();
  // A view maximum of 120 over a hero base of 100 gives a bonus of 20. It is stored before set_hp
  // runs, which may need the new maximum.
  h.max_hp_bonus = view.own.hero.max_hp() - h.base_max_hp;
  if (view.own.hero.hp != current_hp()) set_hp(std::max(0, view.own.hero.hp));
}

void PlayerState::take_view_skills(const SeatView& view, int points) {
  const SeatHero& h = view.own.hero;
  if (skill_points() != points) {
    _view.own.hero.skill_points = std::max(0, points);
    Q_EMIT skill_points_changed(skill_points());
  }
  // New skills are gathered before the lists below are overwritten, since is_skill_unlocked still
  // reads the old ids here.
  std::vector<Dict> fresh;
  for (const SkillHandle& skill : h.skills) {
    const std::string id = text::trim(dict_str(skill->record(), "id"));
    if (!id.empty() && !is_skill_unlocked(id)) fresh.push_back(enrich_skill(skill->record(), id));
  }
  _view.own.hero.unlocked_ids = h.unlocked_ids;
  _view.own.hero.skills = h.skills;
  // The model has run each unlock's own effect; the signal only redraws.
  for (const Dict& skill : fresh) Q_EMIT skill_unlocked(skill);
  Q_EMIT skill_cooldowns_reset();
}
