/*
 * Turns client payloads into typed records, and buy and fight records into match commands. A
 * payload enters through ClientMessages::read, which looks its type up in one table and then
 * rebuilds it through a record's from_dict and to_dict, copies its listed fields by type, or hands
 * it on unchanged. The command methods apply nothing: they answer a Command, or a refusal code
 * when none fits. Absent slots and indexes travel on as -1 instead of being refused here, so a
 * command that comes out is not yet known to be a legal move.
 */
#include "model/net/client_messages.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "model/match/seat_state.h"
#include "model/match/seat_view.h"
#include "model/net/wire_fields.h"
#include "model/net/wire_names.h"

namespace {

// The record keeps the number in an int, so this is the largest value it can hold. It is passed
// explicitly in place of the reader's default range.
constexpr int64_t SEQ_MAX = std::numeric_limits<int>::max();

// The client's action number: any whole number up to the int range (its counter rises over a whole run).
int seq_of(const Dict& p) { return wire::whole(p, "client_seq", 0, SEQ_MAX).value_or(0); }

// The unsigned char parameter matters: std::toupper is undefined for the negative values a plain
// char can hold. With this a fight action's type matches in any letter case, "attack" as well as
// "ATTACK".
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The command methods answer only through refused and taken. One leaves the command empty and the
// other leaves the error empty, so a Read never carries both a command and a code.
BuyIntent::Read refused(MatchError error) { return BuyIntent::Read{std::nullopt, error_code(error)}; }

BuyIntent::Read taken(Command c) { return BuyIntent::Read{std::move(c), ""}; }

}  // namespace

// ---- the match's own records

Dict PickHero::to_dict() const { return Dict{{"hero_id", hero_id}}; }

// A missing or non-text id becomes "", so the record cannot tell it from an empty id that was
// really sent.
PickHero PickHero::from_dict(const Dict& p) { return PickHero{wire::text(p, "hero_id").value_or("")}; }

Dict ResumeMatch::to_dict() const { return Dict{{"room_id", room_id}, {"resume_token", resume_token}}; }

ResumeMatch ResumeMatch::from_dict(const Dict& p) {
  return ResumeMatch{wire::text(p, "room_id").value_or(""), wire::text(p, "resume_token").value_or("")};
}

Dict FindMatch::to_dict() const {
  Dict p{{"mode", mode},
         {"name", name},
         {"token", token},
         {"ranked", ranked},
         {"faction", faction},
         {"client_version", client_version},
         {"content_version", content_version}};
  wire::put(p, "opponent", opponent);
  wire::put(p, "lang", lang);
  // Options are written last so that they win over a fixed key of the same name: an option "mode"
  // replaces the mode set above. Options that are not an object add nothing.
  if (options.is_object())
    for (auto it = options.begin(); it != options.end(); ++it) p[it.key()] = *it;
  return p;
}

// Absent fields take the defaults given here, so {} reads as an unranked search for "online_1v1".
// Only three option keys are picked up again; any further key that to_dict copied out of options
// is dropped, unless it is one of the fixed ones.
FindMatch FindMatch::from_dict(const Dict& p) {
  FindMatch m;
  m.mode = wire::text(p, "mode").value_or("online_1v1");
  m.name = wire::text(p, "name").value_or("");
  m.token = wire::text(p, "token").value_or("");
  m.ranked = wire::flag(p, "ranked").value_or(false);
  m.faction = wire::text(p, "faction").value_or("");
  m.client_version = wire::text(p, "client_version").value_or("");
  m.content_version = wire::text(p, "content_version").value_or("");
  m.opponent = wire::text(p, "opponent");
  m.lang = wire::text(p, "lang");
  // The options the server acts on, each of its own type.
  if (auto v = wire::whole(p, "size", 0, 1000)) m.options["size"] = *v;
  if (auto v = wire::flag(p, "bots_only")) m.options["bots_only"] = *v;
  if (auto v = wire::text(p, "bot_difficulty")) m.options["bot_difficulty"] = *v;
  return m;
}

