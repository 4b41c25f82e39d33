// Server messages with fields of unexpected types, as the program reads them
// in a running online match: every field of every message the client reads,
// nested ones included, is given each other kind of value in turn. The
// program shows the message or ignores what it cannot read; nothing throws.
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../services/app/journal_player.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "program_fixture.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/match_overlays.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "screens/vfx/vfx_overlay.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/online/online_client.h"

namespace {

// Runs the program as an online client whose messages are handed in through dispatch_local, so the
// tests need no server and decide themselves what arrives and when.
class ProgramWrongTypes : public ProgramFixture {
 protected:
  Program::Options options() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    // Each audio role gets a JournalPlayer that is handed the address of the fixture's list.
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=ws://127.0.0.1:1/ws"};
    return o;
  }
  // Builds the envelope dispatch_local takes. The payload is passed through as it is, so it may
  // also be something other than a record, which the whole-payload variants rely on.
  static Dict message(const std::string& type, const Dict& payload) { return Dict{{"type", type}, {"payload", payload}}; }
  // An online match of the mode running on the screen (started again after a message ended it).
  void in_match(const std::string& mode) {
    // Both conditions count: an active match of the other mode is replaced as well. When the right
    // match is already running the call returns at once, so loops can call it before each message
    // at little cost.
    if (program->match().match()->match_active() && program->online().match_mode == mode) return;
    const Dict seats = Dict::array({Dict{{"side", 0}, {"name", "Me"}, {"hero_hp", 40}},
                                    Dict{{"side", 1}, {"name", "Bot"}, {"hero_hp", 40}, {"is_bot", true}}});
    Dict start{{"room_id", "room-t"}, {"resume_token", "tok"}, {"side", 0}, {"mode", mode}, {"round", 1},
               {"faction", "humans"}};
    // The seat list goes into the start message for the royale mode; a duel starts without it.
    if (mode == "online_royale") start["seats"] = seats;
    program->online().dispatch_local(message("online_match_started", start));
    // The start message needs a few frames before the tests look at the match screen, so callers
    // can fetch the board right after in_match().
    step(3);
  }
  std::vector<std::string> played;
};

// One well-formed message. The tests copy its payload and spoil the copy, so the sample itself
// stays intact through all variants.
struct Sample {
  std::string mode;  // the match the message arrives in
  std::string type;
  Dict payload;
};

// The same record serves as a board entry and as the unit of a purchase event, so its fields are
// tried at two depths.
Dict unit() { return Dict{{"card_id", "card_hum_militia"}, {"slot", 0}, {"instance_key", "k1"}, {"attack", 2}, {"health", 3}}; }

// The player's whole buy phase state. The empty lists and records in it still count as fields to
// spoil, but give no paths below themselves; the one unit on the board adds its own five fields.
Dict buy_snapshot() {
  return Dict{{"gold", 5},        {"income", 3},       {"tavern_tier", 1},   {"upgrade_cost", 5},
              {"frozen", false},  {"hero_id", "hero_hum_captain"},          {"hero_hp", 40},
              {"hero_max_hp", 40}, {"level", 1},        {"racial_row", Dict::array({"card_hum_militia"})},
              {"general_row", Dict::array()},           {"board", Dict::array({unit()})},
              {"pending_mutation", Dict::object()},     {"pending_play_target", Dict::object()},
              {"ended_turn", false}, {"tally", Dict::object()}, {"unlocked_skills", Dict::array()}};
}

// Seat 0 comes out as a human and any higher seat as a bot. The placement is null, as for a seat
// still in play, and null is a value with a path of its own, so it is replaced by the other kinds
// too.
Dict seat_record(int side) {
  return Dict{{"side", side},       {"name", "Seat"},  {"hero_hp", 30},   {"hero_max_hp", 40},
              {"tavern_tier", 2},   {"hero_level", 2}, {"hero_id", "hero_hum_captain"}, {"alive", true},
              {"placement", Dict()}, {"is_bot", side > 0}, {"creatures", 3}, {"gold_edge", 1}, {"tavern_early", false}};
}

Dict pair_record() {
  return Dict{{"fight_id", "r1_a_b"}, {"seat_a", 0}, {"seat_b", 1}, {"is_ghost", false}, {"ghost_source", 1}};
}

