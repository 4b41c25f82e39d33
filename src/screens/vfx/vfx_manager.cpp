/*
 * Plays effects, floating numbers, screen shakes and card lunges in answer to match events. Event
 * handlers find the widgets concerned and end in play_vfx(), float_text(), shake_screen() or
 * move_widget(). Effects and texts are handed to the overlay on a host window, while shakes,
 * motions and waits are lists kept here that move only when tick() runs. Positions are taken in
 * global coordinates and converted to the overlay's just before use. Widgets may die at any moment
 * between ticks, so those remembered across ticks are held by guarded pointers and tested again
 * before use.
 */
#include "screens/vfx/vfx_manager.h"

#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <regex>

#include "core/log.h"
#include "core/saturating.h"
#include "core/text.h"
#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "screens/vfx/vfx_library.h"
#include "screens/vfx/vfx_node.h"
#include "screens/vfx/vfx_overlay.h"
#include "screens/vfx/vfx_recipe.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "model/match/match_phase.h"

namespace {
QString point_text(QPointF p) { return QString("(%1, %2)").arg(p.x()).arg(p.y()); }
// An exact (0, 0) means "no position", as position_of() returns it for a null widget; play_vfx()
// uses this to drop effects that have nowhere to play.
bool is_zero(QPointF p) { return p.x() == 0 && p.y() == 0; }
}  // namespace

// One sound record is shared with each recipe played, so a change made to it here also reaches
// recipes already on screen.
VFXManager::VFXManager(QObject* parent)
    : QObject(parent), _recipe_sounds(std::make_shared<RecipeSounds>()), _rng(QRandomGenerator::global()->generate()) {}

VFXManager::~VFXManager() {
  // Effects still shown on an overlay outlive this; their sounds stop here.
  _recipe_sounds->sounds = nullptr;
}

void VFXManager::set_event_bus(EventBus* bus) { _bus = bus; }
void VFXManager::set_scene_root(QWidget* root) { _scene_root = root; }

void VFXManager::set_sounds(EffectSounds* sounds) {
  _sounds = sounds;
  if (_started) _recipe_sounds->sounds = sounds;  // its recipes sound from start() on
}

// The old connection is cut first, otherwise two clocks would both drive tick() and motions would
// run too fast. With a null clock nothing is connected, and waits and motions stand still.
void VFXManager::set_frame_clock(FrameClock* clock) {
  disconnect(_tick);
  _clock = clock;
  _recipe_sounds->frames = clock;
  if (clock) _tick = connect(clock, &FrameClock::ticked, this, &VFXManager::tick);
}

// Works once; later calls return at once. set_event_bus() only stores its pointer, so the bus must
// be set before this call to be connected. The gold read here is the baseline for the first gold
// event, which would otherwise be compared with whatever _last_gold held.
void VFXManager::start() {
  if (_started) return;
  _started = true;
  if (_view) _last_gold = _view->player_gold();
  _recipe_sounds->sounds = _sounds;
  if (EventBus* bus = _bus.data()) {
    _bus_connections = {
        connect(bus, &EventBus::card_ui_ready, this, &VFXManager::on_card_ui_ready),
        connect(bus, &EventBus::card_ui_removed, this, &VFXManager::on_card_ui_removed),
        connect(bus, &EventBus::card_attacked, this, &VFXManager::on_card_attacked),
        connect(bus, &EventBus::entity_died, this, &VFXManager::on_entity_died),
        connect(bus, &EventBus::gold_changed, this, &VFXManager::on_gold_changed),
        connect(bus, &EventBus::combat_unit_spawned, this, &VFXManager::on_combat_unit_spawned),
        connect(bus, &EventBus::tavern_upgraded, this, &VFXManager::on_tavern_upgraded),
        // A finished match's numbers leave with its screen; a new match
        // begins without them (its lobby and hero draft show no gold).
        connect(bus, &EventBus::match_ended, this, &VFXManager::clear_floating_texts),
        connect(bus, &EventBus::phase_changed, this,
                [this](int phase) {
                  if (phase != phase_value(MatchPhase::BUY) && phase != phase_value(MatchPhase::COMBAT))
                    clear_floating_texts();
                }),
    };
  }
  // Effect images load once, after start-up has finished.
  QTimer::singleShot(0, this, [] { VFXRecipe::warm_up(); });
}

