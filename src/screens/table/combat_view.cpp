// The combat view: the boards of the match screen for the combat driver, and
// the presentation of each combat event with the waits that pace a fight.
#include "screens/table/combat_view.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/text.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "screens/card/card_strike_anim.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/floating_text.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "screens/table/hit_juice.h"
#include "screens/table/phase_flow.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/match/combat_controller.h"

namespace {

bool has(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Takes the absolute value before adding the sign, so -3 and 3 both come out as "−3" with one true
// minus sign instead of a hyphen.
QString minus_text(int value) { return QString::fromUtf8("\u2212") + QString::number(std::abs(value)); }

// The rectangle is in screen coordinates, so widgets with different parents can be compared. The
// widget must not be null.
QRectF global_rect(const QWidget* w) { return QRectF(QPointF(w->mapToGlobal(QPoint(0, 0))), QSizeF(w->size())); }

}  // namespace

// The pacer gets a callable instead of a clock, so the clock is looked up from whatever board is
// bound at the time of the call and survives a later bind() or clear().
CombatView::CombatView(QObject* parent)
    : QObject(parent), _pacer(this, [this] { return FrameClock::of(board()); }) {
  setObjectName("CombatView");
}

CombatView::~CombatView() = default;

// ---------------------------------------------------------------- binding and lookup

void CombatView::set_driver(CombatController* driver) { _driver = driver; }

// The uid map is emptied because its entries point to cards of the previous board, and the
// pending-death mark is dropped so an old death cannot lengthen a pause on the new one.
void CombatView::bind(GameBoard* p_board, int p_local_side) {
  _zones.set_board(p_board);
  _local_side = p_local_side;
  _units.clear();
  _deaths_pending = false;
}

// Flying cards are landed while board() still gives a window to search. Once the board is unset,
// the lookups below return null and later events find nothing to draw on.
void CombatView::clear() {
  // A combat torn down mid-strike leaves no card lifted off its slot.
  if (board()) CardStrikeAnim::land_all(board()->window());
  _zones.set_board(nullptr);
  _units.clear();
  _deaths_pending = false;
}

// Sides are match sides, not screen positions: the local side maps to the player zone and every
// other value, including the -1 that callers use for a missing side, maps to the enemy zone.
// hero_ui_for follows the same rule.
CardDropZone* CombatView::zone_for(int side) const {
  if (!board()) return nullptr;
  return side == _local_side ? board()->player_zone : board()->enemy_zone;
}

HeroHUD* CombatView::hero_ui_for(int side) const {
  if (!board()) return nullptr;
  return side == _local_side ? board()->player_hero_ui : board()->enemy_hero_ui;
}

// An entry in _units is final. The driver's key is tried only when the uid has no entry at all, so
// a lent or summoned card takes precedence over the board lookup.
CardUI* CombatView::card_for(int uid) const {
  auto it = _units.find(uid);
  if (it != _units.end()) return it->second.data();
  if (_driver) return card_by_key(_driver->card_key_for(uid));
  return nullptr;
}

// The reverse of card_for. The map is searched first, then the driver's living units by instance
// key. Units with an empty key are skipped, or a card with an empty id would match the first of
// them. The result is -1 when nothing matches.
int CombatView::uid_for(const CardUI* card) const {
  if (!card) return -1;
  for (const auto& [uid, w] : _units)
    if (w == card) return uid;
  if (_driver && _driver->get_state())
    for (const CombatUnit* u : _driver->get_state()->all_living_units())
      if (!u->instance_key.empty() && u->instance_key == card->id) return u->uid;
  return -1;
}

// Turns a target description into the widget that shows it. Null is a normal result, for an
// unknown kind, an absent card or a slot index outside the zone, so callers have to check it.
QWidget* CombatView::control_for(const Dict& target) const {
  const std::string kind = dict_str(target, "kind");
  if (kind == CombatAction::KIND_UNIT) return card_for(dict_int(target, "uid", -1));
  if (kind == CombatAction::KIND_HERO) return hero_ui_for(dict_int(target, "side", -1));
  if (kind == CombatAction::KIND_SLOT) {
    CardDropZone* zone = zone_for(dict_int(target, "side", -1));
    const int index = dict_int(target, "slot", -1);
    if (!zone || index < 0 || index >= zone->max_slots()) return nullptr;
    return zone->get_slots()[size_t(index)];
  }
  return nullptr;
}

// Targets without a widget are dropped, so the result can be shorter than the input and its
// indexes need not match.
std::vector<QWidget*> CombatView::controls_for(const std::vector<Dict>& targets) const {
  std::vector<QWidget*> out;
  for (const Dict& t : targets)
    if (QWidget* w = control_for(t)) out.push_back(w);
  return out;
}

// The reverse of control_for. An empty object means the widget is no target. A card is answered as
// a unit before slots are considered, and a card whose uid is unknown gives the empty object
// rather than the slot it sits in.
Dict CombatView::target_for(QWidget* node) const {
  if (!node || !board()) return Dict::object();
  if (auto* card = qobject_cast<CardUI*>(node)) {
    const int uid = uid_for(card);
    return uid < 0 ? Dict::object() : CombatAction::target_unit(uid).to_dict();
  }
  const int other = _local_side == CombatState::SIDE_A ? CombatState::SIDE_B : CombatState::SIDE_A;
  if (node == board()->player_hero_ui) return Dict{{"kind", CombatAction::KIND_HERO}, {"side", _local_side}};
  if (node == board()->enemy_hero_ui) return Dict{{"kind", CombatAction::KIND_HERO}, {"side", other}};
  for (int side : {_local_side, other}) {
    CardDropZone* zone = zone_for(side);
    const int index = zone ? zone->get_slot_index(node) : -1;
    // The parent check accepts only a widget that is itself a direct child of the zone.
    if (index >= 0 && node->parentWidget() == zone)
      return Dict{{"kind", CombatAction::KIND_SLOT}, {"side", side}, {"slot", index}};
  }
  return Dict::object();
}

// Makes a uid resolve to the given card ahead of the driver's lookup. Passing null only removes
// the entry, which returns the uid to that lookup.
void CombatView::lend(int uid, CardUI* card) {
  _units.erase(uid);
  if (card) _units[uid] = card;
}

// The snapshot names its own unit, so the card comes from its uid and not from the event around
// it. A unit without a card is ignored.
void CombatView::sync_unit(const Dict& snapshot) {
  if (CardUI* card = card_for(dict_int(snapshot, "uid", -1))) card->apply_combat_snapshot(snapshot);
}

// ---------------------------------------------------------------- CombatBoard

void CombatView::sync_zone(Zone zone, const std::vector<UnitSnapshot>& units) {
  CardDropZone* z = _zones.zone(zone);
  if (!z) return;
  // A striker still flying back belongs to this board: home first, or it would
  // be missed, get a twin and land on top of it.
  CardStrikeAnim::land_all(z->window(), z);
  // The boards now follow a finished state; its uids are spent (the keys name the cards).
  _units.clear();
  _zones.sync_zone(zone, units);
}

QObject* CombatView::card_widget(const std::string& instance_key) const { return card_by_key(instance_key); }

// ---------------------------------------------------------------- state

int CombatView::phase() const { return CardMatchHooks::of(this).phase(); }

// The driver decides when there is one. Without it the answer comes from the match hooks around
// this view.
bool CombatView::in_combat() const { return _driver ? _driver->is_combat_active() : CardMatchHooks::of(this).combat_active(); }

// ---------------------------------------------------------------- effects

bool CombatView::shown(const QWidget* w) const { return w && w->isVisible(); }

// A null widget is allowed and simply means that end of the effect is absent; only a widget that
// exists but is hidden stops it. Empty effects are ignored too, so callers can pass on a lookup
// result without checking it.
void CombatView::play(const Dict& effect, QWidget* source, QWidget* target, bool reverse) {
  if (!effect.is_object() || effect.empty()) return;
  // A widget that is there but hidden shows nothing of the effect.
  if ((source && !source->isVisible()) || (target && !target->isVisible())) return;
  if (_player) _player->play_resolved(effect, source, target, reverse);
}

// Without a catalog the effect still carries its id and position, with an empty path, so the
// player receives the same shape of data either way.
Dict CombatView::named(const std::string& id, const std::string& position) const {
  if (_catalog) return _catalog->effect(id, position);
  return Dict{{"id", id}, {"path", ""}, {"position", position}};
}

// An effect without a position counts as TRAVEL. This also covers an empty effect: nothing is
// drawn, but callers still get a usable duration to wait.
double CombatView::travel_of(const Dict& effect) const {
  const std::string position = dict_str(effect, "position", "TRAVEL");
  if (_catalog) return _catalog->travel_duration(position);
  return position == "GATHER_TRAVEL" ? GATHER_SEC : PROJECTILE_SEC;
}

// The keywords come out in the order of EFFECT_KEYWORDS, not in the card's own order, and tags
// outside that list are left out.
std::vector<std::string> CombatView::keywords_of(const CardUI* card) const {
  std::vector<std::string> out;
  if (!card) return out;
  for (const std::string& k : EFFECT_KEYWORDS)
    if (card->has_tag(k)) out.push_back(k);
  return out;
}

// Without the window's effect overlay (a screen shown on its own) the fight's
// texts are plain labels.
void CombatView::plain_label(QWidget* host, QPoint centre, const QString& text, const QColor& color, int px) {
  // The label is a child of the host, which therefore owns it. The centre is expected in screen
  // coordinates, as both callers map it with mapToGlobal.
  if (!host) return;
  auto* label = new FloatingText(host);
  label->setup(centre, text, color, px);
  label->show();
}

// Hidden cards get no text. With a text maker around the card, the card shows the text itself;
// otherwise a plain label is placed over its centre.
void CombatView::text_over(CardUI* card, const QString& text, const QColor& color) {
  if (!card || !card->isVisible()) return;
  if (CardTextMaker::of(card)) return card->show_floating_text(text, color);
  plain_label(card->window(), card->mapToGlobal(QPoint(card->width() / 2, card->height() / 2)), text, color, 22);
}

// y_share is the fraction of the anchor's height measured from its top: 0.2 on an anchor 200
// pixels high puts the text 40 pixels down. Unlike text_over, this does not test visibility, so
// the callers do that first.
void CombatView::text_at(QWidget* anchor, double y_share, const QString& text, const QColor& color) {
  if (!anchor || text.isEmpty()) return;
  const QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2, int(anchor->height() * y_share)));
  const CardTextMaker* maker = CardTextMaker::of(anchor);
  if (maker && maker->make) maker->make(anchor->window(), at, text, color, 22);
  else plain_label(anchor->window(), at, text, color, 22);
}

