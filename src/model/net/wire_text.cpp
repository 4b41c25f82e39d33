/*
 * Builds JSON messages by appending to the caller's string: literal pieces carry the keys and
 * punctuation, and WireText writes the values between them. unit() is nested in combat_state() and
 * buy_snapshot(), and those in the payload functions at the end, which make their own WireText on
 * the string they are given. Nothing clears that string, so the caller must hand over an empty one
 * unless it means to append. Commas and braces are kept right by hand alone, so a field added to a
 * record's to_dict has to be added here at the same place in the order.
 */
#include "model/net/wire_text.h"

#include <algorithm>
#include <charconv>

#include "model/combat/canonical_writer.h"
#include "model/combat/combat_state.h"
#include "model/combat/combat_unit.h"
#include "model/match/seat_state.h"
#include "model/match/seat_view.h"
#include "model/net/match_messages.h"

// The serializer a Dict dumps with (no indent, UTF-8 as it is, a bad
// sequence an error), writing onto the caller's text.
struct WireText::Serializer {
  // The adapter appends to the same string the literals go to, so both kinds of output land in
  // call order. The serializer sits in the library's detail namespace, which is not its public
  // interface, so a library update can break this struct. A bad sequence throws, leaving what was
  // written so far in the string.
  explicit Serializer(std::string& out)
      : s(nlohmann::detail::output_adapter<char>(out), ' ', nlohmann::detail::error_handler_t::strict) {}
  nlohmann::detail::serializer<Dict> s;
};

WireText::WireText(std::string& out) : _out(out) {}
// Defined here because unique_ptr needs the complete Serializer to delete it, and the header
// declares it by name alone.
WireText::~WireText() = default;

// Made at the first value that needs it and kept for the writer's life, so a message of plain
// texts and whole numbers never builds one.
WireText::Serializer& WireText::serializer() {
  if (!_serializer) _serializer = std::make_unique<Serializer>(_out);
  return *_serializer;
}

// The longest int64_t, -9223372036854775808, takes 20 characters, so 24 always suffice and the
// error code needs no check. to_chars writes no terminator; the length comes from the end pointer.
void WireText::integer(int64_t v) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  _out.append(digits, static_cast<size_t>(end - digits));
}

void WireText::text(std::string_view s) {
  // The whole text is scanned before anything is written, so the fallback never follows a
  // half-written string. One refused character sends all of it to the serializer, which adds its
  // own quotes. plain_char must refuse whatever JSON escapes, since the copy below escapes
  // nothing.
  for (const char c : s)
    if (!CanonicalWriter::plain_char(c)) return value(Dict(std::string(s)));
  _out.push_back('"');
  _out.append(s);
  _out.push_back('"');
}

// Goes through the serializer so the digits match a Dict's dump: 30.0 is written 30.0, not 30, and
// a NaN or infinity becomes null.
void WireText::real(double v) { value(Dict(v)); }

// The arguments mean no pretty printing, no forced ASCII and no indent step, the same as a compact
// dump().
void WireText::value(const Dict& v) { serializer().s.dump(v, false, false, 0); }

void WireText::texts(const std::vector<std::string>& items) {
  list(items, [this](const std::string& t) { text(t); });
}

void WireText::integers(const std::vector<int>& items) {
  list(items, [this](int v) { integer(v); });
}

void WireText::dicts(const std::vector<Dict>& items) {
  list(items, [this](const Dict& d) { value(d); });
}