// --- Helpers ----------------------------------------------------------------

bool VFXManager::simplified() const {
  return DisplaySettings::vfx_simplified_for(_scene_root);
}

double VFXManager::uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_rng); }

bool VFXManager::usable(QWidget* w) { return w && w->isVisible(); }

// The widget's centre in global coordinates, or (0, 0) for null.
QPointF VFXManager::position_of(QWidget* w) {
  if (!w) return {};
  return QPointF(w->mapToGlobal(QPoint(0, 0))) + QPointF(w->width() / 2.0, w->height() / 2.0);
}

// A view's answer is final, even when it is null. The search by object name, first each top-level
// widget and then its descendants, serves only when there is no view.
QWidget* VFXManager::match_screen() const {
  if (_view) return _view->match_screen();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == MATCH_SCREEN_NAME) return top;
    if (auto* found = top->findChild<QWidget*>(MATCH_SCREEN_NAME)) return found;
  }
  return nullptr;
}

// The scene root wins, then the target's window, then the caster's. The last resort is a visible
// top-level widget; overlays are passed over there so that an overlay never becomes the host of
// another.
QWidget* VFXManager::host_for(QWidget* caster, QWidget* target) const {
  if (_scene_root) return _scene_root;
  for (QWidget* end : {target, caster})
    if (end && end->window()) return end->window();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && !qobject_cast<VFXOverlay*>(top)) return top;
  return nullptr;
}

// The pattern admits no slash, dot, space or capital, and the "+" refuses an empty id. Folder
// checks on effect paths rest on this, so widening it also widens what VFXLibrary loads.
bool VFXManager::is_safe_effect_id(const std::string& effect_id) {
  static const std::regex pattern("^[a-z0-9_]+$");
  return std::regex_match(effect_id, pattern);
}

double VFXManager::travel_duration(const std::string& spawn_type) {
  return text::upper(text::trim(spawn_type)) == GATHER_TRAVEL ? GATHER_TRAVEL_DURATION_SEC : TRAVEL_DURATION_SEC;
}

// Quadratic Bezier curve with t held to 0 to 1. From (0, 0) over control (10, 20) to (20, 0), t =
// 0.5 gives 0.5 * (10, 20) + 0.25 * (20, 0) = (10, 10): the curve is drawn towards the control
// point but does not touch it.
QPointF VFXManager::quadratic_arc_point(QPointF from_pos, QPointF control, QPointF to_pos, double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double u = 1 - t;
  return u * u * from_pos + 2 * u * t * control + t * t * to_pos;
}

// Maps u and v from 0 to 1 onto a box around the screen's centre: 0.5 is the centre itself, 0 a
// full spread to the left or top, 1 a full spread to the right or bottom. The result is then kept
// off the screen's edges.
QPointF VFXManager::gathering_point(const QRectF& screen, double u, double v) {
  const QPointF c = screen.center();
  const double x = c.x() + (2 * u - 1) * GATHER_CENTER_SPREAD.x();
  const double y = c.y() + (2 * v - 1) * GATHER_CENTER_SPREAD.y();
  const double m = GATHER_EDGE_MARGIN_PX;
  auto fit = [m](double value, double lo, double hi) {
    // On a screen narrower than two margins the lower bound would exceed the upper one, which
    // std::clamp does not allow.
    if (hi - lo < 2 * m) return lo + m;
    return std::clamp(value, lo + m, hi - m);
  };
  return {fit(x, screen.left(), screen.right()), fit(y, screen.top(), screen.bottom())};
}

