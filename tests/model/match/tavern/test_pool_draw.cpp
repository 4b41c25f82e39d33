// Drawing general offers from the shared pool: which cards may be drawn, and
// that every copy left is one equal ticket.
#include <gtest/gtest.h>

#include <map>

#include "core/random_source.h"
#include "model/match/tavern/pool_draw.h"
#include "shop_test_cards.h"

using shop_test::CardSpec;

namespace {

// Keeps copy counts and card data apart, so a test can give the pool an id that the catalogue
// lacks. The add overloads fill both under the card's id, and adding an id again replaces its
// count.
class PoolDrawTest : public ::testing::Test {
 protected:
  void add(const CardSpec& spec, int copies) { add(shop_test::make(spec), copies); }
  void add(std::shared_ptr<CardData> card, int copies) {
    pool[card->id] = copies;
    // std::move is only a cast here. The pointer is handed over inside the assignment, after
    // card->id has been read for the key.
    catalogue[card->id] = std::move(card);
  }
  // The returned function captures the fixture and reads the catalogue when called, so it must not
  // outlive the test. An unknown id gives null.
  PoolDraw::CardLookup lookup() const {
    return [this](const std::string& id) -> CardPtr {
      auto it = catalogue.find(id);
      return it == catalogue.end() ? nullptr : it->second;
    };
  }

  CardPool pool;
  std::map<std::string, CardPtr> catalogue;
};

}  // namespace

TEST_F(PoolDrawTest, OnlyNeutralShoppableCardsWithCopiesUpToTheTierCapAreEntries) {
  add({"card_a", "neutral", 1}, 2);
  add({"card_b", "Neutral", 2}, 1);      // older spelling still neutral
  add({"card_high", "neutral", 3}, 4);   // above the cap
  add({"card_none", "neutral", 1}, 0);   // no copies left
  add({"card_human", "humans", 1}, 5);   // a faction card
  auto hidden = shop_test::make({"card_hidden"});
  hidden->not_sold_in_tavern = true;
  add(hidden, 3);
  pool["card_missing"] = 3;  // not in the catalogue

  const auto entries = PoolDraw::entries(pool, lookup(), 2);
  // Cap 2 is inclusive, so card_b at tier 2 stays. The vectors are compared in order.
  const std::vector<std::pair<std::string, int>> expected = {{"card_a", 2}, {"card_b", 1}};
  EXPECT_EQ(entries, expected);
}

TEST_F(PoolDrawTest, EachCopyLeftIsOneTicketAndTheDrawnCopyLeavesThePool) {
  add({"card_a"}, 1);
  add({"card_b"}, 3);
  struct Case {
    int64_t ticket;
    std::string drawn;
  };
  // Tickets run over the entries in turn: 0 is card_a's single copy, 1 to 3 are card_b's. The
  // cases take the first ticket, then both ends of card_b's span.
  for (const Case& c : {Case{0, "card_a"}, Case{1, "card_b"}, Case{3, "card_b"}}) {
    // Each case draws from its own copy, so pool keeps the starting counts for the comparison
    // below.
    CardPool copy = pool;
    int64_t lo = -1, hi = -1;
    CardPtr got = PoolDraw::draw(copy, lookup(), 1, [&](int64_t l, int64_t h) {
      lo = l;
      hi = h;
      return c.ticket;
    });
    ASSERT_TRUE(got) << c.ticket;
    EXPECT_EQ(got->id, c.drawn);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 3);  // four tickets
    EXPECT_EQ(copy[c.drawn], pool[c.drawn] - 1);
  }
}

TEST_F(PoolDrawTest, NothingToDrawLeavesThePoolAsItWas) {
  add({"card_high", "neutral", 4}, 2);
  const CardPool before = pool;
  EXPECT_EQ(PoolDraw::draw(pool, lookup(), 1, [](int64_t lo, int64_t) { return lo; }), nullptr);
  EXPECT_EQ(pool, before);
}

TEST_F(PoolDrawTest, SeededDrawsEmptyThePoolExactlyOnceEach) {
  add({"card_a"}, 2);
  add({"card_b"}, 3);
  RandomSource random(77);
  const auto pick = [&random](int64_t lo, int64_t hi) { return random.range(lo, hi); };
  // The loop ends only when draw returns null, so it relies on each draw lowering a count: 2 + 3
  // copies give five draws for whatever seed.
  std::map<std::string, int> drawn;
  while (CardPtr card = PoolDraw::draw(pool, lookup(), 1, pick)) ++drawn[card->id];
  EXPECT_EQ(drawn, (std::map<std::string, int>{{"card_a", 2}, {"card_b", 3}}));
  // Spent cards stay in the pool as keys with a zero count.
  EXPECT_EQ(pool, (CardPool{{"card_a", 0}, {"card_b", 0}}));
}
