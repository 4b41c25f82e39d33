// The messages the client and the game server share: every client message
// goes out through its record, over the wire, through the server's reader
// and back unchanged; a field of the wrong type reads as absent; an intent
// reads into the seat's command the same way on a seat's state and on its
// view; the buy state the server writes is the seat's view.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>

#include "core/dict.h"
#include "model/bots/match_content.h"
#include "model/match/match_model.h"
#include "model/match/seat_view.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/online_messages.h"
#include "model/net/wire_names.h"

namespace {

// The static is built on the first call and kept until the program ends, so the tests here share
// one loaded content and the returned reference stays valid. A failed load is recorded as a
// non-fatal failure of whichever test called first; the content is still returned, so later tests
// run on whatever was loaded and may fail for that reason alone.
const MatchCatalogs& catalogs() {
  static std::unique_ptr<MatchContent> content = [] {
    auto c = std::make_unique<MatchContent>();
    std::string error;
    if (!c->load(QUORVAL_CONTENT, error)) ADD_FAILURE() << error;
    return c;
  }();
  return content->catalogs();
}

// Through the wire as text and read back the way the server reads it.
std::optional<Dict> over_the_wire(const std::string& type, const Dict& payload) {
  // An empty result has three causes: the envelope did not parse, its type changed on the way, or
  // the reader does not know the type. Callers check the optional before they dereference it.
  const std::optional<ServerMessage> frame = ServerMessage::parse(ServerMessage::envelope(type, payload));
  if (!frame || frame->type != type) return std::nullopt;
  return ClientMessages::read(frame->type, frame->payload);
}

// The mode and the ranked flag differ from what FindMatch::from_dict falls back to for unreadable
// fields (online_1v1 and false), so a field lost in that reading cannot pass for one that was
// kept.
FindMatch royale_search() {
  FindMatch m;
  m.mode = "online_royale";
  m.name = "Ann";
  m.token = "tok";
  m.ranked = true;
  m.faction = "humans";
  m.client_version = "1.2.0";
  m.content_version = "c9";
  m.opponent = "llm";
  m.lang = "en";
  m.options = Dict{{"size", 6}, {"bots_only", true}, {"bot_difficulty", "hard"}};
  return m;
}

// The default sequence number is not 0 on purpose: the reader turns an unreadable client_seq into
// 0, so a lost number would show as 0 against 3.
BuyIntent intent(const std::string& name, const Dict& args, int seq = 3) { return BuyIntent::of(name, args, seq); }

// Holds the fields that creating and joining a lobby have in common. The create row sends it as it
// is, so a key added here must be one that both messages' readers keep.
const Dict IDENTITY{{"name", "Ann"}, {"faction", "humans"}, {"token", "tok"}, {"client_version", "1.2.0"},
                    {"content_version", "c9"}};

// Works on its own copy of d, so IDENTITY stays unchanged between rows. A key found in both takes
// the value from more; the join row ends up with the five identity keys plus code and role.
Dict with(Dict d, const Dict& more) {
  for (auto it = more.begin(); it != more.end(); ++it) d[it.key()] = *it;
  return d;
}

// The payload is both what is sent and what the reader must give back, so it may hold only keys
// the reader of this type keeps, each with a value of the right type.
struct Sent {
  std::string type;
  Dict payload;
};

// Every message the client sends, as the client writes it.
std::vector<Sent> every_client_message() {
  // A type may have several rows, as BUY_INTENT does for intents with different arguments, but
  // each type the reader knows needs at least one. A new message type therefore needs a row here.
  // Messages without fields send an empty object, and the reader must return an empty object for
  // them, not an empty optional.
  return {
      {wire::PING, Dict::object()},
      {wire::RESUME_MATCH, ResumeMatch{"r7", "secret"}.to_dict()},
      {wire::REJOIN_LOBBY, Dict{{"code", "ABCD"}, {"member_token", "m1"}}},
      {wire::FIND_MATCH, royale_search().to_dict()},
      {wire::CANCEL_FIND_MATCH, Dict::object()},
      {wire::TOURNAMENT_READY,
       Dict{{"tournament_id", "t1"}, {"token", "tok"}, {"faction", "orcs"}, {"hero", "h1"}, {"client_version", "1.2.0"},
            {"content_version", "c9"}}},
      {wire::TOURNAMENT_HELLO, Dict{{"token", "tok"}}},
      {wire::SPECTATE_TOURNAMENT,
       Dict{{"tournament_id", "t1"}, {"match_id", "m2"}, {"client_version", "1.2.0"}, {"content_version", "c9"}}},
      {wire::SPECTATE_FRIEND,
       Dict{{"username", "bob"}, {"token", "tok"}, {"client_version", "1.2.0"}, {"content_version", "c9"}}},
      {wire::STOP_SPECTATING, Dict::object()},
      {wire::CREATE_LOBBY, IDENTITY},
      {wire::JOIN_LOBBY, with(IDENTITY, Dict{{"code", "ABCD"}, {"role", "spectator"}})},
      {wire::LEAVE_LOBBY, Dict::object()},
      {wire::SET_ROLE, Dict{{"role", "player"}}},
      {wire::SET_READY, Dict{{"ready", true}}},
      {wire::SET_FACTION, Dict{{"faction", "elves"}}},
      {wire::SET_LOBBY_OPTIONS,
       Dict{{"spectators_allowed", false}, {"max_spectators", 4}, {"spectator_delay_sec", 30}, {"mode", "online_royale"},
            {"player_count", 6}}},
      {wire::KICK, Dict{{"member_key", "k2"}}},
      {wire::START_LOBBY_MATCH, Dict::object()},
      {wire::QUEUE_PARTY, Dict{{"size", 4}, {"ranked", false}}},
      {wire::CANCEL_PARTY_QUEUE, Dict::object()},
      {wire::GET_FIGHT_LOG, Dict{{"fight_id", "f3"}}},
      {wire::PICK_HERO, PickHero{"hero_warlord"}.to_dict()},
      {wire::PAUSE_REQUEST, Dict{{"pause", true}}},
      {wire::PAUSE_VOTE, Dict{{"yes", false}}},
      {wire::BUY_INTENT,
       intent("buy", Dict{{"row", "general"}, {"index", 2}, {"slot", 1}, {"target", 0}, {"blood_price", true}}).to_dict()},
      {wire::BUY_INTENT, intent("move", Dict{{"from", 0}, {"to", 3}, {"fuse", true}}).to_dict()},
      {wire::BUY_INTENT,
       intent("cast_skill", Dict{{"skill_id", "s1"}, {"target", Dict{{"kind", "unit"}, {"slot", 2}}}, {"source", 4}}).to_dict()},
      {wire::BUY_INTENT, intent("choose_mutation", Dict{{"mutation_id", "mut_hp"}}).to_dict()},
      {wire::COMBAT_ACTION,
       CombatActionMessage{Dict{{"type", "ATTACK"}, {"side", 0}, {"attacker_uid", 5},
                                {"target", Dict{{"kind", "unit"}, {"uid", 9}}}, {"skill", Dict::object()}},
                           12}
           .to_dict()},
      {wire::BOT_FIGHT_RESULT,
       Dict{{"fight_id", "f3"}, {"event_fingerprint", "combat_started|end:hero_killed:1"}, {"actions", Dict::array()}}},
      {wire::LEAVE_MATCH, Dict::object()},
  };
}

}  // namespace