Dict rating_change() {
  return Dict{{"kind", "duel"}, {"before", 1000}, {"after", 1016}, {"placed", true}, {"qualifying_left", 0}};
}

// One payload of each message the client reads in a match, with its fields as
// the server writes them (a match over without its room, which any room's client takes).
std::vector<Sample> samples() {
  // Two seats, so paths run through both "#0" and "#1" and a fault in the second entry is tried
  // with the first one whole.
  const Dict standings = Dict::array({seat_record(0), seat_record(1)});
  const Dict pairs = Dict::array({pair_record()});
  const Dict opponent{{"hero_id", "hero_hum_captain"}, {"hero_hp", 30}, {"gold_edge", 2}, {"tavern_early", true},
                      {"side", 1},                     {"is_ghost", false}};
  const Dict heroes = Dict::array({Dict{{"side", 0}, {"hero_id", "hero_hum_captain"}, {"hp", 40}},
                                   Dict{{"side", 1}, {"hero_id", "hero_hum_captain"}, {"hp", 30}}});
  // A type may appear more than once where its payload differs, such as a combat start with and
  // without events, because paths are taken from the sample and a field absent from it is never
  // tried. Samples of one mode stand together so that neighbours can share a running match.
  return {
      {"online_1v1", "online_match_started",
       Dict{{"room_id", "room-t"}, {"resume_token", "tok"}, {"side", 0}, {"mode", "online_1v1"}, {"round", 1},
            {"faction", "humans"}}},
      {"online_1v1", "hero_accepted", Dict{{"hero_id", "hero_hum_captain"}}},
      {"online_1v1", "hero_rejected", Dict{{"hero_id", "hero_hum_captain"}, {"reason", "hero_taken"}}},
      {"online_1v1", "buy_state",
       Dict{{"round", 2}, {"state", buy_snapshot()}, {"opponent", opponent}, {"deadline_sec", 30.0},
            {"events", Dict::array({Dict{{"type", "gold_granted"}, {"side", 0}, {"amount", 1}}})}}},
      {"online_1v1", "buy_update",
       Dict{{"intent", "buy"}, {"ok", true}, {"error", ""}, {"client_seq", 1}, {"state", buy_snapshot()},
            {"events", Dict::array({Dict{{"type", "unit_bought"}, {"card_id", "card_hum_militia"}, {"unit", unit()}}})}}},
      {"online_1v1", "buy_update",
       Dict{{"intent", "round_end"}, {"ok", true}, {"events", Dict::array({Dict{{"type", "gold_granted"}}})}, {"state", buy_snapshot()}}},
      {"online_1v1", "opponent_update", Dict{{"ready", true}}},
      {"online_1v1", "combat_start",
       Dict{{"round", 1}, {"side", 0}, {"initial_state", Dict::object()}, {"state", Dict::object()},
            {"events", Dict::array()}, {"heroes", heroes}, {"resumed", false}, {"is_ghost", false}}},
      // A fight's first events: what they count reaches the hero, the gold and the income shown.
      {"online_1v1", "combat_start",
       Dict{{"round", 1}, {"side", 0}, {"initial_state", Dict::object()}, {"state", Dict::object()},
            {"events", Dict::array({Dict{{"type", "hero_damaged"}, {"side", 1}, {"amount", 3}, {"hp", 27}},
                                    Dict{{"type", "hero_healed"}, {"side", 1}, {"hp", 29}},
                                    Dict{{"type", "hero_damaged"}, {"side", 0}, {"amount", 2}, {"hp", 38}},
                                    Dict{{"type", "hero_max_hp_changed"}, {"side", 0}, {"max_hp", 45}, {"hp", 38}},
                                    Dict{{"type", "gold_granted"}, {"side", 0}, {"amount", 2}},
                                    Dict{{"type", "gold_spent"}, {"side", 0}, {"amount", 1}},
                                    Dict{{"type", "income_granted"}, {"side", 0}, {"amount", 1}},
                                    Dict{{"type", "unit_died"}, {"side", 1}, {"uid", 7}, {"xp_bounty", 2}}})},
            {"heroes", heroes}, {"resumed", false}, {"is_ghost", false}}},
      {"online_1v1", "combat_events",
       Dict{{"action", Dict{{"type", "END_TURN"}, {"side", 1}}}, {"state", Dict::object()}, {"events", Dict::array()},
            {"client_seq", 2}}},
      {"online_1v1", "action_rejected", Dict{{"error", "not_your_turn"}, {"detail", ""}, {"client_seq", 3}}},
      {"online_1v1", "opponent_connection", Dict{{"connected", false}, {"window_sec", 40}}},
      {"online_1v1", "bot_says", Dict{{"name", "Bot"}, {"text", "hello"}}},
      {"online_1v1", "match_paused", Dict{{"by", "Bot"}, {"seconds", 30}}},
      {"online_1v1", "pause_refused", Dict{{"reason", "no_pauses_left"}}},
      {"online_1v1", "spectators_update", Dict{{"count", 2}, {"names", Dict::array({"ann", "bob"})}}},
      {"online_1v1", "match_resumed",
       Dict{{"room_id", "room-t"}, {"side", 0}, {"round", 2}, {"mode", "online_1v1"}, {"phase", "buy"},
            {"faction", "humans"}, {"hero_id", "hero_hum_captain"}, {"client_seq", 4}}},
      {"online_royale", "buy_state",
       Dict{{"round", 2}, {"state", buy_snapshot()}, {"opponent", opponent}, {"deadline_sec", 30.0},
            {"waiting_fights", false}, {"standings", standings}, {"pairs", pairs}}},
      {"online_royale", "royale_round_combat",
       Dict{{"round", 2}, {"standings", standings}, {"pairs", pairs}, {"your_fight", pair_record()}}},
      {"online_royale", "combat_start",
       Dict{{"round", 2}, {"fight_id", "r1_a_b"}, {"side", 0}, {"match_side", 0}, {"is_ghost", true},
            {"initial_state", Dict::object()}, {"state", Dict::object()}, {"events", Dict::array()},
            {"heroes", heroes}, {"resumed", false}}},
      {"online_royale", "royale_round_results",
       Dict{{"round", 1},
            {"fights", Dict::array({Dict{{"fight_id", "r1_a_b"}, {"seat_a_index", 0}, {"seat_b_index", 1},
                                         {"is_ghost", false}, {"result", Dict{{"loser_side", 1}, {"hero_hp_a", 30}, {"hero_hp_b", 0}}}}})},
            {"standings", standings}}},
      {"online_royale", "royale_eliminations",
       Dict{{"standings", standings}, {"eliminated", Dict::array({Dict{{"side", 1}, {"placement", 2}}})}}},
      {"online_royale", "royale_seat_update", seat_record(1)},
      {"online_royale", "fight_log",
       Dict{{"fights", Dict::array({Dict{{"fight_id", "r1_a_b"}, {"round", 0}, {"seed", "5"}, {"seat_a", Dict::object()},
                                         {"seat_b", Dict::object()}, {"seat_a_index", 0}, {"seat_b_index", 1},
                                         {"actions", Dict::array()}, {"pending", false}}})}}},
      {"online_royale", "bot_fight_job",
       Dict{{"fight_id", "j1"}, {"round", 2}, {"seat_a", Dict{{"hero_hp", 40}, {"units", Dict::array()}}},
            {"seat_b", Dict{{"hero_hp", 40}, {"units", Dict::array()}}}, {"seed", "9"}}},
      {"online_royale", "royale_result", Dict{{"room_id", "room-t"}, {"placement", 2}, {"you_won", false}}},
      {"online_royale", "match_over",
       Dict{{"mode", "online_royale"}, {"placement", 2}, {"you_won", false}, {"reason", "hero_dead"},
            {"round", 5}, {"rating", Dict::array({rating_change()})}, {"elo", 1016}, {"br_mmr", 1200},
            {"account", Dict{{"xp_after", 40}, {"gained", 20}, {"level", 2}}}, {"standings", standings},
            {"placements", Dict{{"0", 2}, {"1", 1}}}}},
      {"online_1v1", "match_over",
       Dict{{"mode", "online_1v1"}, {"you_won", true}, {"reason", "disconnect"}, {"round", 5},
            {"rating", Dict::array({rating_change()})}, {"elo", 1016}, {"account", Dict{{"xp_after", 40}, {"gained", 20}}}}},
  };
}