// The bounds repeat those of from_dict because options can also be filled directly, without
// passing through it.
std::optional<int> FindMatch::size() const { return wire::whole(options, "size", 0, 1000); }
std::optional<bool> FindMatch::bots_only() const { return wire::flag(options, "bots_only"); }
std::optional<std::string> FindMatch::bot_difficulty() const { return wire::text(options, "bot_difficulty"); }

// ---- buy intents

Dict SkillAim::to_dict() const {
  Dict d = Dict::object();
  // No kind means no aim, and {} is written even if a slot is set.
  if (kind.empty()) return d;
  d["kind"] = kind;
  wire::put(d, "slot", slot);
  return d;
}

SkillAim SkillAim::from_dict(const Dict& d) {
  SkillAim a;
  const std::string kind = wire::text(d, "kind").value_or("");
  // An unknown kind gives the empty aim instead of a refusal, and the skill is then cast without
  // one. A hero aim drops its slot: {"kind": "hero", "slot": 3} is kept as {"kind": "hero"}.
  if (kind != "hero" && kind != "unit" && kind != "slot") return a;
  a.kind = kind;
  if (kind != "hero") a.slot = wire::whole(d, "slot");
  return a;
}

Dict BuyIntent::to_dict() const {
  Dict p = Dict::object();
  wire::put(p, "row", row);
  wire::put(p, "index", index);
  wire::put(p, "slot", slot);
  // Both fields share the key "target" on the wire; the aim wins when both are set.
  if (aim) p["target"] = aim->to_dict();
  else wire::put(p, "target", target);
  wire::put(p, "blood_price", blood_price);
  wire::put(p, "from", from);
  wire::put(p, "to", to);
  wire::put(p, "fuse", fuse);
  wire::put(p, "mutation_id", mutation_id);
  wire::put(p, "skill_id", skill_id);
  wire::put(p, "source", source);
  p["intent"] = intent;
  p["client_seq"] = client_seq;
  return p;
}

// Reads every argument whatever the intent is, and refuses nothing: which arguments count is
// decided in command, where an unknown or missing intent ends as BAD_COMMAND. An object under
// "target" fills aim even when its kind is unknown, and the plain target then stays absent.
BuyIntent BuyIntent::from_dict(const Dict& p) {
  BuyIntent b;
  b.intent = wire::text(p, "intent").value_or("");
  b.client_seq = seq_of(p);
  b.row = wire::text(p, "row");
  b.index = wire::whole(p, "index");
  b.slot = wire::whole(p, "slot");
  // A skill's aim is an object; a bought consumable's target a slot.
  if (const std::optional<Dict> aim = wire::object(p, "target")) b.aim = SkillAim::from_dict(*aim);
  else b.target = wire::whole(p, "target");
  b.blood_price = wire::flag(p, "blood_price");
  b.from = wire::whole(p, "from");
  b.to = wire::whole(p, "to");
  b.fuse = wire::flag(p, "fuse");
  b.mutation_id = wire::text(p, "mutation_id");
  b.skill_id = wire::text(p, "skill_id");
  b.source = wire::whole(p, "source");
  return b;
}

BuyIntent BuyIntent::of(const std::string& intent, const Dict& args, int client_seq) {
  BuyIntent b = from_dict(args);
  // Set after from_dict, so that an "intent" or "client_seq" key among the args cannot replace the
  // parameters.
  b.intent = intent;
  b.client_seq = client_seq;
  return b;
}

// Both public overloads pass the same three parts of the seat to the private one, so the full
// record and the seat's own view are read by the same rules.
BuyIntent::Read BuyIntent::command(int seat, const SeatState& st) const {
  return command(seat, st.economy.frozen, st.pending, st.board);
}

BuyIntent::Read BuyIntent::command(int seat, const OwnSeatView& own) const {
  return command(seat, own.economy.frozen, own.pending, own.board);
}

