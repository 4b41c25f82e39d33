#pragma once
// The guide of the guided match: a pulsing gold frame round one part of the
// match screen and a speech bubble beside it, walked through seventeen fixed
// steps. Some steps wait for Next, the others for an action of the player
// (a buy, the skill tree, an active skill, the end of the turn, a hero cast,
// a strike), and a step whose action already happened is passed over. Offline
// it holds the buy-phase timer and the combat action timer while it runs;
// online the server's deadlines run as usual. It keeps the player from
// unlocking a passive hero skill before an active one. Ending it, completed
// or skipped, stores that the tutorial is done.
#include <QPointer>
#include <QWidget>
#include <array>
#include <set>
#include <string>

#include "core/dict.h"
#include "screens/table/skill_tree_ui.h"

class CombatController;
class CombatView;
class DisplaySettings;
class EventBus;
class FrameClock;
class GameBoard;
class GameManager;
class I18nManager;
class LaunchSummary;
class PlayerState;
class QLabel;
class QPushButton;
class TutorialState;

// What the coach reads and calls around the match screen; any may be absent.
struct TutorialCoachLinks {
  QPointer<EventBus> bus;
  QPointer<PlayerState> player;
  QPointer<GameManager> match;
  QPointer<CombatController> driver;
  QPointer<CombatView> view;
  TutorialState* state = nullptr;
  LaunchSummary* launch = nullptr;
  // The tick the coach follows (none: the board's frame clock).
  QPointer<FrameClock> frames;
};

// The gold outline round the step's target; every pointer event goes through it.
class TutorialFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TutorialFrame(QWidget* parent);
  void set_pulse(double opacity);
  double pulse() const { return _pulse; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _pulse = 1.0;
};

class TutorialCoach : public QWidget, public SkillUnlockGuard {
  Q_OBJECT
 public:
  static constexpr int LAYER_INDEX = 120;
  static constexpr int FRAME_PAD = 8;
  static constexpr int BUBBLE_WIDTH = 360;
  static constexpr int BUBBLE_GAP = 14;
  static constexpr int EDGE = 8;
  static constexpr double STUCK_SEC = 25.0;
  static constexpr double CLOSE_TREE_SEC = 0.8;
  static constexpr double PULSE_HALF_SEC = 0.6;
  static constexpr double PULSE_LOW = 0.45;
  static constexpr const char* HOLD_NAME = "tutorial";

  static constexpr const char* WAIT_NEXT = "next";
  static constexpr const char* WAIT_CARD_BOUGHT = "card_bought";
  static constexpr const char* WAIT_SKILL_TREE = "skill_tree_open";
  static constexpr const char* WAIT_ACTIVE_SKILL = "active_skill_unlocked";
  static constexpr const char* WAIT_COMBAT = "combat_phase";
  static constexpr const char* WAIT_STRIKE = "strike";
  static constexpr const char* WAIT_HERO_CAST = "hero_cast";
  static constexpr const char* WAIT_BUY_PHASE = "buy_phase";

  struct Step {
    const char* id;
    const char* target;  // board member names joined by "+"; "" for no frame
    const char* wait;
    bool needs_active = false;
  };
  static constexpr int STEP_COUNT = 17;  // TutorialState::STEP_COUNT
  static const std::array<Step, STEP_COUNT> STEPS;

  TutorialCoach(GameBoard* board, TutorialCoachLinks links);
  ~TutorialCoach() override;

  // The current step; none before the first and after the last.
  const Step* current_step() const;
  int step_index() const { return _step_index; }
  double step_elapsed() const { return _step_elapsed; }
  bool has_seen(const std::string& kind) const { return _seen.count(kind) > 0; }
  void next_step();
  void finish(bool completed);
  bool finished_already() const { return _finished; }

  // The step's text: the touch variant on a touch interface when it has one.
  static QString step_text(const I18nManager* i18n, bool touch, const std::string& id);
  // "" when the skill may be unlocked, else the refusal text.
  static std::string skill_guard(const Dict& skill, bool active_unlocked, const I18nManager* i18n);
  std::string unlock_refusal(const Dict& skill) const override;
  bool is_local_attacker(const std::string& attacker_id) const;

  // Where the bubble goes for a target (no area: centred) in a view.
  static QPoint place_bubble(const QRect& target, const QSize& bubble, const QSize& view);
  // The union of the visible board members named by the target.
  QRect target_rect(const std::string& target) const;

  TutorialFrame* frame() const { return _frame; }
  QLabel* progress_label() const { return _progress; }
  QLabel* text_label() const { return _text; }
  QPushButton* skip_button() const { return _skip; }
  QPushButton* next_button() const { return _next; }
  bool holding() const { return _holding; }

  // Reports an event of a wait kind (the coach's own listeners call it too).
  void on_event(const std::string& kind);
  // One frame of the given length: the 25 s rule, placement, the held clocks.
  void tick(double delta);

 Q_SIGNALS:
  void finished(bool completed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _build();
  void _listen();
  void _show_step(int index);
  void _place();
  // The match's menu is up (the coach watches it from the first look on).
  bool _menu_open();
  QPointer<QWidget> _watched_menu;
  void _raise_to_layer();
  void _hold_clocks();
  void _release_clocks();
  bool _active_unlocked() const;
  void _remember_own_units();
  bool _skippable() const;
  bool _online() const;
  bool _touch() const;
  const I18nManager* _i18n() const;
  SkillTreeUI* _tree() const;

  QPointer<GameBoard> _board;
  TutorialCoachLinks _links;
  int _step_index = -1;
  double _step_elapsed = 0.0;
  double _pulse_time = 0.0;
  std::set<std::string> _seen;
  std::set<std::string> _own_units;  // card ids of the player's units in this fight
  bool _finished = false;
  bool _holding = false;
  bool _close_tree_pending = false;
  double _close_tree_in = 0.0;
  QPointer<TutorialFrame> _frame;
  QLabel* _progress = nullptr;
  QLabel* _text = nullptr;
  QPushButton* _skip = nullptr;
  QPushButton* _next = nullptr;
  QMetaObject::Connection _tick;
};