// Every path to a value inside the payload (keys of records, entries of lists).
void paths_of(const Dict& d, std::vector<std::string>& path, std::vector<std::vector<std::string>>& out) {
  // Walks depth first and lists a container before what it holds. For {"a": [5]} the result is [a]
  // and then [a, #0]. The top value gets no path, and a plain value ends the walk, so a payload
  // that is neither record nor list yields nothing.
  if (d.is_object()) {
    for (auto it = d.begin(); it != d.end(); ++it) {
      // The path is one shared vector: the key is pushed, a copy is stored, the children are
      // visited, and the key is popped again. Without the pop, the next sibling would appear to
      // lie inside this one.
      path.push_back(it.key());
      out.push_back(path);
      paths_of(*it, path, out);
      path.pop_back();
    }
  } else if (d.is_array()) {
    for (size_t i = 0; i < d.size(); ++i) {
      // The "#" marks a list index so that at_path can tell it from a record key. This holds as
      // long as no key in the samples begins with that sign.
      path.push_back("#" + std::to_string(i));
      out.push_back(path);
      paths_of(d[i], path, out);
      path.pop_back();
    }
  }
}

// Returns a reference into the given payload, so assigning to the result changes the payload
// itself. The path must come from paths_of on an equal payload, so that each step meets the record
// or list it was made from.
Dict& at_path(Dict& d, const std::vector<std::string>& path) {
  Dict* node = &d;
  // For [events, #0, amount] the walk takes the record's "events", then turns "#0" into index 0,
  // then takes "amount" of that entry.
  for (const std::string& step : path)
    node = step[0] == '#' ? &(*node)[static_cast<size_t>(std::stoul(step.substr(1)))] : &(*node)[step];
  return *node;
}