// Seconds the overlay is told to keep the effect. A node that knows its own total replaces the
// estimate from its emitters: 1.0 gives 1.25, and 0.02 gives the floor of 0.3. Otherwise the
// longest emitter counts, but never less than a plain flight plus 0.2. A gathering flight adds the
// time by which it outlasts a plain one, so the node is not removed in mid-air.
double VFXManager::life_of(const VFXNode& node, const std::string& spawn_type) {
  double longest = 0;
  for (const auto& e : node.emitters) longest = std::max(longest, e->lifetime);
  double life = longest <= 0 ? VFX_FALLBACK_LIFETIME_SEC : std::max(longest + 0.25, TRAVEL_DURATION_SEC + 0.2);
  if (auto own = node.total_life()) life = std::max(*own + 0.25, 0.3);
  return life + std::max(0.0, travel_duration(spawn_type) - TRAVEL_DURATION_SEC);
}

// Rounds to the nearest whole number and never goes below 1, so a small emitter still shows
// something; an amount of 0 also becomes 1.
int VFXManager::simplified_amount(int amount) {
  return std::max(1, int(std::lround(amount * SIMPLIFIED_PARTICLE_SCALE)));
}

// --- Playing ----------------------------------------------------------------

void VFXManager::play_resolved(const ResolvedEffect& resolved, QWidget* caster, QWidget* target,
                               bool reverse_travel) {
  if (resolved.empty()) return;
  play_vfx(resolved.path, resolved.position.empty() ? "TARGET" : resolved.position, caster, target, reverse_travel);
}

// Ids that arrive with events are checked before they become part of a path; a refused one is
// logged and nothing plays.
void VFXManager::play_event_effect(const std::string& effect_id, const std::string& spawn_type, QWidget* caster,
                                   QWidget* target, bool reverse_travel) {
  if (!is_safe_effect_id(effect_id)) {
    Log::warning("VFXManager: ignored effect id '" + effect_id + "' from outside.");
    return;
  }
  play_vfx(VFXDefaults::library_path(effect_id), spawn_type, caster, target, reverse_travel);
}

void VFXManager::play_event_path(const std::string& vfx_path, const std::string& spawn_type, QWidget* caster,
                                 QWidget* target, bool reverse_travel) {
  if (!VFXLibrary::is_library_path(vfx_path)) {
    Log::warning("VFXManager: ignored effect path '" + vfx_path + "' outside the packaged library.");
    return;
  }
  play_vfx(text::trim(vfx_path), spawn_type, caster, target, reverse_travel);
}

