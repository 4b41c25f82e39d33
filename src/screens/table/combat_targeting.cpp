/*
 * Turns a pointer pick into an attack, a skill cast or a buy-phase command. An entry point clears
 * the old aim, sets the mode and its data, and has begin_arrow store the permitted widgets, light
 * them up and raise the arrow. The arrow's signal, or a click while the arrow is sticky, leads to
 * _on_target_selected, which copies the aim into locals, clears it and branches on the mode. Cards
 * are matched to combat units by instance key, and the rules work on TargetRef values, so
 * controls_for and target_for translate in the two directions. The selected attacker is kept apart
 * from the rest of the aim and has to be cleared on its own.
 */
#include "screens/table/combat_targeting.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "core/dict.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/combat/combat_rules.h"
#include "model/data/compiled_skill.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "screens/table/targeting_arrow.h"
#include "services/app/content_scope.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"

namespace {

// The search starts at the widget itself, so a card under the pointer is found as well as a label
// inside it; null gives null.
template <typename T>
T* ancestor_of(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* hit = qobject_cast<T*>(w)) return hit;
  return nullptr;
}

// Trimmed and upper-cased, so " deal_damage " compares equal to "DEAL_DAMAGE"; a skill without an
// effect gives an empty string.
std::string effect_of(const Dict& skill) { return text::upper(text::trim(dict_str(skill, "effect", ""))); }

// Walks up the parent chain, so it also holds for a card nested in a slot of the zone. A null card
// or a null zone gives false.
bool in_zone(const CardUI* card, const CardDropZone* zone) {
  for (const QWidget* w = card; w; w = w->parentWidget())
    if (w == zone) return true;
  return false;
}

}  // namespace

CombatTargeting::CombatTargeting(CombatController* driver, GameBoard* board, TargetingArrow* arrow, QObject* parent)
    : QObject(parent), _driver(driver), _board(board), _arrow(arrow) {
  if (_arrow) connect(_arrow, &TargetingArrow::target_selected, this, &CombatTargeting::_on_target_selected);
}

CombatTargeting::~CombatTargeting() {
  // The card hooks outlive this screen's aim: they answer "not aiming" again.
  if (_card_hooks && _card_hooks->aim == this) _card_hooks->aim = nullptr;
  // Unlinks only when the link still points here, so a targeting object that has taken over since
  // keeps its place.
  if (_driver && _driver->targeting() == this) _driver->set_targeting(nullptr);
}

bool CombatTargeting::is_targeting() const { return _arrow && _arrow->is_targeting; }

// The cast selects the QWidget overload; without it this method would call itself without end.
bool CombatTargeting::is_valid_target(CardUI* card) const { return is_valid_target(static_cast<const QWidget*>(card)); }

// Both calls are needed: clearing the aim leaves the attacker and its tint alone.
void CombatTargeting::reset_targeting() {
  _clear_targeting_state();
  clear_attacker_selection();
}

void CombatTargeting::start_follow_up_targeting(int uid) { begin_follow_up(uid); }

CardUI* CombatTargeting::attacker() const { return _attacker.data(); }

void CombatTargeting::install(CardMatchHooks* card_hooks) {
  QPointer<CombatTargeting> self(this);
  if (_driver) {
    _driver->set_targeting(this);
  }
  if (card_hooks) {
    card_hooks->aim = this;
    _card_hooks = card_hooks;
  }
  if (EventBus* bus = _board ? _board->services().bus.data() : nullptr)
    connect(bus, &EventBus::card_clicked, this, [this](QObject* card) { _on_card_clicked(qobject_cast<CardUI*>(card)); });
}

// ---------------------------------------------------------------- references

const CombatState* CombatTargeting::aim_state() const {
  // A buy-phase aim reads its own snapshot, so the uids in its references keep matching until the
  // aim is dropped. In combat there is no snapshot and the driver's live state answers.
  if (_snapshot) return _snapshot.get();
  return _driver ? _driver->get_state() : nullptr;
}