// Extends the pacer's hold only for events that the player can see. What counts as seen depends on
// the type: gold must belong to the local side, hero events need a visible portrait, and the rest
// need a visible card.
void CombatView::update_hold(const Dict& event) {
  const std::string type = dict_str(event, "type");
  if (!has(FX_EVENT_TYPES, type) || type == "unit_summoned") return;  // a summon counts once placed
  // An update without a reason only refreshes numbers and shows no effect, so it must not lengthen
  // the hold.
  if (type == "unit_updated" && dict_str(event, "reason").empty()) return;
  bool counts = false;
  if (type == "gold_granted") {
    counts = dict_int(event, "side", -1) == _local_side;
  } else if (type == "hero_healed" || type == "hero_damaged" || type == "passive_fired") {
    counts = shown(hero_ui_for(dict_int(event, "side", -1)));
  } else if (type == "ability_fx" && dict_int(event, "source_uid", -1) < 0 && dict_int(event, "caster_side", -1) >= 0) {
    counts = shown(hero_ui_for(dict_int(event, "caster_side", -1)));
  } else {
    // The affected unit is tried first. Events that carry only a source, or whose unit has no
    // card, are judged by the source's card.
    CardUI* card = card_for(dict_int(event, "uid", -1));
    if (!card) card = card_for(dict_int(event, "source_uid", -1));
    counts = shown(card);
  }
  if (counts) _pacer.extend_hold();
}

