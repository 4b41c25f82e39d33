// The set-up form: the configurations it writes, the offline royale's
// table and pages, and the matchmaking search with its generations.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "lobby_fakes.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "services/match/match_config.h"

namespace {

// The form is built on the links of the base and is destroyed before it; the spy goes before the
// form. Each search_changed record holds whether a search runs at index 0 and the text to show at
// index 1.
struct SetupEnv : LobbyEnv {
  LobbySetupUI form{links()};
  QSignalSpy search{&form, &LobbySetupUI::search_changed};
  // Needs at least one started match, since last() must not be called on an empty list.
  Dict last_config() const { return started.last(); }
  // The heroes a match may hand out (the story-only ones never are).
  int heroes_total() const { return static_cast<int>(heroes.drawable_hero_data().size()); }
};

// Keeps the order of items(), so comparing the result with a list checks the order in which the
// keys were written as well as their names.
std::vector<std::string> keys_of(const Dict& d) {
  std::vector<std::string> out;
  for (const auto& [k, v] : d.items()) out.push_back(k);
  return out;
}

TEST(LobbySetup, ALocalDuelWritesTheDuelKeysWithDrawnIds) {
  SetupEnv env;
  env.form.open_lobby("sp_1v1");
  // Both sides on random: the form draws once, when the configuration is built.
  LobbySetupUI::_select_meta(env.form.player_race_option, "random");
  // The handler is called directly after the selection, so the hero list follows the new faction
  // before the start.
  env.form._on_player_race_changed(0);
  LobbySetupUI::_select_meta(env.form.ai_race_option, "random");
  QTest::mouseClick(env.form.start_button(), Qt::LeftButton);
  ASSERT_EQ(env.started.size(), 1);
  const Dict c = env.last_config();
  EXPECT_EQ(keys_of(c), (std::vector<std::string>{"mode", "play_mode_id", "ai_difficulty", "player_faction",
                                                  "player_hero", "enemy_faction", "enemy_hero", "draft_in_game",
                                                  "allow_duplicates", "is_challenge_mode", "challenge_id"}));
  EXPECT_EQ(c["mode"], "1v1");
  EXPECT_EQ(c["play_mode_id"], "sp_1v1");
  EXPECT_EQ(c["ai_difficulty"], "normal");
  EXPECT_EQ(c["draft_in_game"], false);
  for (const char* key : {"player_faction", "enemy_faction"}) {
    // The word "random" must not reach the configuration: a duel carries a drawn id that the
    // faction table knows. The heroes below are held to the same rule.
    EXPECT_NE(c[key], "random");
    EXPECT_TRUE(env.factions.is_valid(c[key].get<std::string>())) << key;
  }
  for (const char* key : {"player_hero", "enemy_hero"}) {
    EXPECT_NE(c[key], "random");
    EXPECT_TRUE(env.heroes.all_heroes().contains(c[key].get<std::string>())) << key;
  }
  // The written keys are read back through MatchConfig. A key or value its reader objects to would
  // show up as a warning here, which ties the form and the reader together.
  MatchConfig read;
  const MatchConfig::ReadResult r = MatchConfig::read(c, read);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_FALSE(env.form.isVisible());
}

// Without duplicates not one of the 60 draws may give both sides the same hero. With them at least
// one has to, which is a matter of chance: with ten equally likely heroes, 60 misses in a row have
// a probability of 0.9^60, about 0.2 %.
TEST(LobbySetup, RandomHeroesDifferUnlessDuplicatesAreAllowed) {
  for (bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates);
    SetupEnv env;
    env.form.open_lobby("sp_1v1");
    env.form.duplicates_check->setChecked(duplicates);
    bool same_seen = false;
    for (int i = 0; i < 60; ++i) {
      // Both pickers are put back on random before every start, so each configuration comes from a
      // draw and not from an earlier choice.
      LobbySetupUI::_select_meta(env.form.player_hero_option, HeroDatabase::RANDOM_ID);
      LobbySetupUI::_select_meta(env.form.ai_hero_option, HeroDatabase::RANDOM_ID);
      env.form.start_match();
      const Dict c = env.last_config();
      // Two empty ids would compare equal and count as a duplicate, so an empty hero stops the
      // test first.
      ASSERT_NE(c["player_hero"], "");
      if (c["player_hero"] == c["enemy_hero"]) same_seen = true;
    }
    EXPECT_EQ(same_seen, duplicates) << "60 draws from a handful of heroes meet at least once when allowed";
  }
}

