// The mutation draft: a bought unit whose card drafts mutations offers them
// on the match screen, round after round, and each pick changes the unit.
#include "phase_flow_test_env.h"
#include "screens/table/mutation_draft_ui.h"

class MutationDraft : public PhaseFlowEnv {
 protected:
  // Buys the card from the general row of the running duel (rerolled until it shows).
  CardUI* buy(const std::string& card_id) {
    ShopController* shop = services->shop();
    const auto [kind, offer] = offer_of(card_id);
    EXPECT_GE(offer, 0) << card_id;
    if (offer < 0) return nullptr;
    EXPECT_EQ(shop->buy_card(kind, offer), "");
    step_seconds(1.5);
    for (CardUI* c : board->player_zone->get_placed_cards())
      if (c->card_data && c->card_data->id == card_id) return c;
    return nullptr;
  }
  // The seat's unit of a card on the player's board.
  const CombatUnit* unit_of(const CardUI* card) const {
    for (const CombatUnit& u : seat().board)
      if (u.instance_key == card->id) return &u;
    return nullptr;
  }
  MutationDraftUI* draft() const { return qobject_cast<MutationDraftUI*>(board->mutation_draft_ui.data()); }

  GameBoard* board = nullptr;
};

TEST_F(MutationDraft, ABoughtDrafterOffersTwoMutationsEachRoundAndEachPickChangesTheUnit) {
  board = open_board();
  purse(99);
  Dict config = duel_config();
  config["player_faction"] = "evolphs";  // the whelp's own tavern row
  services->start_match(config);
  step(2);
  ASSERT_EQ(match()->current_phase(), MatchPhase::BUY);
  ASSERT_TRUE(draft());
  EXPECT_FALSE(draft()->isVisible());
  ASSERT_EQ(match()->seat_intent("upgrade", Dict::object()), "");  // the whelp is of the second tier
  EXPECT_EQ(player()->tavern_tier(), 2) << "the player state shows the seat";
  ASSERT_EQ(seat().economy.tavern_tier, 2);

  QPointer<CardUI> whelp = buy("card_evo_whelp");
  ASSERT_TRUE(whelp);
  ASSERT_TRUE(draft()->isVisible()) << "the drafter offered nothing";
  EXPECT_EQ(draft()->drafts_left(), 3);
  EXPECT_EQ(draft()->current_options().size(), 2u);
  EXPECT_TRUE(draft()->title_text().contains("3"));
  // The seat drew the options; the draft shows them.
  ASSERT_TRUE(seat().pending);
  EXPECT_EQ(draft()->current_options(), seat().pending->options);
  QDir().mkpath(QUORVAL_SHOTS_DIR "/match-shots");
  host->grab().save(QUORVAL_SHOTS_DIR "/match-shots/mutation_draft_1280x720.png");

  for (int left = 3; left >= 1; --left) {
    ASSERT_TRUE(draft()->isVisible());
    EXPECT_EQ(draft()->drafts_left(), left);
    EXPECT_TRUE(draft()->title_text().contains(QString::number(left)));
    ASSERT_TRUE(whelp);
    const Dict before = unit_of(whelp)->to_dict();
    draft()->pick(draft()->current_options().front());
    step(5);
    ASSERT_TRUE(whelp);
    const CombatUnit* after = unit_of(whelp);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->to_dict(), before) << "the pick did not reach the unit";
    // The card shows the seat's unit.
    EXPECT_EQ(whelp->health, after->health);
    EXPECT_EQ(whelp->attack, after->attack);
  }
  EXPECT_FALSE(draft()->isVisible()) << "the last round closes the draft";
  EXPECT_FALSE(seat().pending);
}

// The overlay shows the seat's options and sends one pick; without a seat's
// options a press picks nothing. (Which keywords a unit may be offered is the
// mutation offers' rule: MutationOffers.EligibleMutationsFollowTheUnitsTags.)
TEST_F(MutationDraft, TheSeatsOptionsAreShownAndAPickIsSentOnce) {
  board = open_board();
  ASSERT_TRUE(draft());
  std::vector<std::string> sent;
  std::vector<std::string> announced;
  QObject::connect(draft(), &MutationDraftUI::mutation_selected, [&announced](const std::string& id) { announced.push_back(id); });
  draft()->pick("atk");
  EXPECT_TRUE(announced.empty()) << "nothing is shown: nothing is picked";
  draft()->show_remote_choice({"poison", "atk"}, 2, [&sent](const std::string& id) { sent.push_back(id); });
  EXPECT_TRUE(draft()->isVisible());
  EXPECT_EQ(draft()->current_options(), (std::vector<std::string>{"poison", "atk"}));
  EXPECT_TRUE(draft()->title_text().contains("2"));
  draft()->pick("atk");
  draft()->pick("poison");
  EXPECT_EQ(sent, std::vector<std::string>{"atk"});
  EXPECT_EQ(announced, std::vector<std::string>{"atk"});
  EXPECT_FALSE(draft()->isVisible());
}