double CombatView::fx_pending_sec() const { return _pacer.hold_left(); }

// Zero gets a plus sign, so both halves are always signed: 2 and -1 give "+2/−1", and 0 and 3 give
// "+0/+3".
QString CombatView::stats_delta_text(int d_attack, int d_health) {
  auto part = [](int v) { return v >= 0 ? "+" + QString::number(v) : minus_text(v); };
  return part(d_attack) + "/" + part(d_health);
}

// ---------------------------------------------------------------- present

void CombatView::present(const Dict& event, std::function<void()> done) {
  // The wrapper makes finish callable even when the caller passed no callback. A branch that waits
  // must return after handing finish on; falling through as well would call it a second time at
  // the end and advance the fight twice.
  Done finish = [done = std::move(done)] {
    if (done) done();
  };
  // This has to run before the event is applied, because a death or removal takes away the card
  // whose visibility is tested.
  update_hold(event);
  const std::string type = dict_str(event, "type");
  if (type == "combat_started") {
    _deaths_pending = false;
    _flown.clear();
    // Uids belong to one state: those of earlier fights and board operations name other units now.
    _units.clear();
    const Dict& units = dict::get(event, "units");
    if (units.is_array())
      for (const Dict& u : units) sync_unit(u);
    // Only a visible board costs the two-frame wait. A hidden one falls through and finishes at
    // once.
    if (board() && board()->isVisible()) return _pacer.after_frames(2, finish);
  } else if (type == "strike_started") {
    return present_strike(event, finish);
  } else if (type == "unit_updated" || type == "poison_applied" || type == "poison_tick" ||
             type == "poison_cleansed") {
    present_unit_update(event);
  } else if (type == "damage") {
    return present_damage(event, finish);
  } else if (type == "heal") {
    CardUI* card = card_for(dict_int(event, "uid", -1));
    // The snapshot is applied even when the amount is zero; only the text, glow and pulse depend
    // on real healing.
    sync_unit(dict::get(event, "unit"));
    const int amount = dict_int(event, "amount", 0);
    if (card && amount > 0) {
      text_over(card, "+" + QString::number(amount), COLOR_HEAL);
      play(named("heal_glow"), nullptr, card);
      card->pulse_health(COLOR_HEAL);
    }
  } else if (type == "hero_damaged") {
    return present_hero_damage(event, finish);
  } else if (type == "hero_healed") {
    play(named("heal_glow"), nullptr, hero_ui_for(dict_int(event, "side", -1)));
  } else if (type == "gold_granted") {
    present_gold(event);
  } else if (type == "tally_changed") {
    present_comeback(event);
  } else if (type == "passive_fired") {
    present_passive(event);
  } else if (type == "mutated") {
    CardUI* card = card_for(dict_int(event, "uid", -1));
    sync_unit(dict::get(event, "unit"));
    // The empty default tells whether a translated name exists, and that picks between the plain
    // line and the one with the name in it.
    const QString name = card_t(this, text::fmt("mutation.%s.name", {dict_str(event, "mutation_id")}), "");
    const QString line = name.isEmpty() ? card_t(this, "ui.combat.mutated_plain", "Mutated!")
                                        : card_t(this, "ui.combat.mutated", Dict{{"name", name.toStdString()}}, "{name}");
    text_over(card, line, COLOR_MUTATED);
    play(named("mutate_swirl"), nullptr, card);
  } else if (type == "creatures_lost") {
    CardUI* card = card_for(dict_int(event, "uid", -1));
    sync_unit(dict::get(event, "unit"));
    const int count = dict_int(event, "count", 1);
    text_over(card, card_t(this, "ui.combat.creatures_lost", Dict{{"count", count}}, minus_text(count).toStdString()),
              COLOR_DEBUFF);
  } else if (type == "unit_died") {
    present_death(event);
  } else if (type == "unit_removed") {
    present_removed(event);
  } else if (type == "unit_summoned") {
    present_summon(event);
  } else if (type == "unit_moved") {
    present_moved(event);
  } else if (type == "strike_ended") {
    return present_strike_ended(event, finish);
  } else if (type == "ability_fx") {
    return present_ability_fx(event, finish);
  } else if (type == "skill_used") {
    // The skill is over, so damage without a source that comes later is no longer drawn as a bolt
    // from this caster's portrait.
    _skill_caster = -1;
  } else if (type == "combat_ended") {
    // The death pause normally happens in present_strike_ended. This covers deaths that no strike
    // end has waited for, so the fight does not close over a running death animation.
    if (_deaths_pending) {
      _deaths_pending = false;
      return _pacer.after_sec(DEATH_RESOLVE_SEC, finish);
    }
  }
  finish();
}