TEST(LobbySetup, TheDraftBoxClearsBothHeroes) {
  SetupEnv env;
  env.form.open_lobby("sp_1v1");
  env.form.show();
  QTest::mouseClick(env.form.draft_check, Qt::LeftButton);
  ASSERT_TRUE(env.form.draft_check->isChecked());
  EXPECT_FALSE(env.form.player_hero_option->isVisibleTo(&env.form));
  env.form.start_match();
  // With the draft box ticked no hero is drawn. The ids stay empty, where a random pick without
  // the draft would have been replaced by a real one, and draft_in_game tells the match that the
  // choice is still open.
  EXPECT_EQ(env.last_config()["player_hero"], "");
  EXPECT_EQ(env.last_config()["enemy_hero"], "");
  EXPECT_EQ(env.last_config()["draft_in_game"], true);
}

// Fourteen seats are the player and 13 bots, so the entries run from 0 to 12. Entry 12 would be on
// the second page; the setters take the index in the whole list and need no page turn.
TEST(LobbySetup, TheOfflineRoyaleWritesItsSeatsAndOneEntryPerBot) {
  for (bool draft : {false, true}) {
    SCOPED_TRACE(draft);
    SetupEnv env;
    env.form.open_lobby("sp_br");
    env.form.br_player_count_spin->setValue(14);
    env.form.set_opponent_faction(0, "undeads");
    env.form.set_opponent_hero(0, "hero_und_necrolord");
    env.form.set_opponent_difficulty(12, "hard");
    env.form.draft_check->setChecked(draft);
    env.form.start_match();
    const Dict c = env.last_config();
    EXPECT_EQ(c["mode"], "battle_royale");
    // The offline royale writes its seats under both keys. An online one writes max_players alone,
    // and only when the server names the seats.
    EXPECT_EQ(c["player_count"], 14);
    EXPECT_EQ(c["max_players"], 14);
    ASSERT_EQ(c["opponents"].size(), 13u);
    EXPECT_EQ(c["opponents"][0]["faction"], "undeads");
    // The draft empties the hero of an entry and leaves its faction as chosen.
    EXPECT_EQ(c["opponents"][0]["hero"], draft ? "" : "hero_und_necrolord");
    // Fields left alone are written as empty strings. The royale does not draw ids for its random
    // bots here, unlike the duel, which resolves both sides before it starts.
    EXPECT_EQ(c["opponents"][12], (Dict{{"faction", ""}, {"hero", ""}, {"difficulty", "hard"}}));
    // The duel bot's keys follow the first entry.
    EXPECT_EQ(c["enemy_faction"], "undeads");
    EXPECT_EQ(c["enemy_hero"], c["opponents"][0]["hero"]);
    // 14 seats are more than the catalogue's heroes.
    EXPECT_GT(14, env.heroes_total());
    // The duplicates box was not touched, so this true comes from the seat count alone.
    EXPECT_EQ(c["allow_duplicates"], true);
    MatchConfig read;
    EXPECT_TRUE(MatchConfig::read(c, read).warnings.empty());
    EXPECT_EQ(read.opponents.size(), 13u);
  }
}

// With as many seats as heroes everyone can still get a different one, and the unticked box
// decides. One seat more makes a repeat unavoidable, so the form allows duplicates by itself and
// shows the note that says so.
TEST(LobbySetup, DuplicatesFollowTheBoxUntilTheSeatsOutnumberTheHeroes) {
  SetupEnv env;
  const int heroes = env.heroes_total();
  env.form.open_lobby("sp_br");
  env.form.br_player_count_spin->setValue(heroes);
  EXPECT_FALSE(env.form.dupes_note()->isVisibleTo(&env.form));
  env.form.start_match();
  EXPECT_EQ(env.last_config()["allow_duplicates"], false);
  env.form.br_player_count_spin->setValue(heroes + 1);
  // A start hides the form, so visibility is asked relative to the form. isVisible() would be
  // false here whatever the note's own state.
  EXPECT_TRUE(env.form.dupes_note()->isVisibleTo(&env.form));
  env.form.start_match();
  EXPECT_EQ(env.last_config()["allow_duplicates"], true);
}

