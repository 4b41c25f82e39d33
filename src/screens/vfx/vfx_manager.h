#pragma once
// The effect player, one for the whole run. It plays effects from the effect
// library on widgets, at the screen centre or in flight between two widgets,
// frees each effect when it is done, shakes the match screen, and gives the
// generic feedback of match-wide hub events: the attack lunge with its damage
// number, card deaths, gold numbers and coins, the landing of a card on the own
// board and the tier-up glow. Everything it shows is painted by the effect
// overlay of the screen (VFXOverlay); its waits run on the frame clock.
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_match_view.h"

class EventBus;
class FrameClock;
struct RecipeSounds;
class VFXNode;
class VFXOverlay;

class VFXManager : public QObject {
  Q_OBJECT
 public:
  static constexpr double ATTACK_LUNGE_PX = 30.0;
  static constexpr double ATTACK_LUNGE_OUT_SEC = 0.15;
  static constexpr double ATTACK_LUNGE_BACK_SEC = 0.2;
  static constexpr double SHAKE_INTENSITY_PX = 6.0;
  static constexpr double SHAKE_DURATION_SEC = 0.18;
  static constexpr double VFX_FALLBACK_LIFETIME_SEC = 2.0;
  static constexpr int VFX_Z_INDEX = 100;
  static constexpr double TRAVEL_DURATION_SEC = 0.28;
  static constexpr const char* GATHER_TRAVEL = "GATHER_TRAVEL";
  static constexpr double GATHER_TRAVEL_DURATION_SEC = 0.6;
  static constexpr double GATHER_CENTER_SEC = 0.22;
  static inline const QPointF GATHER_CENTER_SPREAD{120, 64};
  static constexpr double GATHER_ARC_MAX_PX = 110.0;
  static constexpr double GATHER_EDGE_MARGIN_PX = 48.0;
  static constexpr double SIMPLIFIED_PARTICLE_SCALE = 0.4;
  static constexpr double GOLD_TEXT_LIFT_PX = 26.0;
  static inline const QColor DAMAGE_COLOR = QColor::fromRgbF(1, 0, 0);
  static inline const QColor GOLD_GAIN_COLOR = QColor::fromRgbF(1.0f, 0.84f, 0.0f);
  static inline const QColor GOLD_LOSS_COLOR = QColor::fromRgbF(1.0f, 0.55f, 0.3f);
  static constexpr const char* LOG_ENV = "QUORVAL_VFX_LOG";
  static constexpr const char* MATCH_SCREEN_NAME = "GameBoard";

  // What the player reads of the match screen and the match services. The
  // match screen sets the anchors; unset entries answer as outside a match.
  explicit VFXManager(QObject* parent = nullptr);
  ~VFXManager() override;

  // Set before start(). Without a hub no match event is heard; without a
  // frame clock nothing ticks the effects.
  void set_event_bus(EventBus* bus);
  void set_frame_clock(FrameClock* clock);
  // The running match screen (none: the first widget named "GameBoard", no
  // match running, the lobby, no gold) and the sounds (none: silent).
  void set_match_view(const VfxMatchView* view) { _view = view; }
  void set_sounds(EffectSounds* sounds);
  // The widget effects are painted over (the screen host); without one the
  // caster's or target's window, else the first visible window.
  void set_scene_root(QWidget* root);
  // Reads the gold baseline, connects to the hub, warms the textures up (deferred).
  void start();
  bool started() const { return _started; }

  void play_vfx(const std::string& vfx_path, const std::string& spawn_type, QWidget* caster = nullptr,
                QWidget* target = nullptr, bool reverse_travel = false);
  void play_resolved(const ResolvedEffect& resolved, QWidget* caster = nullptr, QWidget* target = nullptr,
                     bool reverse_travel = false);
  // Effects named by events from outside (online, replays): an effect id must
  // match ^[a-z0-9_]+$, a path must name a scene of the packaged library.
  // Anything else is ignored with a warning.
  void play_event_effect(const std::string& effect_id, const std::string& spawn_type, QWidget* caster = nullptr,
                         QWidget* target = nullptr, bool reverse_travel = false);
  void play_event_path(const std::string& vfx_path, const std::string& spawn_type, QWidget* caster = nullptr,
                       QWidget* target = nullptr, bool reverse_travel = false);
  static bool is_safe_effect_id(const std::string& effect_id);