// Sends the attacker's card at its target and calls done at the hit, not when the card is back
// home. The hit is then followed by the damage events, and present_strike_ended waits for the
// return flight.
void CombatView::present_strike(const Dict& event, Done done) {
  _deaths_pending = false;
  _flown.clear();
  _skill_caster = -1;
  const Dict& target = dict::get(event, "target");
  const int attacker_uid = dict_int(event, "attacker_uid", -1);
  // Remembers who is striking this hero, so present_hero_damage can tell the blow itself from
  // ability damage. It is set before the attacker's card is looked up and so holds even when no
  // flight is shown.
  if (dict_str(target, "kind") == CombatAction::KIND_HERO) _hero_strikes[dict_int(target, "side", -1)] = attacker_uid;
  QPointer<CardUI> attacker = card_for(attacker_uid);
  if (!attacker) return done();
  QPointer<QWidget> aim = control_for(target);
  // A target without a widget is replaced by the attacker's own rectangle, so the animation still
  // runs and its callback still comes.
  const QRectF aim_rect = global_rect(aim ? aim.data() : attacker.data());
  // The card's landing is posted; a view gone by then (the board torn down
  // mid-strike) has nothing left to present.
  attacker->animate_melee_attack(aim_rect, [this, self = QPointer<CombatView>(this), attacker, aim, done] {
    if (!self) return;
    // Both widgets are held by QPointer because either can be destroyed while the card is in the
    // air. The hit effects are skipped in that case, but done must still run.
    if (attacker && attacker->card_data) {
      if (_sounds) _sounds->play_card_sound(attacker->card_data->id, "hit");
      if (_catalog)
        play(_catalog->resolve_strike(keywords_of(attacker), attacker->card_data->attack_vfx, std::max(0, attacker->attack)),
             attacker, aim);
      if (attacker->attack >= HEAVY_DAMAGE_THRESHOLD && _player) _player->shake_screen();
    }
    done();
  });
}

// Closes the strike by dropping its hero and projectile marks, pausing, and then waiting for the
// attacker to land. The frame limit is handed to the pacer along with the card.
void CombatView::present_strike_ended(const Dict& event, Done done) {
  _hero_strikes.clear();
  _flown.clear();
  const int uid = dict_int(event, "attacker_uid", dict_int(event, "uid", -1));
  sync_unit(dict::get(event, "unit"));
  QPointer<CardUI> attacker = card_for(uid);
  // The pause is chosen before the flag is reset. Swapping these two lines would give every strike
  // the short settle time, even after a death.
  const double pause = _deaths_pending ? DEATH_RESOLVE_SEC : STRIKE_SETTLE_SEC;
  _deaths_pending = false;
  _pacer.after_sec(pause, [this, attacker, done] { _pacer.until_landed(attacker, FLIGHT_WAIT_MAX_FRAMES, done); });
}

void CombatView::present_unit_update(const Dict& event) {
  const std::string type = dict_str(event, "type");
  const std::string reason = dict_str(event, "reason");
  QPointer<CardUI> card = card_for(dict_int(event, "uid", -1));
  // The old stats must be read before sync_unit overwrites them. A card going from 3 to 5 attack
  // then reports a change of 2; read afterwards, the change would always be 0.
  const int before_attack = card ? card->attack : 0, before_health = card ? card->health : 0;
  sync_unit(dict::get(event, "unit"));
  if (!card) return;
  // The order of the tests matters: a broken carapace wins over everything, then the poison event
  // types, and only then the other reasons. Updates that match none have already been synced and
  // show nothing more.
  if (reason == "carapace_broken") {
    text_over(card, card_t(this, "ui.combat.carapace_broken", "Blocked!"), COLOR_CARAPACE);
    if (_catalog) play(_catalog->resolve_carapace_break(), nullptr, card);
    card->play_carapace_break();
  } else if (type == "poison_applied") {
    play(named("poison_splash"), nullptr, card);
  } else if (type == "poison_tick") {
    const int amount = dict_int(event, "amount", 0);
    // A converted tick did not take health as poison, so it refreshes the card without a loss
    // number or splash.
    if (amount > 0 && !dict_bool(event, "converted", false)) {
      text_over(card, "-" + QString::number(amount), COLOR_POISON);
      play(named("poison_splash"), nullptr, card);
    }
  } else if (type == "poison_cleansed") {
    play(named("heal_glow"), nullptr, card);
  } else if (reason == "stats") {
    present_stat_change(card, card->attack - before_attack, card->health - before_health);
  } else if (reason == "status") {
    if (_catalog) play(_catalog->resolve_status(dict_str(event, "status")), nullptr, card);
  } else if (reason == "stealth_revealed") {
    play(named("stealth_reveal"), nullptr, card);
  } else if (reason == "carapace_restored") {
    play(named("shield_up"), nullptr, card);
  } else if (reason == "regeneration") {
    play(named("heal_glow"), nullptr, card);
    card->pulse_health(COLOR_HEAL);
  } else if (reason == "infected") {
    play(named("poison_splash"), nullptr, card);
  } else if (reason == "creatures_added" || reason == "merged") {
    play(named("merge_flash"), nullptr, card);
  }
}