// The player takes one seat and a page holds 12 bots. 100 seats give 99 bots: eight full pages and
// a ninth with 3 rows. 13 seats fill one page exactly, and the 14th opens the second with a single
// row.
TEST(LobbySetup, PagesOfTwelveBotsFollowTheSeatCount) {
  SetupEnv env;
  env.form.open_lobby("sp_br");
  struct Case {
    int seats, pages, rows_on_last;
  } cases[] = {{2, 1, 1}, {13, 1, 12}, {14, 2, 1}, {100, 9, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seats);
    env.form.br_player_count_spin->setValue(c.seats);
    EXPECT_EQ(env.form.opponents().size(), static_cast<size_t>(c.seats - 1));
    EXPECT_EQ(env.form.page_count(), c.pages);
    EXPECT_FALSE(env.form.prev_page_button()->isEnabled());
    EXPECT_EQ(env.form.next_page_button()->isEnabled(), c.pages > 1);
    // This clicks two times more than there are pages to turn: ten clicks for nine pages, where
    // eight are enough. The surplus ones must leave the form on its last page.
    for (int i = 1; i < c.pages + 2; ++i) QTest::mouseClick(env.form.next_page_button(), Qt::LeftButton);
    EXPECT_EQ(env.form.opponents_page(), c.pages - 1);
    EXPECT_EQ(env.form.opponent_rows().size(), static_cast<size_t>(c.rows_on_last));
    EXPECT_FALSE(env.form.next_page_button()->isEnabled());
    // The label counts pages from 1 and opponents_page() from 0, so on the last page both numbers
    // of the text equal the page count.
    EXPECT_EQ(env.form.page_label()->text().toStdString(),
              env.t("ui.lobby.opponents_page", Dict{{"page", c.pages}, {"pages", c.pages}}));
    while (env.form.opponents_page() > 0) QTest::mouseClick(env.form.prev_page_button(), Qt::LeftButton);
  }
}

// From 20 seats down to 10, entries 0 to 8 stay. Going up again appends ten blank ones: the cut
// entries are not remembered, so 9 to 18 come back without a faction.
TEST(LobbySetup, FewerSeatsKeepTheFirstEntriesAndMoreAddRandomOnes) {
  SetupEnv env;
  env.form.open_lobby("sp_br");
  env.form.br_player_count_spin->setValue(20);
  for (int i = 0; i < 19; ++i) env.form.set_opponent_faction(i, "evolphs");
  env.form.next_page();
  ASSERT_EQ(env.form.opponents_page(), 1);
  env.form.br_player_count_spin->setValue(10);
  // Nine bots fit on one page, so the second page no longer exists and the form has to step back
  // by itself.
  EXPECT_EQ(env.form.opponents_page(), 0);
  ASSERT_EQ(env.form.opponents().size(), 9u);
  env.form.br_player_count_spin->setValue(20);
  ASSERT_EQ(env.form.opponents().size(), 19u);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(env.form.opponents()[i].faction, i < 9 ? "evolphs" : "") << i;
}

TEST(LobbySetup, RowEditsAndShortcutsChangeTheEntries) {
  SetupEnv env;
  env.form.open_lobby("sp_br");
  env.form.show();
  env.form.br_player_count_spin->setValue(4);
  std::vector<QWidget*> rows = env.form.opponent_rows();
  ASSERT_EQ(rows.size(), 3u);
  auto* faction = rows[1]->findChild<QComboBox*>("FactionOption");
  // A pick by the player through the row's picker.
  faction->setFocus();
  const int undeads = faction->findData("undeads");
  // Index 0 is the random choice, and findData() gives -1 for an id that is missing. A real
  // faction therefore has to be above 0.
  ASSERT_GT(undeads, 0);
  faction->setCurrentIndex(undeads);
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user. The
  // test emits it so that the row's edit reaches the entries.
  Q_EMIT faction->activated(undeads);
  EXPECT_EQ(env.form.opponents()[1].faction, "undeads");
  // The row is fetched again after the edit. The pointers in rows are good only as long as the
  // pick has not replaced the row widgets.
  auto* hero = env.form.opponent_rows()[1]->findChild<QComboBox*>("HeroOption");
  // The loop starts at 1 because the first item is the random hero, which belongs to no faction.
  for (int i = 1; i < hero->count(); ++i)
    EXPECT_EQ(dict_str(env.heroes.get_hero(hero->itemData(i).toString().toStdString()), "faction"), "undeads");
  env.form.set_opponent_faction(7, "humans");  // outside the list: ignored
  LobbySetupUI::_select_meta(env.form.fill_faction_option, "elementals");
  QTest::mouseClick(env.form.findChild<QPushButton*>("FillFaction"), Qt::LeftButton);
  // The fill covers every entry, including the one picked by hand as undeads, and each is left
  // with a faction only: hero and difficulty are empty.
  for (const OpponentSpec& s : env.form.opponents()) EXPECT_EQ(s, (OpponentSpec{"elementals", "", ""}));
  QTest::mouseClick(env.form.findChild<QPushButton*>("AllRandom"), Qt::LeftButton);
  for (const OpponentSpec& s : env.form.opponents()) EXPECT_EQ(s, OpponentSpec{});
  QTest::mouseClick(env.form.findChild<QPushButton*>("Preset50"), Qt::LeftButton);
  EXPECT_EQ(env.form.br_player_count_spin->value(), 50);
}

