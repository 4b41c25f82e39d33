/*
 * Turns the match messages into Dicts for the wire and back into typed records. On the way out,
 * to_dict leaves out most optionals that are unset; on the way in, from_dict reads key by key
 * through the strict wire readers. The buy state starts at BuySnapshot::of, which copies a seat's
 * view, and travels as a plain Dict inside BuyStatePayload until snapshot() parses it. Three
 * payloads also keep unknown keys in extra, which rest_of collects and put_rest writes back. A new
 * field therefore has to be added in both directions, and to the name list given to rest_of where
 * there is one.
 */
#include "model/net/match_messages.h"

#include <algorithm>
#include <limits>

#include "model/net/wire_fields.h"

namespace {

// Top of the range for client_seq, so that a larger number reads as absent instead of overflowing
// the int it is stored in.
constexpr int64_t SEQ_MAX = std::numeric_limits<int>::max();

// Every key but the record's own, as it came.
Dict rest_of(const Dict& p, std::initializer_list<const char*> own) {
  // The keys a reader knows are dropped by name, whatever type their value had. A round sent as
  // the text "3" is thus neither parsed nor kept in extra, and does not come back when the payload
  // is written again.
  Dict out = Dict::object();
  if (!p.is_object()) return out;
  for (auto it = p.begin(); it != p.end(); ++it)
    if (std::none_of(own.begin(), own.end(), [&](const char* k) { return it.key() == k; })) out[it.key()] = *it;
  return out;
}

// Has to run last in a to_dict: a key already written wins over the one in extra. With round 3
// written and an extra of {"round": 9, "pairs": []}, only pairs is added.
void put_rest(Dict& d, const Dict& extra) {
  if (!extra.is_object()) return;
  for (auto it = extra.begin(); it != extra.end(); ++it)
    if (!d.contains(it.key())) d[it.key()] = *it;
}

// Gives {} unless the pending choice is a mutation. While one is open the remaining count is at
// least 1: drafts_left 0 goes out as 1, drafts_left 3 as 3.
Dict pending_mutation_of(const std::optional<PendingChoice>& pending) {
  if (!pending || pending->kind != PendingChoice::Kind::MUTATION) return Dict::object();
  return Dict{{"options", wire::text_list(pending->options)}, {"remaining", std::max(1, pending->drafts_left)}};
}

// A pending choice has a single kind, so BuySnapshot::of fills at most one of this object and the
// one from pending_mutation_of.
Dict pending_play_target_of(const std::optional<PendingChoice>& pending) {
  if (!pending || pending->kind != PendingChoice::Kind::PLAY_TARGET) return Dict::object();
  return Dict{{"source_key", pending->instance_key}};
}

}  // namespace

// ---- the buy state

BuySnapshot BuySnapshot::of(const SeatView& view) {
  const OwnSeatView& o = view.own;
  BuySnapshot s;
  s.gold = o.economy.gold;
  s.income = o.economy.income;
  s.income_bonus = o.economy.income_bonus;
  s.income_growth = o.economy.income_growth;
  s.tavern_tier = o.economy.tavern_tier;
  s.upgrade_cost = o.economy.upgrade_cost;
  s.frozen = o.economy.frozen;
  s.free_rerolls_used = o.economy.free_rerolls_used;
  s.blood_price_used = o.economy.blood_price_used;
  s.buy_discount_used = o.economy.buy_discount_used;
  s.skill_points = o.hero.skill_points;
  s.hero_id = o.hero.hero_id;
  s.unlocked_skills = o.hero.unlocked_ids;
  s.used_skills = o.hero.used_skills;
  s.tally = o.economy.tally.to_dict();
  s.hero_max_hp = o.hero.max_hp();
  s.hero_hp = o.hero.hp;
  s.level = o.hero.level;
  s.total_xp = o.hero.total_xp;
  s.xp = o.hero.xp;
  s.racial_row = o.rows.racial;
  s.general_row = o.rows.general;
  for (const CombatUnit& u : o.board) {
    Dict unit = u.to_dict();
    // Set after u.to_dict(), so that slot and instance_key come from the unit itself even if that
    // Dict already has keys of these names.
    unit["slot"] = u.slot;
    unit["instance_key"] = u.instance_key;
    s.board.push_back(std::move(unit));
  }
  s.pending_mutation = pending_mutation_of(o.pending);
  s.pending_play_target = pending_play_target_of(o.pending);
  s.ended_turn = o.ended_turn;
  s.gold_spent = o.stats.gold_spent;
  s.quotes = view.quotes;
  return s;
}