// Shows a stat change when the projectile that caused it arrives. If expect_landing announced a
// flight to this unit, the effect waits for the rest of it; otherwise it plays at once.
void CombatView::present_stat_change(CardUI* card_in, int d_attack, int d_health) {
  QPointer<CardUI> card = card_in;
  const int uid = uid_for(card);
  const double wait = _pacer.landing_wait(uid);
  const bool awaited = wait > 0;
  const bool buy_phase = !in_combat();
  auto show = [this, card, d_attack, d_health, awaited, buy_phase] {
    if (!card) return;
    if (_catalog) play(_catalog->resolve_stats_change(d_attack, d_health), nullptr, card);
    // During combat the number appears only for a change that was waited for, while outside combat
    // any non-zero change shows it. The colour follows the sum: +2/−1 and +1/−1 use the heal
    // colour, +1/−3 the debuff colour.
    if ((d_attack != 0 || d_health != 0) && (awaited || buy_phase))
      text_over(card, stats_delta_text(d_attack, d_health), d_attack + d_health >= 0 ? COLOR_HEAL : COLOR_DEBUFF);
  };
  if (awaited) _pacer.after_sec(wait, show);
  else show();
}

// Ability damage may need a projectile first, while other kinds show only the hit. The snapshot,
// numbers and impact are applied at once; the wait delays only done, and with it the next event.
void CombatView::present_damage(const Dict& event, Done done) {
  const int uid = dict_int(event, "uid", -1);
  const int source_uid = dict_int(event, "source_uid", -1);
  const std::string kind = dict_str(event, "kind");
  const int amount = dict_int(event, "amount", 0), dealt = dict_int(event, "dealt", 0);
  CardUI* target = card_for(uid);
  CardUI* source = card_for(source_uid);
  double wait = 0;
  if (kind == "ability") {
    auto flown = _flown.find(uid);
    // present_ability_fx may already have flown and waited for this projectile. If it sent one
    // from unit 3 to unit 7, _flown[7] is 3, and damage to 7 from source 3 does not fly or wait
    // again.
    const bool already = flown != _flown.end() && flown->second == source_uid;
    // A negative source together with a known caster means a hero skill, so the bolt starts from
    // that hero's portrait.
    if (!already && source_uid < 0 && _skill_caster >= 0 && target) {
      play(named("spell_bolt", "TRAVEL"), hero_ui_for(_skill_caster), target);
      _flown[uid] = source_uid;
      wait = HERO_BOLT_SEC;
    } else if (!already && source && target && source != target && source->card_data && _catalog) {
      play(_catalog->resolve_projectile("DEAL_DAMAGE", "", keywords_of(source),
                                    FactionDatabase::resolve_in(ContentScope::of(this).factions, source->card_data->faction), source->card_data->id),
           source, target);
      _flown[uid] = source_uid;
      wait = PROJECTILE_SEC;
    }
  }
  sync_unit(dict::get(event, "unit"));
  if (target) {
    // Attacks and abilities show the damage that was dealt, while retaliation and cleave show the
    // event's amount. Poison shows no number here, since present_unit_update does that on
    // poison_tick.
    if ((kind == "attack" || kind == "ability") && dealt > 0) {
      HitJuice::float_number(target, "-" + QString::number(dealt), COLOR_DAMAGE, dealt);
      HitJuice::impact(target, dealt);
    } else if ((kind == "retaliation" || kind == "cleave") && amount > 0) {
      HitJuice::float_number(target, "-" + QString::number(amount), kind == "cleave" ? COLOR_CLEAVE : COLOR_DAMAGE,
                             amount);
      HitJuice::impact(target, amount);
    }
    if (kind == "ability") {
      // A flight stands in for the impact effect, whether it was started above or by
      // present_ability_fx. Erasing the mark uses it up, so the next hit from the same source gets
      // its own projectile.
      if (_flown.count(uid)) _flown.erase(uid);
      else play(named("spell_bolt", "TARGET"), nullptr, target);
    } else if (kind != "poison" && _catalog) {
      play(_catalog->resolve_damage(kind, amount), nullptr, target);
    }
    if (source && kind == "attack" && dealt > 0 && source->has_tag("vampirism") && _catalog)
      play(_catalog->resolve_vampirism(), target, source, true);
  }
  _pacer.after_sec(wait, done);
}