TEST(LobbySetup, TheRandomFactionListsOnlyTheRandomHeroAndUnknownIdsSelectTheFirstItem) {
  SetupEnv env;
  env.form.open_lobby("sp_1v1");
  LobbySetupUI::_select_meta(env.form.player_race_option, "random");
  env.form._on_player_race_changed(0);
  EXPECT_EQ(env.form.player_hero_option->count(), 1);
  LobbySetupUI::_select_meta(env.form.player_race_option, "no_such_faction");
  // An id the picker doesn't hold selects item 0, which is "random" in the faction list, so an
  // outdated id ends in a usable choice. A null picker reads as an empty id.
  EXPECT_EQ(LobbySetupUI::_get_option_meta(env.form.player_race_option), "random");
  EXPECT_EQ(LobbySetupUI::_get_option_meta(nullptr), "");
}

// The choices are compared by the ids stored in the items, because the visible texts change with
// the language. Rebuilt lists have to find the old ids again.
TEST(LobbySetup, ALanguageChangeKeepsEveryChoice) {
  SetupEnv env;
  env.form.open_lobby("sp_br");
  env.form.br_player_count_spin->setValue(5);
  env.form.set_opponent_faction(2, "undeads");
  LobbySetupUI::_select_meta(env.form.player_race_option, "evolphs");
  env.form._on_player_race_changed(0);
  // Item 2 is a concrete hero some way down the list. If the rebuild fell back to the first item,
  // the comparison after the switch would notice.
  const QString hero = env.form.player_hero_option->itemData(2).toString();
  LobbySetupUI::_select_meta(env.form.player_hero_option, hero);
  env.form.difficulty_option->setCurrentIndex(2);
  env.i18n->switch_language("ru", false);
  EXPECT_EQ(LobbySetupUI::_get_option_meta(env.form.player_race_option), "evolphs");
  EXPECT_EQ(LobbySetupUI::_get_option_meta(env.form.player_hero_option), hero);
  EXPECT_EQ(LobbySetupUI::_get_option_meta(env.form.difficulty_option), "hard");
  EXPECT_EQ(env.form.opponents()[2].faction, "undeads");
  EXPECT_EQ(env.form.back_button()->text().toStdString(), env.t("ui.lobby.back"));
  // The literal proves that the Russian table is in use. The line before it would also hold if
  // neither the button nor the lookup had changed language.
  EXPECT_EQ(env.t("ui.lobby.back"), "Назад");
}

// ---- search ------------------------------------------------------------------

TEST(LobbySearch, ACasualSearchSendsTheRequestAndShowsTheSearchingText) {
  // A casual search goes out at once with an empty token, without waiting for the account. The
  // faction is sent as "random" and not drawn here, and the size picker's "20" arrives as a number
  // inside the options.
  SetupEnv env;
  env.form.open_lobby("mp_br_casual");
  LobbySetupUI::_select_meta(env.form.player_race_option, "random");
  LobbySetupUI::_select_meta(env.form.online_size_option, "20");
  env.form.show();
  QTest::mouseClick(env.form.start_button(), Qt::LeftButton);
  const Intent* find = env.online.last("find_match");
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->payload, (Dict{{"name", "Local"}, {"token", ""}, {"faction", "random"}, {"ranked", false},
                                 {"mode", "online_royale"}, {"opponent", ""}, {"options", Dict{{"size", 20}}}}));
  EXPECT_TRUE(env.form.is_searching());
  EXPECT_FALSE(env.form.start_button()->isVisibleTo(&env.form));
  EXPECT_TRUE(env.form.cancel_button()->isVisibleTo(&env.form));
  EXPECT_EQ(env.search.last()[1].toString().toStdString(), env.t("ui.lobby.searching"));
}