// Makes a path readable in a failure message, for example events.#0.amount. The dot is added once
// something has been written, so none leads the text.
std::string joined(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& s : path) out += (out.empty() ? "" : ".") + s;
  return out;
}

}  // namespace

TEST_F(ProgramWrongTypes, EveryFieldOfEveryMessageReadsAsAbsentWhenItsTypeIsWrong) {
  start_program(options(), 65);
  // The kinds of value a field may wrongly hold.
  const std::vector<Dict> wrong{Dict(1), Dict(2.5), Dict("text"), Dict(true), Dict::array({1, "a"}), Dict::object(),
                                Dict()};
  // Counts the single-field variants, not the whole-payload ones, for the check at the end.
  int tried = 0;
  for (const Sample& sample : samples()) {
    std::vector<std::vector<std::string>> paths;
    std::vector<std::string> path;
    // The path is scratch space for the walk and is empty again afterwards; the result is in
    // paths.
    paths_of(sample.payload, path, paths);
    // A match over is read whether or not the match still runs: its variants need no new match each.
    const bool once = sample.type == "match_over";
    // Called for a match over as well, so that its first variant meets a running match; the later
    // ones may arrive after the match has ended.
    in_match(sample.mode);
    for (const std::vector<std::string>& p : paths) {
      for (const Dict& value : wrong) {
        // The variant before may have ended the match or moved it to another mode, for instance
        // through a spoiled "mode" field, so the right match is ensured before each message.
        if (!once) in_match(sample.mode);
        // A fresh copy for each value, so exactly one field is wrong at a time and a failure
        // points at that field.
        Dict payload = sample.payload;
        // Replacing a list or record drops everything in it. The inner fields are still covered,
        // since each has its own path and gets its own turn with the container whole.
        at_path(payload, p) = value;
        // An expectation rather than an assertion, so one failing variant is reported with its
        // field and value and the rest are still tried.
        EXPECT_NO_THROW(program->online().dispatch_local(message(sample.type, payload)))
            << sample.type << " " << joined(p) << " = " << value.dump();
        ++tried;
      }
      // What the handlers left for the next frame runs too.
      EXPECT_NO_THROW(step()) << sample.type << " " << joined(p);
    }
    // The whole payload of a wrong type, too.
    for (const Dict& value : wrong) {
      if (!once) in_match(sample.mode);
      // Among these values, the empty record stands for a message with all its fields missing, and
      // null for a payload that holds nothing.
      EXPECT_NO_THROW(program->online().dispatch_local(message(sample.type, value))) << sample.type << " payload = " << value.dump();
    }
    EXPECT_NO_THROW(step()) << sample.type;
  }
  // Guards against a walk that finds too little and so passes without trying much. With seven
  // values for each path, more than 700 tries means at least 101 paths.
  EXPECT_GT(tried, 700);
  // The program still runs a match after all of it.
  in_match("online_1v1");
  EXPECT_TRUE(program->match().match()->match_active());
}

