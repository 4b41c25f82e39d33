// The hero draft: the size rule, the name order, the whole offline duel
// flow with the real match services (mouse and keyboard), the royale and
// online closes, taken and duplicate rules, the empty catalogue, the texts,
// and the fit and screenshots at the game's screen sizes.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <set>

#include "popup_test_env.h"
#include "screens/table/hero_draft_popup.h"

using State = HeroDraftPopup::CardState;

// In these rows the card width is (view width - 124 - 12 per column) / columns, cut to whole
// pixels and capped at 210. For 1024 that is (1024 - 124 - 60) / 5 = 168. At 934 five cards are
// exactly 150 wide; at 933 they would fall below that, so the count drops to four and the cards
// grow to 190. At 360 two columns stay although the cards are only 106 wide.
TEST(HeroDraftFit, CardSizeAndColumnsFollowTheViewWidth) {
  struct Row {
    int width;
    QSize card;
    int columns;
  } rows[] = {{1920, {210, 320}, 5}, {1280, {210, 320}, 5}, {1024, {168, 256}, 5}, {934, {150, 228}, 5},
              {933, {190, 289}, 4},  {800, {157, 239}, 4},  {720, {186, 284}, 3},  {600, {210, 320}, 2},
              {360, {106, 161}, 2}};
  for (const Row& r : rows) {
    HeroDraftPopup::Fit f = HeroDraftPopup::fit_for(r.width, 12);
    EXPECT_EQ(f.card, r.card) << r.width;
    EXPECT_EQ(f.columns, r.columns) << r.width;
  }
  EXPECT_EQ(HeroDraftPopup::fit_for(1280, 3).columns, 3) << "never more columns than heroes";
  // An empty catalogue still gives one column, so code that divides by the column count or places
  // cards by it has a usable value.
  EXPECT_EQ(HeroDraftPopup::fit_for(1280, 0).columns, 1);
}

// Runs of digits compare as numbers and letters without regard to case. "x9" comes before "x00010"
// because 9 < 10, whatever the leading zeros, and a name that is the beginning of another comes
// first.
TEST(HeroDraftOrder, NaturalCaseInsensitiveOrder) {
  EXPECT_TRUE(HeroDraftPopup::natural_less("hero 2", "Hero 10"));
  EXPECT_FALSE(HeroDraftPopup::natural_less("Hero 10", "hero 2"));
  EXPECT_TRUE(HeroDraftPopup::natural_less("alpha", "Beta"));
  EXPECT_TRUE(HeroDraftPopup::natural_less("Mage", "mage 1"));
  EXPECT_TRUE(HeroDraftPopup::natural_less("x9", "x00010"));
  HeroDatabase db;
  QTemporaryDir dir;
  // Saving also makes these records the database's current list, which collect_heroes reads below.
  // Plain byte order would put "Hero10" before "hero2", and the record without an id must be
  // dropped, so the expected list tells the natural order from a plain sort.
  ASSERT_TRUE(db.save_heroes_array({Dict{{"id", "Hero10"}}, Dict{{"id", "hero2"}}, Dict{{"name", "no id"}},
                                    Dict{{"id", "Alpha"}}},
                                   (dir.path() + "/h.json").toStdString()));
  LogCapture quiet;  // the record without an id is reported
  std::vector<std::string> ids;
  for (const HeroData& h : HeroDraftPopup::collect_heroes(&db, nullptr)) ids.push_back(h.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"Alpha", "hero2", "Hero10"}));
}