// Callers write 1 - local_side() for the opponent, which relies on the two sides being 0 and 1.
int CombatTargeting::local_side() const { return _driver ? _driver->local_side : CombatState::SIDE_A; }

// An empty key finds nothing, otherwise it would match the first card that has no key yet.
CardUI* CombatTargeting::card_for_key(const std::string& key) const {
  if (!_board || key.empty()) return nullptr;
  for (CardDropZone* zone : {_board->player_zone, _board->enemy_zone}) {
    if (!zone) continue;
    for (CardUI* c : zone->get_placed_cards())
      if (c->id == key) return c;
  }
  return nullptr;
}

// References that lead to no widget are left out, so the result can be shorter than refs and must
// not be paired with it by index.
std::vector<QWidget*> CombatTargeting::controls_for(const std::vector<TargetRef>& refs) const {
  std::vector<QWidget*> out;
  const CombatState* state = aim_state();
  if (!_board || !state) return out;
  for (const TargetRef& ref : refs) {
    QWidget* w = nullptr;
    const int side = TargetRef::int_or(ref.side, -1);
    if (ref.is_unit()) {
      if (const CombatUnit* u = state->get_unit(TargetRef::int_or(ref.uid, -1))) w = card_for_key(u->instance_key);
    } else if (ref.is_hero()) {
      w = side == local_side() ? static_cast<QWidget*>(_board->player_hero_ui)
                               : static_cast<QWidget*>(_board->enemy_hero_ui);
    } else if (ref.is_slot()) {
      CardDropZone* zone = side == local_side() ? _board->player_zone : _board->enemy_zone;
      int slot = TargetRef::int_or(ref.slot, -1);
      if (zone && slot >= 0 && slot < int(zone->get_slots().size())) w = zone->get_slots()[size_t(slot)];
    }
    if (w) out.push_back(w);
  }
  return out;
}

// Only living units are searched, so the card of a fallen unit gives an empty reference even while
// it is still on the screen.
TargetRef CombatTargeting::target_for(QWidget* node) const {
  const CombatState* state = aim_state();
  if (!node || !_board || !state) return {};
  if (auto* card = qobject_cast<CardUI*>(node)) {
    for (const CombatUnit* u : state->all_living_units())
      if (!card->id.empty() && u->instance_key == card->id) return CombatAction::target_unit(u->uid);
    return {};
  }
  return board_ref_for(node);
}

TargetRef CombatTargeting::board_ref_for(QWidget* node) const {
  if (!node || !_board) return {};
  if (node == _board->player_hero_ui) return CombatAction::target_hero(local_side());
  if (node == _board->enemy_hero_ui) return CombatAction::target_hero(1 - local_side());
  for (CardDropZone* zone : {_board->player_zone, _board->enemy_zone}) {
    if (!zone) continue;
    int slot = zone->get_slot_index(node);
    if (slot >= 0) return CombatAction::target_slot(zone == _board->player_zone ? local_side() : 1 - local_side(), slot);
  }
  return {};
}

// A permitted widget that was destroyed leaves a null QPointer in the list, which cannot equal the
// non-null w.
bool CombatTargeting::is_valid_target(const QWidget* w) const {
  return w && std::any_of(_valid.begin(), _valid.end(), [w](const QPointer<QWidget>& v) { return v.data() == w; });
}

// ---------------------------------------------------------------- entry points

bool CombatTargeting::begin_attack(CardUI* attacker) {
  // Attacks read the driver's state directly, not aim_state(), because a leftover buy-phase
  // snapshot must not decide who may strike.
  const CombatState* state = _driver ? _driver->get_state() : nullptr;
  if (!attacker || !state || !_driver->is_local_turn()) return false;
  const CombatUnit* unit = nullptr;
  for (const CombatUnit* u : state->living_units(local_side()))
    if (u->instance_key == attacker->id) unit = u;
  if (!unit) return false;
  // Checked before anything is cleared, so a refused attacker leaves the present aim and selection
  // as they were.
  std::string err = CombatRules::can_select_attacker(*state, local_side(), unit->uid);
  if (!err.empty()) {
    _warn_rejection(err);
    return false;
  }
  _clear_targeting_state();
  // Clearing the aim does not touch the attacker, so the tint of the one chosen before is removed
  // here; otherwise two cards would look selected.
  if (_attacker && _attacker != attacker) _attacker->set_selected(false);
  _mode = Mode::ATTACK;
  _attacker = attacker;
  attacker->set_selected(true);
  begin_arrow(attacker, controls_for(CombatRules::attack_targets(*state, unit)));
  return true;
}