// Every number of every message at the edges of what a field may hold (the
// int and 64-bit ranges, 3e9, NaN, a fraction where a whole number belongs)
// goes through the client's dispatch in a running match: nothing throws, the
// gold and the round stay within the bounds the game counts in, and no
// number the screens show is larger.
TEST_F(ProgramWrongTypes, EveryNumberOfEveryMessageAtTheEdgesOfItsRangeStaysInBounds) {
  // The limit has ten digits, which the check of shown numbers below relies on.
  constexpr int64_t BOUND = 1000000000;
  start_program(options(), 68);
  // Each value breaks a different conversion. 3e9 is above the 32-bit maximum of 2147483647, the
  // unsigned 64-bit maximum does not fit a signed one, and -9.3e18 lies just below the signed
  // 64-bit minimum of about -9.22e18. NaN compares false with every bound, so a plain clamp by
  // comparisons may let it through.
  const std::vector<Dict> extremes{Dict(std::numeric_limits<int32_t>::min()), Dict(std::numeric_limits<int32_t>::max()),
                                   Dict(std::numeric_limits<int64_t>::min()), Dict(std::numeric_limits<int64_t>::max()),
                                   Dict(std::numeric_limits<uint64_t>::max()), Dict(3e9),
                                   Dict(-9.3e18),                              Dict(std::numeric_limits<double>::quiet_NaN()),
                                   Dict(2.5),                                  Dict(-1e308)};
  static const QRegularExpression digits(QStringLiteral("\\d+"));
  // Reads the state and the screen after a message. The assertions inside return from this lambda,
  // not from the test, so a failing value is reported under its own label and the loop goes on
  // with the next.
  auto shown_in_bounds = [&](const std::string& where) {
    // There may be no player to ask, and then the gold check is skipped while the others still
    // run.
    if (const PlayerState* player = program->match().player()) {
      // Widened to 64 bits before the absolute value is taken: the 32-bit minimum of -2147483648
      // has no positive counterpart in 32 bits.
      ASSERT_LE(std::abs(int64_t{player->gold()}), BOUND) << where;
    }
    ASSERT_GE(program->match().match()->match_round(), 0) << where;
    ASSERT_LE(program->match().match()->match_round(), BOUND) << where;
    QStringList texts;
    // Hidden labels are left out, since the promise is about numbers on the screen.
    for (const QLabel* label : program->window().findChildren<QLabel*>())
      if (label->isVisible()) texts << label->text();
    // Floating texts are kept by the overlay as entries of its own and not as labels, so the
    // search above would miss them.
    for (const VFXOverlay* overlay : program->window().findChildren<VFXOverlay*>())
      for (const VFXOverlay::FloatingText& t : overlay->texts()) texts << t.text;
    // The length is tested first because toLongLong gives 0 when a number does not fit, and a run
    // of 25 digits would then pass as 0. Both tests are needed: 2147483647 has ten digits like the
    // bound and is caught by its value. A minus sign is not part of a run, so large negative
    // numbers are caught as well.
    for (const QString& text : texts)
      for (const QRegularExpressionMatch& m : digits.globalMatch(text))
        ASSERT_TRUE(m.capturedLength() <= 10 && m.captured().toLongLong() <= BOUND) << where << ": " << text.toStdString();
  };
  int tried = 0;
  for (const Sample& sample : samples()) {
    std::vector<std::vector<std::string>> paths;
    std::vector<std::string> path;
    paths_of(sample.payload, path, paths);
    in_match(sample.mode);
    for (const std::vector<std::string>& p : paths) {
      // A copy is needed just to look, because at_path takes a payload it may change.
      Dict probe = sample.payload;
      // Containers, texts, booleans and null are passed over. A seed written as "5" is a text and
      // is skipped too.
      if (!at_path(probe, p).is_number()) continue;
      for (const Dict& value : extremes) {
        // Here a match over also gets a running match for each value, so each number is met by a
        // match in progress.
        in_match(sample.mode);
        Dict payload = sample.payload;
        at_path(payload, p) = value;
        const std::string where = sample.type + " " + joined(p) + " = " + value.dump();
        EXPECT_NO_THROW(program->online().dispatch_local(message(sample.type, payload))) << where;
        // Frames run after each value, not once for each field, because the next line reads what
        // the screen shows for this very value.
        EXPECT_NO_THROW(step(2)) << where;
        shown_in_bounds(where);
        ++tried;
      }
    }
  }
  // Ten values for each numeric field, so more than 300 tries means at least 31 such fields were
  // found.
  EXPECT_GT(tried, 300);
  in_match("online_1v1");
  EXPECT_TRUE(program->match().match()->match_active());
}