// Compares the intent with each wire name in turn. Of the seat's state, frozen matters only to the
// freeze, pending only to the two choices, and board only to the play target.
BuyIntent::Read BuyIntent::command(int seat, bool frozen, const std::optional<PendingChoice>& pending,
                                   const std::vector<CombatUnit>& board) const {
  // Stands for a slot or index that was not sent: a buy without a slot passes -1 as its board
  // slot.
  const int no = -1;
  if (intent == wire::INTENT_BUY) {
    // An absent row differs from both names and is refused here too, so *row below always has a
    // value.
    if (row != "racial" && row != "general") return refused(MatchError::NO_OFFER);
    Command c = Command::buy(seat, *row == "racial" ? ShopRowId::RACIAL : ShopRowId::GENERAL, index.value_or(no),
                             slot.value_or(no), target.value_or(no));
    // The flag carries the blood price in a buy, but the hero aim in a cast further down.
    c.flag = blood_price.value_or(false);
    return taken(c);
  }
  if (intent == wire::INTENT_SELL) return taken(Command::sell(seat, slot.value_or(no)));
  if (intent == wire::INTENT_REROLL) return taken(Command::reroll(seat));
  // The message names no wanted state, so the command depends on the state it is read against: a
  // frozen row gives freeze(seat, false), and reading the same intent again after that gives true.
  if (intent == wire::INTENT_FREEZE) return taken(Command::freeze(seat, !frozen));
  if (intent == wire::INTENT_UPGRADE) return taken(Command::upgrade(seat));
  if (intent == wire::INTENT_MOVE)
    return taken(Command::move(seat, from.value_or(no), to.value_or(no), fuse.value_or(false)));
  if (intent == wire::INTENT_SPLIT) return taken(Command::split(seat, slot.value_or(no)));
  if (intent == wire::INTENT_END_TURN) return taken(Command::end_turn(seat));
  // Taken back while another seat still buys; the model refuses it once the round moved on.
  if (intent == wire::INTENT_UNDO_END_TURN) return taken(Command::undo_end_turn(seat));
  if (intent == wire::INTENT_UNLOCK_SKILL) return taken(Command::unlock_skill(seat, skill_id.value_or("")));
  if (intent == wire::INTENT_CHOOSE_MUTATION) {
    const std::string id = mutation_id.value_or("");
    // The id becomes its position among the options: with options "a" and "b", the id "b" gives
    // pick 1. A pending choice of another kind leaves pick at -1 and is refused as BAD_CHOICE,
    // like an unknown id; with nothing pending the code is NO_CHOICE_PENDING.
    int pick = -1;
    if (pending && pending->kind == PendingChoice::Kind::MUTATION)
      for (size_t i = 0; i < pending->options.size(); ++i)
        if (pending->options[i] == id) pick = static_cast<int>(i);
    if (pick < 0) return refused(pending ? MatchError::BAD_CHOICE : MatchError::NO_CHOICE_PENDING);
    return taken(Command::choose_mutation(seat, pick));
  }
  if (intent == wire::INTENT_CHOOSE_PLAY_TARGET) {
    // The client sends only the target slot. The source is the current slot of the unit whose
    // instance key the pending choice holds; if that unit is not on the board, the intent is
    // refused as if nothing were pending.
    int source = -1;
    if (pending && pending->kind == PendingChoice::Kind::PLAY_TARGET)
      for (const CombatUnit& u : board)
        if (u.instance_key == pending->instance_key) source = u.slot;
    if (source < 0) return refused(MatchError::NO_CHOICE_PENDING);
    return taken(Command::play(seat, source, slot.value_or(no)));
  }
  if (intent == wire::INTENT_CAST_SKILL) {
    // The aim's kind decides which field of the command is filled: {"kind": "slot", "slot": 2}
    // sets index to 2, {"kind": "unit", "slot": 2} sets target to 2, and a hero aim sets only the
    // flag.
    Command c = Command::cast(seat, skill_id.value_or(""));
    if (aim && aim->kind == "hero") c.flag = true;
    if (aim && aim->kind == "unit") c.target = aim->slot.value_or(no);
    if (aim && aim->kind == "slot") c.index = aim->slot.value_or(no);
    c.slot = source.value_or(no);  // the unit a copy is made of
    return taken(c);
  }
  return refused(MatchError::BAD_COMMAND);
}

