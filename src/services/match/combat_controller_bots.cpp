// The bot's turns in an offline combat. Each decision runs as a worker task
// on its own copy of the fight with its own generator, seeded by a draw from
// the bot's generator on the main thread; the main thread polls the task once
// per frame. At most one task runs per bot: a decision asked for while an
// older one (overtaken by a time-out, or left by a torn-down combat) is still
// running waits for it, and the older answer is dropped.
#include "model/bots/ai_policy.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_rules.h"
#include "model/match/match_host.h"
#include "services/app/frame_clock.h"
#include "services/match/combat_controller.h"

void CombatController::schedule_opponent_turn(int generation) {
  // ENEMY_THINK_SEC is 0: the decision starts on the next frame.
  if (!_frames) {
    _run_opponent_turn(generation);
    return;
  }
  _frames->call_at_frame_end(this, [this, generation] { _run_opponent_turn(generation); });
}

void CombatController::_run_opponent_turn(int generation) {
  if (generation != _generation || !_engine) return;
  const int side = CombatState::opponent(local_side);
  if (_awaiting_side != side) return;
  if (_is_playing) {
    _opponent_retry = true;
    return;
  }
  if (host_turn(side)) return;
  BotBuySeat* bot = combat_bot();
  if (!bot) {
    submit_bot_decision(std::nullopt, side);
    return;
  }
  if (_bot_task) {
    // The earlier decision still runs on its copy; ask again once it is done.
    _bot_decision_wanted = true;
    _bot_wanted_generation = generation;
    return;
  }
  if (!_think_off_thread(bot, side)) submit_bot_decision(std::nullopt, side);
}

bool CombatController::_think_off_thread(BotBuySeat* bot, int side) {
  if (!_state || _state->is_over || _state->current_side != side) return false;
  BotTask pending;
  pending.generation = _generation;
  pending.applied_before = _applied_count;
  pending.side = side;
  pending.answer = std::make_shared<std::optional<CombatAction>>();

  // Everything the task reads is its own: the fight, the skills, the
  // difficulty, and a generator whose seed is drawn here, so the bot's own
  // generator is only ever touched on the main thread.
  auto fight = std::make_shared<CombatState>(_state->duplicate_state());
  const std::string difficulty = bot->ai_difficulty;
  std::vector<SkillHandle> skills;
  // A hosted fight's skills are the seat's, as the model checks them.
  if (difficulty != "easy")
    skills = _host && hosted_fight() ? _host->model().seat(hosted_fight()->seat_of_side(side)).actives(CombatRules::PHASE_COMBAT)
                                     : bot->get_unlocked_actives(CombatRules::PHASE_COMBAT);
  const uint32_t seed = bot->rng.next_u32();
  const int width = AIPolicy::REPLY_CANDIDATES;

  if (!_pool) {
    if (!_own_pool) _own_pool = std::make_unique<SyncTaskPool>();
    _pool = _own_pool.get();
  }
  auto answer = pending.answer;
  pending.task = _pool->start([fight, difficulty, skills, seed, width, side, answer] {
    DetRng rng(seed);
    *answer = AIPolicy::choose_combat_action(*fight, side, difficulty, rng, skills, width);
  });
  _bot_task = std::move(pending);
  return true;
}

void CombatController::poll_bot_task() {
  if (!_bot_task || !_bot_task->task || !_bot_task->task->finished()) return;
  _bot_task->task->wait();
  BotTask done = std::move(*_bot_task);
  _bot_task.reset();
  after_bot_decision(std::move(done));
  if (_bot_decision_wanted && !_bot_task) {
    _bot_decision_wanted = false;
    _run_opponent_turn(_bot_wanted_generation);
  }
}

void CombatController::after_bot_decision(BotTask done) {
  if (done.generation != _generation || !_engine || _awaiting_side != done.side) return;
  if (_is_playing || done.applied_before != _applied_count) {
    // Another action (a time-out) was applied meanwhile: the answer is stale.
    if (_is_playing) {
      _opponent_retry = true;
    } else {
      _bot_decision_wanted = true;
      _bot_wanted_generation = _generation;
    }
    return;
  }
  submit_bot_decision(*done.answer, done.side);
}

void CombatController::submit_bot_decision(const std::optional<CombatAction>& decision, int side) {
  _opponent_retry = decision && decision->type == CombatAction::Type::HERO_SKILL;
  if (!decision || !submit_action(*decision).empty()) {
    _opponent_retry = false;
    submit_action(CombatAction::timeout(side));
  }
}