// Equality on the whole payload catches both directions of error: a key the reader drops and a
// default it adds that the client never wrote.
TEST(ClientMessages, EveryClientMessageGoesThroughTheServersReaderAndBackUnchanged) {
  // A set, because the repeated BUY_INTENT rows must count as one type when compared with the
  // reader's list.
  std::set<std::string> sent;
  for (const Sent& m : every_client_message()) {
    const std::optional<Dict> read = over_the_wire(m.type, m.payload);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(read) << m.type;
    EXPECT_EQ(*read, m.payload) << m.type;
    sent.insert(m.type);
  }
  // The table above covers every type the reader knows, and no other.
  const std::vector<std::string>& known = ClientMessages::types();
  // Comparing whole sets makes a type that was added to the reader without a row fail here. A row
  // whose type the reader does not know has already stopped the loop above.
  EXPECT_EQ(sent, std::set<std::string>(known.begin(), known.end()));
  EXPECT_FALSE(ClientMessages::read("buy_state", Dict::object())) << "a server message is no client message";
}

// Absent takes two forms. For most messages the key is left out of the result, as with ready given
// as a text. For messages that have a record of their own, some fields are always written, so the
// key stays with its empty value: hero_id becomes an empty text, client_seq becomes 0 and action
// an empty object.
TEST(ClientMessages, AFieldOfTheWrongTypeReadsAsAbsent) {
  struct Case {
    std::string type;
    Dict sent;
    Dict read;
  };
  // Nothing is converted between types: the text "4" is not a size, the number 1 is not a true
  // flag and 2.5 is not a count. One bad field does not spoil its neighbours, so
  // spectators_allowed survives next to two unreadable options. Keys the message does not have,
  // such as stray, are dropped as well.
  const Case cases[] = {
      {wire::SET_READY, Dict{{"ready", "yes"}}, Dict::object()},
      {wire::QUEUE_PARTY, Dict{{"size", "4"}, {"ranked", 1}}, Dict::object()},
      {wire::SET_LOBBY_OPTIONS, Dict{{"max_spectators", 2.5}, {"mode", Dict::array()}, {"spectators_allowed", true}},
       Dict{{"spectators_allowed", true}}},
      {wire::KICK, Dict{{"member_key", 7}, {"stray", "x"}}, Dict::object()},
      {wire::PICK_HERO, Dict{{"hero_id", Dict::object()}}, Dict{{"hero_id", ""}}},
      {wire::RESUME_MATCH, Dict{{"room_id", 5}, {"resume_token", nullptr}}, Dict{{"room_id", ""}, {"resume_token", ""}}},
      {wire::BUY_INTENT, Dict{{"intent", "buy"}, {"row", 5}, {"index", "2"}, {"slot", 1.5}, {"client_seq", "7"}},
       Dict{{"intent", "buy"}, {"client_seq", 0}}},
      // A sequence number beyond the client's counter is held to it; below 0 reads as 0.
      {wire::BUY_INTENT, Dict{{"intent", "reroll"}, {"client_seq", -4}}, Dict{{"intent", "reroll"}, {"client_seq", 0}}},
      {wire::COMBAT_ACTION, Dict{{"action", "ATTACK"}, {"client_seq", true}}, Dict{{"action", Dict::object()}, {"client_seq", 0}}},
      // A payload that is no object reads as an empty one.
      {wire::GET_FIGHT_LOG, Dict::array({1, 2}), Dict::object()},
  };
  // The dictionary goes straight to the reader here, without the text step. A message with
  // unreadable fields is still read: the result must hold a value, and it is the fields that go
  // missing, not the message.
  for (const Case& c : cases) {
    const std::optional<Dict> read = ClientMessages::read(c.type, c.sent);
    ASSERT_TRUE(read) << c.type;
    EXPECT_EQ(*read, c.read) << c.type << " " << c.sent.dump();
  }
  // The same rule seen through the record's members. The mode falls back to a usable value, while
  // the size stays an empty optional, so a caller can tell that none was given from any number
  // that was.
  const FindMatch odd = FindMatch::from_dict(Dict{{"mode", 3}, {"ranked", "true"}, {"size", "8"}, {"bots_only", 1}});
  EXPECT_EQ(odd.mode, "online_1v1");
  EXPECT_FALSE(odd.ranked);
  EXPECT_FALSE(odd.size());
  EXPECT_FALSE(odd.bots_only());
}

