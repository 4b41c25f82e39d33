#include "services/match/combat_bot_turns.h"

#include "model/bots/ai_policy.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_state.h"
#include "services/app/frame_clock.h"

CombatBotTurns::CombatBotTurns(CombatBotTurnHost& host, QObject* context, FrameClock* frames)
    : _host(host), _context(context), _frames(frames) {}

CombatBotTurns::~CombatBotTurns() {
  // A running task finishes on its own copy; only its completion is awaited.
  if (_task && _task->task) _task->task->wait();
}

void CombatBotTurns::schedule(int generation) {
  if (!_frames || !_context) {
    run(generation);
    return;
  }
  _frames->call_at_frame_end(_context, [this, generation] { run(generation); });
}

void CombatBotTurns::run(int generation) {
  if (generation != _host.fight_generation() || !_host.bot_fight()) return;
  const int side = _host.bot_side();
  if (_host.fight_awaiting_side() != side) return;
  if (_host.fight_presenting()) {
    _retry = true;
    return;
  }
  if (_host.owner_moves(side)) return;
  BotBuySeat* bot = _host.fight_bot();
  if (!bot) {
    submit(std::nullopt, side);
    return;
  }
  if (_task) {
    // The earlier decision still runs on its copy; ask again once it is done.
    _wanted = true;
    _wanted_generation = generation;
    return;
  }
  if (!think_off_thread(*bot, side)) submit(std::nullopt, side);
}

bool CombatBotTurns::think_off_thread(BotBuySeat& bot, int side) {
  const CombatState* state = _host.bot_fight();
  if (!state || state->is_over || state->current_side != side) return false;
  Task pending;
  pending.generation = _host.fight_generation();
  pending.applied_before = _host.fight_applied_count();
  pending.side = side;
  pending.answer = std::make_shared<std::optional<CombatAction>>();

  // Everything the task reads is its own: the fight, the skills, the
  // difficulty, and a generator whose seed is drawn here, so the bot's own
  // generator is only ever touched on the main thread.
  auto fight = std::make_shared<CombatState>(state->duplicate_state());
  const std::string difficulty = bot.ai_difficulty;
  std::vector<SkillHandle> skills;
  if (difficulty != "easy") skills = _host.bot_fight_skills(side, bot);
  const uint32_t seed = bot.rng.next_u32();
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
  _task = std::move(pending);
  return true;
}

void CombatBotTurns::poll() {
  if (!_task || !_task->task || !_task->task->finished()) return;
  _task->task->wait();
  Task done = std::move(*_task);
  _task.reset();
  after_decision(std::move(done));
  if (_wanted && !_task) {
    _wanted = false;
    run(_wanted_generation);
  }
}

void CombatBotTurns::after_decision(Task done) {
  if (done.generation != _host.fight_generation() || !_host.bot_fight() || _host.fight_awaiting_side() != done.side)
    return;
  const bool presenting = _host.fight_presenting();
  if (presenting || done.applied_before != _host.fight_applied_count()) {
    // Another action (a time-out) was applied meanwhile: the answer is stale.
    if (presenting) {
      _retry = true;
    } else {
      _wanted = true;
      _wanted_generation = _host.fight_generation();
    }
    return;
  }
  submit(*done.answer, done.side);
}

void CombatBotTurns::submit(const std::optional<CombatAction>& decision, int side) {
  _retry = decision && decision->type == CombatAction::Type::HERO_SKILL;
  if (!decision || !_host.submit_bot_action(*decision).empty()) {
    _retry = false;
    _host.submit_bot_action(CombatAction::timeout(side));
  }
}