class HeroDraft : public PopupEnv {
 protected:
  // Looks the popup up on each call instead of storing it. The board's pointer is a guarded one,
  // so this gives null once the popup is deleted.
  HeroDraftPopup* draft() const { return qobject_cast<HeroDraftPopup*>(board->hero_draft_popup.data()); }
  // Gives null for a hero that has no card, but needs an open draft: draft() is used without a
  // check.
  QPushButton* button_of(const std::string& id) {
    QWidget* card = draft()->card_for(id);
    return card ? card->findChild<QPushButton*>("select_button") : nullptr;
  }
  // The ids come in grid order, which the keyboard test relies on to work out its neighbours. Each
  // card carries its hero's id as a dynamic property.
  std::vector<std::string> grid_ids() {
    std::vector<std::string> out;
    for (QWidget* c : draft()->cards()) out.push_back(c->property("hero_id").toString().toStdString());
    return out;
  }
  // The board is made before the game starts, so it is there to open the draft when the hero phase
  // begins. The ASSERTs leave only this helper, so a test that gets no draft goes on to its next
  // line.
  void start(Dict config = Dict::object()) {
    make_match_board({1280, 720});
    game->start_game(config);
    settle();
    ASSERT_EQ(game->current_phase(), MatchPhase::HERO_SELECT);
    ASSERT_TRUE(draft());
  }
};

TEST_F(HeroDraft, OfflineDuelByMouseThenBotPickThenBuyPhase) {
  start();
  HeroDraftPopup* d = draft();
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(board->draft_overlay()->isVisible());
  EXPECT_TRUE(board->popups_block_shortcuts());
  ASSERT_EQ(d->cards().size(), 12u);
  // Counts the closing signal, not the click: it must still be 0 after both sides have picked and
  // become 1 only when the popup closes.
  int chosen = 0;
  QObject::connect(d, &HeroDraftPopup::hero_chosen, [&](const HeroData& h) {
    EXPECT_EQ(h.id, "hero_und_shadow");
    ++chosen;
  });
  QPushButton* b = button_of("hero_und_shadow");
  ASSERT_TRUE(b);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(d->card_state("hero_und_shadow"), State::MINE);
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(b->text(), "Your pick");
  // The pick reaches the hero manager within the click itself, with no time stepped.
  ASSERT_TRUE(hero_manager->player_hero);
  EXPECT_EQ(hero_manager->player_hero->id, "hero_und_shadow");
  EXPECT_EQ(game->picked_heroes(), (std::vector<std::string>{"hero_und_shadow"}));
  // Further presses and the random button change nothing.
  QTest::mouseClick(button_of("hero_hum_king"), Qt::LeftButton);
  d->pick_random();
  // Calls the popup directly, past the disabled buttons, so the refusal has to come from the
  // popup's own lock and not from the button state.
  d->choose_hero(*heroes.hero_data("hero_ele_archmage"));
  EXPECT_EQ(hero_manager->player_hero->id, "hero_und_shadow");
  EXPECT_EQ(game->picked_heroes().size(), 1u);
  EXPECT_FALSE(hero_manager->enemy_hero);

  // The clock after the click: at 0.3 s the bot has not picked, at 0.45 s it has and its card
  // shows as taken, and by 1.05 s the popup has closed and the buy phase runs. The popup stays up
  // between the last two so that the bot's pick can be seen.
  step_seconds(0.3);
  EXPECT_FALSE(hero_manager->enemy_hero) << "the bot waits 0.4 s";
  step_seconds(0.15);
  ASSERT_TRUE(hero_manager->enemy_hero);
  const std::string bot = hero_manager->enemy_hero->id;
  EXPECT_NE(bot, "hero_und_shadow");
  EXPECT_EQ(d->card_state(bot), State::TAKEN);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(chosen, 0);
  step_seconds(0.6);
  EXPECT_EQ(chosen, 1);
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(board->draft_overlay()->isVisible());
  EXPECT_EQ(game->current_phase(), MatchPhase::BUY);
}