// ---- intents into commands

namespace {

// Sets just the parts the intents below depend on: the frozen flag for freeze, the board for
// finding a unit by its key, and the pending choice. The choice is taken by value and moved in, so
// each case gets its own.
SeatState seat_with_choice(std::optional<PendingChoice> pending) {
  SeatState st;
  st.economy.frozen = true;
  CombatUnit a, b;
  a.slot = 0;
  a.instance_key = "u1";
  // The second unit stands at index 1 of the board but in slot 2. The gap is what lets the play
  // target case tell the two apart: it expects slot 2 as the source, so a reader that returned the
  // vector index would give 1 and fail.
  b.slot = 2;
  b.instance_key = "u2";
  st.board = {a, b};
  st.pending = std::move(pending);
  return st;
}

// Copies the same three parts that seat_with_choice fills, so both forms describe one seat. If an
// intent comes to depend on a further part of the seat, it has to be set there and copied here, or
// the two readings will differ.
OwnSeatView own_of(const SeatState& st) {
  OwnSeatView o;
  o.economy = st.economy;
  o.board = st.board;
  o.pending = st.pending;
  return o;
}

// Works on a copy of the command and sets the flag that stands for blood_price in a buy, which the
// plain call to Command::buy in the table does not pass.
Command with_flag(Command c, bool flag) {
  c.flag = flag;
  return c;
}

// Spells out how a cast packs its target into the general fields of a command: a unit's slot goes
// in target, a board slot in index, the hero as the flag, and the source in slot. A number that
// does not apply is -1. The fields are set after Command::cast, so these values are the ones that
// count.
Command cast(int seat, const std::string& id, int target, int index, bool hero, int source) {
  Command c = Command::cast(seat, id, target);
  c.index = index;
  c.flag = hero;
  c.slot = source;
  return c;
}

}  // namespace