// Chooses between three pictures: the blow of a running strike, a projectile from a card or the
// opposing hero, and a bolt effect on the portrait when no origin is known.
void CombatView::present_hero_damage(const Dict& event, Done done) {
  const int side = dict_int(event, "side", -1);
  const int source_uid = dict_int(event, "source_uid", -1);
  const int amount = dict_int(event, "amount", 0);
  QPointer<HeroHUD> portrait = hero_ui_for(side);
  auto strike = _hero_strikes.find(side);
  // The attacker's card has just flown into this portrait, so only the impact is shown. A
  // projectile here would show the same blow twice and add a needless wait.
  if (strike != _hero_strikes.end() && strike->second == source_uid) {
    if (portrait) HitJuice::impact(portrait, amount, true);
    return done();
  }
  CardUI* source = card_for(source_uid);
  double wait = 0;
  const int other = side == CombatState::SIDE_A ? CombatState::SIDE_B : CombatState::SIDE_A;
  if (source && source->card_data && portrait) {
    if (_catalog)
      play(_catalog->resolve_projectile("DEAL_DAMAGE", "", keywords_of(source),
                                    FactionDatabase::resolve_in(ContentScope::of(this).factions, source->card_data->faction), source->card_data->id),
           source, portrait);
    wait = PROJECTILE_SEC;
  } else if (_skill_caster == other && portrait) {
    play(named("spell_bolt", "TRAVEL"), hero_ui_for(other), portrait);
    wait = PROJECTILE_SEC;
  } else {
    play(named("spell_bolt", "TARGET"), nullptr, portrait);
  }
  // The impact is delayed until the projectile arrives, and the portrait may be destroyed by then,
  // hence the QPointer. With a wait of 0 no projectile is in the air.
  _pacer.after_sec(wait, [portrait, amount, done] {
    if (portrait) HitJuice::impact(portrait, amount, true);
    done();
  });
}

// The same time goes to the pacer, where present_stat_change reads it back, and to the card's stat
// labels, so that the numbers and the effect keep step with the projectile.
void CombatView::expect_landing(int target_uid, double seconds) {
  _pacer.expect_landing(target_uid, seconds);
  if (CardUI* card = card_for(target_uid)) card->hold_stat_labels(seconds);
}

// Titles appear only in the combat phase, for visible sources and for effects outside
// PLAIN_EFFECTS. The throttle key joins unit and effect, such as "7:DEAL_DAMAGE", so different
// effects of one unit do not suppress each other.
void CombatView::ability_title(CardUI* source, const std::string& effect, int source_uid) {
  if (!source || !source->isVisible() || effect.empty() || has(PLAIN_EFFECTS, effect)) return;
  if (phase() != phase_value(MatchPhase::COMBAT)) return;
  if (_pacer.throttled(text::fmt("%d:%s", {std::to_string(source_uid), effect}))) return;
  // An effect without a translation yields an empty title, which text_at drops, so a new effect
  // needs no entry here.
  const QString title = card_t(this, text::fmt("ability.title.%s", {effect}), "");
  text_at(source, 0.18, title, COLOR_ABILITY);
}

// Draws an ability on its way to its target, before the events that carry its result. A projectile
// is recorded in _flown and announced through expect_landing, so present_damage does not repeat it
// and present_stat_change waits for it. The sound plays even when nothing is visible.
void CombatView::present_ability_fx(const Dict& event, Done done) {
  const std::string sound = dict_str(event, "sound_effect");
  if (!text::trim(sound).empty() && _sounds) _sounds->play_path(sound);
  const int source_uid = dict_int(event, "source_uid", -1), target_uid = dict_int(event, "target_uid", -1);
  const int caster_side = dict_int(event, "caster_side", -1);
  const std::string effect = dict_str(event, "effect"), status = dict_str(event, "status");
  const Dict& authored = dict::get(event, "vfx");
  const bool has_path = authored.is_object() && !text::trim(dict_str(authored, "path")).empty();
  CardUI* source = card_for(source_uid);
  CardUI* target = card_for(target_uid);
  if ((source && !source->isVisible()) || (target && !target->isVisible())) return done();
  ability_title(source, effect, source_uid);
  if (source_uid < 0 && caster_side >= 0) {
    // Set before the visibility test, because the damage events that follow need the caster even
    // if this effect is not drawn.
    _skill_caster = caster_side;
    HeroHUD* portrait = hero_ui_for(caster_side);
    if (!shown(portrait)) return done();
    if (!target) {
      if (_catalog) play(_catalog->resolve_ability_fx(authored, true), nullptr, portrait);
      return done();
    }
    // Only effects without an authored path fly as a projectile from the portrait. One with a path
    // leaves this block and is played by resolve_ability_fx at the end.
    if (!has_path) {
      if (effect == "SACRIFICE_HEAL_HERO" || effect == "SACRIFICE_HEAL_MAX") {
        // For a sacrifice the unit comes first and the portrait second, with the reverse flag set,
        // unlike the projectile below that starts at the portrait.
        if (_catalog) play(_catalog->resolve_vampirism(), target, portrait, true);
      } else if (_catalog) {
        play(_catalog->resolve_projectile(effect, status, {}, "", ""), portrait, target);
      }
      _flown[target_uid] = source_uid;
      expect_landing(target_uid, PROJECTILE_SEC);
      return _pacer.after_sec(PROJECTILE_SEC, done);
    }
  } else if (source && target && source_uid != target_uid && source->card_data) {
    Dict projectile;
    // Two cards have bolts of their own: the first uses it for every effect, the second only for
    // DEAL_DAMAGE. All others ask the catalog. Without a catalog the projectile stays empty and
    // play ignores it, but the travel time is still waited.
    if (source->card_data->id == "card_1065") projectile = named("shadow_bolt", "GATHER_TRAVEL");
    else if (source->card_data->id == "card_4010" && effect == "DEAL_DAMAGE") projectile = named("fire_bolt", "TRAVEL");
    else if (_catalog)
      projectile = _catalog->resolve_projectile(effect, status, keywords_of(source),
                                            FactionDatabase::resolve_in(ContentScope::of(this).factions, source->card_data->faction),
                                            source->card_data->id);
    play(projectile, source, target);
    const double travel = travel_of(projectile);
    _flown[target_uid] = source_uid;
    expect_landing(target_uid, travel);
    // The wait comes from the pacer, which is given the source and the projectile's id, or the
    // effect name when there is no id. It need not equal the travel time announced to the target.
    return _pacer.after_sec(_pacer.flight_wait(source_uid, dict_str(projectile, "id", effect), travel), done);
  }
  // Plain damage without an authored effect is left to the damage event, which draws its own
  // projectile or impact. Playing something here would show it twice.
  if (!has_path && (effect == "DEAL_DAMAGE" || effect == "ECHO_STRIKE")) return done();
  if (_catalog) play(_catalog->resolve_ability_fx(authored, source_uid == target_uid), source, target);
  done();
}