TEST_F(HeroDraft, KeyboardArrowsAndReturnChooseTheFocusedHero) {
  start();
  HeroDraftPopup* d = draft();
  auto ids = grid_ids();
  ASSERT_GE(ids.size(), 7u);
  EXPECT_EQ(QApplication::focusWidget(), button_of(ids[0])) << "the first free card has the focus";
  QWidget* f = QApplication::focusWidget();
  // The focus goes from card 0 to 1, then 2, down one row of five to 7, and left to 6. Each key is
  // sent to whatever has the focus at that moment, because the key before it moved the focus.
  QTest::keyClick(f, Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // five columns: ids[7]
  EXPECT_EQ(QApplication::focusWidget(), button_of(ids[7]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(d->my_pick_id(), ids[6]);
  ASSERT_TRUE(hero_manager->player_hero);
  EXPECT_EQ(hero_manager->player_hero->id, ids[6]);
  // Space on the random button does nothing once chosen.
  d->random_button()->setFocus();
  // The key is sent straight to the button, so the pick must survive even if the button could not
  // take the focus.
  QTest::keyClick(d->random_button(), Qt::Key_Space);
  EXPECT_EQ(hero_manager->player_hero->id, ids[6]);
}

TEST_F(HeroDraft, TakenHeroesAreRefusedAndAllTakenDisablesEverything) {
  start();
  HeroDraftPopup* d = draft();
  // Taken before any hero is recorded. The grid keeps its order through the later setup calls, so
  // index 0 remains the free hero and index 1 a taken one.
  const std::string free_id = grid_ids()[0];  // one stays free
  for (const std::string& id : grid_ids())
    if (id != free_id) game->record_picked_hero(id);
  // Recording a pick changes the game's list; setting the draft up again is what brings the cards
  // in line with it.
  d->setup_draft(game->match_config());
  for (const std::string& id : grid_ids()) {
    EXPECT_EQ(d->card_state(id), id == free_id ? State::FREE : State::TAKEN) << id;
    EXPECT_EQ(button_of(id)->isEnabled(), id == free_id);
  }
  EXPECT_EQ(button_of(grid_ids()[1])->text(), "Taken");
  // The taken card's button is disabled, so the call goes to the popup directly to show that it
  // refuses the hero by itself.
  d->choose_hero(*heroes.hero_data(grid_ids()[1]));
  EXPECT_FALSE(hero_manager->player_hero) << "a taken hero is refused";
  game->record_picked_hero(free_id);
  d->setup_draft(game->match_config());
  for (const std::string& id : grid_ids()) EXPECT_FALSE(button_of(id)->isEnabled());
  // With nothing free the random pick must do nothing at all. It must not lock the selection
  // either, or the draft would look chosen without a hero.
  d->pick_random();
  EXPECT_FALSE(hero_manager->player_hero) << "nothing is free";
  EXPECT_FALSE(d->selection_locked());
}

TEST_F(HeroDraft, DuplicatesAllowedKeepEveryCardFreeAndTheBotMayShare) {
  // One hero in the catalogue: with duplicates the bot must take the same one.
  QTemporaryDir dir;
  // Replaces the whole catalogue before the draft opens, so the grid is built with this single
  // hero.
  ASSERT_TRUE(heroes.save_heroes_array({heroes.get_hero("hero_hum_king")}, (dir.path() + "/h.json").toStdString()));
  start(Dict{{"allow_duplicates", true}});
  HeroDraftPopup* d = draft();
  // Stands for a pick made by somebody else. Without the duplicates flag in the match config this
  // would turn the card to taken, as in the test above.
  game->record_picked_hero("hero_hum_king");
  d->setup_draft(game->match_config());
  EXPECT_EQ(d->card_state("hero_hum_king"), State::FREE);
  d->pick_random();
  EXPECT_EQ(d->card_state("hero_hum_king"), State::MINE);
  // Just past the bot's wait of 0.4 s. Since only one hero exists, a bot that refused duplicates
  // would have nothing to take.
  step_seconds(0.45);
  ASSERT_TRUE(hero_manager->enemy_hero);
  EXPECT_EQ(hero_manager->enemy_hero->id, "hero_hum_king");
}

TEST_F(HeroDraft, RoyalePreparesAndOnlineClosesAtOnce) {
  // A royale that is running and counts its preparations; it leaves the match when it goes.
  struct Royale : RoyaleRounds {
    // Attaches itself to the game on construction and detaches in the destructor. As a local of
    // the test it goes before the fixture's game, so the game is not left with a pointer to a dead
    // object.
    explicit Royale(GameManager* game) : game(game) { game->set_royale(this); }
    ~Royale() override { game->set_royale(nullptr); }
    bool active() const override { return true; }
    void setup_match(const MatchConfig&) override {}
    // The only call that is counted; the other overrides give neutral answers so that the match
    // flow can go on.
    void prepare_combat() override { ++prepared; }
    void on_buy_phase_started() override {}
    bool handle_combat_ended() override { return true; }
    bool awaiting_round_end() const override { return false; }
    void complete_bot_buys() override {}
    void clear(bool) override {}
    std::pair<int, int> fights_status() const override { return {0, 0}; }
    std::optional<SeatPort> player_port() override { return std::nullopt; }
    std::vector<Dict> take_opening_events() override { return {}; }
    std::vector<Dict> take_closing_events() override { return {}; }
    bool watching() const override { return false; }
    void stop_watching() override {}
    GameManager* game;
    int prepared = 0;
  } royale(game.get());
  start(Dict{{"mode", "battle_royale"}});
  // No time is stepped after the click: the royale close, the one call to prepare combat and the
  // change to the buy phase all happen within it, unlike the duel with its waits.
  QTest::mouseClick(button_of("hero_hum_king"), Qt::LeftButton);
  EXPECT_EQ(royale.prepared, 1);
  EXPECT_FALSE(draft()->isVisible());
  EXPECT_FALSE(hero_manager->enemy_hero) << "royale bots are not drafted here";
  EXPECT_EQ(game->current_phase(), MatchPhase::BUY);
}

TEST_F(HeroDraft, OnlineClosesAtOnceAndARefusalReopensWithTheHeroTaken) {
  start(Dict{{"online_server", true}, {"mode", "online_1v1"}});
  std::vector<std::string> announced;
  // Connected after the start and before the click, and only the local side's picks are kept, so
  // the list holds exactly what the click announced.
  QObject::connect(bus.get(), &EventBus::hero_selected, [&](bool mine, const std::string& id) {
    if (mine) announced.push_back(id);
  });
  QTest::mouseClick(button_of("hero_evo_kzarr"), Qt::LeftButton);
  EXPECT_EQ(announced, (std::vector<std::string>{"hero_evo_kzarr"}));
  EXPECT_FALSE(draft()->isVisible());
  EXPECT_FALSE(hero_manager->enemy_hero);
  // The server refuses it: the match flow records it and the screen reopens the draft.
  game->record_picked_hero("hero_evo_kzarr");
  // Reopening must forget the earlier choice. If the old pick stayed, the popup would still count
  // as chosen and the player could not choose another hero.
  board->_show_hero_draft();
  EXPECT_TRUE(draft()->isVisible());
  EXPECT_TRUE(board->draft_overlay()->isVisible());
  EXPECT_EQ(draft()->card_state("hero_evo_kzarr"), State::TAKEN);
  EXPECT_TRUE(draft()->my_pick_id().empty());
  for (QWidget* c : draft()->cards())
    EXPECT_NE(draft()->card_state(c->property("hero_id").toString().toStdString()), State::MINE);
  // The popup and the overlay behind it must go together; an overlay left visible would go on
  // covering the board.
  board->close_hero_draft();
  EXPECT_FALSE(draft()->isVisible());
  EXPECT_FALSE(board->draft_overlay()->isVisible());
}

TEST_F(HeroDraft, EmptyCatalogueSkipsToTheBuyPhase) {
  make_match_board({1280, 720});
  game->start_game(Dict::object());
  settle();
  QTemporaryDir dir;
  // The catalogue is emptied only after the game has started, since starting opens a draft of its
  // own. The next call to show the draft is then the one that meets the empty list.
  ASSERT_TRUE(heroes.save_heroes_array({}, (dir.path() + "/h.json").toStdString()));
  // Captures from here on, so the warning found below belongs to the reopened draft.
  LogCapture log;
  board->_show_hero_draft();
  EXPECT_TRUE(log.contains(LogLevel::Warning, HeroDraftPopup::EMPTY_POOL_WARNING));
  EXPECT_FALSE(draft()->isVisible());
  EXPECT_EQ(game->current_phase(), MatchPhase::BUY);
}

TEST_F(HeroDraft, SkillLineTooltipAndLanguageChange) {
  QTemporaryDir dir;
  // A record at the edge of what the card can show: no health, no name and a skill tier without
  // entries. It must still give a card, with the default 40 HP and no tooltip.
  Dict plain = {{"id", "plain"}, {"max_health", 0}, {"skills", {{"tier_1", Dict::array()}}}};
  Dict king = heroes.get_hero("hero_hum_king");
  ASSERT_TRUE(heroes.save_heroes_array({plain, king}, (dir.path() + "/h.json").toStdString()));
  start();
  QWidget* p = draft()->card_for("plain");
  QWidget* k = draft()->card_for("hero_hum_king");
  ASSERT_TRUE(p && k);
  EXPECT_EQ(p->findChild<QLabel*>("hp_label")->text(), "HP: 40") << "0 counts as 40";
  EXPECT_TRUE(p->toolTip().isEmpty());
  EXPECT_FALSE(k->toolTip().isEmpty()) << "the king has a comeback record";
  const QString hp_before = k->findChild<QLabel*>("hp_label")->text();
  EXPECT_TRUE(hp_before.contains("40"));
  const QString title_before = draft()->title_label()->text();
  // The card pointers taken above are used again afterwards, so a language change has to rewrite
  // the texts on the existing cards and not make new ones.
  i18n->switch_language("ru", false);
  settle();
  EXPECT_NE(draft()->title_label()->text(), title_before);
  EXPECT_TRUE(k->findChild<QLabel*>("hp_label")->text().contains("40"));
  EXPECT_TRUE(draft()->faction_label()->isVisible());
}

// Every hero's skill line is read whole on its card, in both languages, at
// the draft's narrowest card: a long one takes a smaller font instead of "…".
TEST_F(HeroDraft, EverySkillLineShowsWholeInBothLanguages) {
  start();
  for (const char* lang : {"ru", "en"}) {
    i18n->switch_language(lang, false);
    // By the size rule a 1280 px view gives cards 210 px wide and an 1152 px one gives (1152 - 124
    // - 60) / 5 = 193 px, so the lines are measured at two widths in each language.
    for (QSize size : {QSize(1280, 720), QSize(1152, 2432)}) {
      board->resize(size);
      settle();
      int lines = 0;
      // The cards are fetched anew for each size, because a width change can replace them and
      // leave older pointers dangling.
      for (QWidget* card : draft()->cards()) {
        const QStringList shown = HeroDraftPopup::skill_lines_of(card);
        lines += int(shown.size());
        for (const QString& line : shown)
          EXPECT_FALSE(line.endsWith(QStringLiteral("…")))
              << lang << " " << size.width() << ": " << card->property("hero_id").toString().toStdString() << " cut: "
              << shown.join(" / ").toStdString();
      }
      // Keeps the loop above from passing with nothing to look at. The count must exceed the
      // number of cards, so twelve heroes need at least thirteen lines.
      EXPECT_GT(lines, int(draft()->cards().size())) << "no skill lines were drawn";
    }
  }
}

TEST_F(HeroDraft, ControlsWearTheThemeAndCardsShowTheirPortraits) {
  start();
  // Cards are made again when the width changes their size: the new ones are themed too.
  for (QSize size : {QSize(1280, 720), QSize(720, 1520)}) {
    SCOPED_TRACE(size.width());
    // Going from 1280 to 720 px changes the card width from 210 to 186, which is what forces the
    // cards to be made again.
    board->resize(size);
    settle();
    HeroDraftPopup* d = draft();
    expect_themed(d->random_button(), "GhostButton");
    expect_themed(d->title_label(), "DisplayTitle");
    expect_themed_bars(d->scroll_area());
    for (QWidget* card : d->cards()) {
      expect_themed(card->findChild<QPushButton*>("select_button"), "PrimaryButton");
      // The packaged portrait, not the flat placeholder: a picture of many colours.
      auto* portrait = card->findChild<QLabel*>("hero_portrait");
      ASSERT_TRUE(portrait);
      const QImage img = portrait->pixmap().toImage();
      ASSERT_FALSE(img.isNull());
      // Looks at every third pixel in both directions, about one in nine. That is enough to tell a
      // painted picture from a flat placeholder, which would give only a few colours.
      std::set<QRgb> colours;
      for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
      EXPECT_GT(colours.size(), 200u) << card->property("hero_id").toString().toStdString();
    }
  }
}

TEST_F(HeroDraft, PopupFreedDuringTheWaitStopsTheFlow) {
  start();
  QTest::mouseClick(button_of("hero_hum_king"), Qt::LeftButton);
  // The popup dies between the player's pick and the bot's, while the delayed steps are still
  // pending. They must not run on the deleted object or move the match on.
  delete board->hero_draft_popup.data();
  // Longer than the 1.05 s in which the ordinary duel flow is over, so a step that survived the
  // popup would have shown itself by now.
  step_seconds(1.2);
  EXPECT_FALSE(hero_manager->enemy_hero);
  EXPECT_EQ(game->current_phase(), MatchPhase::HERO_SELECT);
}

TEST_F(HeroDraft, FitsEveryScreenSize) {
  start();
  struct Size {
    QSize size;
    const char* name;
    QSize shot_size;
  } sizes[] = {{{1920, 1080}, "draft_1920x1080", {}},
               {{1280, 720}, "draft_1280x720", {}},
               {{720, 1520}, "draft_phone_720x1520", {}},
               // The phone as the match screen sees it: 1152 x 2432 design pixels.
               {{1152, 2432}, "draft_phone_design_1152x2432", {720, 1520}}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    board->resize(s.size);
    settle();
    HeroDraftPopup* d = draft();
    QRect window(QPoint(0, 0), board->size());
    // The popup itself covers the whole board; it is the panel inside it that has to leave room
    // and stay within the window.
    EXPECT_EQ(in(d, board.get()), window);
    QRect panel = in(d->panel(), board.get());
    EXPECT_TRUE(window.contains(panel));
    for (QWidget* part : {static_cast<QWidget*>(d->title_label()), static_cast<QWidget*>(d->random_button()),
                          static_cast<QWidget*>(d->scroll_area())})
      EXPECT_TRUE(panel.contains(in(part, board.get()))) << part->objectName().toStdString();
    // A label narrower than its size hint would cut the title.
    EXPECT_GE(d->title_label()->width(), d->title_label()->sizeHint().width());
    // Twelve is the size of the packaged catalogue, as the duel test checks. For the 720 px phone
    // this gives three columns of 186 x 284.
    HeroDraftPopup::Fit fit = HeroDraftPopup::fit_for(s.size.width(), 12);
    EXPECT_EQ(d->current_fit().card, fit.card);
    QWidget* viewport = d->scroll_area()->viewport();
    EXPECT_EQ(d->scroll_area()->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
    for (QWidget* card : d->cards()) {
      EXPECT_EQ(card->width(), fit.card.width());
      // The width is exact but the height is only a minimum: a card may grow to hold its contents,
      // which must all lie inside it.
      EXPECT_GE(card->height(), fit.card.height());
      for (const char* part : {"hero_portrait", "name_label", "hp_label", "active_preview", "select_button"}) {
        QWidget* w = card->findChild<QWidget*>(part);
        ASSERT_TRUE(w) << part;
        EXPECT_TRUE(card->rect().contains(in(w, card))) << part;
      }
      QLabel* name = card->findChild<QLabel*>("name_label");
      // Measures the text that is really on the label in its current font, so a long hero name
      // that would be clipped fails here.
      EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << name->text().toStdString();
    }
    // Keyboard focus on the last card scrolls it into view.
    QWidget* last = d->cards().back()->findChild<QPushButton*>("select_button");
    last->setFocus();
    settle();
    // Measured against the viewport and not the board, since a card that is scrolled out still has
    // a valid place in the grid.
    QRect seen = in(last, viewport);
    EXPECT_TRUE(viewport->rect().contains(seen));
    // Puts the focus back on the first card so that the grid scrolls to its top again before the
    // picture is taken and the next size is tried.
    d->cards().front()->findChild<QPushButton*>("select_button")->setFocus();
    settle();
    shot(board.get(), s.name, s.shot_size);
  }
}