// Loads the node, finds where it plays, hands it to the overlay and only then starts its emitters
// and flight. Types are compared trimmed and in upper case. For the two flight types,
// reverse_travel swaps the ends, so the effect runs from target to caster.
void VFXManager::play_vfx(const std::string& vfx_path, const std::string& spawn_type, QWidget* caster,
                          QWidget* target, bool reverse_travel) {
  if (text::trim(vfx_path).empty()) return;
  // A hidden widget counts as absent, so its position becomes (0, 0) and the rules for missing
  // ends below apply to it.
  if (!usable(caster)) caster = nullptr;
  if (!usable(target)) target = nullptr;
  std::unique_ptr<VFXNode> node = VFXLibrary::load(vfx_path);
  if (!node) {
    Log::warning("VFXManager: failed to load VFX scene '" + vfx_path + "'.");
    return;
  }
  if (auto* recipe = dynamic_cast<VFXRecipe*>(node.get())) recipe->sound_sink = _recipe_sounds;
  if (simplified())
    for (auto& e : node->emitters)
      e->amount = simplified_amount(e->amount);

  const std::string type = text::upper(text::trim(spawn_type));
  const bool flight = type == "TRAVEL" || type == GATHER_TRAVEL;
  QWidget* host = host_for(caster, target);
  const QPointF screen_centre = host ? position_of(host) : QPointF();
  QPointF start, end, spawn;
  if (flight) {
    start = position_of(reverse_travel ? target : caster);
    end = position_of(reverse_travel ? caster : target);
    spawn = start;
  } else if (type == "CASTER") {
    spawn = position_of(caster);
  } else if (type == "TARGET") {
    spawn = position_of(target);
  } else if (type == "CENTER") {
    spawn = screen_centre;
  } else {
    // Any other word, or none, plays on the target, or on the caster when there is no target.
    spawn = target ? position_of(target) : position_of(caster);
  }

  // Logged before the position checks, so effects that are dropped below for want of a place
  // appear in the log too.
  if (qEnvironmentVariableIsSet(LOG_ENV)) {
    const QString line = QString("VFX %1 %2 from %3 (%4) to %5 (%6)")
                             .arg(QString::fromStdString(node->name), QString::fromStdString(type),
                                  point_text(flight ? start : spawn),
                                  caster ? caster->objectName() : QString("-"), point_text(flight ? end : spawn),
                                  target ? target->objectName() : QString("-"));
    Log::info(line.toStdString());
  }

  if (flight) {
    if (is_zero(start) && is_zero(end)) return;
    // With one end missing, both ends fall on the one that exists. The effect then does not move
    // but plays in place.
    if (is_zero(start)) start = end;
    if (is_zero(end)) end = start;
    spawn = start;
  } else if (is_zero(spawn)) {
    return;
  }
  if (!host) return;
  VFXOverlay* overlay = VFXOverlay::of(host, true);
  if (_clock) overlay->set_clock(_clock);
  const QPointF offset = QPointF(overlay->mapToGlobal(QPoint(0, 0)));
  const QPointF local_start = spawn - offset, local_end = end - offset;
  // Equal ends must not count as moving: the heading below divides by the distance between them,
  // which would be 0.
  const bool moves = flight && start != end;
  if (moves) {
    const QPointF d = local_end - local_start;
    node->travel_heading = d / std::hypot(d.x(), d.y());
  }
  node->position = local_start;
  node->z_index = VFX_Z_INDEX;
  // Must be worked out before add_effect(), because the move there leaves `node` empty; from then
  // on only `placed` may be used.
  const double life = life_of(*node, type);
  VFXNode* placed = overlay->add_effect(std::move(node), life);
  for (auto& e : placed->emitters) {
    // Set before start() so that each emitter runs as a single burst, whatever its scene asked
    // for.
    e->one_shot = true;
    e->start();
  }
  if (moves && type == GATHER_TRAVEL) {
    // The flight first goes to a random point near the centre, then curves to the end.
    const QPointF g = gathering_point(QRectF(overlay->rect()), uniform(0, 1), uniform(0, 1));
    const QPointF to_end = local_end - g;
    const double len = std::hypot(to_end.x(), to_end.y());
    // The unit vector at right angles to the way ahead: for (30, 40) the length is 50 and this is
    // (-0.8, 0.6). At zero length it stays (0, 0), and the path has no bend.
    const QPointF normal = len > 0 ? QPointF(-to_end.y() / len, to_end.x() / len) : QPointF(0, 0);
    const double sign = uniform(0, 1) < 0.5 ? -1.0 : 1.0;
    // The control point lies 45 percent along the way and is pushed sideways by 0.45 to 1 times
    // the largest arc, to a random side, so flights started together spread out.
    const QPointF control = g + 0.45 * to_end + normal * uniform(0.45, 1.0) * GATHER_ARC_MAX_PX * sign;
    // The second leg gets what the first leaves of the total, so both add up to the duration
    // life_of() reckons with.
    placed->fly_gathering(g, control, local_end, GATHER_CENTER_SEC, GATHER_TRAVEL_DURATION_SEC - GATHER_CENTER_SEC);
  } else if (moves) {
    placed->fly_to(local_end, TRAVEL_DURATION_SEC);
  } else if (flight && placed->can_arrive()) {
    // An effect with no distance to cover has no flight to end, so its arrival is triggered
    // directly.
    placed->arrive();
  }
}

// Takes a global position and converts it to the overlay's. Without a host the text is dropped.
// The rise varies at random from 50 to 80.
void VFXManager::float_text(QPoint global_pos, const QString& text, const QColor& color, int font_px) {
  QWidget* host = host_for(nullptr, nullptr);
  if (!host) return;
  VFXOverlay* overlay = VFXOverlay::of(host, true);
  if (_clock) overlay->set_clock(_clock);
  VFXOverlay::FloatingText t;
  t.text = text;
  t.color = color;
  t.font_px = font_px;
  t.start = QPointF(overlay->mapFromGlobal(global_pos));
  t.rise = uniform(50, 80);
  overlay->add_text(t);
}

// --- Shake and motions --------------------------------------------------------