// Unset scalars are left out, while the lists, the tally and the two pending objects are always
// written, empty if need be. A list that has become empty must reach the client as such, since the
// client does not keep an older one.
Dict BuySnapshot::to_dict() const {
  Dict s = Dict::object();
  wire::put(s, "gold", gold);
  wire::put(s, "income", income);
  wire::put(s, "income_bonus", income_bonus);
  wire::put(s, "income_growth", income_growth);
  wire::put(s, "tavern_tier", tavern_tier);
  wire::put(s, "upgrade_cost", upgrade_cost);
  wire::put(s, "frozen", frozen);
  wire::put(s, "free_rerolls_used", free_rerolls_used);
  wire::put(s, "blood_price_used", blood_price_used);
  wire::put(s, "buy_discount_used", buy_discount_used);
  wire::put(s, "skill_points", skill_points);
  wire::put(s, "hero_id", hero_id);
  s["unlocked_skills"] = wire::text_list(unlocked_skills);
  s["used_skills"] = wire::text_list(used_skills);
  // The Dict members are public and can hold any JSON value, so a null or an array goes out as {}.
  // The two pending objects below get the same check.
  s["tally"] = tally.is_object() ? tally : Dict::object();
  wire::put(s, "hero_max_hp", hero_max_hp);
  wire::put(s, "hero_hp", hero_hp);
  wire::put(s, "level", level);
  wire::put(s, "total_xp", total_xp);
  wire::put(s, "xp", xp);
  s["racial_row"] = wire::text_list(racial_row);
  s["general_row"] = wire::text_list(general_row);
  s["board"] = wire::dict_list(board);
  s["pending_mutation"] = pending_mutation.is_object() ? pending_mutation : Dict::object();
  s["pending_play_target"] = pending_play_target.is_object() ? pending_play_target : Dict::object();
  wire::put(s, "ended_turn", ended_turn);
  wire::put(s, "gold_spent", gold_spent);
  if (quotes) s["quotes"] = quotes->to_dict();
  return s;
}

// A scalar that is absent or of the wrong type stays unset instead of turning into 0, since 0 gold
// is a real value. The tally is filtered counter by counter: {"a": 2, "b": 1.5, "c": "x"} keeps
// only a.
BuySnapshot BuySnapshot::from_dict(const Dict& d) {
  BuySnapshot s;
  s.gold = wire::whole(d, "gold");
  s.income = wire::whole(d, "income");
  s.income_bonus = wire::whole(d, "income_bonus");
  s.income_growth = wire::whole(d, "income_growth");
  // The lower bound is 1, so a tier of 0 reads as absent, while the fields read with a bound of 0
  // accept it.
  s.tavern_tier = wire::whole(d, "tavern_tier", 1);
  s.upgrade_cost = wire::whole(d, "upgrade_cost");
  s.frozen = wire::flag(d, "frozen");
  s.free_rerolls_used = wire::whole(d, "free_rerolls_used", 0);
  s.blood_price_used = wire::whole(d, "blood_price_used", 0);
  s.buy_discount_used = wire::flag(d, "buy_discount_used");
  s.skill_points = wire::whole(d, "skill_points", 0);
  s.hero_id = wire::text(d, "hero_id");
  s.unlocked_skills = wire::texts(d, "unlocked_skills");
  s.used_skills = wire::texts(d, "used_skills");
  // Named counters: whole numbers only.
  if (const std::optional<Dict> tally = wire::object(d, "tally"))
    for (auto it = tally->begin(); it != tally->end(); ++it)
      if (auto n = wire::whole(*tally, it.key().c_str())) s.tally[it.key()] = *n;
  s.hero_max_hp = wire::whole(d, "hero_max_hp", 0);
  s.hero_hp = wire::whole(d, "hero_hp");
  s.level = wire::whole(d, "level", 0);
  s.total_xp = wire::whole(d, "total_xp", 0);
  s.xp = wire::whole(d, "xp", 0);
  s.racial_row = wire::texts(d, "racial_row");
  s.general_row = wire::texts(d, "general_row");
  s.board = wire::objects(d, "board");
  // An absent or mistyped choice becomes {}, which is also how "nothing pending" is sent, so a
  // reader cannot tell the two apart.
  s.pending_mutation = wire::object(d, "pending_mutation").value_or(Dict::object());
  s.pending_play_target = wire::object(d, "pending_play_target").value_or(Dict::object());
  s.ended_turn = wire::flag(d, "ended_turn");
  s.gold_spent = wire::whole(d, "gold_spent", 0);
  if (const std::optional<Dict> q = wire::object(d, "quotes")) s.quotes = SeatQuotes::from_dict(*q);
  return s;
}