bool CombatTargeting::begin_follow_up(int uid) {
  const CombatState* state = _driver ? _driver->get_state() : nullptr;
  const CombatUnit* unit = state ? state->get_unit(uid) : nullptr;
  CardUI* card = unit ? card_for_key(unit->instance_key) : nullptr;
  // Without a card on the board there is neither a toast nor an arrow. Past this point the toast
  // is shown even if begin_attack then refuses the unit.
  if (!card) return false;
  show_toast(card_t(_board, "ui.combat.follow_up_pick", "Pick the target of the follow-up attack"), FOLLOW_UP_TOAST_SEC);
  return begin_attack(card);
}

bool CombatTargeting::start_skill_targeting(QWidget* source, const Dict& skill) {
  // A skill does not replace an aim whose arrow is up, while begin_attack clears it and starts
  // over.
  if (!source || !skill.is_object() || skill.empty() || (_arrow && _arrow->is_targeting) || !_driver) return false;
  _clear_targeting_state();
  _mode = Mode::SKILL;
  _skill = skill;
  const bool combat = _driver->is_combat_active();
  if (combat && !_driver->is_local_turn()) {
    _clear_targeting_state();
    show_toast(card_t(_board, "ui.combat.skill_own_turn", "Skills can be used on your own turn"), WARNING_SEC);
    return false;
  }
  // Has to come after _clear_targeting_state, which drops the snapshot, and before aim_state(),
  // which reads it to find the targets.
  if (!combat) _snapshot = std::make_unique<CombatState>(_driver->_snapshot_board());
  const CombatState* state = aim_state();
  if (!state) {
    _clear_targeting_state();
    return false;
  }
  if (combat && effect_of(skill) == "LEGION_RAISE") {
    if (const CombatUnit* legion = CombatEffects::legion_of(*state, local_side())) {
      // The legion grows in place: there is nothing to aim.
      const TargetRef ref = CombatAction::target_unit(legion->uid);
      _clear_targeting_state();
      submit_combat_skill(skill, ref);
      return true;
    }
  }
  begin_arrow(source, controls_for(CombatRules::hero_skill_targets(*state, local_side(), skill)));
  return true;
}

bool CombatTargeting::start_play_targeting(CardUI* source, const std::vector<CardUI*>& valid_allies) {
  if (!source || valid_allies.empty() || (_arrow && _arrow->is_targeting)) return false;
  _clear_targeting_state();
  // The mode is set before begin_arrow, which reads it to count allies outside the zones as
  // friendly.
  _mode = Mode::PLAY_TARGET;
  _play_source = source;
  // Kept besides _valid so that a missed pick can open the same prompt again with the same allies.
  _play_allies.assign(valid_allies.begin(), valid_allies.end());
  begin_arrow(source, std::vector<QWidget*>(valid_allies.begin(), valid_allies.end()));
  return true;
}

bool CombatTargeting::start_item_targeting(CardUI* shop_card, const std::vector<CardUI*>& valid_allies) {
  if (!shop_card || valid_allies.empty() || (_arrow && _arrow->is_targeting)) return false;
  _clear_targeting_state();
  _mode = Mode::ITEM_TARGET;
  // No list of allies is kept here: a missed pick of a consumable simply ends the aim.
  _item_source = shop_card;
  begin_arrow(shop_card, std::vector<QWidget*>(valid_allies.begin(), valid_allies.end()));
  return true;
}

// ---------------------------------------------------------------- the arrow

