#pragma once
// The bot's turns in a fight the client runs (a duel, the offline royale).
// Each decision runs as a worker task on its own copy of the fight with its
// own generator, seeded by a draw from the bot's generator on the main
// thread; the main thread polls the task once per frame. At most one task
// runs per bot: a decision asked for while an older one (overtaken by a
// time-out, or left by a torn-down combat) still runs waits for it, and the
// older answer is dropped. The decision goes to the fight as any side's
// action would, through the driver.
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/task_pool.h"
#include "model/combat/combat_action.h"
#include "model/data/skill_handle.h"

class BotBuySeat;
class CombatState;
class FrameClock;
class QObject;

// What the bot's turns read of the fight they play in, and do to it.
struct CombatBotTurnHost {
  virtual ~CombatBotTurnHost() = default;
  // The fight this client runs (its own engine or the model's copy); none online or between fights.
  virtual const CombatState* bot_fight() const = 0;
  virtual int fight_generation() const = 0;
  virtual int fight_awaiting_side() const = 0;
  // The side the bot plays: the local side's opponent.
  virtual int bot_side() const = 0;
  virtual bool fight_presenting() const = 0;
  virtual int fight_applied_count() const = 0;
  // The side's move when the match's owner plays it (the royale's opponent): true when it does.
  virtual bool owner_moves(int side) = 0;
  virtual BotBuySeat* fight_bot() const = 0;
  // The active skills the bot may use in the fight, as the fight's rules see them.
  virtual std::vector<SkillHandle> bot_fight_skills(int side, const BotBuySeat& bot) const = 0;
  // "" when the fight took the action, or why it refused it.
  virtual std::string submit_bot_action(const CombatAction& action) = 0;
};

class CombatBotTurns {
 public:
  // context: the object the next frame's call belongs to; frames: none plays a turn at once.
  CombatBotTurns(CombatBotTurnHost& host, QObject* context, FrameClock* frames);
  ~CombatBotTurns();
  CombatBotTurns(const CombatBotTurns&) = delete;
  CombatBotTurns& operator=(const CombatBotTurns&) = delete;

  // The worker pool of the decisions; a synchronous one when unset.
  void set_task_pool(TaskPool* pool) { _pool = pool; }
  // The bot's turn starts on the next frame (its think time is 0).
  void schedule(int generation);
  // Once a frame: takes a finished decision to the fight.
  void poll();
  // Whether the bot is to move again once the playback ends (after its hero
  // skill, or an answer that came while events were shown); clears it.
  bool take_retry() {
    const bool r = _retry;
    _retry = false;
    return r;
  }
  void clear_retry() { _retry = false; }

 private:
  // One decision on its own copy of the fight.
  struct Task {
    TaskPool::TaskPtr task;
    std::shared_ptr<std::optional<CombatAction>> answer;
    int generation = 0;
    int applied_before = 0;
    int side = 0;
  };

  void run(int generation);
  bool think_off_thread(BotBuySeat& bot, int side);
  void after_decision(Task done);
  void submit(const std::optional<CombatAction>& decision, int side);

  CombatBotTurnHost& _host;
  QPointer<QObject> _context;
  QPointer<FrameClock> _frames;
  TaskPool* _pool = nullptr;
  std::unique_ptr<TaskPool> _own_pool;
  std::optional<Task> _task;
  bool _wanted = false;  // a decision asked for while one ran
  int _wanted_generation = 0;
  bool _retry = false;
};
