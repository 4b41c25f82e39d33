// The online buy phase on an offscreen board: predicted intents, the
// server's answers and states, on the manual clock.
#include "../../services/match/shown_seat.h"
#include <QApplication>

#include "model/data/elemental_fusion.h"
#include "screens/table/match_feedback.h"
#include "screens/table/online_buy_channel.h"
#include "screens/table/online_buy_sync.h"
#include "services/app/clock.h"
#include "services/match/event_bus.h"
#include "services/match/online_match_channel.h"
#include "services/match/player_state.h"
#include "table_test_env.h"

namespace {

// Stands in for the connection: it keeps each intent and returns the count after the append, so
// the first one gets 1 and the second 2. The client_seq values in the tests' answers refer to
// these numbers, and clearing `sent` starts them at 1 again.
struct SentIntents : OnlineMatchChannel {
  std::vector<std::pair<std::string, Dict>> sent;
  int send_buy_intent(const std::string& intent, const Dict& payload) override {
    sent.emplace_back(intent, payload);
    return static_cast<int>(sent.size());
  }
};

// Keeps the calls in order, with the exact widget, so a test can compare the whole list and so
// also notice a flash too many.
struct PlayedEffects : MatchEffects {
  std::vector<std::pair<std::string, QWidget*>> played;
  void play_vfx(const std::string& effect_id, QWidget* target) override { played.emplace_back(effect_id, target); }
};

class OnlineBuySyncTest : public TableEnv {
 protected:
  void SetUp() override {
    TableEnv::SetUp();
    make_board(QSize(1280, 800));
    // These 10 gold are the start of the sums below: with a reroll at 1, two pending rerolls show
    // 8.
    show_seat(player, [&](OwnSeatView& s) { s.economy.gold = 10; });
    show_seat(player, [&](OwnSeatView& s) { s.hero.hp = 30; });
    // The server's prices the predictions read: a reroll for 1, a sale for 1 on any slot.
    player.apply_server_state(Dict{{"quotes", {{"reroll", 1}, {"upgrade", 5}, {"sell", {1, 1, 1, 1, 1, 1, 1}}}}});
    // The deps are plain pointers to members of the fixture, so the sync may not outlive them.
    OnlineBuySync::Deps deps;
    deps.player = &player;
    deps.bus = &bus;
    deps.clock = &wall;
    deps.cards = &cards;
    deps.intents = &intents;
    deps.effects = &effects;
    sync = std::make_unique<OnlineBuySync>(deps);
  }
  void TearDown() override {
    // The sync goes before the base class tears down its part, and while the fakes it points to
    // still exist.
    sync.reset();
    TableEnv::TearDown();
  }

  // The index in ids becomes the slot, so a row reads back in the order in which it was filled.
  void fill_general(const std::vector<std::string>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) board->shop_zone->place_card_quietly(new_card(ids[i]), int(i));
  }
  // The key replaces the id that new_card gave the widget. It has to equal the instance_key of a
  // unit in a server state for that state to find this widget again and keep it.
  CardUI* own(const std::string& id, int slot, const std::string& key) {
    CardUI* c = new_card(id);
    c->id = key;
    board->player_zone->place_card_quietly(c, slot);
    return c;
  }
  // Gives null for an empty slot, which the tests compare against. The index is not checked, so it
  // must be below the zone's number of slots.
  CardUI* at(CardDropZone* zone, int i) const { return zone->get_card_in_slot(zone->get_slots()[size_t(i)]); }
  static std::vector<std::string> card_id_of_all(CardDropZone* zone) {
    std::vector<std::string> out;
    // A card without data still adds an entry, an empty string, so the list stays as long as the
    // row.
    for (CardUI* c : zone->get_placed_cards()) out.push_back(c->card_data ? c->card_data->id : "");
    return out;
  }
  std::vector<double> general_opacity() const {
    std::vector<double> out;
    for (CardUI* c : board->shop_zone->get_placed_cards()) out.push_back(OnlineBuySync::card_opacity(c));
    return out;
  }
  static Dict unit(const std::string& key, const std::string& card, int slot, int attack, int health, int stack = 1) {
    return Dict{{"instance_key", key}, {"card_id", card}, {"slot", slot},
                {"attack", attack},    {"health", health}, {"stack_count", stack}};
  }
  // Starting from Dict::array() keeps the value an array even when there are no ids.
  static Dict ids_list(const std::vector<std::string>& ids) {
    Dict out = Dict::array();
    for (const auto& id : ids) out.push_back(id);
    return out;
  }