// Each row runs twice, once on the seat's state and once on its view, because the same reading has
// to hold for both.
TEST(BuyIntents, EachIntentReadsIntoTheSeatsCommandOnItsStateAndOnItsView) {
  // The client names a mutation by its id and the command carries its place in this list, so mut_b
  // must become 1. The id mut_z is not in the list and must be refused.
  const PendingChoice mutation{PendingChoice::Kind::MUTATION, "u1", {"mut_a", "mut_b"}, 1};
  const PendingChoice play{PendingChoice::Kind::PLAY_TARGET, "u2", {}, 0};
  struct Case {
    const char* intent;
    Dict args;
    std::optional<PendingChoice> pending;
    std::optional<Command> command;
    std::string error;
  };
  // Seat 1 and not 0, so a command made for seat 0 does not compare equal by accident.
  const int s = 1;
  // Each row has either a command or an error, never both. Reading checks little about the board:
  // a sell without a slot still becomes a command, with -1. It refuses what cannot be expressed as
  // a command: an unknown row, an unknown intent, an id that was not offered, or a choice the seat
  // does not owe. A pending choice of the other kind counts as none, so choosing a play target
  // while a mutation is owed gives no_choice_pending.
  const Case cases[] = {
      {"buy", Dict{{"row", "racial"}, {"index", 1}}, {}, Command::buy(s, ShopRowId::RACIAL, 1), ""},
      {"buy", Dict{{"row", "general"}, {"index", 2}, {"slot", 3}, {"target", 0}, {"blood_price", true}}, {},
       with_flag(Command::buy(s, ShopRowId::GENERAL, 2, 3, 0), true), ""},
      {"buy", Dict{{"row", "side"}, {"index", 0}}, {}, std::nullopt, "no_offer"},
      {"sell", Dict{{"slot", 2}}, {}, Command::sell(s, 2), ""},
      {"sell", Dict::object(), {}, Command::sell(s, -1), ""},
      {"reroll", Dict::object(), {}, Command::reroll(s), ""},
      // The seat's row is frozen: the freeze takes it back.
      {"freeze", Dict::object(), {}, Command::freeze(s, false), ""},
      {"upgrade", Dict::object(), {}, Command::upgrade(s), ""},
      {"move", Dict{{"from", 0}, {"to", 4}, {"fuse", true}}, {}, Command::move(s, 0, 4, true), ""},
      {"split", Dict{{"slot", 2}}, {}, Command::split(s, 2), ""},
      {"unlock_skill", Dict{{"skill_id", "sk"}}, {}, Command::unlock_skill(s, "sk"), ""},
      {"cast_skill", Dict{{"skill_id", "sk"}, {"target", Dict{{"kind", "hero"}}}}, {}, cast(s, "sk", -1, -1, true, -1), ""},
      {"cast_skill", Dict{{"skill_id", "sk"}, {"target", Dict{{"kind", "unit"}, {"slot", 2}}}}, {},
       cast(s, "sk", 2, -1, false, -1), ""},
      {"cast_skill", Dict{{"skill_id", "sk"}, {"target", Dict{{"kind", "slot"}, {"slot", 5}}}, {"source", 0}}, {},
       cast(s, "sk", -1, 5, false, 0), ""},
      {"cast_skill", Dict{{"skill_id", "sk"}, {"target", Dict::object()}}, {}, cast(s, "sk", -1, -1, false, -1), ""},
      {"choose_mutation", Dict{{"mutation_id", "mut_b"}}, mutation, Command::choose_mutation(s, 1), ""},
      {"choose_mutation", Dict{{"mutation_id", "mut_z"}}, mutation, std::nullopt, "bad_choice"},
      {"choose_mutation", Dict{{"mutation_id", "mut_a"}}, {}, std::nullopt, "no_choice_pending"},
      // The play target's source is the unit the choice waits on.
      {"choose_play_target", Dict{{"slot", 0}}, play, Command::play(s, 2, 0), ""},
      {"choose_play_target", Dict{{"slot", 0}}, mutation, std::nullopt, "no_choice_pending"},
      {"end_turn", Dict::object(), {}, Command::end_turn(s), ""},
      {"undo_end_turn", Dict::object(), {}, Command::undo_end_turn(s), ""},
      {"dance", Dict::object(), {}, std::nullopt, "bad_command"},
  };
  for (const Case& c : cases) {
    const SeatState st = seat_with_choice(c.pending);
    // What the client writes is what the server reads.
    const BuyIntent sent = BuyIntent::from_dict(BuyIntent::of(c.intent, c.args, 5).to_dict());
    // The state's reading is compared with the table and the view's with the state's, so a failure
    // of the second pair alone points to the view.
    const BuyIntent::Read on_state = sent.command(s, st);
    const BuyIntent::Read on_view = sent.command(s, own_of(st));
    EXPECT_EQ(on_state.command, c.command) << c.intent << " " << c.args.dump();
    EXPECT_EQ(on_state.error, c.error) << c.intent << " " << c.args.dump();
    EXPECT_EQ(on_view.command, on_state.command) << c.intent;
    EXPECT_EQ(on_view.error, on_state.error) << c.intent;
  }
}

