/*
 * Builds what one seat is shown of a match and turns it into a dictionary. SeatView::of copies the
 * seat's own state, takes the other seats from a table of rows shared with the model, uncovers the
 * opponent's board during a hosted fight and adds the prices from quotes_of. The own seat and a
 * revealed board are written through SeatState::to_dict, so a key changed there changes here too.
 * The quotes can also be read back, with a fallback for each number out of range.
 */
#include "model/match/seat_view.h"

#include <limits>

#include "core/dict.h"
#include "core/outside_values.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/data/card_data.h"
#include "model/match/match_fight.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/tavern/purchase_rules.h"

namespace {

Dict int_array(const std::vector<int>& values) {
  Dict a = Dict::array();
  for (int v : values) a.push_back(v);
  return a;
}

Dict text_array(const std::vector<std::string>& values) {
  Dict a = Dict::array();
  for (const std::string& v : values) a.push_back(v);
  return a;
}

// A whole number held from min up; anything else reads as fallback.
int read_int(const Dict& v, int min, int fallback) {
  const std::optional<int64_t> n = dict::whole_in(v, min, std::numeric_limits<int>::max());
  return n ? static_cast<int>(*n) : fallback;
}

// A bad item becomes the fallback instead of being dropped, so positions still match slots: 3, -5,
// 2 with min and fallback -1 reads as 3, -1, 2.
std::vector<int> read_ints(const Dict& d, const char* key, int min, int fallback) {
  std::vector<int> out;
  const Dict& a = dict::get(d, key);
  if (!a.is_array()) return out;
  for (const Dict& v : a) out.push_back(read_int(v, min, fallback));
  return out;
}

// Bad or empty items are dropped here, unlike in read_ints, since these are plain id lists with no
// slots to keep in step.
std::vector<std::string> read_texts(const Dict& d, const char* key) {
  std::vector<std::string> out;
  const Dict& a = dict::get(d, key);
  if (!a.is_array()) return out;
  for (const Dict& v : a)
    if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
  return out;
}

// Null when no choice is owed. Every kind other than MUTATION is written as "play_target", so a
// new kind needs its own case here.
Dict choice_dict(const std::optional<PendingChoice>& pending) {
  if (!pending) return Dict(nullptr);
  Dict d = Dict::object();
  d["kind"] = pending->kind == PendingChoice::Kind::MUTATION ? "mutation" : "play_target";
  d["unit"] = pending->instance_key;
  Dict options = Dict::array();
  for (const std::string& id : pending->options) options.push_back(id);
  d["options"] = std::move(options);
  d["drafts_left"] = pending->drafts_left;
  return d;
}

// Gives one price per id, so an index is the slot number in the row. An id the model has no card
// for gets -1 rather than being skipped, which would shift the later prices.
std::vector<int> offer_costs(const MatchModel& model, const SeatState& seat, const std::vector<std::string>& ids,
                             const std::vector<CardPtr>& board_cards) {
  std::vector<int> out;
  for (const std::string& id : ids) {
    const CardPtr card = model.card(id);
    if (!card) {
      out.push_back(-1);
      continue;
    }
    out.push_back(PurchaseRules::quote(card.get(), board_cards, seat.economy.buy_discount_used, Dict::object(),
                                       seat.economy.gold, seat.hero.hp)
                      .gold_price);
  }
  return out;
}

}  // namespace

// A field added to OwnSeatView must be copied here as well, or the dictionary shows the default of
// the temporary seat.
Dict OwnSeatView::to_dict() const {
  // Written by the seat's own writer, so the view's keys are the full state's.
  SeatState s;
  s.index = index;
  s.name = name;
  s.faction = faction;
  s.alive = alive;
  s.ended_turn = ended_turn;
  s.placement = placement;
  s.economy = economy;
  s.hero = hero;
  s.rows = rows;
  s.board = board;
  s.stats = stats;
  s.pending = pending;
  Dict d = s.to_dict();
  // The temporary seat holds default streams, not the real ones, so the key would mean nothing to
  // a reader.
  d.erase("rng");
  return d;
}

// "board" is present only when revealed, which lets a reader tell a hidden board from an empty
// one.
Dict RivalSeatView::to_dict() const {
  Dict d = Dict::object();
  d["index"] = index;
  d["name"] = name;
  d["alive"] = alive;
  d["placement"] = placement;
  d["faction"] = faction;
  d["economy"] = Dict{{"tavern_tier", tavern_tier}};
  d["hero"] = Dict{{"hero_id", hero_id}, {"hp", hp}, {"max_hp", max_hp}, {"level", hero_level}};
  if (board) {
    // The seat's own writer, so a revealed board reads as the full state's.
    SeatState s;
    s.board = *board;
    d["board"] = s.to_dict()["board"];
  }
  return d;
}

Dict SeatQuotes::to_dict() const {
  Dict d = Dict::object();
  d["reroll"] = reroll;
  d["upgrade"] = upgrade;
  d["racial"] = int_array(racial);
  d["general"] = int_array(general);
  d["sell"] = int_array(sell);
  d["top_tier"] = top_tier;
  d["buy_skills"] = text_array(buy_skills);
  d["fight_skills"] = text_array(fight_skills);
  return d;
}

// The lower bounds follow the meaning of each value: -1 is a legal "no price" for the upgrade and
// the slots, while a reroll cannot go below 0 nor the top tier below 1.
SeatQuotes SeatQuotes::from_dict(const Dict& d) {
  SeatQuotes q;
  if (!d.is_object()) return q;
  q.reroll = read_int(dict::get(d, "reroll"), 0, 0);
  q.upgrade = read_int(dict::get(d, "upgrade"), -1, -1);
  q.racial = read_ints(d, "racial", -1, -1);
  q.general = read_ints(d, "general", -1, -1);
  q.sell = read_ints(d, "sell", -1, -1);
  q.top_tier = read_int(dict::get(d, "top_tier"), 1, 1);
  q.buy_skills = read_texts(d, "buy_skills");
  q.fight_skills = read_texts(d, "fight_skills");
  return q;
}