void CombatTargeting::begin_arrow(QWidget* source, const std::vector<QWidget*>& valid, bool always_sticky) {
  _source = source;
  // Filled before the highlights, which ask is_valid_target, and before the arrow check, so the
  // permitted set is known even without an arrow.
  _valid.assign(valid.begin(), valid.end());
  if (!_arrow) return;
  // The arrow starts at the centre of the source in global coordinates: a widget at (100, 200)
  // sized 80 by 120 gives (140, 260).
  QPointF origin = QRectF(source->mapToGlobal(QPoint(0, 0)), QSizeF(source->size())).center();
  bool tap = CardMatchHooks::of(_board).tap_actions();
  _arrow->begin_targeting(origin, valid, tap || always_sticky);
  std::vector<QWidget*> friendly;
  if (_board) {
    for (CardDropZone* zone : {_board->player_zone, _board->enemy_zone}) {
      if (!zone) continue;
      for (CardUI* card : zone->get_placed_cards()) {
        if (card->health <= 0) continue;
        bool own = zone == _board->player_zone;
        // The kind follows the card's zone and status and not whether it may be picked; that goes
        // in separately as ok.
        CardUI::TargetKind kind = own ? CardUI::FRIENDLY : card->has_status("defender") ? CardUI::DEFENDER : CardUI::ENEMY;
        bool ok = is_valid_target(card);
        card->set_target_highlight(ok, kind);
        if (ok && own) friendly.push_back(card);
      }
    }
    if (_board->player_hero_ui) {
      bool ok = is_valid_target(_board->player_hero_ui);
      _board->player_hero_ui->set_target_highlight(ok, true);
      if (ok) friendly.push_back(_board->player_hero_ui);
    }
    if (_board->enemy_hero_ui) _board->enemy_hero_ui->set_target_highlight(is_valid_target(_board->enemy_hero_ui), false);
  }
  // Allies of an on-play effect or a consumable may stand outside the zones' lists.
  if (_mode == Mode::PLAY_TARGET || _mode == Mode::ITEM_TARGET || _copy_uid >= 0)
    for (QWidget* w : valid)
      if (std::find(friendly.begin(), friendly.end(), w) == friendly.end()) friendly.push_back(w);
  // Friendly targets are the permitted own cards and own portrait, plus every permitted widget in
  // the modes above. The search before each addition keeps a card from being listed twice.
  _arrow->set_friendly_targets(friendly);
}

void CombatTargeting::clear_highlights() {
  if (!_board) return;
  for (CardDropZone* zone : {_board->player_zone, _board->enemy_zone, _board->racial_zone, _board->shop_zone}) {
    if (!zone) continue;
    for (CardUI* card : zone->get_placed_cards()) card->set_target_highlight(false);
  }
  if (_board->player_hero_ui) _board->player_hero_ui->set_target_highlight(false, false);
  if (_board->enemy_hero_ui) _board->enemy_hero_ui->set_target_highlight(false, false);
}

// Resets all that belongs to one aim, but not _attacker. Whoever still needs the pick's data must
// copy it first, and pointers taken from aim_state() during a buy-phase aim dangle once the
// snapshot is reset.
void CombatTargeting::_clear_targeting_state() {
  if (_arrow && _arrow->is_targeting) _arrow->stop_targeting();
  _mode = Mode::NONE;
  _source = nullptr;
  _play_source = nullptr;
  _item_source = nullptr;
  _play_allies.clear();
  _skill = Dict::object();
  _copy_uid = -1;
  _copy_key.clear();
  _valid.clear();
  _snapshot.reset();
  clear_highlights();
}

void CombatTargeting::clear_attacker_selection() {
  if (_attacker) _attacker->set_selected(false);
  _attacker = nullptr;
}