// The table above compares commands by their fields only; here the model itself has to accept
// them.
TEST(BuyIntents, AnIntentSentByTheClientIsTakenByTheSeatOfARealMatch) {
  MatchSetup setup;
  setup.seed = 41;
  setup.seats = {SeatSetup{"Ann", "humans", ""}, SeatSetup{"Bob", "", ""}};
  MatchModel model(setup, catalogs(), FightResolver{});
  ASSERT_EQ(model.state().phase, MatchPhase::BUY);
  // The order matters. The undo needs a turn that was ended just before it, and only seat 0 ends
  // its turn, so the other seat is still buying when the undo comes. Each intent is read against
  // the seat as it stands after the one before.
  for (const char* name : {"reroll", "freeze", "end_turn", "undo_end_turn"}) {
    const std::optional<Dict> read = over_the_wire(wire::BUY_INTENT, BuyIntent::of(name, Dict::object(), 1).to_dict());
    ASSERT_TRUE(read);
    const BuyIntent::Read r = BuyIntent::from_dict(*read).command(0, model.seat(0));
    ASSERT_TRUE(r.command) << name;
    const Outcome out = model.apply(*r.command);
    EXPECT_TRUE(out.ok()) << name << ": " << error_code(out.error);
  }
  // The freeze intent carries no value of its own: it reads the current flag and asks for the
  // opposite. The seat must have been unfrozen when it was read, and ending and undoing the turn
  // must have left the flag alone.
  EXPECT_TRUE(model.seat(0).economy.frozen);
}