Dict SeatView::to_dict() const {
  Dict d = Dict::object();
  d["seat"] = seat;
  d["round"] = round;
  d["phase"] = phase_name(phase);
  d["winner"] = winner;
  Dict seats = Dict::array();
  size_t next = 0;
  // The own seat is slotted back among the rivals by its number. With seat 1 and three rivals the
  // count is 4: position 1 takes the own seat, and rivals 0, 1 and 2 go to positions 0, 2 and 3.
  // An empty view has seat -1 and no rivals, so it writes no seats.
  const int count = static_cast<int>(rivals.size()) + (seat >= 0 ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    if (i == seat) seats.push_back(own.to_dict());
    else if (next < rivals.size()) seats.push_back(rivals[next++].to_dict());
  }
  d["seats"] = std::move(seats);
  d["choice"] = choice_dict(own.pending);
  d["quotes"] = quotes.to_dict();
  return d;
}

SeatQuotes SeatView::quotes_of(const MatchModel& model, const SeatState& seat) {
  SeatQuotes q;
  q.reroll = seat.reroll_cost();
  // may_upgrade decides whether there is a price at all; -1 stands for no upgrade on offer.
  q.upgrade = seat.may_upgrade(model.rules()) ? seat.effective_upgrade_cost() : -1;
  std::vector<CardPtr> board_cards;
  for (const CombatUnit& u : seat.board)
    if (u.card_data) board_cards.push_back(u.card_data);
  q.racial = offer_costs(model, seat, seat.rows.racial, board_cards);
  q.general = offer_costs(model, seat, seat.rows.general, board_cards);
  const int bonus = seat.modifier("SELL_BONUS");
  // Walks the slots and not the board, so the list always has DEFAULT_SLOTS entries and a gap
  // shows as -1.
  for (int slot = 0; slot < CombatState::DEFAULT_SLOTS; ++slot) {
    const CombatUnit* u = seat.unit_at(slot);
    q.sell.push_back(u ? ShopRules::sell_price(u->card_data.get(), bonus, u->stack_count) : -1);
  }
  q.top_tier = seat.max_tavern_tier(model.rules());
  q.buy_skills = seat.usable_skills(CombatRules::PHASE_BUY);
  q.fight_skills = seat.usable_skills(CombatRules::PHASE_COMBAT);
  return q;
}

// Gives a list that may be written to, copying the shared rows on the first call; later calls find
// no table and return the same vector.
std::vector<RivalSeatView>& RivalRows::own() {
  if (_table) {
    // The const reference is essential: the writing begin() calls own(), so looping over *this
    // directly would recurse without end. Reading this way also leaves out the skipped seat.
    const RivalRows& shared = *this;
    std::vector<RivalSeatView> rows;
    rows.reserve(shared.size());
    for (const RivalSeatView& r : shared) rows.push_back(r);
    _own = std::move(rows);
    // Dropped only after the copy, which reads through it. The skip is cleared too, since the
    // copied rows no longer contain that seat.
    _table.reset();
    _skip = -1;
  }
  return _own;
}

RivalSeatView SeatView::public_row(const SeatState& s) {
  RivalSeatView r;
  r.index = s.index;
  r.name = s.name;
  r.hero_id = s.hero.hero_id;
  r.hp = s.hero.hp;
  r.max_hp = s.hero.max_hp();
  r.tavern_tier = s.economy.tavern_tier;
  r.alive = s.alive;
  r.placement = s.placement;
  r.faction = s.faction;
  r.hero_level = s.hero.level;
  r.units = static_cast<int>(s.board.size());
  return r;
}

// Everything is copied or shared read-only, so the view stays as it was taken while the match goes
// on.
SeatView SeatView::of(const MatchModel& model, int seat) {
  SeatView v;
  if (seat < 0 || seat >= model.seat_count()) return v;
  const MatchState& st = model.state();
  v.seat = seat;
  v.round = st.round;
  v.phase = st.phase;
  v.winner = st.winner;
  // The seat's hosted fight shows each of its two seats the other's board.
  const MatchFight* fight = model.fight_of(seat);
  // The sides are 0 and 1, so 1 minus the seat's side is the opponent's. A seat with no side in a
  // fight gets -1 and sees no board.
  const int opponent = fight && fight->side_of(seat) >= 0 ? fight->seat_on(1 - fight->side_of(seat)) : -1;
  // The skip works by position, so the table must list its rows in seat order.
  v.rivals = RivalRows(model.public_rows(), seat);
  // This loop uses the writing begin(), which copies the rows. That keeps the revealed board out
  // of the table other views share, and the test spares views without an opponent the copy.
  if (opponent >= 0)
    for (RivalSeatView& r : v.rivals)
      if (r.index == opponent) r.board = model.seat(opponent).board;
  const SeatState& s = model.seat(seat);
  OwnSeatView& o = v.own;
  o.index = s.index;
  o.name = s.name;
  o.faction = s.faction;
  o.alive = s.alive;
  o.ended_turn = s.ended_turn;
  o.placement = s.placement;
  o.economy = s.economy;
  o.hero = s.hero;
  o.rows = s.rows;
  o.board = s.board;
  o.stats = s.stats;
  o.pending = s.pending;
  v.quotes = quotes_of(model, s);
  return v;
}