// Looks at what lies under the pointer, since a miss brings no usable target. It is true for a
// living enemy card that may not be picked while a defender stands, and for the enemy portrait
// whenever that is not permitted. It reads _valid, so it must run before the aim is cleared.
bool CombatTargeting::pointer_on_protected_enemy() const {
  const CombatState* state = _driver ? _driver->get_state() : nullptr;
  if (!_arrow || !_board) return false;
  QWidget* under = QApplication::widgetAt(_arrow->pointer().toPoint());
  if (state && CombatRules::zone_has_defender(*state, 1 - local_side())) {
    CardUI* card = ancestor_of<CardUI>(under);
    if (card && card->health > 0 && in_zone(card, _board->enemy_zone) && !is_valid_target(card)) return true;
  }
  HeroUI* portrait = _board->enemy_hero_ui;
  if (!portrait || is_valid_target(portrait)) return false;
  return ancestor_of<HeroUI>(under) == portrait;
}

std::string CombatTargeting::refused_attack_reason(int attacker_uid) const {
  const CombatState* state = aim_state();
  if (!_arrow || !_board || !state || attacker_uid < 0) return "";
  QWidget* under = QApplication::widgetAt(_arrow->pointer().toPoint());
  QWidget* aimed = nullptr;
  if (CardUI* card = ancestor_of<CardUI>(under); card && card->health > 0) aimed = card;
  else if (HeroUI* hero = ancestor_of<HeroUI>(under)) aimed = hero;
  // Empty ground and permitted targets have no refusal to explain.
  if (!aimed || is_valid_target(aimed)) return "";
  // An invisible enemy is no target until it strikes, and this side's view
  // does not hold it: the one refusal the rules cannot name.
  auto* card = qobject_cast<CardUI*>(aimed);
  const bool unseen = card && in_zone(card, _board->enemy_zone) &&
                      std::find(card->tags.begin(), card->tags.end(), "invisible") != card->tags.end();
  const TargetRef ref = target_for(aimed);
  // target_for finds no unit when the state does not hold the invisible one, so the tag on the
  // card is the only clue. Without the tag the miss stays silent.
  if (ref.empty()) return unseen ? TARGET_INVISIBLE : "";
  const std::string code = CombatRules::validate_attack(*state, local_side(), attacker_uid, ref);
  // The invisible code replaces only the general invalid-target answer; a more precise code from
  // the rules goes through unchanged.
  return code == CombatRules::ERR_INVALID_TARGET && unseen ? TARGET_INVISIBLE : code;
}