TEST(LobbySearch, SoloServerModesAskForBotsOnlyAtTheChosenDifficulty) {
  SetupEnv env;
  env.account.account = true;
  env.form.open_lobby("sr_br");
  EXPECT_TRUE(env.form.findChild<QLabel*>("AdaptiveNote")->isVisibleTo(&env.form));
  env.form.start_match();
  // The fake keeps the callbacks that wait for the account. The test ends the sign-in by calling
  // one with a token, and only then may find_match be sent.
  ASSERT_EQ(env.account.waiting.size(), 1u);
  env.account.waiting[0]("tok");
  const Intent* find = env.online.last("find_match");
  ASSERT_NE(find, nullptr);
  // The bot keys go along because the mode is a solo-server one. A casual online search sends the
  // size alone.
  EXPECT_EQ(find->payload["options"], (Dict{{"size", 8}, {"bots_only", true}, {"bot_difficulty", "normal"}}));
  EXPECT_EQ(find->payload["ranked"], true);
  EXPECT_EQ(find->payload["token"], "tok");
  EXPECT_EQ(env.account.calls.back(), "fetch_player_elo");
}

TEST(LobbySearch, ACancelDuringTheAccountWaitSendsNoSearchWhenItEnds) {
  SetupEnv env;
  env.form.open_lobby("mp_ranked");
  env.form.show();
  env.form.start_match();
  ASSERT_EQ(env.account.waiting.size(), 1u);
  EXPECT_EQ(env.search.last()[1].toString().toStdString(), env.t("ui.lobby.signing_in"));
  QTest::mouseClick(env.form.cancel_button(), Qt::LeftButton);
  // The cancel message is sent even though no find_match had gone out yet, as the form was still
  // waiting for the account.
  EXPECT_EQ(env.online.types(), std::vector<std::string>{"cancel_find_match"});
  EXPECT_FALSE(env.search.last()[0].toBool());
  // The sign-in can't be taken back, so its callback still arrives after the cancel. It has to
  // notice that its search is over and send nothing.
  env.account.waiting[0]("tok");
  EXPECT_EQ(env.online.last("find_match"), nullptr);
  EXPECT_FALSE(env.form.is_searching());
}

// When the first token arrives, a search is running again, so asking only whether one runs would
// let the old callback through. Each callback has to know which search it belongs to; the second
// one alone sends its token.
TEST(LobbySearch, OnlyTheLastOfTwoSearchesActs) {
  SetupEnv env;
  env.form.open_lobby("mp_llm");
  env.form.start_match();
  env.form.cancel_search();
  env.form.start_match();
  ASSERT_EQ(env.account.waiting.size(), 2u);
  env.account.waiting[0]("old");
  EXPECT_EQ(env.online.last("find_match"), nullptr);
  env.account.waiting[1]("new");
  ASSERT_NE(env.online.last("find_match"), nullptr);
  EXPECT_EQ(env.online.last("find_match")->payload["token"], "new");
  EXPECT_EQ(env.online.last("find_match")->payload["opponent"], "llm");
}

TEST(LobbySearch, AFailedAccountEndsIdleAndAHiddenFormSaysItAsAToast) {
  SetupEnv env;
  env.form.open_lobby("mp_ranked");
  env.form.hide();
  env.form.start_match();
  // An empty token means that the account could not be had. The search ends there and nothing is
  // sent to the server.
  env.account.waiting[0]("");
  EXPECT_FALSE(env.form.is_searching());
  EXPECT_EQ(env.form.message_label()->text().toStdString(), env.t("ui.lobby.account_failed"));
  EXPECT_FALSE(env.search.last()[0].toBool());
  EXPECT_EQ(env.online.last("find_match"), nullptr);
}

// One match arrives before any search and one after a cancelled search. Neither may start a game
// or close the form, since a server's answer can cross the player's cancel.
TEST(LobbySearch, AMatchFoundWithoutASearchChangesNothing) {
  SetupEnv env;
  env.form.open_lobby("mp_casual");
  Q_EMIT env.online.match_found(Dict{{"room_id", "r1"}});
  env.form.start_match();
  env.form.cancel_search();
  Q_EMIT env.online.match_found(Dict{{"room_id", "r2"}});
  EXPECT_TRUE(env.started.isEmpty());
  EXPECT_TRUE(env.form.isVisible());
}