Dict OpponentSummary::to_dict() const {
  Dict d{{"hero_id", hero_id}, {"hero_hp", hero_hp}, {"gold_edge", gold_edge}, {"tavern_early", tavern_early}};
  wire::put(d, "is_ghost", is_ghost);
  wire::put(d, "side", side);
  wire::put(d, "ghost_source", ghost_source);
  return d;
}

OpponentSummary OpponentSummary::from_dict(const Dict& d) {
  OpponentSummary o;
  o.hero_id = wire::text(d, "hero_id").value_or("");
  o.hero_hp = wire::whole(d, "hero_hp").value_or(0);
  o.gold_edge = wire::whole(d, "gold_edge").value_or(0);
  o.tavern_early = wire::flag(d, "tavern_early").value_or(false);
  o.is_ghost = wire::flag(d, "is_ghost");
  // For side and ghost_source, -1 is the lowest value accepted. It comes through as a set value,
  // distinct from an unset one, while -2 reads as absent.
  o.side = wire::whole(d, "side", -1);
  o.ghost_source = wire::whole(d, "ghost_source", -1);
  return o;
}

Dict BuyStatePayload::to_dict() const {
  Dict p = Dict::object();
  wire::put(p, "round", round);
  p["state"] = state.is_object() ? state : Dict::object();
  // A missing opponent goes out as {}. from_dict finds an object there and builds an
  // OpponentSummary with an empty hero_id, so after a round trip it is the empty hero_id, not an
  // unset optional, that says there is no opponent.
  p["opponent"] = opponent ? opponent->to_dict() : Dict::object();
  wire::put(p, "deadline_sec", deadline_sec);
  wire::put(p, "waiting_fights", waiting_fights);
  p["events"] = wire::dict_list(events);
  put_rest(p, extra);
  return p;
}

BuyStatePayload BuyStatePayload::from_dict(const Dict& p) {
  BuyStatePayload b;
  b.round = wire::whole(p, "round", 0);
  // Kept unparsed, so keys that BuySnapshot does not know survive here. The state's own fields are
  // checked only when snapshot() is called.
  b.state = wire::object(p, "state").value_or(Dict::object());
  if (const std::optional<Dict> o = wire::object(p, "opponent")) b.opponent = OpponentSummary::from_dict(*o);
  b.deadline_sec = wire::number(p, "deadline_sec");
  b.waiting_fights = wire::flag(p, "waiting_fights");
  b.events = wire::objects(p, "events");
  // This list must name each key read above. One left out would also land in extra, and be written
  // back from there whenever its own field was unset.
  b.extra = rest_of(p, {"round", "state", "opponent", "deadline_sec", "waiting_fights", "events"});
  return b;
}

// ---- answers

Dict BuyAnswer::to_dict() const {
  // The error is blanked when ok is true, so a leftover text in the record cannot go out with a
  // success.
  return Dict{{"intent", intent},
              {"ok", ok},
              {"error", ok ? std::string() : error},
              {"events", wire::dict_list(events)},
              {"client_seq", client_seq},
              {"state", state.is_object() ? state : Dict::object()}};
}

BuyAnswer BuyAnswer::from_dict(const Dict& p) {
  BuyAnswer a;
  a.intent = wire::text(p, "intent").value_or("");
  // A missing or non-boolean ok counts as success, so a refusal has to carry an explicit false.
  a.ok = wire::flag(p, "ok").value_or(true);
  a.error = wire::text(p, "error").value_or("");
  a.events = wire::objects(p, "events");
  a.client_seq = wire::whole(p, "client_seq", 0, SEQ_MAX).value_or(0);
  a.state = wire::object(p, "state").value_or(Dict::object());
  return a;
}

Dict HeroAnswer::to_dict(bool rejected) const {
  Dict d{{"hero_id", hero_id}};
  // Written for a rejection only, even if the record holds a reason; from_dict then reads the
  // missing key as an empty text.
  if (rejected) d["reason"] = reason;
  return d;
}

HeroAnswer HeroAnswer::from_dict(const Dict& p) {
  return HeroAnswer{wire::text(p, "hero_id").value_or(""), wire::text(p, "reason").value_or("")};
}

// ---- the fight