// ---- fight actions

Dict CombatActionMessage::to_dict() const {
  return Dict{{"action", action.is_object() ? action : Dict::object()}, {"client_seq", client_seq}};
}

CombatActionMessage CombatActionMessage::from_dict(const Dict& p) {
  CombatActionMessage m;
  // The action is kept with all the keys it was sent with; its fields are checked only in command.
  m.action = wire::object(p, "action").value_or(Dict::object());
  m.client_seq = seq_of(p);
  return m;
}

// The order of the checks decides the code: a time-out answers SERVER_ONLY even when its side is
// wrong, and a wrong side answers WRONG_SEAT even when the type is unknown.
BuyIntent::Read CombatActionMessage::command(int seat, int side) const {
  const std::string type = upper(wire::text(action, "type").value_or(""));
  if (type == "TIMEOUT") return refused(MatchError::SERVER_ONLY);
  // An action without a side passes. A side that is present but unreadable counts as -2, which
  // also differs from the -1 of a seat in no fight, so it is refused there as well.
  if (action.contains("side") && wire::whole(action, "side").value_or(-2) != side) return refused(MatchError::WRONG_SEAT);
  const Dict target = wire::object(action, "target").value_or(Dict::object());
  // An action without a type counts as an attack, and a missing attacker is passed on as -1.
  if (type == "ATTACK" || type.empty())
    return taken(Command::fight_attack(seat, wire::whole(action, "attacker_uid").value_or(-1), target));
  if (type == "HERO_SKILL") {
    const Dict skill = wire::object(action, "skill").value_or(Dict::object());
    return taken(Command::fight_skill(seat, wire::text(skill, "id").value_or(""), target));
  }
  if (type == "END_TURN") return taken(Command::fight_end_turn(seat));
  return refused(MatchError::BAD_COMMAND);
}

// ---- every client message