// The text is chosen by the seats the queue reports and not by the mode: the form stays in
// mp_casual while 2 seats give the duel text and 8 the royale text with its maximum.
TEST(LobbySearch, QueueTextsFollowTheSeatsOfTheQueue) {
  SetupEnv env;
  env.form.open_lobby("mp_casual");
  env.form.start_match();
  Q_EMIT env.online.queue_updated(1, 2);
  EXPECT_EQ(env.form.message_label()->text().toStdString(), env.t("ui.lobby.searching_queue", Dict{{"count", 1}}));
  Q_EMIT env.online.queue_updated(3, 8);
  EXPECT_EQ(env.form.message_label()->text().toStdString(),
            env.t("ui.lobby.searching_queue_royale", Dict{{"count", 3}, {"max", 8}}));
  EXPECT_EQ(env.search.last()[1].toString(), env.form.message_label()->text());
  env.form.cancel_search();
  // An update that arrives after the cancel must not bring the queue text back.
  Q_EMIT env.online.queue_updated(5, 8);
  EXPECT_TRUE(env.form.message_label()->text().isEmpty());
}

TEST(LobbySearch, AFoundRoyaleWritesTheOnlineKeysAndItsSeatsOnlyWhenGiven) {
  for (bool with_seats : {true, false}) {
    SCOPED_TRACE(with_seats);
    SetupEnv env;
    env.form.open_lobby("mp_br_casual");
    LobbySetupUI::_select_meta(env.form.player_race_option, "random");
    env.form.start_match();
    Dict info{{"room_id", "room9"}, {"opponent_name", "Bob"}, {"faction", ""}};
    // seat_count from the server becomes max_players in the configuration. Without it the key is
    // left out altogether, so no guessed number reaches the match.
    if (with_seats) info["seat_count"] = 20;
    Q_EMIT env.online.match_found(info);
    ASSERT_EQ(env.started.size(), 1);
    const Dict c = env.last_config();
    EXPECT_EQ(c["mode"], "online_royale");
    EXPECT_EQ(c["play_mode_id"], "mp_br_casual");
    EXPECT_EQ(c["online_server"], true);
    EXPECT_EQ(c["is_ranked"], false);
    EXPECT_EQ(c["enemy_faction"], "");
    EXPECT_EQ(c["enemy_hero"], "");
    // Online royales leave the hero to the draft, so the id is empty and draft_in_game is true
    // although no box was ticked.
    EXPECT_EQ(c["player_hero"], "");
    EXPECT_EQ(c["draft_in_game"], true);
    EXPECT_EQ(c["room_id"], "room9");
    EXPECT_EQ(c["opponent_name"], "Bob");
    // The search carried "random"; the empty faction of the answer leaves a drawn one.
    EXPECT_NE(c["player_faction"], "random");
    EXPECT_TRUE(env.factions.is_valid(c["player_faction"].get<std::string>()));
    EXPECT_EQ(c.contains("max_players"), with_seats);
    if (with_seats) {
      EXPECT_EQ(c["max_players"], 20);
    }
    EXPECT_FALSE(c.contains("player_count"));
    EXPECT_FALSE(env.form.is_searching());
  }
}

TEST(LobbySearch, TheServersFactionWinsAndErrorsEndTheSearch) {
  SetupEnv env;
  env.form.open_lobby("mp_casual");
  env.form.start_match();
  Q_EMIT env.online.match_found(Dict{{"faction", "undeads"}});
  EXPECT_EQ(env.last_config()["player_faction"], "undeads");

  struct Failure {
    std::function<void(FakeLobbyLink&)> fire;
    std::string text;
  };
  // A second environment is used because the first form has already handed over to a match.
  SetupEnv e2;
  const Failure failures[] = {
      {[](FakeLobbyLink& o) { Q_EMIT o.connection_error("no route"); }, "no route"},
      {[](FakeLobbyLink& o) { Q_EMIT o.server_draining(); }, e2.t("ui.lobby.server_draining")},
      {[](FakeLobbyLink& o) { Q_EMIT o.version_rejected(Dict::object()); },
       lobby_texts::version_mismatch_text(e2.links(), Dict::object())},
  };
  for (const Failure& f : failures) {
    e2.form.open_lobby("mp_casual");
    e2.form.start_match();
    // The same signal is fired twice: during a search it ends it with its text, and after it, with
    // the label cleared, it must leave the label empty.
    f.fire(e2.online);
    EXPECT_FALSE(e2.form.is_searching());
    EXPECT_EQ(e2.form.message_label()->text().toStdString(), f.text);
    // Outside a search the same answers change nothing.
    e2.form.message_label()->clear();
    f.fire(e2.online);
    EXPECT_TRUE(e2.form.message_label()->text().isEmpty());
  }
}