void VFXManager::shake_screen() {
  if (simplified()) return;
  QWidget* screen = match_screen();
  if (!screen) return;
  // An interrupted shake keeps its origin, so shakes in a row never leave the screen displaced.
  const QPoint origin = (_shake.target == screen) ? _shake.origin : screen->pos();
  // If another screen was still shaking, it goes back to its place before its origin is forgotten.
  if (_shake.target && _shake.target != screen) _shake.target->move(_shake.origin);
  _shake = Shake{};
  _shake.target = screen;
  _shake.origin = origin;
  for (int i = 0; i < 4; ++i) {
    // The reach shrinks with each jolt: 1, 0.75, 0.5 and 0.25 of the full intensity.
    const double m = SHAKE_INTENSITY_PX * (1.0 - i / 4.0);
    _shake.steps.push_back(origin + QPoint(int(std::lround(uniform(-m, m))), int(std::lround(uniform(-m, m)))));
  }
  // The fifth step leads home. Four jolts fill SHAKE_DURATION_SEC and the way back takes another
  // quarter of it.
  _shake.steps.push_back(origin);
}

void VFXManager::step_shake(double dt) {
  // The screen was destroyed in mid-shake; only the leftover steps need clearing.
  if (!_shake.target) {
    _shake = Shake{};
    return;
  }
  const double step = SHAKE_DURATION_SEC / 4.0;
  _shake.elapsed += dt;
  // With a step of 0.25 s, 0.6 s elapsed gives index 2 and k = 0.4, so the screen stands 40
  // percent of the way from steps[1] to steps[2]. A long frame may skip steps, but the end always
  // sets the exact origin.
  const int index = int(_shake.elapsed / step);
  if (index >= int(_shake.steps.size())) {
    _shake.target->move(_shake.origin);
    _shake = Shake{};
    return;
  }
  const QPoint from = index == 0 ? _shake.origin : _shake.steps[index - 1];
  const QPoint to = _shake.steps[index];
  const double k = (_shake.elapsed - index * step) / step;
  _shake.target->move(from + (to - from) * k);
}

// Counted down by tick(), not by a timer, so waits keep pace with the motions.
void VFXManager::after(double seconds, std::function<void()> then) { _waits.push_back({seconds, std::move(then)}); }

// Starts from where the widget stands at the time of the call. `then` runs only if the widget
// lives to the end of the motion.
void VFXManager::move_widget(QWidget* w, QPoint to, double seconds, bool ease_in, std::function<void()> then) {
  _motions.push_back({QPointer<QWidget>(w), w->pos(), to, seconds, 0.0, ease_in, std::move(then)});
}

void VFXManager::tick(double dt) {
  if (_shake.target || !_shake.steps.empty()) step_shake(dt);
  // Callbacks are gathered here and run after both loops, because they may call after() or
  // move_widget(), which add to the very lists being walked.
  std::vector<std::function<void()>> due;
  for (Wait& w : _waits) w.left -= dt;
  for (auto it = _waits.begin(); it != _waits.end();) {
    if (it->left <= 1e-9) {
      due.push_back(std::move(it->then));
      it = _waits.erase(it);
    } else {
      ++it;
    }
  }
  // Works on a swapped-out list; unfinished motions are put back, and those of destroyed widgets
  // are dropped along with their callbacks.
  std::vector<Motion> moving;
  moving.swap(_motions);
  for (Motion& m : moving) {
    if (!m.widget) continue;
    m.elapsed += dt;
    // A motion of zero seconds counts as finished at once instead of dividing by zero.
    const double k = m.seconds <= 0 ? 1.0 : std::min(1.0, m.elapsed / m.seconds);
    // Halfway through, easing in has covered 0.25 of the way and easing out 0.75.
    const double e = m.ease_in ? k * k : 1 - (1 - k) * (1 - k);
    m.widget->move(m.from + (m.to - m.from) * e);
    if (k >= 1.0) {
      if (m.then) due.push_back(std::move(m.then));
    } else {
      _motions.push_back(std::move(m));
    }
  }
  for (auto& fn : due)
    if (fn) fn();
  // A card destroyed in mid-lunge never reaches the callback that removes its rest point, so such
  // entries are cleared here.
  _lunge_homes.erase(std::remove_if(_lunge_homes.begin(), _lunge_homes.end(), [](const auto& h) { return !h.first; }),
                     _lunge_homes.end());
}