// Handles hits and misses alike: a null target, or one outside _valid, is a miss. Everything the
// pick needs is copied to locals first, because _clear_targeting_state wipes the members before
// the pick is acted on and that action may start a new aim.
void CombatTargeting::_on_target_selected(QWidget* target) {
  if (_arrow && _arrow->is_targeting) _arrow->stop_targeting();
  const Mode mode = _mode;
  QPointer<CardUI> attacker = _attacker;
  QPointer<CardUI> play_source = _play_source;
  QPointer<CardUI> item_source = _item_source;
  std::vector<QPointer<CardUI>> allies = _play_allies;
  const Dict skill = _skill;
  const int copy_uid = _copy_uid;
  const std::string copy_key = _copy_key;
  const bool permitted = is_valid_target(target);
  // The pick is read on the aim's own state before that is dropped.
  TargetRef ref = permitted ? target_for(target) : TargetRef();
  // This and the refusal reason below compare with _valid, so both are worked out before the aim
  // is cleared.
  const bool protected_miss = !permitted && mode == Mode::ATTACK && pointer_on_protected_enemy();
  // Looked up again among the living units, since the attacker may have fallen while the arrow was
  // up; then it stays -1 and pick_attack submits nothing.
  int attacker_uid = -1;
  if (mode == Mode::ATTACK && attacker && _driver && _driver->get_state())
    for (const CombatUnit* u : _driver->get_state()->living_units(local_side()))
      if (u->instance_key == attacker->id) attacker_uid = u->uid;
  // A release on a unit or hero the attack may not reach says why.
  const std::string refused = !permitted && !protected_miss && mode == Mode::ATTACK ? refused_attack_reason(attacker_uid) : "";
  // Moved out before the clearing would destroy it: the first step of a copy summon still reads it
  // and hands it on to the second.
  std::unique_ptr<CombatState> snapshot = std::move(_snapshot);
  _clear_targeting_state();

  // Attacks and skills name their target by reference; allies of on-play
  // effects and consumables are the widgets themselves.
  const bool needs_ref = mode == Mode::ATTACK || mode == Mode::SKILL;
  if (!permitted || (needs_ref && ref.empty())) {
    // A protected target goes first, and refused was left empty for it, so one miss gives at most
    // one warning.
    if (protected_miss) {
      _warn_rejection(CombatRules::ERR_TARGET_PROTECTED);
    } else if (!refused.empty()) {
      _warn_rejection(refused);
    } else if (mode == Mode::PLAY_TARGET && play_source) {
      // An on-play target cannot be skipped: the prompt comes back from the
      // same card once this arrow has closed.
      QPointer<CombatTargeting> self(this);
      std::vector<QPointer<CardUI>> again = allies;
      QTimer::singleShot(0, this, [self, play_source, again] {
        if (!self || !play_source) return;
        // The buy phase may open the prompt itself; only when it declines, or is not set, does the
        // arrow return with the allies that still exist.
        if (self->_buy_phase && self->_buy_phase->restart_play_target(play_source->id)) return;
        std::vector<CardUI*> alive;
        for (const QPointer<CardUI>& a : again)
          if (a) alive.push_back(a);
        self->start_play_targeting(play_source, alive);
      });
      return;
    }
    clear_attacker_selection();
    return;
  }
  switch (mode) {
    case Mode::ATTACK:
      pick_attack(ref, attacker_uid);
      return;
    case Mode::SKILL: {
      // A copy summon aims twice; its second step keeps the aim's state.
      if (copy_uid >= 0) ref.source_uid = copy_uid;
      pick_skill(skill, ref, target, copy_uid, copy_key, std::move(snapshot));
      return;
    }
    case Mode::PLAY_TARGET:
      resolve_play_target(play_source, qobject_cast<CardUI*>(target));
      return;
    case Mode::ITEM_TARGET:
      // The target is the ally's card itself, so no reference is needed. Nothing is bought if the
      // shop card is gone by now.
      if (item_source && qobject_cast<CardUI*>(target) && _buy_phase)
        _buy_phase->buy_item_onto(item_source, qobject_cast<CardUI*>(target));
      return;
    case Mode::NONE:
      return;
  }
}

void CombatTargeting::pick_attack(const TargetRef& ref, int attacker_uid) {
  if (!_driver || !_driver->is_combat_active() || attacker_uid < 0) {
    clear_attacker_selection();
    return;
  }
  QPointer<CombatTargeting> self(this);
  const int side = local_side();
  auto submit = [self, ref, attacker_uid, side] {
    // Checked again because the answer to the own-hero question comes later, when the turn may
    // have passed or this object may be gone.
    if (!self || !self->_driver || !self->_driver->is_local_turn()) return;
    std::string err = self->_driver->submit_action(CombatAction::attack(side, attacker_uid, ref));
    if (!err.empty()) self->_warn_rejection(err);
    self->clear_attacker_selection();
  };
  const CombatUnit* unit = _driver->get_state() ? _driver->get_state()->get_unit(attacker_uid) : nullptr;
  const bool own_hero = ref.is_hero() && TargetRef::int_or(ref.side, -1) == side;
  // Only a strike on the own hero by a unit without the healer tag asks first; other attacks go
  // straight to submit.
  if (own_hero && unit && !unit->has_tag("healer")) {
    // A negative attack is shown as 0 damage: -2 becomes 0.
    const int damage = int(std::max<int64_t>(0, unit->attack));
    if (_own_hero) {
      _own_hero->confirm_own_hero(damage, submit, [self] {
        if (self) self->clear_attacker_selection();
      });
      // Returning here leaves the action to the question's callbacks. With no question set,
      // control falls through to submit below.
      return;
    }
  }
  submit();
}

void CombatTargeting::submit_combat_skill(const Dict& skill, const TargetRef& ref) {
  if (!_driver || !_driver->is_local_turn()) return;
  std::string err = _driver->submit_action(CombatAction::hero_skill(local_side(), skill, ref));
  if (!err.empty()) _warn_rejection(err);
}