// The rating text of a change whose "placed" is a number: shown, never an end of the game.
TEST_F(ProgramWrongTypes, APlacedOfOneInTheRatingChangeIsShown) {
  start_program(options(), 66);
  in_match("online_1v1");
  Dict change = rating_change();
  // The number 1 stands where the server's record has true. Everything else in the record keeps
  // its usual type, so the outcome hangs on this field alone.
  change["placed"] = 1;
  std::vector<Dict> heard;
  // Keeps a copy of the records the match passes on, so they can be counted after the message has
  // been handled.
  QObject::connect(program->match().match(), &GameManager::rating_changes_received,
                   [&heard](const std::vector<Dict>& c) { heard = c; });
  // Unlike the match over samples, this one names its room, the same one in_match() starts the
  // match in.
  EXPECT_NO_THROW(program->online().dispatch_local(message(
      "match_over", Dict{{"room_id", "room-t"}, {"mode", "online_1v1"}, {"you_won", true}, {"rating", Dict::array({change})}})));
  step(3);
  // The record has to come through: a list left empty would mean the odd field made the whole
  // change disappear.
  ASSERT_EQ(heard.size(), 1u);
  // The message still does its main work and ends the match.
  EXPECT_FALSE(program->match().match()->match_active());
}

// The server's spectator count and a refused pause reach the match screen's overlays.
TEST_F(ProgramWrongTypes, TheSpectatorCountAndAPauseRefusalReachTheMatchScreen) {
  start_program(options(), 67);
  in_match("online_1v1");
  GameBoard* board = program->match().board();
  // Asserted first because everything below goes through the board's overlays.
  ASSERT_TRUE(board && board->overlays);
  // Sent without the list of names, so the count alone must be enough for the badge.
  program->online().dispatch_local(message("spectators_update", Dict{{"count", 3}}));
  step();
  ASSERT_TRUE(board->overlays->spectator_badge());
  // isHidden tells whether the badge itself was hidden, whatever the state of the widgets around
  // it.
  EXPECT_FALSE(board->overlays->spectator_badge()->isHidden());
  EXPECT_TRUE(board->overlays->spectator_badge()->text().contains("3"));
  // A count of zero hides the badge again; it remains as a widget and is asked for its state
  // below.
  program->online().dispatch_local(message("spectators_update", Dict{{"count", 0}}));
  step();
  EXPECT_TRUE(board->overlays->spectator_badge()->isHidden());

  // Taken just before the message, so toasts already on the screen are not mistaken for the
  // refusal's.
  const size_t toasts = program->notifications().active_toasts().size();
  program->online().dispatch_local(message("pause_refused", Dict{{"reason", "cooldown"}}));
  step();
  EXPECT_GT(program->notifications().active_toasts().size(), toasts) << "the refusal is shown";
  EXPECT_FALSE(board->overlays->asked());
}