  // The bus comes before the player, which takes its address while it is being built. The sync is
  // declared last, since it uses the members above it.
  EventBus bus;
  PlayerState player{&bus};
  // Time stands still at 100 until a test calls advance, so pending intents age only by the amount
  // a test names.
  ManualClock wall{100.0};
  SentIntents intents;
  PlayedEffects effects;
  std::unique_ptr<OnlineBuySync> sync;
};

TEST_F(OnlineBuySyncTest, TwoRerollsKeepTheRowFadedUntilTheSecondIsAnswered) {
  const auto first_row = ids_of("undeads", 3);
  const auto second_row = ids_of("humans", 3);
  fill_general(first_row);
  sync->send(board.get(), "reroll");
  sync->send(board.get(), "reroll");
  EXPECT_EQ(player.gold(), 8);
  EXPECT_EQ(general_opacity(), std::vector<double>(3, OnlineBuySync::REROLL_FADE));

  // The first reroll's answer brings a new row; the second is still on its way.
  Dict state{{"gold", 9}, {"general_row", ids_list(second_row)}};
  // The server's 9 gold is 10 less the first reroll only. Number 1 leaves the pending list, number
  // 2 is predicted once more on the new state, and 9 - 1 gives the 8 expected below.
  sync->apply_answer(board.get(), Dict{{"client_seq", 1}, {"ok", true}, {"state", state}});
  ASSERT_EQ(sync->pending().size(), 1u);
  EXPECT_EQ(player.gold(), 8) << "the second reroll's cost shows again on the server's gold";
  EXPECT_EQ(card_id_of_all(board->shop_zone), second_row);
  for (double o : general_opacity()) EXPECT_NEAR(o, 0.35, 1e-6);

  // This state already contains both rerolls. With nothing left pending it must be shown as it is:
  // 8 gold, not 7, and a row at full opacity.
  state["gold"] = 8;
  sync->apply_answer(board.get(), Dict{{"client_seq", 2}, {"ok", true}, {"state", state}});
  EXPECT_TRUE(sync->pending().empty());
  EXPECT_EQ(general_opacity(), std::vector<double>(3, 1.0));
  EXPECT_EQ(player.gold(), 8);
}

TEST_F(OnlineBuySyncTest, ARerollWithoutGoldStillFadesTheRow) {
  fill_general(ids_of("undeads", 2));
  show_seat(player, [&](OwnSeatView& s) { s.economy.gold = 0; });
  sync->send(board.get(), "reroll");
  // The cost is not taken from an empty purse, so the figure stays at 0 and does not become -1.
  // The fade and the sending do not depend on the gold.
  EXPECT_EQ(player.gold(), 0);
  EXPECT_EQ(general_opacity(), std::vector<double>(2, OnlineBuySync::REROLL_FADE));
  ASSERT_EQ(intents.sent.size(), 1u);
  EXPECT_EQ(intents.sent[0].first, "reroll");
}

TEST_F(OnlineBuySyncTest, PendingEntriesLeaveByTheirNumberOrTheirAge) {
  // One row says how long after the sending the answer arrives, which number it answers and how
  // many of the two intents must still be pending afterwards.
  struct Case {
    double age_sec;
    int answered;
    size_t left;
  } cases[] = {
      {0.0, 0, 2},  // nothing covered, nothing old
      {0.0, 1, 1},  // the first is covered
      {0.0, 2, 0},  // both are covered
      {4.9, 0, 2},  // not yet too old
      {5.0, 0, 0},  // too old, answered or not
  };
  for (const Case& c : cases) {
    // Both resets are needed for each case: the first drops leftovers of the case before, the
    // second makes the two new intents number 1 and 2 again, which the answered column counts on.
    sync->clear_pending();
    intents.sent.clear();
    sync->send(board.get(), "freeze");
    sync->send(board.get(), "freeze");
    wall.advance(c.age_sec);
    // Numbers begin at 1, so an answered value of 0 covers no intent and only the age can remove
    // one. At 4.9 seconds both stay, at exactly 5.0 both go.
    sync->apply_answer(board.get(), Dict{{"client_seq", c.answered}, {"state", Dict{{"frozen", false}}}});
    EXPECT_EQ(sync->pending().size(), c.left) << "age " << c.age_sec << " answered " << c.answered;
    // Each freeze still pending shows as one more flip on the server's flag.
    EXPECT_EQ(player.is_shop_frozen(), c.left % 2 == 1) << "age " << c.age_sec << " answered " << c.answered;
  }
}

