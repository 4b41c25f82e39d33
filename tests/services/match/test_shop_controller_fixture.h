#pragma once
// The shop on a match of test cards: the player state of the match fixture,
// a card catalogue written to a temporary file, a manual
// clock and frame clock, and a small stand-in for the player's board and the
// driver's board operations (a fresh state from the board, the operation,
// gold events to the player, the living units written back); and the same
// shop over the local seat of a match model.
#include "shown_seat.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_state.h"
#include "model/match/tavern/buy_board_ops.h"


#include "match_fixture.h"
#include "model/data/card_database.h"
#include "model/match/match_model.h"
#include "model_seat_access.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/local_seat.h"
#include "services/match/shop_controller.h"

namespace shop_test {

inline Dict card_json(const std::string& id, const std::string& faction, int tier, int cost,
                      Dict extra = Dict::object()) {
  Dict c = extra;
  c["id"] = id;
  c["faction"] = faction;
  c["tier"] = tier;
  c["cost"] = cost;
  if (!c.contains("health")) c["health"] = 3;
  if (!c.contains("attack")) c["attack"] = 1;
  return c;
}

inline Dict on(const std::string& trigger, const std::string& effect, int value, const std::string& target = "SELF") {
  return Dict{{"trigger", trigger}, {"effect", effect}, {"value", value}, {"target", target}};
}

class ShopFixture : public match_test::TimedMatchFixture {
 protected:
  void SetUp() override {
    TimedMatchFixture::SetUp();
    load_cards(default_cards());
    show_seat(*player, [&](OwnSeatView& s) { s.faction = "Humans"; });
    show_seat(*player, [&](OwnSeatView& s) { s.economy.gold = 10; });
    show_seat(*player, [&](OwnSeatView& s) { s.hero.hp = 30; });
    shop = std::make_unique<ShopController>(bus.get(), player.get(), &frames);
    shop->set_links(links);
    shop->set_card_database(&cards);
    attach_services();
    board.assign(8, BoardSlot{});
    QObject::connect(bus.get(), &EventBus::card_bought, [this](const CardData& c) { bought.push_back(c.id); });
  }

  void TearDown() override {
    shop.reset();
    TimedMatchFixture::TearDown();
  }

  static std::vector<Dict> default_cards() {
    return {
        card_json("card_n1", "neutral", 1, 3),
        card_json("card_n2", "neutral", 1, 3),
        card_json("card_n3", "neutral", 2, 4),
        card_json("card_h1", "humans", 1, 3),
        card_json("card_h2", "humans", 2, 3),
        card_json("card_u1", "undeads", 1, 3),
        card_json("card_guild", "neutral", 1, 2,
                  {{"abilities", {on("PASSIVE", "BUY_DISCOUNT", 2)}}, {"not_sold_in_tavern", true}}),
        card_json("card_six", "neutral", 1, 6, {{"not_sold_in_tavern", true}}),
        card_json("card_potion", "neutral", 1, 1,
                  {{"is_consumable", true},
                   {"not_sold_in_tavern", true},
                   {"abilities", {on("ON_PLAY", "BUFF_STATS", 1, "CHOSEN_ALLY")}}}),
        card_json("card_one", "neutral", 1, 1, {{"one_on_board", true}, {"not_sold_in_tavern", true}}),
        card_json("card_blood", "neutral", 1, 1, {{"blood_cost", 5}, {"not_sold_in_tavern", true}}),
        card_json("card_reactive", "neutral", 1, 3,
                  {{"abilities", {on("ON_HERO_DAMAGED", "BUFF_STATS", 1)}}, {"not_sold_in_tavern", true}}),
    };
  }

