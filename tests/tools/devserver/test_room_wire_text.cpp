// A duel room writes its buy and fight messages as text straight from the
// match; a client must read exactly what the payloads' dictionaries said
// before. The same seeded duels are played twice on the room alone, once
// with every message going out as a Dict and once with the room's own text,
// and the two runs must say the same bytes, message for message.
#include "room_player.h"

#include <set>

#include "dev_duel_room.h"
#include "model/combat/combat_action.h"

using namespace room_test;

namespace {

struct Heard {
  int seat = 0;
  std::string type, text;
  bool operator==(const Heard& o) const { return seat == o.seat && type == o.type && text == o.text; }
};

// Plays a whole duel on the room alone, answering each seat's messages as a
// client would: a buy script (a refused buy among them) one intent at a time,
// the first legal attack in a fight (or the end of the turn), and now and then
// a seat that lets its buy phase run out, and a seat sent its buy state again. Every message the room says, as text.
std::vector<Heard> play(uint64_t seed, const std::vector<DevRoomSeat>& seats, bool as_text) {
  std::vector<Heard> heard;
  const auto as_dict = [&](int seat, const std::string& type, const Dict& payload) {
    heard.push_back({seat, type, payload.dump()});
  };
  DevDuelRoom room(seed, seats, content().rules, content().content.catalogs(), DevRoomTimes{}, as_dict);
  if (as_text)
    room.set_send_text([&](int seat, const std::string& type, const std::string& payload) {
      heard.push_back({seat, type, payload});
    });
  int64_t now = 5'000;
  room.begin(now);
  for (int s = 0; s < room.seat_count(); ++s)
    if (!seats[static_cast<size_t>(s)].bot) room.pick_hero(s, Dict{{"hero_id", first_hero()}}, now);
  std::vector<std::deque<Dict>> script(seats.size());
  std::vector<int> seq(seats.size(), 0), side(seats.size(), 0), resent(seats.size(), 0);
  const auto next_intent = [&](int s, int64_t at) {
    auto& left = script[static_cast<size_t>(s)];
    if (left.empty()) return;
    Dict intent = left.front();
    left.pop_front();
    intent["client_seq"] = ++seq[static_cast<size_t>(s)];
    room.buy_intent(s, intent, at);
  };
  size_t read = 0;
  for (int step = 0; step < 200'000 && !room.result().over; ++step) {
    now += 7;  // deadlines come out as odd fractions of a second
    if (read == heard.size()) {
      // Everyone waits: the room's clock moves the match on.
      now += 10'000;
      room.tick(now);
      continue;
    }
    const Heard m = heard[read++];
    const size_t s = static_cast<size_t>(m.seat);
    const Dict p = dict_from_text(m.text, Dict::object());
    if (m.type == "buy_state") {
      const int round = dict_int(p, "round");
      if (round == 2 && !resent[s]) {
        // A seat that comes back mid-phase is sent its buy state again, its deadline part-way run.
        resent[s] = 1;
        room.resend_view(m.seat, now + 3);
        continue;
      }
      // Every third round the second seat leaves its phase to the clock.
      if (round % 3 == 0 && m.seat == 1) continue;
      script[s] = {Dict{{"intent", "reroll"}},
                   Dict{{"intent", "buy"}, {"row", "racial"}, {"index", 0}},
                   Dict{{"intent", "buy"}, {"row", "racial"}, {"index", 99}},
                   Dict{{"intent", "buy"}, {"row", "racial"}, {"index", 1}},
                   Dict{{"intent", "freeze"}},
                   Dict{{"intent", "end_turn"}}};
      next_intent(m.seat, now);
    } else if (m.type == "buy_update" && dict_str(p, "intent") != "round_end") {
      next_intent(m.seat, now);
    } else if (m.type == "combat_start" || m.type == "combat_events" || m.type == "action_rejected") {
      if (m.type == "combat_start") side[s] = dict_int(p, "side");
      const Dict& fight = dict::get(p, "state");
      if (m.type != "action_rejected" &&
          (dict_bool(fight, "is_over") || dict_int(fight, "current_side") != side[s]))
        continue;
      Dict action = CombatAction::end_turn(side[s]).to_dict();
      if (m.type != "action_rejected") {
        const CombatState state = CombatState::from_dict(fight, content().content.catalogs().combat);
        for (const CombatAction& a : AIPolicy::legal_actions(state, side[s]))
          if (a.type == CombatAction::Type::ATTACK) {
            action = a.to_dict();
            break;
          }
      }
      room.combat_action(m.seat, Dict{{"action", action}, {"client_seq", ++seq[s]}}, now);
    }
  }
  EXPECT_TRUE(room.result().over) << "the duel did not end";
  return heard;
}

}  // namespace

TEST(DevRoomWireText, TheRoomsOwnTextIsWhatItsMessagesDictionariesSaid) {
  const std::vector<DevRoomSeat> two_players{{"Anna \"the\" Bold", "humans", false, "normal"},
                                             {"Борис\\", "", false, "normal"}};
  const std::vector<DevRoomSeat> player_and_bot{{"Tester", "humans", false, "normal"},
                                                {"Bot (hard)", "", true, "hard"}};
  struct Case {
    const char* name;
    uint64_t seed;
    std::vector<DevRoomSeat> seats;
  };
  std::set<std::string> types;
  bool seq_told = false, seq_left_out = false, refused = false, round_end = false, deadline_fraction = false;
  for (const Case& c : {Case{"two players", 3, two_players}, Case{"two players again", 41, two_players},
                        Case{"a player and a bot", 9, player_and_bot}}) {
    const std::vector<Heard> dicts = play(c.seed, c.seats, false);
    const std::vector<Heard> texts = play(c.seed, c.seats, true);
    ASSERT_EQ(dicts.size(), texts.size()) << c.name;
    for (size_t i = 0; i < dicts.size(); ++i) {
      ASSERT_EQ(texts[i].type, dicts[i].type) << c.name << ", message " << i;
      ASSERT_EQ(texts[i].seat, dicts[i].seat) << c.name << ", message " << i;
      ASSERT_EQ(texts[i].text, dicts[i].text) << c.name << ", message " << i << " (" << dicts[i].type << ")";
      const Dict p = dict_from_text(texts[i].text, Dict::object());
      types.insert(texts[i].type);
      if (texts[i].type == "combat_events") (dict::has(p, "client_seq") ? seq_told : seq_left_out) = true;
      if (texts[i].type == "buy_update") {
        refused = refused || !dict_bool(p, "ok", true);
        round_end = round_end || dict_str(p, "intent") == "round_end";
      }
      if (texts[i].type == "buy_state") {
        const double deadline = dict_double(p, "deadline_sec");
        deadline_fraction = deadline_fraction || deadline != static_cast<double>(static_cast<int64_t>(deadline));
      }
    }
  }
  // The table the runs covered: every message the room writes as text, in each of its forms.
  for (const char* t : {"buy_state", "buy_update", "combat_start", "combat_events", "opponent_update", "hero_accepted"})
    EXPECT_TRUE(types.count(t)) << t;
  EXPECT_TRUE(seq_told) << "no mover's combat_events";
  EXPECT_TRUE(seq_left_out) << "no onlooker's combat_events";
  EXPECT_TRUE(refused) << "no refused intent";
  EXPECT_TRUE(round_end) << "no round_end";
  EXPECT_TRUE(deadline_fraction) << "no deadline with a fraction";
}