TEST_F(OnlineBuySyncTest, ALaterIntentShowsItsGoldAgainOnTheAdoptedState) {
  fill_general(ids_of("undeads", 3));
  const int cost = at(board->shop_zone, 0)->card_data->cost;
  const int second_cost = at(board->shop_zone, 1)->card_data->cost;
  // The predictions take the server's quoted prices of the offers.
  player.apply_server_state(Dict{{"quotes", {{"reroll", 1}, {"general", {cost, second_cost, 1}}}}});
  sync->send(board.get(), "buy", Dict{{"row", "general"}, {"index", 0}});
  sync->send(board.get(), "buy", Dict{{"row", "general"}, {"index", 1}});
  EXPECT_EQ(player.gold(), 10 - cost - second_cost);
  // The server's gold has only the first purchase taken off. The second one, still pending, takes
  // second_cost off again, so the shown figure does not jump up between the two answers.
  sync->apply_answer(board.get(), Dict{{"client_seq", 1}, {"state", Dict{{"gold", 10 - cost}}}});
  EXPECT_EQ(player.gold(), 10 - cost - second_cost);
}

TEST_F(OnlineBuySyncTest, MovesSwapLocallyOnlyWhereTheServerNeedNotDecide) {
  // Two elemental cards that fuse, both in the catalogue.
  std::string fire, partner;
  for (const auto& [ka, a] : ElementalFusion::FORM_IDS) {
    for (const auto& [kb, b] : ElementalFusion::FORM_IDS) {
      // The first pair found is kept, because fire is no longer empty after it. Whatever its name
      // says, fire is just the first card of that pair.
      if (fire.empty() && a != b && cards.get_card(a) && cards.get_card(b) &&
          !ElementalFusion::result_id_for_cards(a, b).empty()) {
        fire = a;
        partner = b;
      }
    }
  }
  ASSERT_FALSE(fire.empty());
  const auto plain = ids_of("humans", 2);
  // Where moves is false, both cards must stay in their slots after the sending, as the result is
  // left to the server's answer.
  struct Case {
    const char* name;
    std::string moving, target;  // "" target: an empty slot
    bool fuse;
    bool moves;
  } cases[] = {
      {"onto an empty slot", plain[0], "", false, true},
      {"onto another card", plain[0], plain[1], false, true},
      {"onto the same card", plain[0], plain[0], false, false},
      {"onto a fusion partner", fire, partner, false, false},
      {"asked to fuse", plain[0], plain[1], true, false},
  };
  for (const Case& c : cases) {
    // Each case sets up its own two cards, since a swap in the case before would have changed the
    // slots.
    board->player_zone->clear_cards();
    CardUI* a = own(c.moving, 0, "a");
    CardUI* b = c.target.empty() ? nullptr : own(c.target, 3, "b");
    Dict args{{"from", 0}, {"to", 3}};
    if (c.fuse) args["fuse"] = true;
    sync->send(board.get(), "move", args);
    // For an empty target b is null, so after a move slot 3 must hold a and slot 0 must be empty.
    // The same two lines thus check a plain move and a swap.
    EXPECT_EQ(at(board->player_zone, 3), c.moves ? a : b) << c.name;
    EXPECT_EQ(at(board->player_zone, 0), c.moves ? b : a) << c.name;
  }
}

TEST_F(OnlineBuySyncTest, ASaleShowsTheCardLeavingAndARefusalBringsItBack) {
  own(ids_of("humans", 1)[0], 2, "k7");
  const int gold = player.gold();
  // The quoted sale price of slot 2 is 1, so the gold shows 11 until the answer comes.
  sync->send(board.get(), "sell", Dict{{"slot", 2}});
  EXPECT_EQ(at(board->player_zone, 2), nullptr);
  EXPECT_GT(player.gold(), gold);
  const Dict back = unit("k7", ids_of("humans", 1)[0], 2, 1, 1);
  // The refusal still carries a number and a state. Number 1 takes the sale off the pending list,
  // so it is not predicted again, and the state's board and gold undo what was shown.
  sync->apply_answer(board.get(), Dict{{"client_seq", 1}, {"ok", false}, {"state", Dict{{"gold", gold}, {"board", Dict::array({back})}}}});
  ASSERT_NE(at(board->player_zone, 2), nullptr);
  EXPECT_EQ(at(board->player_zone, 2)->id, "k7");
  EXPECT_EQ(player.gold(), gold);
}