namespace {

// Each kind selects a wire reader in ClientMessages::read, so a new kind needs its case in that
// switch.
enum class Kind { TEXT, WHOLE, FLAG };

struct Field {
  const char* key;
  Kind kind;
};

// How one message type is read. The reader looks at whole_payload first, then at typed, then at
// fields, so fields listed beside either of the first two would have no effect.
struct Shape {
  const char* type;
  std::vector<Field> fields;
  Dict (*typed)(const Dict&) = nullptr;  // a record of its own reads it
  bool whole_payload = false;            // passed on unread to its owner
};

// Shared by creating and joining a lobby; a field added here is read for both.
const std::vector<Field> IDENTITY = {{"name", Kind::TEXT},
                                     {"faction", Kind::TEXT},
                                     {"token", Kind::TEXT},
                                     {"client_version", Kind::TEXT},
                                     {"content_version", Kind::TEXT}};

// The first list is taken by value, so IDENTITY itself stays unchanged while the copy grows.
std::vector<Field> with(std::vector<Field> a, const std::vector<Field>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reading into a record and writing it back filters the payload: keys the record does not know
// vanish, and its defaults appear. For PickHero, {} becomes {"hero_id": ""}, whereas a listed text
// field that is absent is simply left out.
template <typename Record>
Dict typed_read(const Dict& p) {
  return Record::from_dict(p).to_dict();
}

// The table is built on the first call and never changes afterwards, so shape_of can hand out
// pointers into it. An entry with no fields, no typed reader and no whole_payload answers {}
// whatever was sent along.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> table = {
      {wire::PING, {}},
      {wire::RESUME_MATCH, {}, &typed_read<ResumeMatch>},
      {wire::REJOIN_LOBBY, {{"code", Kind::TEXT}, {"member_token", Kind::TEXT}}},
      {wire::FIND_MATCH, {}, &typed_read<FindMatch>},
      {wire::CANCEL_FIND_MATCH, {}},
      {wire::TOURNAMENT_READY,
       {{"tournament_id", Kind::TEXT},
        {"token", Kind::TEXT},
        {"faction", Kind::TEXT},
        {"hero", Kind::TEXT},
        {"client_version", Kind::TEXT},
        {"content_version", Kind::TEXT}}},
      {wire::TOURNAMENT_HELLO, {{"token", Kind::TEXT}}},
      {wire::SPECTATE_TOURNAMENT,
       {{"tournament_id", Kind::TEXT},
        {"match_id", Kind::TEXT},
        {"client_version", Kind::TEXT},
        {"content_version", Kind::TEXT}}},
      {wire::SPECTATE_FRIEND,
       {{"username", Kind::TEXT}, {"token", Kind::TEXT}, {"client_version", Kind::TEXT}, {"content_version", Kind::TEXT}}},
      {wire::STOP_SPECTATING, {}},
      {wire::CREATE_LOBBY, IDENTITY},
      {wire::JOIN_LOBBY, with(IDENTITY, {{"code", Kind::TEXT}, {"role", Kind::TEXT}})},
      {wire::LEAVE_LOBBY, {}},
      {wire::SET_ROLE, {{"role", Kind::TEXT}}},
      {wire::SET_READY, {{"ready", Kind::FLAG}}},
      {wire::SET_FACTION, {{"faction", Kind::TEXT}}},
      {wire::SET_LOBBY_OPTIONS,
       {{"spectators_allowed", Kind::FLAG},
        {"max_spectators", Kind::WHOLE},
        {"spectator_delay_sec", Kind::WHOLE},
        {"mode", Kind::TEXT},
        {"player_count", Kind::WHOLE}}},
      {wire::KICK, {{"member_key", Kind::TEXT}}},
      {wire::START_LOBBY_MATCH, {}},
      {wire::QUEUE_PARTY, {{"size", Kind::WHOLE}, {"ranked", Kind::FLAG}}},
      {wire::CANCEL_PARTY_QUEUE, {}},
      {wire::GET_FIGHT_LOG, {{"fight_id", Kind::TEXT}}},
      {wire::PICK_HERO, {}, &typed_read<PickHero>},
      {wire::PAUSE_REQUEST, {{"pause", Kind::FLAG}}},
      {wire::PAUSE_VOTE, {{"yes", Kind::FLAG}}},
      {wire::BUY_INTENT, {}, &typed_read<BuyIntent>},
      {wire::COMBAT_ACTION, {}, &typed_read<CombatActionMessage>},
      {wire::BOT_FIGHT_RESULT, {}, nullptr, true},
      {wire::LEAVE_MATCH, {}},
  };
  return table;
}

const Shape* shape_of(const std::string& type) {
  for (const Shape& s : shapes())
    if (type == s.type) return &s;
  return nullptr;
}

}  // namespace

// The names are collected once from the same table that read uses, in its order, so a type added
// there is listed and readable without a second list to keep in step.
const std::vector<std::string>& ClientMessages::types() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Shape& s : shapes()) out.emplace_back(s.type);
    return out;
  }();
  return names;
}

std::optional<Dict> ClientMessages::read(const std::string& type, const Dict& payload) {
  const Shape* shape = shape_of(type);
  if (!shape) return std::nullopt;
  // A payload that is not an object is read as {}. Only an unknown type answers nothing; a known
  // type with a useless payload still gives an object, possibly an empty one.
  const Dict& p = payload.is_object() ? payload : Dict::object();
  if (shape->whole_payload) return p;
  if (shape->typed) return shape->typed(p);
  Dict out = Dict::object();
  for (const Field& f : shape->fields) {
    switch (f.kind) {
      case Kind::TEXT: wire::put(out, f.key, wire::text(p, f.key)); break;
      case Kind::WHOLE: wire::put(out, f.key, wire::whole(p, f.key)); break;
      case Kind::FLAG: wire::put(out, f.key, wire::flag(p, f.key)); break;
    }
  }
  return out;
}