// Another player's pause holds the screen's clocks under its banner until the
// server lifts it; a vote on a pause shows its banner until the result.
TEST_F(ProgramWrongTypes, AnotherPlayersPauseAndAPauseVoteShowTheirBanners) {
  start_program(options(), 68);
  in_match("online_1v1");
  GameBoard* board = program->match().board();
  ASSERT_TRUE(board && board->overlays);
  // The "mine" flag is false, which makes this the pause of another player, and the name says
  // whose.
  program->online().dispatch_local(
      message("match_paused", Dict{{"mine", false}, {"by_name", "Rival"}, {"lift_after_sec", 5}, {"max_sec", 60}}));
  step();
  ASSERT_NE(board->overlays->pause_banner(), nullptr);
  // isVisibleTo asks whether the banner would show whenever the board does, so the answer does not
  // depend on the window being on the screen.
  EXPECT_TRUE(board->overlays->pause_banner()->isVisibleTo(board));
  ASSERT_TRUE(program->match().match()->phase_timer());
  // The banner alone is not enough: the local phase timer has to stand still too, or the screen
  // would count down during the pause.
  EXPECT_TRUE(program->match().match()->phase_timer()->is_paused());
  program->online().dispatch_local(message("match_unpaused", Dict{{"deadline_sec", 0}}));
  step();
  // The banner is gone, not merely hidden, and the accessor gives null. It is therefore fetched
  // anew at each check and no pointer to it is kept across messages.
  EXPECT_EQ(board->overlays->pause_banner(), nullptr);
  EXPECT_FALSE(program->match().match()->phase_timer()->is_paused());

  // One yes of the two needed leaves the vote open, so its banner has to stay up until a result
  // arrives.
  program->online().dispatch_local(
      message("pause_vote", Dict{{"mine", false}, {"by_name", "Rival"}, {"sec", 10}, {"yes", 1}, {"need", 2}}));
  step();
  ASSERT_NE(board->overlays->vote_banner(), nullptr);
  // A vote that fails also ends the banner; it does not take a passed vote to clear it.
  program->online().dispatch_local(message("pause_vote_result", Dict{{"passed", false}}));
  step();
  EXPECT_EQ(board->overlays->vote_banner(), nullptr);
}

// The online opponent's gold edge and early tavern, as its buy state sums
// them up, show on its roster entry: the badge and the summary's lines.
TEST_F(ProgramWrongTypes, TheOpponentsGoldEdgeAndEarlyTavernShowOnItsEntry) {
  start_program(options(), 69);
  in_match("online_1v1");
  GameBoard* board = program->match().board();
  ASSERT_TRUE(board && board->roster());
  // The id is taken from the loaded content, so the hero is one the program can look up.
  const std::string hero = program->content().heroes()->get_all_hero_data().back().id;
  // Both facts are set at once, so the entry has to carry the two lines of the summary together.
  const Dict opponent{{"hero_id", hero}, {"hero_hp", 30}, {"gold_edge", 1}, {"tavern_early", true}};
  program->online().dispatch_local(
      message("buy_state", Dict{{"round", 2}, {"state", buy_snapshot()}, {"opponent", opponent}, {"deadline_sec", 30.0}}));
  step(3);
  OpponentRosterBar* roster = board->roster();
  // Checked before the roster, so that a hero the match did not accept is reported as such and not
  // as a missing entry.
  ASSERT_TRUE(program->match().heroes()->enemy_hero) << "the opponent's hero was not taken";
  // A duel has a single opponent, so one entry is expected; the assertion also guards the front()
  // below.
  ASSERT_EQ(roster->entries().size(), 1u);
  RosterEntry* entry = roster->entries().front();
  EXPECT_FALSE(entry->edge->isHidden());
  // The badge writes the edge with its sign: a gold_edge of 1 reads "+1".
  EXPECT_EQ(entry->edge->text().toStdString(), "+1");
  // The badge's tooltip carries the summary's lines of the edge.
  const QString summary = entry->edge->toolTip();
  // The expected line is built from the same translation key with n set to 1, so the check follows
  // the language in use and a reworded text does not break it.
  EXPECT_TRUE(summary.contains(QString::fromStdString(program->content().i18n()->t("ui.rail.gold_edge_plus", Dict{{"n", 1}}))))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains(QString::fromStdString(program->content().i18n()->t("ui.rail.tavern_early"))))
      << summary.toStdString();
}