TEST_F(OnlineBuySyncTest, EqualRowsKeepTheirWidgetsAndOneChangedIdRebuildsTheRow) {
  const auto ids = ids_of("undeads", 3);
  fill_general(ids);
  const std::vector<CardUI*> before = board->shop_zone->get_placed_cards();
  sync->apply(board.get(), Dict{{"general_row", ids_list(ids)}});
  // The pointers are compared, not the ids: a row rebuilt with the same cards would fail here.
  EXPECT_EQ(board->shop_zone->get_placed_cards(), before);

  // A QPointer turns null when its widget is destroyed, so the old cards can be checked without
  // touching freed memory. No events run before that check, so they must be gone by the time apply
  // returns.
  std::vector<QPointer<CardUI>> old(before.begin(), before.end());
  auto changed = ids;
  changed[2] = ids_of("humans", 1)[0];
  sync->apply(board.get(), Dict{{"general_row", ids_list(changed)}});
  ASSERT_EQ(board->shop_zone->get_placed_cards().size(), 3u);
  for (const QPointer<CardUI>& c : old) EXPECT_TRUE(c.isNull()) << "every widget of the row is made again";
  EXPECT_EQ(card_id_of_all(board->shop_zone), changed);
}

TEST_F(OnlineBuySyncTest, GrownCardsFlashAndChangedCardsAreNew) {
  const auto ids = ids_of("humans", 4);
  CardUI* merged = own(ids[0], 0, "m");
  CardUI* buffed = own(ids[1], 1, "b");
  CardUI* hurt = own(ids[2], 2, "h");
  CardUI* upgraded = own(ids[3], 3, "u");
  // This first state gives every card known figures to compare the next one with.
  sync->apply(board.get(), Dict{{"board", Dict::array({unit("m", ids[0], 0, 2, 2), unit("b", ids[1], 1, 2, 2),
                                                       unit("h", ids[2], 2, 5, 5), unit("u", ids[3], 3, 1, 1)})}});
  // Events run before the list is cleared, so an effect still queued by the first state cannot end
  // up among those of the second.
  QApplication::processEvents();
  effects.played.clear();

  const std::string other = ids_of("undeads", 1)[0];
  // Against the first state, m goes from slot 0 to 4 and from a stack of 1 to 2, b gains 1 attack,
  // h falls from 5 to 3 health, and u keeps its key but becomes another card.
  sync->apply(board.get(), Dict{{"board", Dict::array({unit("m", ids[0], 4, 2, 2, 2), unit("b", ids[1], 1, 3, 2),
                                                       unit("h", ids[2], 2, 5, 3), unit("u", other, 3, 1, 1)})}});
  QApplication::processEvents();
  EXPECT_EQ(at(board->player_zone, 4), merged) << "a kept card moves, it is not made again";
  EXPECT_EQ(at(board->player_zone, 1), buffed);
  EXPECT_EQ(at(board->player_zone, 2), hurt);
  EXPECT_NE(at(board->player_zone, 3), upgraded);
  EXPECT_EQ(at(board->player_zone, 3)->card_data->id, other);
  // Only growth flashes: the stack that grew and the card that was buffed, in this order. The loss
  // of health and the replaced card add no entry.
  std::vector<std::pair<std::string, QWidget*>> expected{{"merge_flash", merged}, {"buff_up", buffed}};
  EXPECT_EQ(effects.played, expected);

  sync->apply(board.get(), Dict{{"board", Dict::array()}});
  EXPECT_TRUE(board->player_zone->get_placed_cards().empty());
}

TEST_F(OnlineBuySyncTest, UnknownCardsShowAsStandByCardsAndABusySlotDropsTheLaterUnit) {
  // Of the three units, x takes slot 0, y finds it taken, and z names slot 99, which the zone
  // lacks. One card remains.
  sync->apply(board.get(), Dict{{"racial_row", ids_list({"card_from_elsewhere"})},
                                {"board", Dict::array({unit("x", "card_gone", 0, 4, 6), unit("y", "card_gone", 0, 1, 1),
                                                       unit("z", "card_gone", 99, 1, 1)})}});
  CardUI* row_card = at(board->racial_zone, 0);
  ASSERT_NE(row_card, nullptr);
  // With no catalogue entry the id serves as the name and the tier is 1; a unit also brings its
  // attack and health from the state.
  EXPECT_EQ(row_card->card_data->card_name, "card_from_elsewhere");
  EXPECT_EQ(row_card->card_data->tier, 1);
  CardUI* unit_card = at(board->player_zone, 0);
  ASSERT_NE(unit_card, nullptr);
  EXPECT_EQ(unit_card->id, "x");
  EXPECT_EQ(unit_card->card_data->base_attack, 4);
  EXPECT_EQ(unit_card->card_data->base_health, 6);
  EXPECT_EQ(board->player_zone->get_placed_cards().size(), 1u);
}