// The seat and the fight side are separate numbers: the command is built for seat 0 throughout,
// while that seat may fight on side 1, as the first row does.
TEST(FightActions, AnActionReadsIntoTheSeatsFightCommandOrItsRefusal) {
  struct Case {
    Dict action;
    int side;
    std::optional<Command> command;
    std::string error;
  };
  const Dict target{{"kind", "unit"}, {"uid", 9}};
  // The side in an action is a claim to be checked, not a choice. Left out, it is accepted; if it
  // differs from the seat's side, the action is refused as wrong_seat. A side of the wrong type is
  // refused too and does not count as left out, so the text "0" fails even for side 0. A missing
  // target reads as an empty object, and TIMEOUT is known but never accepted from a client.
  const Case cases[] = {
      {Dict{{"type", "ATTACK"}, {"side", 1}, {"attacker_uid", 4}, {"target", target}}, 1, Command::fight_attack(0, 4, target), ""},
      // The type is read without regard to case; a missing one is an attack.
      {Dict{{"type", "attack"}, {"attacker_uid", 4}}, 0, Command::fight_attack(0, 4, Dict::object()), ""},
      {Dict{{"attacker_uid", 4}}, 0, Command::fight_attack(0, 4, Dict::object()), ""},
      {Dict{{"type", "HERO_SKILL"}, {"skill", Dict{{"id", "bolt"}}}, {"target", target}}, 0,
       Command::fight_skill(0, "bolt", target), ""},
      {Dict{{"type", "END_TURN"}, {"side", 0}}, 0, Command::fight_end_turn(0), ""},
      {Dict{{"type", "TIMEOUT"}}, 0, std::nullopt, "server_only"},
      {Dict{{"type", "END_TURN"}, {"side", 1}}, 0, std::nullopt, "wrong_seat"},
      {Dict{{"type", "END_TURN"}, {"side", "0"}}, 0, std::nullopt, "wrong_seat"},
      {Dict{{"type", "DANCE"}}, 0, std::nullopt, "bad_command"},
  };
  for (const Case& c : cases) {
    // The action goes through the message's own written form first, so the test covers what is
    // left of it after writing and reading. The sequence number 2 travels along but has no part in
    // the command.
    const CombatActionMessage sent = CombatActionMessage::from_dict(CombatActionMessage{c.action, 2}.to_dict());
    const BuyIntent::Read r = sent.command(0, c.side);
    EXPECT_EQ(r.command, c.command) << c.action.dump();
    EXPECT_EQ(r.error, c.error) << c.action.dump();
  }
}

// ---- what the server sends

TEST(BuyStates, TheBuyStateIsTheSeatsViewWithItsQuotesAndReadsBackWhole) {
  MatchSetup setup;
  setup.seed = 7;
  setup.seats = {SeatSetup{"Ann", "humans", ""}, SeatSetup{"Bob", "", ""}};
  MatchModel model(setup, catalogs(), FightResolver{});
  // A paid reroll: the state carries the seat's gold spent, the model's count.
  model.apply(Command::reroll(0));
  // Taken after the reroll, since the counts below are compared with the seat as it is now.
  const SeatView view = SeatView::of(model, 0);
  const Dict sent = BuySnapshot::of(view).to_dict();
  const SeatState& seat = model.seat(0);
  EXPECT_EQ(sent["gold_spent"], seat.stats.gold_spent);
  EXPECT_EQ(sent["gold"], seat.economy.gold);
  EXPECT_EQ(sent["tavern_tier"], seat.economy.tavern_tier);
  EXPECT_EQ(sent["hero_hp"], seat.hero.hp);
  EXPECT_EQ(sent["racial_row"].size(), seat.rows.racial.size());
  EXPECT_EQ(sent["general_row"].size(), seat.rows.general.size());
  EXPECT_EQ(sent["ended_turn"], false);
  // With nothing owed the key is still present and holds an empty object, so a client can tell
  // that no mutation is pending from a state that does not mention it.
  EXPECT_EQ(sent["pending_mutation"], Dict::object());
  EXPECT_EQ(sent["quotes"], view.quotes.to_dict());
  // Reading and writing again must give the same dictionary; a field that only one of the two
  // directions knows would show here.
  EXPECT_EQ(BuySnapshot::from_dict(sent).to_dict(), sent);

  BuyStatePayload p;
  p.round = view.round;
  p.state = sent;
  // The last value is the ghost source, checked by name below: the round trip alone would also
  // pass if the writer and the reader both left it out.
  p.opponent = OpponentSummary{"hero_b", 30, 2, false, true, 1, 3};
  p.deadline_sec = 42.5;
  p.extra = Dict{{"standings", Dict::array({Dict{{"side", 0}}})}};
  const Dict wire_form = p.to_dict();
  EXPECT_EQ(BuyStatePayload::from_dict(wire_form).to_dict(), wire_form);
  EXPECT_EQ(wire_form["opponent"]["ghost_source"], 3);
}

