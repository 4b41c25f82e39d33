/*
 * Chooses one combat action for a side by trying the legal ones on copies of the fight and scoring
 * the board each leaves. Legal actions are listed first, a Scorer applies them to its scratch
 * state, and the accepted ones are ranked by score plus noise. Easy may strike at random instead,
 * hard looks one opposing move further among the top candidates, and other difficulties take the
 * head of the ranking. The caller's fight is not modified, but the generator passed in advances,
 * so repeating a choice needs the same generator state.
 */
#include "model/bots/ai_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "core/text.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_rules.h"
#include "model/combat/det_rng.h"

// Board points a keyword adds to its unit, on the same scale as attack (1.0 a point) and health
// (0.8 a point). A keyword missing here is worth 0.
const std::vector<std::pair<std::string, double>> AIPolicy::KEYWORD_VALUE = {
    {"defender", 2.0}, {"carapace", 2.5}, {"ranged", 2.5},    {"inspiration", 3.0},  {"swift", 2.5},
    {"legacy", 1.5},   {"madness", 2.0},  {"cleave", 3.0},    {"pierce", 2.0},       {"vampirism", 2.5},
    {"poison", 3.0},   {"regeneration", 2.0}, {"healer", 1.5}, {"invisible", 2.0},   {"cannot_attack", -4.0},
};