TEST_F(OnlineBuySyncTest, TheChannelPredictsOnlyTheTavernIntents) {
  OnlineBuySync::Deps deps;
  deps.player = &player;
  deps.clock = &wall;
  OnlineBuyChannel channel(intents, deps, [this] { return board.get(); });
  fill_general(ids_of("undeads", 1));
  EXPECT_EQ(channel.send_buy_intent("reroll", Dict::object()), 1);
  // Every intent is passed on and numbered by the inner channel, but this one and the next leave
  // no pending entry.
  EXPECT_EQ(channel.send_buy_intent("end_turn", Dict::object()), 2);
  EXPECT_EQ(channel.send_buy_intent("choose_mutation", Dict{{"mutation_id", "m"}}), 3);
  ASSERT_EQ(channel.sync().pending().size(), 1u);
  EXPECT_EQ(channel.sync().pending()[0].intent, "reroll");
  EXPECT_EQ(intents.sent.size(), 3u);
  // An answer covers all numbers up to its own, so 3 also settles the reroll sent as 1. The 4 gold
  // then shows without the reroll's cost taken off again.
  channel.apply_answer(Dict{{"client_seq", 3}, {"state", Dict{{"gold", 4}}}});
  EXPECT_TRUE(channel.sync().pending().empty());
  EXPECT_EQ(player.gold(), 4);
}

// Records what the sync asks of the screen. The pick callback is stored, so the test can make the
// player's choice later by calling it.
struct Prompts : BuySyncPrompts {
  std::vector<std::string> options;
  int remaining = 0;
  std::function<void(const std::string&)> pick;
  int hides = 0;
  bool aiming = false;
  std::vector<CardUI*> aimed_from;
  void show_mutation_choice(const std::vector<std::string>& o, int r, std::function<void(const std::string&)> p) override {
    options = o;
    remaining = r;
    pick = std::move(p);
  }
  void hide_mutation_choice() override { ++hides; }
  bool is_aiming() const override { return aiming; }
  bool start_play_targeting(CardUI* source) override {
    aimed_from.push_back(source);
    return true;
  }
};

TEST_F(OnlineBuySyncTest, TheServersDraftAndAimReachTheScreen) {
  Prompts prompts;
  OnlineBuySync::Deps deps;
  deps.player = &player;
  deps.intents = &intents;
  deps.prompts = &prompts;
  // A sync of its own, with prompts, next to the fixture's; both work on the same player and
  // board.
  OnlineBuySync with_prompts(deps);
  CardUI* source = own(ids_of("humans", 1)[0], 1, "src");
  const Dict draft{{"options", Dict::array({"m_a", "m_b"})}, {"remaining", 2}};
  // The aim names its source by key. The board in the same state lists that key with the same
  // card, so the widget is kept and the aim must start from exactly that one.
  with_prompts.apply(board.get(), Dict{{"pending_mutation", draft}, {"board", Dict::array({unit("src", source->card_data->id, 1, 1, 1)})},
                                       {"pending_play_target", Dict{{"source_key", "src"}}}});
  EXPECT_EQ(prompts.options, (std::vector<std::string>{"m_a", "m_b"}));
  EXPECT_EQ(prompts.remaining, 2);
  EXPECT_EQ(prompts.aimed_from, std::vector<CardUI*>{source});
  ASSERT_TRUE(prompts.pick);
  prompts.pick("m_b");
  ASSERT_EQ(intents.sent.size(), 1u);
  EXPECT_EQ(intents.sent[0].first, "choose_mutation");
  EXPECT_EQ(dict_str(intents.sent[0].second, "mutation_id"), "m_b");
  EXPECT_TRUE(with_prompts.pending().empty()) << "a draft pick is never pending";

  // An aim already in progress is left alone; an empty draft hides the shown one.
  prompts.aiming = true;
  with_prompts.apply(board.get(), Dict{{"board", Dict::array({unit("src", source->card_data->id, 1, 1, 1)})},
                                       {"pending_play_target", Dict{{"source_key", "src"}}}});
  EXPECT_EQ(prompts.aimed_from.size(), 1u);
  // Exactly one hide after two states: the first, which carried a draft, must not have hidden
  // anything.
  EXPECT_EQ(prompts.hides, 1);
}

}  // namespace