void CombatView::present_gold(const Dict& event) {
  if (dict_int(event, "side", -1) != _local_side || !board()) return;
  CardUI* source = card_for(dict_int(event, "source_uid", -1));
  // The bound screen's gold counter, which its phase flow holds while the coin flies.
  QWidget* counter = board()->gold_anchor();
  // The coin needs two visible ends. If either is missing, the counter is not held and updates
  // without an animation.
  if (!shown(source) || !shown(counter)) return;
  text_over(source, "+" + QString::number(dict_int(event, "amount", 0)), COLOR_GOLD);
  if (PhaseFlow* flow = PhaseFlow::of(board())) flow->hold_gold_display(GOLD_HOLD_SEC);
  play(named("gold_bolt", "TRAVEL"), source, counter);
}

void CombatView::present_comeback(const Dict& event) {
  // Only a real gain is announced, but the text shows the running total: a step of 1 that brings
  // the tally to 3 reads "+3" in the fallback text.
  if (dict_str(event, "key") != "comeback" || dict_int(event, "amount", 0) <= 0) return;
  if (dict_int(event, "side", -1) != _local_side) return;
  HeroHUD* portrait = hero_ui_for(_local_side);
  if (!shown(portrait)) return;
  text_at(portrait, 0.2, card_t(this, "ui.combat.comeback", Dict{{"gold", dict_int(event, "total", 0)}}, "+{gold}"),
          COLOR_GOLD);
}

void CombatView::present_passive(const Dict& event) {
  const int side = dict_int(event, "side", -1);
  const std::string skill_id = dict_str(event, "skill_id");
  HeroHUD* portrait = hero_ui_for(side);
  if (skill_id.empty() || !shown(portrait)) return;
  // The key holds side and skill, such as "hero:0:" followed by the skill id, so both heroes can
  // show the same passive without blocking each other.
  if (_pacer.throttled(text::fmt("hero:%d:%s", {std::to_string(side), skill_id}))) return;
  play(named("spell_aura"), nullptr, portrait);
  const QString name = QString::fromStdString(HeroDatabase::skill_name(ContentScope::of(this).i18n, Dict{{"id", skill_id}}));
  // The suffix is 9 characters long. The size test requires something before it and keeps the
  // unsigned subtraction from wrapping: "war_comeback" has 12 characters, so the comparison starts
  // at index 3.
  const bool comeback = dict_str(event, "trigger") == "COMEBACK" && skill_id.size() > 9 &&
                        skill_id.compare(skill_id.size() - 9, 9, "_comeback") == 0;
  if (comeback)
    text_at(portrait, 0.05, card_t(this, "ui.combat.comeback_skill", Dict{{"name", name.toStdString()}}, "{name}"),
            COLOR_GOLD);
  else
    text_at(portrait, 0.05, name, COLOR_ABILITY);
}

// The last snapshot, sound and effects come while the card is still in its slot. It is then
// detached before the death animation, so the dying card does not occupy the slot. Dropping the
// uid stops later events from finding it through the map.
void CombatView::present_death(const Dict& event) {
  const int uid = dict_int(event, "uid", -1);
  CardUI* card = card_for(uid);
  if (!card) return;
  sync_unit(dict::get(event, "unit"));
  if (_sounds && card->card_data) _sounds->play_card_sound(card->card_data->id, "death");
  play(named("death_burst"), nullptr, card);
  HitJuice::killing_blow(card);
  card->detach_from_slot();
  card->play_death_animation();
  _units.erase(uid);
  // Makes the next strike end, or the end of combat, wait long enough for the death animation.
  _deaths_pending = true;
}