namespace {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

double AIPolicy::keyword_value(const std::string& tag) {
  // A stored keyword is almost always one of the unit store's interned keys:
  // its value is read by its bit.
  static const std::array<double, UnitKeywords::KEYS.size()> by_bit = [] {
    // Starts at zero, so an interned keyword without an entry in the table reads as 0.0 instead of
    // falling through to the slower text comparison.
    std::array<double, UnitKeywords::KEYS.size()> out{};
    for (const auto& [name, value] : KEYWORD_VALUE) {
      const int bit = UnitKeywords::key_bit(name);
      if (bit >= 0) out[static_cast<size_t>(bit)] = value;
    }
    return out;
  }();
  const int bit = UnitKeywords::key_bit(tag);
  if (bit >= 0) return by_bit[static_cast<size_t>(bit)];
  // Compares as CombatUnit::normalize_tag would normalise (trimmed, any case,
  // the old spelling of cleave) without building a string: the board
  // evaluation asks this for every tag of every unit of every trial.
  std::string_view key = trimmed(tag);
  if (same_ascii_nocase(key, "clief")) key = "cleave";
  for (const auto& [name, value] : KEYWORD_VALUE)
    if (same_ascii_nocase(key, name)) return value;
  return 0.0;
}

namespace {

// The poison a unit's stacks will still deal: each stack's amount falls by one
// a turn but never below one while turns remain.
double poison_to_come(const CombatUnit& unit) {
  double total = 0.0;
  for (const PoisonStack& stack : unit.poison_stacks) {
    // A stack of 3 with 4 turns left adds 3 + 2 + 1 + 1 = 7.
    int amount = stack.amount;
    for (int turn = 0; turn < stack.turns_left; ++turn) {
      // A stack that starts at zero or less must stop here, or the max below would lift it to one
      // and count damage it does not hold.
      if (amount <= 0) break;
      total += amount;
      amount = std::max(1, amount - 1);
    }
  }
  return total;
}

}  // namespace

// Worth of a living unit in points. A plain 3 attack, 4 health unit without tags, carapace, poison
// or card data gives 3 + 3.2 = 6.2; with_strikes and one attack left add 0.75.
double AIPolicy::unit_value(const CombatUnit* unit, bool with_strikes) {
  if (!unit || !unit->is_alive()) return 0.0;
  const double attack = std::max(0, unit->attack);
  double v = attack * 1.0 + std::max(0, unit->health) * 0.8;
  for (const std::string_view tag : unit->tags()) v += keyword_value(std::string(tag));
  if (unit->has_tag("inspiration")) v += attack * 0.6;
  if (unit->has_carapace_up()) v += attack * 0.2 + 2.0;
  if (with_strikes) v += unit->attacks_left * attack * 0.25;
  // Poison still to come is charged at half a point per damage, less than the 0.8 a health point
  // earns.
  v -= 0.5 * poison_to_come(*unit);
  if (unit->card_data) v += 1.0 * static_cast<double>(unit->card_data->abilities.size());
  // The floor keeps a living unit above a dead one, which is worth 0, even when poison or a
  // negative keyword outweighs its stats.
  return std::max(0.5, v);
}

double AIPolicy::side_value(const CombatState& state, int side, bool with_strikes) {
  if (!CombatState::is_side(side)) return 0.0;
  double v = 0.0;
  state.for_each_living(side, [&](const CombatUnit& unit) { v += unit_value(&unit, with_strikes); });
  const size_t s = static_cast<size_t>(side);
  if (state.hero_present[s]) v += HERO_HP_WEIGHT * state.hero_hp[s];
  return v;
}

// Scores the fight from one side's view, positive when that side is ahead. A dead hero overrides
// the board, and the opponent's is checked first, so a fight in which both heroes fell counts as a
// win for the side asking.
double AIPolicy::evaluate(const CombatState& state, int side, bool with_strikes) {
  if (!CombatState::is_side(side)) return 0.0;
  const int other = CombatState::opponent(side);
  if (state.is_hero_dead(other)) return LETHAL_SCORE;
  if (state.is_hero_dead(side)) return -LETHAL_SCORE;
  return side_value(state, side, with_strikes) - side_value(state, other, with_strikes);
}

// ================================================================ combat choice

namespace {

// Temporary fight bonuses kept on a unit; they do not count as growth.
constexpr const char* COMBAT_BUFF_ATTACK = "combat_buff_attack";
constexpr const char* COMBAT_BUFF_HEALTH = "combat_buff_health";
constexpr const char* SPELL_POWER = "SPELL_POWER";
constexpr double HERO_SKILL_BONUS = 0.5;
constexpr double END_TURN_PENALTY = 3.0;
constexpr double SKILL_KILL_BIAS = 5.0;

// Half-width of the random offset on a score: normal shifts by up to 1.5 either way. Any name
// other than easy or normal, hard included, gets none.
double noise_width(const std::string& difficulty) {
  if (difficulty == "easy") return 6.0;
  if (difficulty == "normal") return 1.5;
  return 0.0;
}

bool skill_effect_is(const CombatAction& action, CompiledSkill::Effect effect) {
  return action.type == CombatAction::Type::HERO_SKILL && action.skill && action.skill->effect == effect;
}

bool fight_running(const CombatState& state) { return state.started && !state.is_over; }

// Attack minus its temporary bonus plus maximum health minus its temporary
// bonus, over the side's living units: what a friendly strike may grow for good.
double permanent_stats(const CombatState& state, int side) {
  double sum = 0.0;
  state.for_each_living(side, [&sum](const CombatUnit& u) {
    sum += static_cast<double>(u.attack - u.status_int(COMBAT_BUFF_ATTACK, 0)) +
           static_cast<double>(u.max_health - u.status_int(COMBAT_BUFF_HEALTH, 0));
  });
  return sum;
}

bool targets_side(const CombatState& state, const CombatAction& action, int side) {
  return CombatRules::target_side(state, action.target) == side;
}

bool is_own_attack(const CombatState& before, const CombatAction& action, int side) {
  return action.type == CombatAction::Type::ATTACK && action.side == side && targets_side(before, action, side);
}

// Rewards a strike at the side's own unit for lasting stats. The sum covers living units, so a
// strike that kills its target also loses that unit's stats; a net fall gives 0 and not a penalty.
double growth_bonus(const CombatState& before, const CombatState& after, const CombatAction& action, int side) {
  if (!is_own_attack(before, action, side)) return 0.0;
  const double rise = permanent_stats(after, side) - permanent_stats(before, side);
  return rise > 0.0 ? AIPolicy::PERMANENT_GROWTH_WEIGHT * rise : 0.0;
}

double skill_kill_bias(const CombatState& before, const CombatAction& action, int side) {
  if (!skill_effect_is(action, CompiledSkill::Effect::DEAL_DAMAGE) ||
      action.skill->target != CompiledSkill::Target::ANY_UNIT_OR_HERO)
    return 0.0;
  if (!action.target.is_unit()) return 0.0;
  const CombatUnit* aimed = before.get_unit(TargetRef::int_or(action.target.uid, -1));
  if (!aimed || !aimed->is_alive() || aimed->side == side) return 0.0;
  // Reach is the skill's value plus the side's spell power: value 3 with a modifier of 1 earns the
  // bias on an enemy with 4 health, but not on one with 5.
  const int64_t reach = action.skill->value + before.modifier(side, SPELL_POWER);
  return aimed->health <= reach ? SKILL_KILL_BIAS : 0.0;
}

// One action tried on a scratch copy of the fight with event recording off,
// so nothing of the real fight (its generator included) moves.
bool try_on(CombatState& scratch, const CombatState& state, const CombatAction& action) {
  // The assignment overwrites whatever the previous trial left, so one scratch state serves many
  // actions. After a refusal its content should not be read as a result.
  scratch = state;
  CombatEngine engine(scratch);
  engine.quiet = true;
  return engine.apply(action).ok;
}

// The scoring of one state's actions for one side. The state's own
// evaluations are worked out once, on first need, for all its actions.
class Scorer {
 public:
  // Keeps a reference to the state, which must outlive the scorer and stay unchanged, since the
  // cached evaluation is not refreshed.
  Scorer(const CombatState& state, int side) : _state(state), _side(side) {}