  // The driver's board, the statistics, the screen and the intents, each
  // answering from the fixture's fields and recording its calls.
  struct FakeSurroundings : ShopBoard, ShopStats, ShopScreen, OnlineMatchChannel {
    explicit FakeSurroundings(ShopFixture& f) : f(f) {}
    BoardView player_board() override {
      f.sync_board();
      return f.board;
    }
    std::vector<int> consumable_target_slots(const CardPtr& card) override { return f.consumable_slots(card); }
    void count_reroll() override { ++f.rerolls; }
    bool has_board() override { return f.has_board; }
    void start_item_targeting(int offer_id, const std::vector<int>& slots) override {
      f.targeting_offer = offer_id;
      f.targeting_slots = slots;
    }
    bool move_board_card(int from, int to) override {
      f.moves.push_back({from, to});
      return true;
    }
    bool split_board_card(int slot) override {
      f.splits.push_back(slot);
      return true;
    }
    bool prefer_tap_actions() override { return f.tap_actions; }
    void show_warning(const std::string& text) override { f.warnings.push_back(text); }
    int send_buy_intent(const std::string& intent, const Dict& args) override {
      f.sent.push_back({intent, args});
      return static_cast<int>(f.sent.size());
    }
    ShopFixture& f;
  };
  FakeSurroundings surroundings{*this};

  void attach_services() {
    shop->set_board_ops(&surroundings);
    shop->set_stats(&surroundings);
    shop->set_screen(&surroundings);
    shop->set_intents(&surroundings);
  }

  // Before the board is read: the seat fixture draws its model's seat there.
  virtual void sync_board() {}

  // The slots a tavern item may aim at on this board, as the driver answers.
  std::vector<int> consumable_slots(const CardPtr& card) {
    if (in_combat) return {};
    CombatState state;
    state.catalog = catalog;
    state.hero_present = {true, true};
    state.hero_hp = {player->current_hp(), 30};
    state.hero_max_hp = {player->get_max_hp(), 30};
    for (int i = 0; i < static_cast<int>(board.size()); ++i) {
      const BoardSlot& s = board[static_cast<size_t>(i)];
      if (s.empty()) continue;
      CombatUnit u = CombatUnit::from_card_data(s.card, catalog->get_faction_key(s.card->id));
      u.instance_key = s.instance_key;
      u.health = s.health;
      u.stack_count = s.stack_count;
      state.add_unit(std::move(u), 0, i);
    }
    CombatEngine engine(state);
    engine.quiet = true;
    std::vector<int> slots;
    for (const CombatUnit* u : BuyBoardOps::consumable_targets(engine, 0, card)) slots.push_back(u->slot);
    std::sort(slots.begin(), slots.end());
    return slots;
  }

  void put(int slot, const std::string& id, const std::string& key, int stack = 1) {
    BoardSlot s;
    s.card = cards.get_card(id);
    s.instance_key = key;
    s.health = 3 * stack;
    s.stack_count = stack;
    board[static_cast<size_t>(slot)] = s;
  }

  void enter_buy_phase() {
    phase = phase_value(MatchPhase::BUY);
    bus->change_phase(MatchPhase::BUY);
    frames.step();
  }

  // Lets every flight reach its slot.
  void fly() {
    clock.advance(ShopController::BUY_FLY_SEC);
    frames.step();
  }

  std::vector<std::string> row_ids(ShopRowKind kind) const {
    std::vector<std::string> ids;
    for (const ShopOffer* o : shop->rows().row(kind).offers()) ids.push_back(o->card->id);
    return ids;
  }

  std::string board_id(int slot) const {
    const BoardSlot& s = board[static_cast<size_t>(slot)];
    return s.empty() ? "" : s.card->id;
  }

  std::string reject(const std::string& code) const { return "ui.combat.reject." + code; }

  std::unique_ptr<ShopController> shop;
  BoardView board;
  bool has_board = true;
  bool tap_actions = false;
  bool in_combat = false;
  int rerolls = 0;
  int targeting_offer = 0;
  std::vector<int> targeting_slots;
  std::vector<std::string> warnings;
  std::vector<std::string> bought;
  std::vector<std::pair<int, int>> moves;
  std::vector<int> splits;
};

}  // namespace shop_test