void CombatView::present_removed(const Dict& event) {
  const int uid = dict_int(event, "uid", -1);
  CardUI* card = card_for(uid);
  if (!card) return;
  // This must come before the card is unparented: setParent(nullptr) hides a widget, and play
  // skips hidden ones.
  if (dict_str(event, "reason") == "sold") play(named("gold_coins"), nullptr, card);
  card->setParent(nullptr);
  _units.erase(uid);
  delete card;
}

// Builds the card, places it, and only then gives it its identity and registers its uid. Unknown
// card ids are ignored, as is a missing zone.
void CombatView::present_summon(const Dict& event) {
  CardDropZone* zone = zone_for(dict_int(event, "side", -1));
  const std::string card_id = dict_str(event, "card_id");
  const Dict& unit = dict::get(event, "unit");
  if (!zone || !ContentScope::of(this).cards || !ContentScope::of(this).cards->get_card(card_id)) return;
  const int slot = dict_int(event, "slot", -1);
  CardUI* card = _zones.new_card(card_id, unit, false);
  // A taken or negative slot ends the summon. The card is not in _units yet, so deleting it leaves
  // no entry behind.
  if (!zone->place_card_quietly(card, slot) || slot < 0) {
    Log::warning(text::fmt("CombatView: slot %d busy for summoned '%s'.", {std::to_string(slot), card_id}));
    delete card;
    return;
  }
  const int uid = dict_int(event, "uid", -1);
  std::string key = dict_str(unit, "instance_key");
  // The card's key comes from the snapshot, then from the driver, and is newly made only as a last
  // resort, because card_for and uid_for match driver units to cards by this key.
  if (key.empty() && _driver) key = _driver->card_key_for(uid);
  card->id = key.empty() ? _zones.new_key() : key;
  _units[uid] = card;
  card->apply_combat_snapshot(unit);
  // update_hold skips summons because the card did not exist at that point, so the hold is
  // extended here.
  if (shown(card)) _pacer.extend_hold();
  play(named("summon_portal"), nullptr, card);
}

// Moves a card only into an existing, empty slot, possibly in another zone. Its origin is noted
// first, since it could not be found once the card is unparented.
void CombatView::present_moved(const Dict& event) {
  const int uid = dict_int(event, "uid", -1);
  CardUI* card = card_for(uid);
  CardDropZone* to = zone_for(dict_int(event, "side", -1));
  if (!card || !to) return;
  CardDropZone* from = CardDropZone::source_zone_of(card);
  const int from_slot = from ? from->slot_index_of(card) : -1;
  const int slot = dict_int(event, "slot", -1);
  if (slot >= 0 && slot < to->max_slots() && !to->get_card_in_slot(to->get_slots()[size_t(slot)])) {
    card->setParent(nullptr);
    to->place_card_quietly(card, slot);
    sync_unit(dict::get(event, "unit"));
    play(named("summon_portal"), nullptr, card);
    return;
  }
  // A taken (or missing) slot: the card stays in its own slot and the boards
  // follow the state again, so nothing is left lifted outside every slot.
  Log::warning(text::fmt("CombatView: slot %d busy for moved unit %d; resynchronising.",
                         {std::to_string(slot), std::to_string(uid)}));
  if (from && from_slot >= 0 && from->slot_index_of(card) != from_slot) from->place_card_quietly(card, from_slot);
  resync_slots(CombatState::SIDE_A);
  resync_slots(CombatState::SIDE_B);
}

// Brings one side's cards to the slots given by the state, preferring the state source over the
// driver. All misplaced cards are lifted before any is placed: if two cards have to swap slots 0
// and 1, moving them one by one would find each target slot taken.
void CombatView::resync_slots(int side) {
  const CombatState* state = _state_source ? _state_source->state() : (_driver ? _driver->get_state() : nullptr);
  CardDropZone* zone = zone_for(side);
  if (!state || !zone) return;
  std::vector<std::pair<CardUI*, int>> moves;
  for (const CombatUnit* u : state->living_units(side)) {
    CardUI* card = card_for(u->uid);
    // Dying cards and cards in melee flight are left to their animations.
    if (!card || card->is_dying() || card->is_in_melee_flight()) continue;
    if (CardDropZone::source_zone_of(card) == zone && zone->slot_index_of(card) == u->slot) continue;
    moves.emplace_back(card, u->slot);
  }
  std::vector<std::pair<CardUI*, std::pair<CardDropZone*, int>>> homes;
  for (auto& [card, slot] : moves) {
    CardDropZone* z = CardDropZone::source_zone_of(card);
    // The old place has to be read before the card is unparented. homes is filled in the same
    // order as moves, which lets the loop below use one index for both.
    homes.push_back({card, {z, z ? z->slot_index_of(card) : -1}});
    card->setParent(nullptr);
  }
  for (size_t i = 0; i < moves.size(); ++i) {
    auto [card, slot] = moves[i];
    if (zone->place_card_quietly(card, slot)) continue;
    auto [z, old] = homes[i].second;
    // A card that cannot take its slot goes back to its old one, then to the first empty slot of
    // its old zone. It is deleted only when both fail or it had no zone, as it would otherwise be
    // left without a parent.
    if (!(z && z->place_card_quietly(card, old)) && !(z && z->place_card_quietly(card, z->get_slot_index(z->_find_first_empty_slot()))))
      delete card;
  }
}