// The record keeps unreadable single values as empty optionals, which leaves the decision to the
// client. A readable number outside its range is moved to the nearest bound instead: tier 0
// becomes 1 and a spent count of -2 becomes 0.
TEST(BuyStates, AnAbsentOrMistypedFieldKeepsTheClientsValue) {
  const BuySnapshot s = BuySnapshot::from_dict(Dict{{"gold", "9"},
                                                    {"tavern_tier", 0},
                                                    {"frozen", 1},
                                                    {"hero_id", "h"},
                                                    {"racial_row", Dict::array({"c1", 3, "c2"})},
                                                    {"board", Dict::array({Dict{{"slot", 0}}, "junk"})},
                                                    {"tally", Dict{{"a", 2}, {"b", "x"}}},
                                                    {"ended_turn", true},
                                                    {"gold_spent", -2},
                                                    {"quotes", "cheap"}});
  EXPECT_FALSE(s.gold);
  EXPECT_EQ(s.tavern_tier, 1);  // a tier is held to 1 at least
  EXPECT_FALSE(s.frozen);
  EXPECT_EQ(s.hero_id, "h");
  // Lists and tables are filtered entry by entry and not given up as a whole: the 3 is dropped and
  // the other two cards keep their order. Likewise the board keeps its one object and the tally
  // its one number.
  EXPECT_EQ(s.racial_row, (std::vector<std::string>{"c1", "c2"}));
  // The row was not sent at all; a list has no separate absent form here and comes out empty.
  EXPECT_TRUE(s.general_row.empty());
  EXPECT_EQ(s.board.size(), 1u);
  EXPECT_EQ(s.tally, (Dict{{"a", 2}}));
  EXPECT_EQ(s.ended_turn, true);
  EXPECT_EQ(s.gold_spent, 0) << "a count is held to 0 at least";
  EXPECT_FALSE(s.quotes);
}

TEST(ServerMessages, TheMatchsAnswersFightsAndEndReadBackAsWritten) {
  const Dict state{{"gold", 3}};
  // A refused intent, so the error has to survive the round trip along with the event and the
  // state.
  const Dict answer = BuyAnswer{"sell", false, "no_unit", {Dict{{"type", "gold_granted"}}}, 9, state}.to_dict();
  EXPECT_EQ(BuyAnswer::from_dict(answer).to_dict(), answer);
  // An accepted intent carries no error.
  const BuyAnswer taken{"sell", true, "stale", {}, 1, state};
  EXPECT_EQ(taken.to_dict()["error"], "");

  CombatStartPayload start;
  start.round = 4;
  start.side = 1;
  start.heroes = {FightHero{0, "ha", 30}, FightHero{1, "hb", 22}};
  start.is_ghost = true;
  // These two keys go in through extra, not through members of their own, and the round trip below
  // includes them.
  start.extra = Dict{{"fight_id", "f1"}, {"match_side", 5}};
  const Dict start_form = start.to_dict();
  EXPECT_EQ(CombatStartPayload::from_dict(start_form).to_dict(), start_form);

  // An empty state and an empty event list are ordinary values here and have to come back as such,
  // next to the sequence number.
  const Dict moved = CombatEventsPayload{Dict{{"type", "END_TURN"}}, Dict::object(), {}, 7, Dict{{"fight_id", "f1"}}}.to_dict();
  EXPECT_EQ(CombatEventsPayload::from_dict(moved).to_dict(), moved);
  const Dict refused = ActionRejected{"not_your_turn", "", 8}.to_dict();
  EXPECT_EQ(ActionRejected::from_dict(refused).to_dict(), refused);

  MatchOverPayload over;
  over.room_id = "r1";
  over.you_won = true;
  over.reason = "surrender";
  over.mode = "online_1v1";
  over.rating = {Dict{{"kind", "duel"}, {"before", 1000}, {"after", 1016}}};
  over.elo = 1016;
  over.account = Dict{{"xp_after", 100}};
  const Dict over_form = over.to_dict();
  // The rating was never set: the key is written as null and not left out, so the reader must take
  // null as absent for the next check to hold.
  EXPECT_TRUE(over_form["br_mmr"].is_null());
  EXPECT_EQ(MatchOverPayload::from_dict(over_form).to_dict(), over_form);
  // The text "1200" is not turned into a number, and in the rating list the 1 is dropped while the
  // object beside it stays.
  const MatchOverPayload odd = MatchOverPayload::from_dict(
      Dict{{"you_won", "yes"}, {"elo", "1200"}, {"rating", Dict::array({1, Dict{{"kind", "duel"}}})}, {"placement", nullptr}});
  EXPECT_FALSE(odd.you_won);
  EXPECT_FALSE(odd.elo);
  EXPECT_EQ(odd.rating.size(), 1u);
  EXPECT_FALSE(odd.placement);
}