void CombatTargeting::pick_skill(const Dict& skill, const TargetRef& ref, QWidget* target, int copy_uid,
                                 const std::string& copy_key, std::unique_ptr<CombatState> snapshot) {
  if (!_driver) return;
  const bool combat = _driver->is_combat_active();
  const std::string effect = effect_of(skill);
  // copy_uid tells the steps apart: -1 with a unit picked is the first. The second arrives with
  // the uid set and a slot as its reference, so it passes this block and is cast.
  if (effect == "SUMMON_COPY" && copy_uid < 0 && ref.is_unit()) {
    // First step: the machine to copy; the second arrow offers the own empty slots.
    const CombatState* state = combat ? _driver->get_state() : snapshot.get();
    const CombatUnit* unit = state ? state->get_unit(TargetRef::int_or(ref.uid, -1)) : nullptr;
    QPointer<QWidget> from(target);
    if (!state || !unit || !from) return;
    std::vector<TargetRef> slots;
    for (int slot : state->empty_slots(local_side())) slots.push_back(CombatAction::target_slot(local_side(), slot));
    // Copied out because unit points into a state that may have changed or gone when the timer
    // fires.
    const int uid = unit->uid;
    const std::string key = unit->instance_key;
    // A lambda that held the unique_ptr itself could not be copied; the shared wrapper makes it
    // copyable and still lets the snapshot be moved out.
    auto kept = std::make_shared<std::unique_ptr<CombatState>>(std::move(snapshot));
    QPointer<CombatTargeting> self(this);
    // The zero timer lets the handling of the first pick finish before the second arrow opens.
    QTimer::singleShot(0, this, [self, from, skill, uid, key, slots, kept] {
      // An aim started in the meantime wins, and the copy is dropped.
      if (!self || !from || (self->_arrow && self->_arrow->is_targeting)) return;
      self->_clear_targeting_state();
      self->_mode = Mode::SKILL;
      self->_skill = skill;
      self->_copy_uid = uid;
      self->_copy_key = key;
      // Set after the clearing, which would reset it. In combat it is null, and the aim reads the
      // driver's state again.
      self->_snapshot = std::move(*kept);
      // Picking a slot takes a deliberate press in either input mode.
      self->begin_arrow(from, self->controls_for(slots), true);
    });
    return;
  }
  const bool own_hero =
      ref.is_hero() && TargetRef::int_or(ref.side, -1) == local_side();
  QPointer<CombatTargeting> self(this);
  QPointer<QWidget> picked(target);
  // The phase is fixed at the moment of the pick. In combat the reference is enough; in the buy
  // phase the widget itself must still exist, because its slot is read from it.
  auto cast = [self, skill, ref, picked, combat, copy_key] {
    if (!self || !self->_driver) return;
    if (combat) {
      self->submit_combat_skill(skill, ref);
    } else if (picked) {
      self->_resolve_buy_phase_skill(skill, picked, copy_key);
    }
  };
  if (own_hero && effect == "DEAL_DAMAGE" && _own_hero) {
    int64_t damage = dict_int(skill, "value", 0);
    // The question names the damage with spell power added: a value of 3 with a modifier of 2 asks
    // about 5 in combat, and about 3 in the buy phase.
    if (combat && _driver->get_state()) damage += _driver->get_state()->modifier(local_side(), "SPELL_POWER");
    // Cancelling has nothing to undo, since the aim was already cleared when the target was
    // picked.
    _own_hero->confirm_own_hero(int(std::max<int64_t>(0, damage)), cast, [] {});
    return;
  }
  cast();
}

