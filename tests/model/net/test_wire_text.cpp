// The match messages' text writer against the dictionaries it stands in
// for: a fight state and a seat's buy snapshot written straight as text are
// the bytes their to_dict dumps to, whatever their texts hold (quotes,
// backslashes, control characters, non-ASCII) and whatever their numbers are
// (negative, large, reals with and without a fraction).
#include <gtest/gtest.h>

#include <string>

#include "core/dict.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/match/seat_state.h"
#include "model/match/seat_view.h"
#include "model/net/match_messages.h"
#include "model/net/wire_text.h"

namespace {

// A unit snapshot with awkward texts and every kind of keyword.
Dict odd_unit(int uid, int side, int slot, const std::string& card_id) {
  // Texts that need escaping stand in each place a text can occur: as a list entry, as a key
  // (weak\ness) and as a value (the tab ending instance_key). The statuses mix flags and numbers,
  // since the writer has to choose the form for each. Even uids are dead, so a state with several
  // units covers both values.
  return Dict{{"uid", uid},
              {"side", side},
              {"slot", slot},
              {"card_id", card_id},
              {"faction_key", "humans"},
              {"attack", -3},
              {"health", 2'000'000'000},
              {"max_health", 5},
              {"base_attack", 1},
              {"base_health", 1},
              {"max_attacks", 2},
              {"attacks_left", 1},
              {"stack_count", 2},
              {"xp_bounty", 7},
              {"tags", Dict::array({"taunt", "ключ", "a\"b"})},
              {"statuses", Dict{{"taunt", true}, {"shield", 3}, {"weak\\ness", false}, {"ward", -12}}},
              {"poison_stacks", Dict::array({Dict{{"amount", 2}, {"turns_left", 1}}, Dict{{"amount", 9}, {"turns_left", 3}}})},
              {"is_dead", uid % 2 == 0},
              {"instance_key", "k" + std::to_string(uid) + "\t"}};
}

// The writer puts its text into the string it was given, so out holds the finished text as soon as
// the call returns.
std::string text_of_state(const CombatState& s) {
  std::string out;
  WireText w(out);
  wire_text::combat_state(w, s);
  return out;
}

}  // namespace

TEST(WireText, AFightStateIsWrittenAsItsDictionaryDumps) {
  // The hex escapes stand at the end of their literals because a C++ hex escape takes in all hex
  // digits that follow; a letter such as b after \x01 would change the character.
  const std::string awkward[] = {"plain_card", "quote\"back\\slash", "line\nbreak\ttab\x01", "del\x7f", "é ключ 火",
                                 ""};
  struct Case {
    const char* name;
    Dict snapshot;
  };
  // The slots list uids by side and agree with each unit's own side and slot: units 1, 2 and 6
  // fill slots 0 to 2 of side 0, and the -1 marks its fourth place as empty. The empty state
  // checks the defaults, and the time banks include a real without a fraction and one small enough
  // for an exponent.
  const Case cases[] = {
      {"an empty state", Dict::object()},
      {"units with awkward texts and reals",
       Dict{{"units", Dict::array({odd_unit(1, 0, 0, awkward[0]), odd_unit(2, 0, 1, awkward[1]),
                                    odd_unit(3, 1, 0, awkward[2]), odd_unit(4, 1, 1, awkward[3]),
                                    odd_unit(5, 1, 2, awkward[4]), odd_unit(6, 0, 2, awkward[5])})},
            {"slots", Dict::array({Dict::array({1, 2, 6, -1}), Dict::array({3, 4, 5})})},
            {"hero_hp", Dict::array({30, -4})},
            {"hero_max_hp", Dict::array({40, 40})},
            {"hero_present", Dict::array({true, false})},
            {"hero_ids", Dict::array({"héro \"one\"", "two"})},
            {"used_skills", Dict::array({Dict::array({"s1", "s\\2"}), Dict::array()})},
            {"turn_skills", Dict::array({Dict::array(), Dict::array({"t"})})},
            {"fired_once", Dict::array({Dict::array({"f"}), Dict::array({"g", "h"})})},
            {"hero_passives", Dict::array({Dict::array({Dict{{"trigger", "MODIFIER"}, {"effect", "gold"}, {"value", 2.5}}}),
                                           Dict::array()})},
            {"gold", Dict::array({3, 0})},
            {"counters", Dict::array({Dict{{"fallen", 4}, {"blood", -1}}, Dict::object()})},
            {"current_side", 1},
            {"turn_number", 12},
            {"time_bank", Dict::array({12.5, 3.0})},
            {"is_over", true},
            {"end_reason", "hero_dead"},
            {"rng_seed", "123456789"},
            {"rng_state", "987654321"}}},
      {"a bank with a long fraction", Dict{{"time_bank", Dict::array({0.1, 1e-7})}, {"end_reason", "ключ"}}},
  };
  for (const Case& c : cases) {
    // Both texts come from the state read back, not from the raw snapshot, so whatever from_dict
    // fills in or leaves out affects both sides alike.
    const CombatState state = CombatState::from_dict(c.snapshot);
    EXPECT_EQ(text_of_state(state), state.to_dict().dump()) << c.name;
  }
}

TEST(WireText, ABuySnapshotIsWrittenAsTheSeatsViewDumps) {
  SeatState seat;
  seat.economy.gold = 7;
  seat.economy.income = -2;
  seat.economy.tavern_tier = 3;
  seat.economy.frozen = true;
  seat.economy.tally.set("blood", 3);
  seat.economy.tally.set("pending_gold", -1);
  seat.hero.hero_id = "hero \"x\"";
  seat.hero.hp = 17;
  seat.hero.max_hp_bonus = 5;
  seat.hero.unlocked_ids = {"a", "б"};
  seat.hero.used_skills = {"used\\one"};
  // The empty text in the middle must be written as an entry of its own; dropping it would shift
  // the third card against its quote. The general row below is an empty list, which also has to
  // appear.
  seat.rows.racial = {"c1", "", "c\n3"};
  seat.rows.general = {};
  seat.board.push_back(CombatUnit::from_dict(odd_unit(11, 0, 0, "board_card")));
  seat.board.push_back(CombatUnit::from_dict(odd_unit(12, 0, 3, "boárd")));
  seat.ended_turn = true;
  // The quote lists match the lists they belong to in length: three for the racial row and two for
  // the units on the board. Negative quotes must come out as numbers.
  SeatQuotes quotes;
  quotes.reroll = 1;
  quotes.upgrade = -1;
  quotes.racial = {3, -1, 4};
  quotes.sell = {1, 1};
  quotes.buy_skills = {"skill \"b\""};

  struct Case {
    const char* name;
    std::optional<PendingChoice> pending;
  };
  // Covers each shape of the pending part: none, a mutation with and without drafts left, and a
  // play target, which has no options.
  const Case cases[] = {
      {"nothing owed", std::nullopt},
      {"a mutation owed", PendingChoice{PendingChoice::Kind::MUTATION, "k11", {"m1", "m\"2"}, 0}},
      {"a mutation with drafts left", PendingChoice{PendingChoice::Kind::MUTATION, "k11", {"m1"}, 3}},
      {"a target owed", PendingChoice{PendingChoice::Kind::PLAY_TARGET, "k\\12", {}, 0}},
  };
  for (const Case& c : cases) {
    // The same seat is used for each case, so this must be assigned even when the case owes
    // nothing; otherwise the previous choice would remain.
    seat.pending = c.pending;
    // The view the room built before, copied as SeatView::of copies the seat.
    SeatView view;
    // Each part of the seat that this test fills has to be carried over, because the text is
    // written from the seat and the expected dictionary from the view. Giving seat.stats a value
    // would need a matching entry here.
    view.own.economy = seat.economy;
    view.own.hero = seat.hero;
    view.own.rows = seat.rows;
    view.own.board = seat.board;
    view.own.pending = seat.pending;
    view.own.ended_turn = seat.ended_turn;
    view.quotes = quotes;
    const Dict snapshot = BuySnapshot::of(view).to_dict();

    std::string text;
    WireText w(text);
    wire_text::buy_snapshot(w, seat, quotes);
    EXPECT_EQ(text, snapshot.dump()) << c.name;

    // The answer around it, refused and taken.
    const std::vector<Dict> events{Dict{{"type", "gold"}, {"amount", 2}}, Dict{{"type", "note"}, {"text", "é\""}}};
    // The error text is passed in both rounds. For an accepted answer BuyAnswer writes an empty
    // error, so the text writer has to drop no_gold as well.
    for (const bool ok : {true, false}) {
      std::string answer;
      wire_text::buy_answer(answer, "buy", ok, "no_gold", events, 41, seat, quotes);
      EXPECT_EQ(answer, (BuyAnswer{"buy", ok, "no_gold", events, 41, snapshot}.to_dict().dump())) << c.name << ok;
    }
    // The buy state, with and without its optional keys.
    const OpponentSummary rival{"rival \"r\"", 12, 3, false, {}, {}, {}};
    // In the second round the round number, opponent and deadline stay unset, and the text must
    // then treat them just as to_dict does. Passing the payload's own members to the writer keeps
    // both sides on the same values.
    for (const bool full : {true, false}) {
      BuyStatePayload p;
      if (full) {
        p.round = 4;
        p.opponent = rival;
        p.deadline_sec = 29.993;
      }
      p.state = snapshot;
      std::string state;
      wire_text::buy_state(state, p.round, seat, quotes, p.opponent, p.deadline_sec);
      EXPECT_EQ(state, p.to_dict().dump()) << c.name << full;
    }
  }
}

// The shared part of the message is written once and left open, so each seat can get its own
// ending without the state being written again.
TEST(WireText, AFightsMoveIsOneTextForEverySeatWithTheMoversNumberAtItsEnd) {
  const CombatState state = CombatState::from_dict(
      Dict{{"units", Dict::array({odd_unit(1, 0, 0, "a"), odd_unit(2, 1, 0, "b\"")})},
           {"slots", Dict::array({Dict::array({1}), Dict::array({2})})}});
  const Dict action{{"type", "ATTACK"}, {"side", 0}, {"attacker_uid", 1}, {"target", Dict{{"uid", 2}}}};
  const std::vector<Dict> events{Dict{{"type", "damage"}, {"amount", 3}}};
  // A null state pointer stands for an empty state object in the message.
  for (const CombatState* s : {&state, static_cast<const CombatState*>(nullptr)}) {
    CombatEventsPayload p{action, s ? s->to_dict() : Dict::object(), events, std::nullopt, Dict::object()};
    std::string text;
    wire_text::combat_events_open(text, action, s, events);
    // Remembers the length before the closing. Cutting back to it removes the ending and leaves
    // the open text ready for another one. That both endings match their dump also shows that
    // client_seq must be the last key to_dict writes.
    const size_t open = text.size();
    wire_text::close(text);
    EXPECT_EQ(text, p.to_dict().dump());
    text.resize(open);
    wire_text::with_client_seq(text, 17);
    p.client_seq = 17;
    EXPECT_EQ(text, p.to_dict().dump());
  }
}

TEST(WireText, AFightsStartIsWrittenAsItsPayloadDumps) {
  const CombatState state = CombatState::from_dict(
      Dict{{"units", Dict::array({odd_unit(1, 0, 0, "a"), odd_unit(2, 1, 0, "b\\")})},
           {"slots", Dict::array({Dict::array({1}), Dict::array({2})})},
           {"hero_ids", Dict::array({"h\"0", "h1"})},
           {"hero_hp", Dict::array({12, 0})}});
  // The opening state is handed over as a finished dictionary, while the current state is written
  // from the CombatState itself, so this test covers both ways into one message.
  const Dict opening = state.to_dict();
  const std::vector<Dict> events{Dict{{"type", "start"}}, Dict{{"type", "aura"}, {"value", 1.5}}};
  const std::vector<FightHero> heroes{{0, "h\"0", 12}, {1, "h1", 0}};
  // Eight combinations in all: either side, fresh or resumed, with a current state or none. The
  // last must be written as an empty object, not left out.
  for (const int side : {0, 1})
    for (const bool resumed : {false, true})
      for (const CombatState* s : {&state, static_cast<const CombatState*>(nullptr)}) {
        CombatStartPayload p;
        p.round = 6;
        p.side = side;
        p.initial_state = opening;
        p.state = s ? s->to_dict() : Dict::object();
        p.events = events;
        p.heroes = heroes;
        p.resumed = resumed;
        std::string text;
        wire_text::combat_start(text, p.round, side, opening, s, events, heroes, resumed);
        EXPECT_EQ(text, p.to_dict().dump()) << side << resumed;
      }
}