// The seat, the round and the action number a match's start, a resumed match
// and a spectated one name are held where they are read: the client takes the
// other seat as 1 - side, the round before as round - 1 and counts on from the
// action number, so a number at the edge of the int range (or past it) would
// overflow there.
TEST(ServerMessages, TheSessionsSeatRoundAndActionNumberAreHeldToTheirRange) {
  const int top = std::numeric_limits<int>::max();
  // The expected result for the two ranges: seat for side and seat, count for the round, the
  // action number and the delay. Empty means the value is no whole number and reads as absent.
  struct Case {
    Dict value;
    std::optional<int> seat, count;
  };
  // A seat is held to 0 to 999 and a count to 0 to the top of int. Whole numbers outside are moved
  // to the nearer end and never wrap: the largest unsigned 64-bit value gives 999 and top, not -1.
  // A real counts if it is whole, so 3e9 is held to the top, while 2.5 and a NaN read as absent.
  const Case cases[] = {
      {Dict(1), 1, 1},
      {Dict(std::numeric_limits<int32_t>::min()), 0, 0},
      {Dict(std::numeric_limits<int32_t>::max()), 999, top},
      {Dict(std::numeric_limits<int64_t>::min()), 0, 0},
      {Dict(std::numeric_limits<uint64_t>::max()), 999, top},
      {Dict(3e9), 999, top},
      {Dict(std::numeric_limits<double>::quiet_NaN()), std::nullopt, std::nullopt},
      {Dict(2.5), std::nullopt, std::nullopt},
      {Dict("1"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // One payload puts the value under all five names, so the three readers below can share it;
    // each takes the keys it knows.
    const Dict p{{"side", c.value}, {"round", c.value}, {"client_seq", c.value}, {"seat", c.value}, {"delay_sec", c.value}};
    const OnlineMatchStart start = OnlineMatchStart::from_dict(p);
    // The start message keeps plain numbers, so an absent side becomes -1, which the range of real
    // seats cannot produce, and an absent round becomes 0.
    EXPECT_EQ(start.side, c.seat.value_or(-1));
    EXPECT_EQ(start.round, c.count.value_or(0));
    const MatchResumedPayload resumed = MatchResumedPayload::from_dict(p);
    // A resumed match keeps the optionals themselves, so an absent number stays distinguishable
    // from 0.
    EXPECT_EQ(resumed.side, c.seat);
    EXPECT_EQ(resumed.round, c.count);
    EXPECT_EQ(resumed.client_seq, c.count);
    const SpectateStart watched = SpectateStart::from_dict(p);
    EXPECT_EQ(watched.seat, c.seat);
    EXPECT_EQ(watched.delay_sec, c.count.value_or(0));
  }
}