// Buy-phase commands name a place on the player's board instead of a uid: a card in slot 2 gives
// kind "unit" with slot 2, a slot widget gives kind "slot". A card outside the player's zone gives
// an empty object.
Dict CombatTargeting::_buy_target_by_slot(QWidget* target) const {
  if (!target || !_board || !_board->player_zone) return Dict::object();
  if (qobject_cast<HeroUI*>(target)) return Dict{{"kind", "hero"}};
  if (auto* card = qobject_cast<CardUI*>(target)) {
    const int slot = _board->player_zone->slot_index_of(card);
    if (slot < 0) return Dict::object();
    return Dict{{"kind", "unit"}, {"slot", slot}};
  }
  const int slot = _board->player_zone->get_slot_index(target);
  if (slot >= 0) return Dict{{"kind", "slot"}, {"slot", slot}};
  return Dict::object();
}

void CombatTargeting::_resolve_buy_phase_skill(const Dict& skill, QWidget* target, const std::string& copy_source_key) {
  if (!skill.is_object() || skill.empty() || !_driver) return;
  // Only the seat (on the match model or on the server) casts: with neither, nothing runs.
  const CardMatchHooks& intents = CardMatchHooks::of(_board);
  if (!intents.intents()) return;
  // A target that has no place on the board goes out as an empty object, so the command is still
  // sent.
  Dict args{{"skill_id", dict_str(skill, "id", "")}, {"target", _buy_target_by_slot(target)}};
  // A copy names the unit it is made of by its slot.
  if (!copy_source_key.empty() && _board && _board->player_zone)
    for (CardUI* c : _board->player_zone->get_placed_cards())
      if (c->id == copy_source_key) args["source"] = _board->player_zone->slot_index_of(c);
  intents.send_buy_intent("cast_skill", args);
}

void CombatTargeting::resolve_play_target(CardUI* source, CardUI* chosen) {
  if (!source || !chosen || !_driver) return;
  // The seat resolves the card's effect and then offers its mutations; with no seat nothing runs.
  const CardMatchHooks& intents = CardMatchHooks::of(_board);
  if (!intents.intents()) return;
  // The command names the chosen ally by slot alone; source is only checked for being there.
  const int slot = _board && _board->player_zone ? _board->player_zone->slot_index_of(chosen) : -1;
  intents.send_buy_intent("choose_play_target", Dict{{"slot", slot}});
}

void CombatTargeting::_on_card_clicked(CardUI* card) {
  if (!card || card->health <= 0 || !_driver || !_driver->is_combat_active() || !_driver->is_local_turn()) return;
  if (_arrow && _arrow->is_targeting) {
    // Without a sticky arrow the pick comes from the arrow's own signal, so a click on a card must
    // not count as a second one.
    if (!_arrow->sticky) return;
    // Clicking the attacker again takes the attack back, as does a click on a card that may not be
    // picked.
    if (card == _attacker) {
      _clear_targeting_state();
      clear_attacker_selection();
    } else if (is_valid_target(card)) {
      // Takes the same path as the arrow's signal, so the two ways of picking cannot differ.
      _on_target_selected(card);
    } else {
      _clear_targeting_state();
      clear_attacker_selection();
    }
    return;
  }
  // With no arrow up, a click starts an attack only from a card in the player's own zone.
  if (_board && in_zone(card, _board->player_zone)) begin_attack(card);
}

void CombatTargeting::show_toast(const QString& text, double seconds) {
  CardMatchHooks::of(_board).show_warning(text, seconds);
}

void CombatTargeting::_warn_rejection(const std::string& code) {
  // Noted before the text is looked up, so last_warning_code() tells the refusal even when no
  // toast appears.
  _last_warning = code;
  if (code == CombatRules::ERR_INVALID_TARGET || code == CombatRules::ERR_INVALID_SKILL ||
      code == CombatRules::ERR_TARGET_PROTECTED) {
    if (_sounds) _sounds->play_sound(DENY_SOUND);
  }
  // The code completes the text key: "target_invisible" looks up
  // "ui.combat.reject.target_invisible". A code without a text shows no toast.
  const std::string key = "ui.combat.reject." + code;
  const I18nManager* i18n = ContentScope::of(_board).i18n;
  if (!i18n || !i18n->has_key(key)) return;
  QString text = QString::fromStdString(i18n->t(key, Dict{{"code", code}}));
  show_toast(text, WARNING_SEC);
}