// --- Hub handlers -------------------------------------------------------------

QWidget* VFXManager::registered_card(const std::string& card_id) const {
  auto it = _registry.find(card_id);
  return it == _registry.end() ? nullptr : it->second.data();
}

void VFXManager::on_card_ui_ready(const std::string& card_id, QObject* ui_node) {
  auto* widget = qobject_cast<QWidget*>(ui_node);
  if (card_id.empty() || !widget) return;
  // A second widget reported under the same id replaces the first.
  _registry[card_id] = widget;
}

void VFXManager::on_card_ui_removed(const std::string& card_id) { _registry.erase(card_id); }

// The attacker darts towards the target and returns, while the damage number and the shake wait
// for the end of the outward leg. Nothing happens unless both cards are registered and alive.
void VFXManager::on_card_attacked(const std::string& attacker_id, const std::string& target_id, int damage) {
  QPointer<QWidget> attacker = registered_card(attacker_id);
  QPointer<QWidget> target = registered_card(target_id);
  if (!attacker || !target) return;
  QPointF dir = position_of(target) - position_of(attacker);
  const double len = std::hypot(dir.x(), dir.y());
  // Cards with the same centre give no direction, so the lunge goes to the right.
  dir = len > 0 ? dir / len : QPointF(1, 0);
  // A lunge that starts while another runs on the same card leaves from the card's rest point.
  QPoint home = attacker->pos();
  auto rest = std::find_if(_lunge_homes.begin(), _lunge_homes.end(), [&](const auto& h) { return h.first == attacker; });
  if (rest != _lunge_homes.end()) {
    home = rest->second;
    // Removing the old motions also discards their callbacks, so the earlier return leg cannot
    // pull against the new lunge. The earlier hit's wait is left alone, and its number still
    // appears.
    _motions.erase(std::remove_if(_motions.begin(), _motions.end(), [&](const Motion& m) { return m.widget == attacker; }),
                   _motions.end());
  } else {
    // The rest point is stored before the card moves and stays until the return leg ends; a later
    // lunge would otherwise take a displaced position for home.
    _lunge_homes.emplace_back(attacker, home);
  }
  const QPoint out = home + (dir * ATTACK_LUNGE_PX).toPoint();
  move_widget(attacker, out, ATTACK_LUNGE_OUT_SEC, false, [this, attacker, home] {
    if (!attacker) return;
    move_widget(attacker, home, ATTACK_LUNGE_BACK_SEC, true, [this, attacker] {
      _lunge_homes.erase(std::remove_if(_lunge_homes.begin(), _lunge_homes.end(),
                                        [&](const auto& h) { return !h.first || h.first == attacker; }),
                         _lunge_homes.end());
    });
  });
  // A wait of its own rather than part of the lunge's callback, so the number still shows if the
  // attacker is gone by then.
  after(ATTACK_LUNGE_OUT_SEC, [this, target, damage] {
    if (!target) return;
    float_text(position_of(target).toPoint(), QString("-%1").arg(damage), DAMAGE_COLOR);
    shake_screen();
  });
}

void VFXManager::on_entity_died(const std::string& entity_id) {
  auto it = _registry.find(entity_id);
  if (it == _registry.end()) return;
  QPointer<QWidget> card = it->second;
  // Leaving the registry first means that later attacks naming this card find nothing and do not
  // move it while it dies, and a repeated death event returns early.
  _registry.erase(it);
  if (!card) return;
  card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Starting it again on a dying card changes nothing.
  if (auto* ui = qobject_cast<CardUI*>(card.data())) ui->play_death_animation();
}