  // NEG_INF for a refused action or friendly harm that gains too little.
  double score(const CombatAction& action) {
    // The trial has to come first: the checks and evaluations below read the scratch state it
    // fills.
    if (!try_on(_scratch, _state, action)) return AIPolicy::NEG_INF;
    if (_pointless(action)) return AIPolicy::NEG_INF;
    return AIPolicy::evaluate(_scratch, _side) + skill_kill_bias(_state, action, _side) +
           growth_bonus(_state, _scratch, action, _side);
  }

 private:
  const CombatState& _state;
  int _side;
  CombatState _scratch;
  std::optional<double> _plain_before;

  double _plain_before_value() {
    if (!_plain_before) _plain_before = AIPolicy::evaluate(_state, _side, false);
    return *_plain_before;
  }
  bool _gains_too_little() {
    // Both boards are compared without strikes left. Otherwise the attack spent on the friendly
    // strike would itself lower the score and hide a real gain.
    return AIPolicy::evaluate(_scratch, _side, false) < _plain_before_value() + AIPolicy::FRIENDLY_STRIKE_MIN_GAIN;
  }
  // Applies to the side's own actions aimed at its own side. Friendly attacks and damage skills on
  // a unit must earn the minimum gain, damage to its own hero is rejected outright, and other
  // skills pass.
  bool _pointless(const CombatAction& action) {
    if (action.side != _side || !targets_side(_state, action, _side)) return false;
    if (action.type == CombatAction::Type::ATTACK) return _gains_too_little();
    if (!skill_effect_is(action, CompiledSkill::Effect::DEAL_DAMAGE)) return false;
    if (action.target.is_hero()) return true;
    return action.target.is_unit() && _gains_too_little();
  }
};

struct Scored {
  double score;
  size_t index;
  const CombatAction* action;
};

// The hard bot's look one opponent move ahead: each candidate is worth the
// worst board the opponent can leave it, and the best such candidate wins.
CombatAction reply_search(const CombatState& state, int side, const std::vector<Scored>& ranked, int width) {
  // At least one candidate is examined, even for a width of zero or less. The ranking must not be
  // empty, because its first entry is the fallback choice.
  const size_t count = std::min(static_cast<size_t>(std::max(1, width)), ranked.size());
  const int enemy = CombatState::opponent(side);
  const CombatAction* choice = ranked.front().action;
  double best = AIPolicy::NEG_INF;
  CombatState after;
  for (size_t i = 0; i < count; ++i) {
    const CombatAction& candidate = *ranked[i].action;
    if (!try_on(after, state, candidate)) continue;  // scored, so accepted; kept safe all the same
    double score = AIPolicy::evaluate(after, side);
    // Replies matter only if the turn has passed to a running opponent. When the side still moves,
    // or a hero has fallen, the plain evaluation stands.
    if (fight_running(after) && after.current_side == enemy && std::abs(score) < AIPolicy::LETHAL_SCORE) {
      // Replies are scored from the original side's view, so the opponent's best move is the
      // lowest score, not the highest.
      Scorer replies(after, side);
      double worst = AIPolicy::NEG_INF;
      bool any = false;
      for (const CombatAction& reply : AIPolicy::legal_actions(after, enemy)) {
        const double s = replies.score(reply);
        if (s == AIPolicy::NEG_INF) continue;
        // Replies scoring 4, -2 and 1 leave the candidate worth -2.
        worst = any ? std::min(worst, s) : s;
        any = true;
      }
      if (any) score = worst;
    }
    // The scorer has a scratch of its own, so this state is still the board right after the
    // candidate. Lethal scores stay exact and get no bonus.
    if (std::abs(score) < AIPolicy::LETHAL_SCORE) score += growth_bonus(state, after, candidate, side);
    // A strict comparison keeps the higher-ranked candidate on a tie.
    if (score > best) {
      best = score;
      choice = &candidate;
    }
  }
  return *choice;
}

}  // namespace

// Lists what the side may do now. The list is empty when the fight is not running or it is not the
// side's turn; otherwise it closes with end turn, so a caller has at least one action.
std::vector<CombatAction> AIPolicy::legal_actions(const CombatState& state, int side,
                                                  const std::vector<SkillHandle>& skills) {
  std::vector<CombatAction> out;
  if (!CombatState::is_side(side) || !fight_running(state) || state.current_side != side) return out;

  CombatRules::Units attackers;
  if (state.follow_up_uid >= 0) {
    // Only the unit owed its follow-up strike may move, and only while it can.
    const CombatUnit* u = state.get_unit(state.follow_up_uid);
    if (u && CombatRules::can_select_attacker(state, side, u->uid).empty()) attackers.push_back(u);
  } else {
    attackers = CombatRules::ready_attackers(state, side);
  }
  for (const CombatUnit* attacker : attackers)
    for (const TargetRef& target : CombatRules::attack_targets(state, attacker))
      out.push_back(CombatAction::attack(side, attacker->uid, target));

  for (const SkillHandle& skill : skills) {
    if (!skill) continue;
    // A copying skill needs both a unit to copy and a free slot. The slot becomes the target and
    // the unit's uid travels in source_uid, so 2 units and 3 free slots give up to 6 actions.
    const bool copies = skill->effect == CompiledSkill::Effect::SUMMON_COPY;
    for (const TargetRef& target : CombatRules::hero_skill_targets(state, side, *skill)) {
      if (!copies) {
        if (CombatRules::validate_hero_skill(state, side, *skill, target).empty())
          out.push_back(CombatAction::hero_skill(side, skill, target));
        continue;
      }
      for (int slot : state.empty_slots(side)) {
        TargetRef into = CombatAction::target_slot(side, slot);
        into.source_uid = TargetRef::int_or(target.uid, -1);
        if (CombatRules::validate_hero_skill(state, side, *skill, into).empty())
          out.push_back(CombatAction::hero_skill(side, skill, into));
      }
    }
  }
  out.push_back(CombatAction::end_turn(side));
  return out;
}

double AIPolicy::action_score(const CombatState& state, const CombatAction& action, int side) {
  return Scorer(state, side).score(action);
}

std::optional<CombatAction> AIPolicy::choose_combat_action(const CombatState& state, int side,
                                                           const std::string& difficulty, DetRng& rng,
                                                           const std::vector<SkillHandle>& skills,
                                                           int reply_candidates) {
  const std::vector<CombatAction> actions = legal_actions(state, side, skills);
  if (actions.empty()) return std::nullopt;

  // The generator is drawn from here on easy alone, because the difficulty test stops the
  // condition before the draw.
  if (difficulty == "easy" && rng.randf() < EASY_RANDOM_STRIKE) {
    // Holds pointers into the action list, as the ranking below does, so that list must not change
    // until the choice has been copied out.
    std::vector<const CombatAction*> strikes;
    for (const CombatAction& a : actions)
      if (a.type == CombatAction::Type::ATTACK && !targets_side(state, a, side)) strikes.push_back(&a);
    if (!strikes.empty())
      return *strikes[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(strikes.size()) - 1))];
  }

  const double noise = noise_width(difficulty);
  Scorer scorer(state, side);
  std::vector<Scored> ranked;
  ranked.reserve(actions.size());
  for (const CombatAction& action : actions) {
    double score = scorer.score(action);
    // Refused and pointless actions leave before the noise draw, so they do not advance the
    // generator.
    if (score == NEG_INF) continue;
    if (action.type == CombatAction::Type::HERO_SKILL) score += HERO_SKILL_BONUS;
    if (action.type == CombatAction::Type::END_TURN) score -= END_TURN_PENALTY;
    // Drawn for every scored action at every difficulty, so the generator
    // advances alike whatever the width.
    score += rng.randf_range(-noise, noise);
    // The index records the order of listing, which settles equal scores.
    ranked.push_back({score, ranked.size(), &action});
  }
  // Reached when no action was accepted; passing the turn still gives the caller something to
  // play.
  if (ranked.empty()) return CombatAction::end_turn(side);
  // Sorting is not stable by itself, so without the index equal scores could come out in an
  // unspecified order and change the choice.
  std::sort(ranked.begin(), ranked.end(), [](const Scored& a, const Scored& b) {
    return a.score != b.score ? a.score > b.score : a.index < b.index;
  });
  if (difficulty != "hard") return *ranked.front().action;
  return reply_search(state, side, ranked, reply_candidates);
}