namespace wire_text {

namespace {

template <typename T>
void int_pair(WireText& w, const std::array<T, 2>& v) {
  w.put('[');
  w.integer(v[0]);
  w.put(',');
  w.integer(v[1]);
  w.put(']');
}

void text_pair(WireText& w, const std::array<std::string, 2>& v) {
  w.put('[');
  w.text(v[0]);
  w.put(',');
  w.text(v[1]);
  w.put(']');
}

void texts_pair(WireText& w, const std::array<std::vector<std::string>, 2>& v) {
  w.put('[');
  w.texts(v[0]);
  w.put(',');
  w.texts(v[1]);
  w.put(']');
}

}  // namespace

// Keys in CombatUnit::to_dict's order.
void unit(WireText& w, const CombatUnit& u) {
  // Each later literal ends the value before it with a comma and opens the next key, so a new
  // field is one literal and one value.
  w.put("{\"uid\":");
  w.integer(u.uid);
  w.put(",\"side\":");
  w.integer(u.side);
  w.put(",\"slot\":");
  w.integer(u.slot);
  w.put(",\"card_id\":");
  w.text(u.card_id);
  w.put(",\"faction_key\":");
  w.text(u.faction_key);
  w.put(",\"attack\":");
  w.integer(u.attack);
  w.put(",\"health\":");
  w.integer(u.health);
  w.put(",\"max_health\":");
  w.integer(u.max_health);
  w.put(",\"base_attack\":");
  w.integer(u.base_attack);
  w.put(",\"base_health\":");
  w.integer(u.base_health);
  w.put(",\"max_attacks\":");
  w.integer(u.max_attacks);
  w.put(",\"attacks_left\":");
  w.integer(u.attacks_left);
  w.put(",\"stack_count\":");
  w.integer(u.stack_count);
  w.put(",\"xp_bounty\":");
  w.integer(u.xp_bounty);
  w.put(",\"tags\":");
  w.list(u.tags(), [&w](std::string_view tag) { w.text(tag); });
  w.put(",\"statuses\":{");
  // list() writes arrays, so this object places its own commas; with no statuses it stays {}.
  bool first = true;
  for (const auto& [key, status] : u.statuses()) {
    if (!first) w.put(',');
    first = false;
    w.text(key.view());
    w.put(':');
    // A status keeps a number and a flag for how to write it: value 1 goes out as true when
    // boolean is set and as 1 otherwise.
    if (status.boolean)
      w.boolean(status.value != 0);
    else
      w.integer(status.value);
  }
  w.put("},\"poison_stacks\":");
  w.list(u.poison_stacks, [&w](const auto& stack) {
    w.put("{\"amount\":");
    w.integer(stack.amount);
    w.put(",\"turns_left\":");
    w.integer(stack.turns_left);
    w.put('}');
  });
  w.put(",\"is_dead\":");
  w.boolean(u.is_dead);
  w.put(",\"instance_key\":");
  w.text(u.instance_key);
  w.put('}');
}

// Keys in CombatState::to_dict's order.
void combat_state(WireText& w, const CombatState& s) {
  w.put("{\"units\":");
  w.list(s.units(), [&w](const CombatUnit& u) { unit(w, u); });
  w.put(",\"slots\":");
  w.list(s.slots, [&w](const std::vector<int>& side) { w.integers(side); });
  w.put(",\"hero_hp\":");
  int_pair(w, s.hero_hp);
  w.put(",\"hero_max_hp\":");
  int_pair(w, s.hero_max_hp);
  w.put(",\"hero_present\":[");
  // Written by hand because int_pair would give 1 and 0 instead of true and false.
  w.boolean(s.hero_present[0]);
  w.put(',');
  w.boolean(s.hero_present[1]);
  w.put("],\"hero_ids\":");
  text_pair(w, s.hero_ids);
  w.put(",\"used_skills\":");
  texts_pair(w, s.used_skills);
  w.put(",\"turn_skills\":");
  texts_pair(w, s.turn_skills);
  w.put(",\"fired_once\":");
  texts_pair(w, s.fired_once);
  w.put(",\"hero_passives\":[");
  w.dicts(s.hero_passives(0));
  w.put(',');
  w.dicts(s.hero_passives(1));
  w.put("],\"gold\":");
  int_pair(w, s.gold);
  w.put(",\"counters\":[");
  for (size_t side = 0; side < s.counters.size(); ++side) {
    if (side) w.put(',');
    w.put('{');
    bool first_key = true;
    for (const auto& [key, value] : s.counters[side]) {
      if (!first_key) w.put(',');
      first_key = false;
      w.text(key);
      w.put(':');
      w.integer(value);
    }
    w.put('}');
  }
  w.put("],\"current_side\":");
  w.integer(s.current_side);
  w.put(",\"follow_up_uid\":");
  w.integer(s.follow_up_uid);
  w.put(",\"turn_number\":");
  w.integer(s.turn_number);
  w.put(",\"loser_side\":");
  w.integer(s.loser_side);
  w.put(",\"last_attacker_uid\":");
  w.integer(s.last_attacker_uid);
  w.put(",\"last_defender_uid\":");
  w.integer(s.last_defender_uid);
  w.put(",\"next_uid\":");
  w.integer(s.next_uid);
  w.put(",\"opening_turn_pending\":");
  w.boolean(s.opening_turn_pending);
  w.put(",\"started\":");
  w.boolean(s.started);
  w.put(",\"is_over\":");
  w.boolean(s.is_over);
  w.put(",\"time_bank\":[");
  w.real(s.time_bank[0]);
  w.put(',');
  w.real(s.time_bank[1]);
  w.put("],\"end_reason\":");
  w.text(s.end_reason);
  w.put(",\"rng_seed\":");
  // Quoted decimal text, since a reader that keeps numbers as doubles can lose digits above 2^53.
  w.text(std::to_string(s.rng.seed()));
  w.put(",\"rng_state\":");
  w.text(std::to_string(s.rng.state()));
  w.put('}');
}

// Keys in BuySnapshot::to_dict's order, each value as BuySnapshot::of reads it off the seat's view.
void buy_snapshot(WireText& w, const SeatState& own, const SeatQuotes& quotes) {
  const SeatEconomy& e = own.economy;
  const SeatHero& h = own.hero;
  w.put("{\"gold\":");
  w.integer(e.gold);
  w.put(",\"income\":");
  w.integer(e.income);
  w.put(",\"income_bonus\":");
  w.integer(e.income_bonus);
  w.put(",\"income_growth\":");
  w.integer(e.income_growth);
  w.put(",\"tavern_tier\":");
  w.integer(e.tavern_tier);
  w.put(",\"upgrade_cost\":");
  w.integer(e.upgrade_cost);
  w.put(",\"frozen\":");
  w.boolean(e.frozen);
  w.put(",\"free_rerolls_used\":");
  w.integer(e.free_rerolls_used);
  w.put(",\"blood_price_used\":");
  w.integer(e.blood_price_used);
  w.put(",\"buy_discount_used\":");
  w.boolean(e.buy_discount_used);
  w.put(",\"skill_points\":");
  w.integer(h.skill_points);
  w.put(",\"hero_id\":");
  w.text(h.hero_id);
  w.put(",\"unlocked_skills\":");
  w.texts(h.unlocked_ids);
  w.put(",\"used_skills\":");
  w.texts(h.used_skills);
  w.put(",\"tally\":{");
  bool first = true;
  for (const auto& [key, count] : e.tally.entries()) {
    if (!first) w.put(',');
    first = false;
    w.text(key);
    w.put(':');
    w.integer(count);
  }
  w.put("},\"hero_max_hp\":");
  w.integer(h.max_hp());
  w.put(",\"hero_hp\":");
  w.integer(h.hp);
  w.put(",\"level\":");
  w.integer(h.level);
  w.put(",\"total_xp\":");
  w.integer(h.total_xp);
  w.put(",\"xp\":");
  w.integer(h.xp);
  w.put(",\"racial_row\":");
  w.texts(own.rows.racial);
  w.put(",\"general_row\":");
  w.texts(own.rows.general);
  // A board unit's snapshot names its slot and key already: setting them again keeps their place.
  w.put(",\"board\":");
  w.list(own.board, [&w](const CombatUnit& u) { unit(w, u); });
  w.put(",\"pending_mutation\":");
  // A pending choice has one kind, so at most one of this and pending_play_target is filled; the
  // other, or both when nothing is pending, is {}.
  if (own.pending && own.pending->kind == PendingChoice::Kind::MUTATION) {
    w.put("{\"options\":");
    w.texts(own.pending->options);
    w.put(",\"remaining\":");
    // An open choice reports at least one draft: drafts_left 0 goes out as 1, 3 as 3.
    w.integer(std::max(1, own.pending->drafts_left));
    w.put('}');
  } else {
    w.put("{}");
  }
  w.put(",\"pending_play_target\":");
  if (own.pending && own.pending->kind == PendingChoice::Kind::PLAY_TARGET) {
    w.put("{\"source_key\":");
    w.text(own.pending->instance_key);
    w.put('}');
  } else {
    w.put("{}");
  }
  w.put(",\"ended_turn\":");
  w.boolean(own.ended_turn);
  w.put(",\"gold_spent\":");
  w.integer(own.stats.gold_spent);
  // SeatQuotes::to_dict's order.
  w.put(",\"quotes\":{\"reroll\":");
  w.integer(quotes.reroll);
  w.put(",\"upgrade\":");
  w.integer(quotes.upgrade);
  w.put(",\"racial\":");
  w.integers(quotes.racial);
  w.put(",\"general\":");
  w.integers(quotes.general);
  w.put(",\"sell\":");
  w.integers(quotes.sell);
  w.put(",\"top_tier\":");
  w.integer(quotes.top_tier);
  w.put(",\"buy_skills\":");
  w.texts(quotes.buy_skills);
  w.put(",\"fight_skills\":");
  w.texts(quotes.fight_skills);
  w.put("}}");
}

void buy_answer(std::string& out, const std::string& intent, bool ok, const std::string& error,
                const std::vector<Dict>& events, int client_seq, const SeatState& own, const SeatQuotes& quotes) {
  WireText w(out);
  w.put("{\"intent\":");
  w.text(intent);
  w.put(",\"ok\":");
  w.boolean(ok);
  w.put(",\"error\":");
  // The error text goes out on failure alone; with ok set it is "" whatever the caller passed.
  w.text(ok ? std::string_view() : std::string_view(error));
  w.put(",\"events\":");
  w.dicts(events);
  w.put(",\"client_seq\":");
  w.integer(client_seq);
  w.put(",\"state\":");
  buy_snapshot(w, own, quotes);
  w.put('}');
}

void buy_state(std::string& out, std::optional<int> round, const SeatState& own, const SeatQuotes& quotes,
               const std::optional<OpponentSummary>& opponent, std::optional<double> deadline_sec) {
  WireText w(out);
  w.put('{');
  // Without a round the key is left out, not null. The comma goes with it because state always
  // follows: {"round":3,"state": or {"state":.
  if (round) {
    w.put("\"round\":");
    w.integer(*round);
    w.put(',');
  }
  w.put("\"state\":");
  buy_snapshot(w, own, quotes);
  w.put(",\"opponent\":");
  // A missing opponent is still written, as {}, unlike round and deadline_sec, which drop their
  // key.
  w.value(opponent ? opponent->to_dict() : Dict::object());
  if (deadline_sec) {
    w.put(",\"deadline_sec\":");
    w.real(*deadline_sec);
  }
  w.put(",\"events\":[]}");
}

void combat_start(std::string& out, std::optional<int> round, int side, const Dict& initial_state,
                  const CombatState* state, const std::vector<Dict>& events, const std::vector<FightHero>& heroes,
                  bool resumed) {
  WireText w(out);
  w.put('{');
  if (round) {
    w.put("\"round\":");
    w.integer(*round);
    w.put(',');
  }
  w.put("\"side\":");
  w.integer(side);
  w.put(",\"initial_state\":");
  // Written just as the caller's Dict stands; the state after it is written from the record
  // itself.
  w.value(initial_state);
  w.put(",\"state\":");
  if (state)
    combat_state(w, *state);
  else
    w.put("{}");
  w.put(",\"events\":");
  w.dicts(events);
  w.put(",\"heroes\":");
  w.list(heroes, [&w](const FightHero& hero) {
    w.put("{\"side\":");
    w.integer(hero.side);
    w.put(",\"hero_id\":");
    w.text(hero.hero_id);
    w.put(",\"hp\":");
    w.integer(hero.hp);
    w.put('}');
  });
  w.put(",\"resumed\":");
  w.boolean(resumed);
  w.put('}');
}

// The text ends right after the events list, so it is not valid JSON until exactly one of close()
// or with_client_seq() has run on it or on a copy.
void combat_events_open(std::string& out, const Dict& action, const CombatState* state, const std::vector<Dict>& events) {
  WireText w(out);
  w.put("{\"action\":");
  w.value(action);
  w.put(",\"state\":");
  if (state)
    combat_state(w, *state);
  else
    w.put("{}");
  w.put(",\"events\":");
  w.dicts(events);
}

void close(std::string& out) { out.push_back('}'); }

// The leading comma fits because events was the last key written: "events":[] becomes
// "events":[],"client_seq":7}.
void with_client_seq(std::string& out, int client_seq) {
  WireText w(out);
  w.put(",\"client_seq\":");
  w.integer(client_seq);
  w.put('}');
}

}  // namespace wire_text