namespace shop_test {

// The shop over the local seat of a match model, as the program wires it
// (GameManager::open_duel_model): the shop and the player state draw seat 0,
// whose every change is a command; the second seat belongs to nobody. A case
// arranges the seat directly, then draws it.
class ShopSeatFixture : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    // The model sells only what a tavern may offer: the special cards are
    // offered at tier 6 here, out of reach of a tier-1 roll.
    std::vector<Dict> list = default_cards();
    for (Dict& c : list)
      if (dict_bool(c, "not_sold_in_tavern", false)) {
        c.erase("not_sold_in_tavern");
        c["tier"] = 6;
      }
    load_cards(list);
    hero_manager->select_hero(true, hero("knight"));
    const MatchCatalogs catalogs{&cards, &heroes, nullptr, catalog, nullptr};
    model = match_test::knight_duel_model(77, player->rules(), catalogs);
    LocalSeatServices services;
    services.bus = bus.get();
    services.player = player.get();
    services.shop = shop.get();
    services.frames = &frames;
    local = std::make_unique<LocalSeat>(SeatPort(*model, LocalSeat::SEAT), services);
    seat_intents.seat = local.get();
    links->local_seat = &seat_intents;
    phase = phase_value(MatchPhase::BUY);
    arrange().economy.gold = 10;
    arrange().hero.hp = 30;
    local->show();
  }

  void TearDown() override {
    local.reset();
    seat_intents.seat = nullptr;
    ShopFixture::TearDown();
  }

  const SeatState& seat() const { return model->seat(LocalSeat::SEAT); }
  SeatState& arrange() { return MatchModelTestAccess::seat(*model, LocalSeat::SEAT); }

  // An offer of a chosen card in a row slot of the seat, whatever the roll drew.
  void offer(ShopRowKind kind, int slot, const std::string& id) {
    std::vector<std::string>& row = kind == ShopRowKind::RACIAL ? arrange().rows.racial : arrange().rows.general;
    if (static_cast<int>(row.size()) <= slot) row.resize(static_cast<size_t>(slot) + 1);
    row[static_cast<size_t>(slot)] = id;
    local->show();
  }

  // A unit of the seat's board (replacing whatever stood there).
  void put(int slot, const std::string& id, const std::string& key, int stack = 1) {
    std::vector<CombatUnit>& units = arrange().board;
    std::erase_if(units, [slot](const CombatUnit& u) { return u.slot == slot; });
    CombatUnit u = CombatUnit::from_card_data(cards.get_card(id), catalog->get_faction_key(id));
    u.instance_key = key;
    u.slot = slot;
    u.health = 3 * stack;
    u.max_health = 3 * stack;
    u.stack_count = stack;
    units.push_back(std::move(u));
    std::sort(units.begin(), units.end(), [](const CombatUnit& a, const CombatUnit& b) { return a.slot < b.slot; });
    local->show();
  }

  void fill_board(int count, const std::string& id = "card_u1") {
    for (int i = 0; i < count; ++i) put(i, id, "k" + std::to_string(i));
  }

  // The seat's board as the screen's zone holds it.
  void sync_board() override {
    board.assign(8, BoardSlot{});
    for (const CombatUnit& u : seat().board) {
      BoardSlot s;
      s.card = u.card_data;
      s.instance_key = u.instance_key;
      s.health = u.health;
      s.stack_count = u.stack_count;
      board[static_cast<size_t>(u.slot)] = s;
    }
  }

  std::string board_id(int slot) const {
    const CombatUnit* u = seat().unit_at(slot);
    return u ? u->card_id : "";
  }

  std::string general_id(int slot) const {
    const std::vector<std::string>& g = seat().rows.general;
    return slot < static_cast<int>(g.size()) ? g[static_cast<size_t>(slot)] : "";
  }

  FakeSeatIntents seat_intents;  // the links' local seat: carried out by `local`
  std::unique_ptr<MatchModel> model;
  std::unique_ptr<LocalSeat> local;
};

}  // namespace shop_test