void VFXManager::on_gold_changed(const std::string& player_id, int new_amount) {
  (void)player_id;  // the hub carries only the local player's gold
  // Gold from a server or a replay may swing across the whole int range.
  const int delta = sat::sub(new_amount, _last_gold);
  // Updated before the checks below, so changes that are not shown do not add to a later one: 10
  // to 3 in the hero draft, then 3 to 5 in the tavern, shows +2 and not -5.
  _last_gold = new_amount;
  if (delta == 0) return;
  const bool active = _view && _view->match_active();
  if (!active) return;
  // The counter shows in the tavern and the fight; the reset of a match's
  // start (its hero draft) is no gain or spending.
  const int phase = _view->current_phase();
  if (phase != phase_value(MatchPhase::BUY) && phase != phase_value(MatchPhase::COMBAT)) return;
  show_gold_change(delta);
}

void VFXManager::clear_floating_texts() {
  if (QWidget* host = host_for(nullptr, nullptr))
    if (VFXOverlay* overlay = VFXOverlay::of(host, false)) overlay->clear_texts();
}

// Checks the counter, then shows the change at once or after the view's hold time.
void VFXManager::show_gold_change(int delta) {
  if (!match_screen() || !_view) return;
  QPointer<QWidget> anchor = _view->gold_anchor();
  if (!anchor || !anchor->isVisible() || anchor->width() < 4 || anchor->mapToGlobal(QPoint(0, 0)).x() < 1) return;
  auto show = [this, anchor, delta] {
    // The counter may have been hidden or destroyed during the hold, so it is tested again here.
    if (!anchor || !anchor->isVisible()) return;
    QPointF at = position_of(anchor) - QPointF(0, GOLD_TEXT_LIFT_PX);
    // A counter drawn at its left edge rises from its number, not from the
    // empty rest of its box.
    if (auto* label = qobject_cast<QLabel*>(anchor.data()); label && (label->alignment() & Qt::AlignLeft)) {
      // Only x is replaced, by the middle of the drawn number: a number 30 pixels wide at the left
      // of a 200 pixel box rises from 15, not 100.
      const int text_w = label->fontMetrics().horizontalAdvance(label->text());
      at.setX(label->mapToGlobal(QPoint(label->contentsRect().left() + text_w / 2, 0)).x());
    }
    if (delta > 0) {
      float_text(at.toPoint(), QString("+%1").arg(delta), GOLD_GAIN_COLOR);
      play_resolved(VFXDefaults::resolve_gold(), nullptr, anchor);
    } else {
      // The difference can be the lowest int, whose plain negation would overflow. A loss shows
      // only its number, without an effect.
      float_text(at.toPoint(), QString("-%1").arg(sat::neg(delta)), GOLD_LOSS_COLOR);
    }
  };
  const double hold = _view ? _view->gold_hold_sec() : 0.0;
  if (hold > 0)
    after(hold, show);
  else
    show();
}

// Only a card landing on the player's own visible board in the tavern phase gets the effect.
// Without a view the phase counts as game over, so nothing plays.
void VFXManager::on_combat_unit_spawned(QObject* card) {
  const int phase = _view ? _view->current_phase() : phase_value(MatchPhase::GAME_OVER);
  if (phase != phase_value(MatchPhase::BUY)) return;
  auto* ui = qobject_cast<CardUI*>(card);
  if (!ui) return;
  CardZone* zone = ui->enclosing_zone();
  if (!zone || zone->zone_type() != CardZone::PLAYER_BOARD || !zone->zone_widget() ||
      !zone->zone_widget()->isVisible())
    return;
  QPointer<CardUI> landed = ui;
  // Runs on a later pass of the event loop, and the card's position is read only then. The card
  // may have gone in the meantime, hence the guarded pointer and the second check.
  QTimer::singleShot(0, this, [this, landed] {
    if (!landed || !landed->window() || !landed->isVisible()) return;
    play_vfx(VFXDefaults::library_path("card_land"), "TARGET", nullptr, landed);
  });
}

// The same effect plays for each tier; without a view or a visible anchor there is none.
void VFXManager::on_tavern_upgraded(int new_tier) {
  (void)new_tier;
  QWidget* anchor = _view ? _view->tavern_anchor() : nullptr;
  if (!anchor || !anchor->isVisible()) return;
  play_vfx(VFXDefaults::library_path("level_up"), "TARGET", nullptr, anchor);
}