  static double travel_duration(const std::string& spawn_type);
  static QPointF quadratic_arc_point(QPointF from_pos, QPointF control, QPointF to_pos, double t);
  // The gathering point for a screen rectangle and two uniform draws in [0, 1).
  static QPointF gathering_point(const QRectF& screen, double u, double v);
  // The freeing time of an effect node for a spawn type.
  static double life_of(const VFXNode& node, const std::string& spawn_type);
  // A particle count under simplified effects: 40 %, rounded, at least one.
  static int simplified_amount(int amount);

  void shake_screen();
  // A floating text centred on a global point, above every screen.
  void float_text(QPoint global_pos, const QString& text, const QColor& color, int font_px = 22);

  // The card registry kept from card_ui_ready / card_ui_removed.
  QWidget* registered_card(const std::string& card_id) const;
  size_t registry_size() const { return _registry.size(); }
  int last_known_gold() const { return _last_gold; }
  bool shaking() const { return _shake.target != nullptr; }
  // Waits and motions still running (lunges, delayed numbers, gold holds).
  size_t pending_count() const { return _waits.size() + _motions.size() + _lunge_homes.size(); }
  // The overlay effects go to for these ends (nullptr when there is no screen).
  QWidget* host_for(QWidget* caster, QWidget* target) const;

  // Hub handlers (public so the match flow can call them directly where it must).
  void on_card_ui_ready(const std::string& card_id, QObject* ui_node);
  void on_card_ui_removed(const std::string& card_id);
  void on_card_attacked(const std::string& attacker_id, const std::string& target_id, int damage);
  void on_entity_died(const std::string& entity_id);
  void on_gold_changed(const std::string& player_id, int new_amount);
  void on_combat_unit_spawned(QObject* card);
  void on_tavern_upgraded(int new_tier);

 private:
  struct Wait {
    double left;
    std::function<void()> then;
  };
  struct Motion {
    QPointer<QWidget> widget;
    QPoint from, to;
    double seconds, elapsed = 0;
    bool ease_in;
    std::function<void()> then;
  };
  struct Shake {
    QPointer<QWidget> target;
    QPoint origin;
    std::vector<QPoint> steps;
    double elapsed = 0;
  };

  void after(double seconds, std::function<void()> then);
  void move_widget(QWidget* w, QPoint to, double seconds, bool ease_in, std::function<void()> then);
  void tick(double dt);
  void step_shake(double dt);
  bool simplified() const;
  QWidget* match_screen() const;
  void show_gold_change(int delta);
  void clear_floating_texts();
  static bool usable(QWidget* w);
  static QPointF position_of(QWidget* w);
  double uniform(double lo, double hi);

  QPointer<EventBus> _bus;
  const VfxMatchView* _view = nullptr;
  EffectSounds* _sounds = nullptr;
  QPointer<FrameClock> _clock;
  std::shared_ptr<RecipeSounds> _recipe_sounds;  // its recipes' sounds and their gap
  QPointer<QWidget> _scene_root;
  std::map<std::string, QPointer<QWidget>> _registry;
  int _last_gold = 0;
  bool _started = false;
  std::vector<Wait> _waits;
  std::vector<Motion> _motions;
  Shake _shake;
  std::vector<std::pair<QPointer<QWidget>, QPoint>> _lunge_homes;
  std::mt19937 _rng;
  QMetaObject::Connection _tick;
  std::vector<QMetaObject::Connection> _bus_connections;
};