Dict CombatStartPayload::to_dict() const {
  // Starts as an array, so a fight without heroes sends [] and not null.
  Dict heroes_list = Dict::array();
  for (const FightHero& h : heroes) heroes_list.push_back(Dict{{"side", h.side}, {"hero_id", h.hero_id}, {"hp", h.hp}});
  Dict p = Dict::object();
  wire::put(p, "round", round);
  p["side"] = side;
  p["initial_state"] = initial_state;
  p["state"] = state;
  p["events"] = wire::dict_list(events);
  p["heroes"] = std::move(heroes_list);
  wire::put(p, "is_ghost", is_ghost);
  p["resumed"] = resumed;
  put_rest(p, extra);
  return p;
}

CombatStartPayload CombatStartPayload::from_dict(const Dict& p) {
  CombatStartPayload c;
  c.round = wire::whole(p, "round", 0);
  // Only 0 and 1 are accepted; a 2 or a missing side reads as side 0.
  c.side = wire::whole(p, "side", 0, 1).value_or(0);
  c.initial_state = wire::object(p, "initial_state").value_or(Dict::object());
  c.state = wire::object(p, "state").value_or(Dict::object());
  c.events = wire::objects(p, "events");
  // Entries that are no objects are skipped, but an object with bad or missing fields still adds a
  // hero, with side 0, an empty hero_id or hp 0 in their place.
  for (const Dict& h : wire::objects(p, "heroes"))
    c.heroes.push_back(FightHero{wire::whole(h, "side", 0, 1).value_or(0), wire::text(h, "hero_id").value_or(""),
                                 wire::whole(h, "hp").value_or(0)});
  c.is_ghost = wire::flag(p, "is_ghost");
  c.resumed = wire::flag(p, "resumed").value_or(false);
  c.extra = rest_of(p, {"round", "side", "initial_state", "state", "events", "heroes", "is_ghost", "resumed"});
  return c;
}

Dict CombatEventsPayload::to_dict() const {
  Dict p{{"action", action}, {"state", state}, {"events", wire::dict_list(events)}};
  wire::put(p, "client_seq", client_seq);
  put_rest(p, extra);
  return p;
}

CombatEventsPayload CombatEventsPayload::from_dict(const Dict& p) {
  CombatEventsPayload c;
  c.action = wire::object(p, "action").value_or(Dict::object());
  c.state = wire::object(p, "state").value_or(Dict::object());
  c.events = wire::objects(p, "events");
  // Stays optional, unlike in BuyAnswer and ActionRejected, where a missing number becomes 0. Its
  // absence tells a client that the move does not answer an action of its own.
  c.client_seq = wire::whole(p, "client_seq", 0, SEQ_MAX);
  c.extra = rest_of(p, {"action", "state", "events", "client_seq"});
  return c;
}

Dict ActionRejected::to_dict() const { return Dict{{"error", error}, {"detail", detail}, {"client_seq", client_seq}}; }

// The braces fill the members by position, so the order must follow the declaration: error,
// detail, client_seq. Swapping the two texts would still compile.
ActionRejected ActionRejected::from_dict(const Dict& p) {
  return ActionRejected{wire::text(p, "error").value_or(""), wire::text(p, "detail").value_or(""),
                        wire::whole(p, "client_seq", 0, SEQ_MAX).value_or(0)};
}

// ---- the end

Dict MatchOverPayload::to_dict() const {
  Dict p = Dict::object();
  wire::put(p, "room_id", room_id);
  p["you_won"] = you_won;
  p["reason"] = reason;
  p["mode"] = mode;
  // placement, elo and br_mmr are sent as null when unset, so their keys are always present,
  // whereas an unset room_id or round is left out. Null is no number, so from_dict reads it back
  // as unset. The Dict around both arms gives the conditional a single type.
  p["placement"] = placement ? Dict(*placement) : Dict(nullptr);
  p["rating"] = wire::dict_list(rating);
  p["elo"] = elo ? Dict(*elo) : Dict(nullptr);
  p["br_mmr"] = br_mmr ? Dict(*br_mmr) : Dict(nullptr);
  p["account"] = account.is_object() ? account : Dict::object();
  wire::put(p, "round", round);
  return p;
}

MatchOverPayload MatchOverPayload::from_dict(const Dict& p) {
  MatchOverPayload m;
  m.room_id = wire::text(p, "room_id");
  m.you_won = wire::flag(p, "you_won").value_or(false);
  m.reason = wire::text(p, "reason").value_or("");
  m.mode = wire::text(p, "mode").value_or("");
  m.placement = wire::whole(p, "placement", 0);
  m.rating = wire::objects(p, "rating");
  m.elo = wire::number(p, "elo");
  m.br_mmr = wire::number(p, "br_mmr");
  m.account = wire::object(p, "account").value_or(Dict::object());
  m.round = wire::whole(p, "round", 0);
  return m;
}
