// The mutation draft: a bought unit whose card drafts mutations offers them
// on the match screen, round after round, and each pick changes the unit.
#include "phase_flow_test_env.h"
#include "ui/table/mutation_draft_ui.h"

// Buys a drafting card in a running duel and follows its draft from the first offer to the closed
// panel, checking the unit on the way. The other test starts no duel: it drafts for a hand-made
// card to see which options may appear, then shows a given choice whose pick goes to a callback.
// Each test must set the board first, since both helpers read it.
class MutationDraft : public PhaseFlowEnv {
 protected:
  // Buys the card from the first general slot of the running duel.
  CardUI* buy(const std::string& card_id) {
    ShopController* shop = services->shop();
    CardPtr card = cards.get_card(card_id);
    EXPECT_TRUE(card) << card_id;
    shop->rows().general().take(0);
    EXPECT_GT(shop->rows().put_offer(shop->rows().general(), 0, card), 0);
    Q_EMIT shop->rows_changed();
    step();
    // Set right before the purchase, so the price cannot be what stops it.
    player()->gold = 99;
    EXPECT_EQ(shop->buy_card(ShopRowKind::GENERAL, 0), "");
    // Leaves time for the bought unit to land before the zone is searched.
    step_seconds(1.5);
    // Matched by card id, since the key given to the bought unit is not known here.
    for (CardUI* c : board->player_zone->get_placed_cards())
      if (c->card_data && c->card_data->id == card_id) return c;
    return nullptr;
  }
  // Null when the panel is gone or of another type, so the tests assert it before use.
  MutationDraftUI* draft() const { return qobject_cast<MutationDraftUI*>(board->mutation_draft_ui.data()); }

  GameBoard* board = nullptr;
};

TEST_F(MutationDraft, ABoughtDrafterOffersTwoMutationsEachRoundAndEachPickChangesTheUnit) {
  board = open_board();
  services->start_match(duel_config());
  step(2);
  ASSERT_EQ(match()->current_phase, GamePhase::BUY_PHASE);
  ASSERT_TRUE(draft());
  EXPECT_FALSE(draft()->isVisible());

  CardUI* whelp = buy("card_evo_whelp");
  ASSERT_TRUE(whelp);
  ASSERT_TRUE(draft()->isVisible()) << "the drafter offered nothing";
  EXPECT_EQ(draft()->drafts_left(), 3);
  EXPECT_EQ(draft()->current_options().size(), 2u);
  EXPECT_TRUE(draft()->title_text().contains("3"));
  host->grab().save("/tmp/mutation_draft_1280x720.png");

  // "hp" is always eligible; the offer is drawn again until it is shown.
  int guard = 0;
  // Every redraw starts again at 3 rounds, so the countdown checked below still holds. The guard
  // stops the loop after 50 redraws.
  while (std::find(draft()->current_options().begin(), draft()->current_options().end(), "hp") ==
             draft()->current_options().end() &&
         guard++ < 50)
    draft()->start_draft(3, whelp);
  const int health = whelp->health;
  draft()->pick("hp");
  step(5);
  EXPECT_EQ(whelp->health, health + 4) << "the pick did not reach the unit";
  EXPECT_EQ(whelp->statuses.value("mutation_hp", 0), 1);
  EXPECT_EQ(draft()->drafts_left(), 2);
  EXPECT_TRUE(draft()->title_text().contains("2"));

  // Any option will do here, as these two picks only check the countdown from 2 to 1 to closed.
  draft()->pick(draft()->current_options().front());
  step(5);
  EXPECT_EQ(draft()->drafts_left(), 1);
  draft()->pick(draft()->current_options().front());
  step(5);
  EXPECT_FALSE(draft()->isVisible()) << "the last round closes the draft";
}

TEST_F(MutationDraft, OwnedKeywordsAreNeverOfferedAndAnOnlinePickIsSentOnce) {
  board = open_board();
  ASSERT_TRUE(draft());
  auto* card = new CardUI(board);
  card->setup(cards.get_card("card_evo_whelp"));
  // With these five keywords already owned, only the two stat mutations may remain. Twenty drafts
  // are checked because one offer could miss a wrong option by luck.
  card->tags = {"poison", "defender", "vampirism", "regeneration", "inspiration"};
  for (int round = 0; round < 20; ++round) {
    draft()->start_draft(1, card);
    for (const std::string& id : draft()->current_options()) EXPECT_TRUE(id == "hp" || id == "atk") << id;
  }
  std::vector<std::string> sent;
  std::vector<std::string> announced;
  QObject::connect(draft(), &MutationDraftUI::mutation_selected, [&announced](const std::string& id) { announced.push_back(id); });
  draft()->show_remote_choice({"poison", "atk"}, 2, [&sent](const std::string& id) { sent.push_back(id); });
  EXPECT_TRUE(draft()->title_text().contains("2"));
  draft()->pick("atk");
  // "poison" was among the options, but the first pick has settled the choice, so this one must
  // reach neither the callback nor the signal.
  draft()->pick("poison");
  EXPECT_EQ(sent, std::vector<std::string>{"atk"});
  EXPECT_EQ(announced, std::vector<std::string>{"atk"});
  EXPECT_FALSE(draft()->isVisible());
  delete card;
  draft()->start_draft(2, nullptr);
  EXPECT_FALSE(draft()->isVisible()) << "no target: no draft";
}