TEST(LobbySearch, AConnectionFailingDuringTheHandOverLeavesTheFormIdle) {
  SetupEnv env;
  // The error is emitted from inside the find_match call, before start_match() has returned.
  // Whatever start_match() does after sending must not mark the form as searching again or replace
  // the message.
  env.online.on_find = [&env] { Q_EMIT env.online.connection_error("cannot connect"); };
  env.form.open_lobby("mp_casual");
  env.form.start_match();
  EXPECT_FALSE(env.form.is_searching());
  EXPECT_EQ(env.form.message_label()->text(), "cannot connect");
}

TEST(LobbySearch, TheVersionTextOfAnEmptyPayloadHasADashAndAQuestionMark) {
  SetupEnv env;
  const std::string text = lobby_texts::version_mismatch_text(env.links(), Dict::object());
  // A payload without version data gives a dash for the label and a question mark for the content
  // version. This part is checked first; the comparison below covers the whole sentence.
  EXPECT_NE(text.find("— (?)"), std::string::npos) << text;
  const std::string own = GameVersion::describe_balance(env.version.balance_label(), env.version.content_version());
  EXPECT_EQ(text, env.t("ui.lobby.version_mismatch", Dict{{"client", own}, {"server", "— (?)"}}));
}

TEST(LobbySearch, BackAndFreeingTheFormCancelARunningSearch) {
  {
    SetupEnv env;
    QSignalSpy back(&env.form, &LobbySetupUI::back_pressed);
    env.form.open_lobby("mp_casual");
    env.form.start_match();
    // Escape works as the back button: the running search is cancelled, back_pressed is emitted
    // once and the form hides.
    QTest::keyClick(&env.form, Qt::Key_Escape);
    EXPECT_EQ(back.size(), 1);
    EXPECT_EQ(env.online.types(), (std::vector<std::string>{"find_match", "cancel_find_match"}));
    EXPECT_FALSE(env.form.isVisible());
  }
  // The environment lives outside the inner block, so the fake link outlasts the form and can
  // still be asked what the form sent while it was being destroyed.
  LobbyEnv env;
  {
    LobbySetupUI form(env.links());
    form.open_lobby("mp_casual");
    form.start_match();
  }
  EXPECT_EQ(env.online.types(), (std::vector<std::string>{"find_match", "cancel_find_match"}));
}

TEST(LobbySearch, AReplayPlayingBackStartsNoSearch) {
  SetupEnv env;
  env.online.playback = true;
  env.form.open_lobby("mp_casual");
  env.form.start_match();
  EXPECT_FALSE(env.form.is_searching());
  // Nothing at all may be sent during playback, not even a cancel.
  EXPECT_TRUE(env.online.sent.empty());
}

TEST(LobbySearch, TheInviteButtonAsksForALobbyOfTheMode) {
  SetupEnv env;
  QSignalSpy invite(&env.form, &LobbySetupUI::friend_lobby_requested);
  env.form.show();
  for (const char* id : {"mp_casual", "mp_br_ranked", "mp_br_ranked_big"}) {
    env.form.open_lobby(id);
    QTest::mouseClick(env.form.invite_button(), Qt::LeftButton);
  }
  ASSERT_EQ(invite.size(), 3);
  // The arguments are the engine mode, the number of seats and whether the mode is ranked. The big
  // royale asks for 20, the size its seat picker also starts with; the other two ask for 8.
  EXPECT_EQ(invite[0], (QVariantList{"online_1v1", 8, false}));
  EXPECT_EQ(invite[1], (QVariantList{"online_royale", 8, true}));
  EXPECT_EQ(invite[2], (QVariantList{"online_royale", 20, true}));
}

}  // namespace
