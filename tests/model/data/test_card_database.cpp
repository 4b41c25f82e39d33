/*
 * Follows CardDatabase from a JSON file to the answers it gives: loading and normalising cards,
 * reporting bad entries, classifying cards, ranking a faction's units and collecting the ids that
 * can come into play. Tests load fixture files, write a small file of their own, or call
 * create_card_from_dictionary directly when no table is needed. They compare ids and, for loading,
 * the messages caught by the fixture's log capture. A failed load must leave the earlier table
 * alone, while a successful one replaces it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/log.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"

namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(QUORVAL_FIXTURES) + "/cards/";

// Keeps the order of the cards, so a comparison with a vector checks sorting as well as content.
// The list must not hold null pointers.
std::vector<std::string> ids_of(const std::vector<CardPtr>& cards) {
  std::vector<std::string> ids;
  for (const CardPtr& c : cards) ids.push_back(c->id);
  return ids;
}

// GoogleTest builds a new fixture object for each test, so the captured log and the directory path
// are not carried over from one test to the next.
class CardDatabaseTest : public ::testing::Test {
 protected:
  // Process id and test name together keep parallel runs apart. The directory is removed before it
  // is created because an earlier run that was cut short may have left files under the same name.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("quorval_cards_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Uses one fixed file name, so a second call in the same test overwrites the first file. The
  // check is an EXPECT because GoogleTest's ASSERT macros can't be used in a function that returns
  // a value.
  std::string write_cards(const Dict& cards) {
    std::string path = (dir / "cards.json").string();
    EXPECT_TRUE(FileIO::write_atomic(path, cards.dump()));
    return path;
  }

  LogCapture log;
  fs::path dir;
};

}  // namespace

// ---- reading the card file ----

TEST_F(CardDatabaseTest, LoadReadsEveryFieldByItsRule) {
  CardDatabase db;
  const std::string path = FIXTURES + "edge_cases.json";
  db.load_database_from_json(path);
  EXPECT_EQ(ids_of(db.get_all_cards()),
            (std::vector<std::string>{"card_high", "card_low", "card_plain", "card_self_status", "card_wrong_types",
                                      " card_spaced "}));
  // The number counts the cards kept, not the entries in the file; skipped and repeated entries
  // are left out.
  EXPECT_TRUE(log.contains(LogLevel::Info, "CardDatabase: Loaded 6 cards from '" + path + "'."));

  CardPtr high = db.get_card("card_high");
  ASSERT_TRUE(high);
  EXPECT_EQ(high->card_name, "High");  // the first entry of a repeated id stays
  EXPECT_EQ(high->tier, 6);
  EXPECT_EQ(high->faction, "humans");
  EXPECT_EQ(high->base_attack, 2);  // the base keys win over the editor's copies
  EXPECT_EQ(high->base_health, 5);
  EXPECT_EQ(high->max_health, 5);
  EXPECT_EQ(high->tags, (std::vector<std::string>{"cleave", "poison"}));
  EXPECT_EQ(high->max_attacks, 1);

  CardPtr low = db.get_card("card_low");
  ASSERT_TRUE(low);
  EXPECT_EQ(low->tier, 0);
  EXPECT_EQ(low->card_name, "card_low");
  EXPECT_EQ(low->faction, "neutral");
  EXPECT_EQ(low->base_attack, 3);
  EXPECT_EQ(low->base_health, 4);
  EXPECT_EQ(low->max_health, 4);
  EXPECT_EQ(low->xp_bounty, 10);
  EXPECT_EQ(low->copies_per_player, 5);

  CardPtr plain = db.get_card("card_plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->tier, 0);
  // An unknown faction keeps its spelling, capital letter included, whereas a known one is stored
  // in lower case.
  EXPECT_EQ(plain->faction, "Gnomes");
  EXPECT_EQ(plain->base_health, 1);

  CardPtr self_status = db.get_card("card_self_status");
  ASSERT_TRUE(self_status);
  EXPECT_EQ(self_status->abilities.size(), 4u);  // the non-object ability is skipped
  EXPECT_EQ(self_status->tags, (std::vector<std::string>{"swift", "regeneration"}));
  EXPECT_EQ(self_status->abilities[2].get_trigger_label(), "ON_BATTLE_START");
}

TEST_F(CardDatabaseTest, WrongTypesFallBackToDefaults) {
  CardDatabase db;
  db.load_database_from_json(FIXTURES + "edge_cases.json");
  CardPtr odd = db.get_card("card_wrong_types");
  // ASSERT ends the test on a failed lookup; with EXPECT the lines below would go on to
  // dereference a null pointer.
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->tier, 3);  // a number written as text still counts
  EXPECT_EQ(odd->cost, 0);
  EXPECT_EQ(odd->base_attack, 2);
  EXPECT_TRUE(odd->tags.empty());
  EXPECT_TRUE(odd->abilities.empty());
  // A value of the wrong type leaves an empty object, not null or the bad value, so attack_vfx
  // keeps the type its readers expect.
  EXPECT_TRUE(odd->attack_vfx.is_object());
  EXPECT_TRUE(odd->attack_vfx.empty());
  EXPECT_EQ(odd->copies_per_match, 0);
  EXPECT_TRUE(odd->is_unique);
  EXPECT_EQ(odd->sound_hit, "hit.ogg");
  EXPECT_EQ(odd->card_name, "card_wrong_types");
  EXPECT_EQ(odd->faction, "   ");  // a blank faction stands as written, and is warned about
}

TEST_F(CardDatabaseTest, BadEntriesAreLoggedAndSkippedWhileLoadingGoesOn) {
  CardDatabase db;
  db.load_database_from_json(FIXTURES + "edge_cases.json");
  // Compares the whole list, so an extra, missing or reordered warning fails too. The index is the
  // position in the JSON array with skipped entries counted, which is why 3, 4 and 5 follow each
  // other.
  EXPECT_EQ(log.texts(LogLevel::Warning),
            (std::vector<std::string>{"CardDatabase: Card 'card_plain' has unknown faction 'Gnomes'.",
                                      "CardDatabase: Skipping non-object entry at index 3.",
                                      "CardDatabase: Entry at index 4 missing 'id'; skipping.",
                                      "CardDatabase: Duplicate card id 'card_high' at index 5; keeping first entry.",
                                      "CardDatabase: Card 'card_wrong_types' has unknown faction '   '."}));
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

TEST_F(CardDatabaseTest, IdsAreTakenAsWritten) {
  CardDatabase db;
  db.load_database_from_json(FIXTURES + "edge_cases.json");
  // Unlike tags and factions, ids are neither trimmed nor case folded, on loading or on lookup;
  // the card is found only with its spaces.
  EXPECT_FALSE(db.get_card("card_spaced"));
  EXPECT_TRUE(db.get_card(" card_spaced "));
  EXPECT_FALSE(db.get_card(" card_high"));
  EXPECT_FALSE(db.get_card("CARD_HIGH"));
}

TEST_F(CardDatabaseTest, UnusableFilesLeaveThePreviousTable) {
  const std::string missing = (dir / "missing.json").string();
  struct Case {
    std::string path;
    std::string message;
  };
  // Each row ends loading at a different point or input. A directory exists, so it gets the
  // "Failed to open" message and not "not found", and null.json is reported as a parse failure,
  // not as a wrong root.
  const std::vector<Case> cases = {
      {missing, "CardDatabase: JSON file not found at '" + missing + "'."},
      {dir.string(), "CardDatabase: Failed to open '" + dir.string() + "' (error 21)."},
      {FIXTURES + "empty.json", "CardDatabase: JSON file '" + FIXTURES + "empty.json' is empty."},
      {FIXTURES + "malformed.json", "CardDatabase: Failed to parse JSON from '" + FIXTURES + "malformed.json'."},
      {FIXTURES + "null.json", "CardDatabase: Failed to parse JSON from '" + FIXTURES + "null.json'."},
      {FIXTURES + "root_object.json",
       "CardDatabase: Expected a JSON array at root of '" + FIXTURES + "root_object.json'."},
  };
  CardDatabase db;
  db.load_database_from_json(FIXTURES + "in_play.json");
  const std::vector<std::string> before = ids_of(db.all_cards());
  // Makes sure there is a table to lose; if it were empty, the comparisons in the loop would prove
  // nothing.
  ASSERT_EQ(before.size(), 10u);
  for (const auto& c : cases) {
    // Drops the Info line of the first successful load and the error of the previous case, since
    // the checks below expect exactly one error and no Info.
    log.clear();
    db.load_database_from_json(c.path);
    EXPECT_EQ(ids_of(db.all_cards()), before) << c.path;
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{c.message}) << c.path;
    EXPECT_TRUE(log.texts(LogLevel::Info).empty()) << c.path;
  }
  // With no earlier table to keep, a failed load leaves the database empty and still usable.
  CardDatabase fresh;
  fresh.load_database_from_json(missing);
  EXPECT_TRUE(fresh.all_cards().empty());
}

TEST_F(CardDatabaseTest, ReloadReplacesTheTable) {
  CardDatabase db;
  db.load_database_from_json(FIXTURES + "in_play.json");
  db.load_database_from_json(write_cards(Dict::array({Dict{{"id", "card_only"}}})));
  EXPECT_EQ(ids_of(db.all_cards()), std::vector<std::string>{"card_only"});
  // A card of the first file must be gone: loading replaces the table and doesn't merge into it.
  EXPECT_FALSE(db.get_card("card_tavern"));
}

TEST_F(CardDatabaseTest, UnknownFactionMeansNotInTheInstalledCatalogue) {
  FactionDatabase factions;
  factions.set_factions({Dict{{"id", "pirates"}}});
  const FactionDatabase* faction_db = &factions;
  // The last argument is the entry's index and serves the warnings; when it is left out, they show
  // -1, as checked below.
  CardPtr pirate = CardDatabase::create_card_from_dictionary(Dict{{"id", "card_p"}, {"faction", "Pirates"}}, faction_db, 0);
  CardPtr human = CardDatabase::create_card_from_dictionary(Dict{{"id", "card_h"}, {"faction", "Humans"}}, faction_db, 1);
  ASSERT_TRUE(pirate && human);
  EXPECT_EQ(pirate->faction, "pirates");
  EXPECT_EQ(human->faction, "humans");  // the older name maps even when that faction is not loaded
  EXPECT_EQ(log.texts(LogLevel::Warning),
            std::vector<std::string>{"CardDatabase: Card 'card_h' has unknown faction 'humans'."});

  // A missing, empty or non-text id gives a null pointer and a warning, so callers have to test
  // the result.
  EXPECT_FALSE(CardDatabase::create_card_from_dictionary(Dict{{"id", ""}}, nullptr, 9));
  EXPECT_FALSE(CardDatabase::create_card_from_dictionary(Dict{{"id", Dict::array()}}, nullptr));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CardDatabase: Entry at index 9 missing 'id'; skipping."));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "CardDatabase: Entry at index -1 missing 'id'; skipping."));
}

TEST_F(CardDatabaseTest, TagsFromAbilitiesNeedASelfTarget) {
  struct Case {
    std::string target;
    bool adds;
  };
  const std::vector<Case> cases = {
      {"SELF", true}, {" self ", true}, {"", true}, {"ALL_ALLIES", false}, {"ENEMY", false}};
  for (const auto& c : cases) {
    // The tag "Swift" is stored as "swift", so the first ability must not add it a second time.
    // The second adds " Clief " as "cleave", and the blank status adds nothing. If the target
    // isn't the card itself, just "swift" remains.
    Dict data = {{"id", "card_x"},
                 {"tags", {"Swift"}},
                 {"abilities",
                  {{{"effect", "APPLY_STATUS"}, {"string_value", "swift"}, {"target", c.target}},
                   {{"effect", "APPLY_STATUS"}, {"string_value", " Clief "}, {"target", c.target}},
                   {{"effect", "APPLY_STATUS"}, {"string_value", ""}, {"target", c.target}}}}};
    CardPtr card = CardDatabase::create_card_from_dictionary(data, nullptr);
    ASSERT_TRUE(card);
    const std::vector<std::string> expected =
        c.adds ? std::vector<std::string>{"swift", "cleave"} : std::vector<std::string>{"swift"};
    EXPECT_EQ(card->tags, expected) << c.target;
  }
}

// ---- classifications ----

TEST_F(CardDatabaseTest, Classifications) {
  auto make = [](const Dict& d) { return CardDatabase::create_card_from_dictionary(d, nullptr); };
  CardPtr neutral = make({{"id", "card_n"}, {"faction", "Neutral"}});
  CardPtr human = make({{"id", "card_h"}, {"faction", "humans"}});
  CardPtr potion = make({{"id", "card_potion"}, {"is_consumable", true}, {"base_health", 0}});
  // Has nothing but an id, so the id alone must mark it as a campaign card.
  CardPtr story = make({{"id", "card_story_boss"}});
  CardPtr token = make({{"id", "card_t"}, {"tags", {" Token "}}, {"not_sold_in_tavern", true}});
  // Differs from " Token " by one letter: the tag is compared trimmed and without case, but as a
  // whole word.
  CardPtr tokens = make({{"id", "card_ts"}, {"tags", {"tokens"}}});
  CardPtr dead = make({{"id", "card_d"}, {"base_health", 0}});
  CardPtr no_copies = make({{"id", "card_c"}, {"copies_per_player", 0}});

  EXPECT_TRUE(CardDatabase::is_neutral(neutral.get()));
  EXPECT_FALSE(CardDatabase::is_neutral(human.get()));
  // Each classifier in this test answers false for a null card, so the result of a failed lookup
  // can be passed straight in.
  EXPECT_FALSE(CardDatabase::is_neutral(nullptr));

  EXPECT_TRUE(CardDatabase::is_consumable(potion.get()));
  EXPECT_FALSE(CardDatabase::is_consumable(human.get()));
  EXPECT_FALSE(CardDatabase::is_consumable(nullptr));

  EXPECT_TRUE(CardDatabase::is_campaign_card(story.get()));
  EXPECT_FALSE(CardDatabase::is_campaign_card(human.get()));
  EXPECT_FALSE(CardDatabase::is_campaign_card(nullptr));

  EXPECT_TRUE(CardDatabase::is_hero_token(token.get()));
  EXPECT_FALSE(CardDatabase::is_hero_token(tokens.get()));
  EXPECT_FALSE(CardDatabase::is_hero_token(nullptr));

  EXPECT_TRUE(CardDatabase::is_valid_unit(human.get()));
  EXPECT_FALSE(CardDatabase::is_valid_unit(potion.get()));
  EXPECT_FALSE(CardDatabase::is_valid_unit(dead.get()));
  EXPECT_FALSE(CardDatabase::is_valid_unit(nullptr));

  EXPECT_TRUE(CardDatabase::is_shoppable(human.get()));
  // Being for sale doesn't require being a unit: the potion has no health and fails is_valid_unit,
  // yet it can be bought.
  EXPECT_TRUE(CardDatabase::is_shoppable(potion.get()));
  EXPECT_FALSE(CardDatabase::is_shoppable(token.get()));
  EXPECT_FALSE(CardDatabase::is_shoppable(no_copies.get()));
  EXPECT_FALSE(CardDatabase::is_shoppable(nullptr));
}

TEST_F(CardDatabaseTest, RacialCardsAreTheFactionsStrongestTavernUnits) {
  Dict cards = Dict::array();
  // Twelve qualifying human units: levels 1..6, two of each, costs and names mixed.
  for (int i = 0; i < 12; ++i) {
    // Integer division puts i = 0 and 1 on level 1, and 10 and 11 on level 6. The odd card of each
    // pair costs 1 and the even one 3, so card_h1 sorts before card_h0. Names run backwards from
    // "l" to "a", so insertion order can't pass for name order.
    int tier = 1 + i / 2;
    cards.push_back({{"id", "card_h" + std::to_string(i)},
                     {"card_name", std::string(1, static_cast<char>('a' + (11 - i)))},
                     {"faction", i % 2 ? "Humans" : "humans"},
                     {"tier", tier},
                     {"cost", i % 2 ? 1 : 3}});
  }
  // Ties with card_h0 on level and cost, so the name decides: "b" comes before "l".
  cards.push_back({{"id", "card_h_same_cost_b"}, {"card_name", "b"}, {"faction", "humans"}, {"tier", 1}, {"cost", 3}});
  // This card and the four after it must stay out of the human list: three are human but not sold,
  // not a unit or without copies, and two belong elsewhere.
  cards.push_back({{"id", "card_not_sold"}, {"faction", "humans"}, {"tier", 1}, {"not_sold_in_tavern", true}});
  cards.push_back({{"id", "card_potion"}, {"faction", "humans"}, {"tier", 1}, {"is_consumable", true}});
  cards.push_back({{"id", "card_no_copies"}, {"faction", "humans"}, {"tier", 1}, {"copies_per_player", 0}});
  cards.push_back({{"id", "card_undead"}, {"faction", "undeads"}, {"tier", 1}});
  cards.push_back({{"id", "card_neutral"}, {"faction", "Neutral"}, {"tier", 1}});
  // With tier 0 the level comes from the cost. On level 4 it follows card_h7 (cost 1) and card_h6
  // (cost 3), because 12 is the highest cost there.
  cards.push_back({{"id", "card_by_cost"}, {"faction", "humans"}, {"tier", 0}, {"cost", 12}});  // level 4 by cost

  CardDatabase db;
  // Fourteen human cards qualify. With the default limit of eight, the six weakest fall away:
  // three of level 1, two of level 2 and card_h5, so the result starts at card_h4.
  db.load_database_from_json(write_cards(cards));

  // Tier 1: only the level-1 cards, by cost then name.
  EXPECT_EQ(ids_of(db.get_racial_cards_sorted("Humans", 8, 1)),
            (std::vector<std::string>{"card_h1", "card_h_same_cost_b", "card_h0"}));
  // Tier 6: the eight last of (level, cost, name) order.
  EXPECT_EQ(ids_of(db.get_racial_cards_sorted(" humans ")),
            (std::vector<std::string>{"card_h4", "card_h7", "card_h6", "card_by_cost", "card_h9", "card_h8", "card_h11",
                                      "card_h10"}));
  EXPECT_EQ(db.get_racial_cards_sorted("humans", 2).size(), 2u);
  EXPECT_EQ(ids_of(db.get_racial_cards_sorted("UNDEADS")), std::vector<std::string>{"card_undead"});
  // Neutral has a card in the table but isn't treated as a race, so the list is empty, as it is
  // for a blank name.
  EXPECT_TRUE(db.get_racial_cards_sorted("Neutral").empty());
  EXPECT_TRUE(db.get_racial_cards_sorted("").empty());
}

// ---- ids in play ----

TEST_F(CardDatabaseTest, InPlayIdsFollowTavernCardsHeroSkillsAndAbilityPayloads) {
  CardDatabase db;
  db.load_database_from_json(FIXTURES + "in_play.json");
  HeroDatabase heroes;
  heroes.load_database_from_json(std::string(QUORVAL_FIXTURES) + "/heroes/heroes.json");
  const HeroDatabase* hero_db = &heroes;

  EXPECT_EQ(db.in_play_ids(hero_db), (std::set<std::string>{"card_tavern", "card_summoned", "new_card_7", "card_filter_ref",
                                                     "card_7001", "card_story_gift", "card_gift_chain"}));

  // Without heroes, card_story_gift and card_gift_chain disappear, so the hero data is the only
  // route to them. card_summoned stays because it is reached from the cards themselves.
  hero_db = nullptr;
  std::set<std::string> without_heroes = db.in_play_ids(hero_db);
  EXPECT_FALSE(without_heroes.count("card_story_gift"));
  EXPECT_FALSE(without_heroes.count("card_gift_chain"));
  EXPECT_TRUE(without_heroes.count("card_summoned"));
  EXPECT_FALSE(without_heroes.count("card_story_minion"));
  EXPECT_FALSE(without_heroes.count("card_unreached"));
}

TEST_F(CardDatabaseTest, CardIdScannerMatchesThePattern) {
  // Covers a prefix without an id, ids inside longer words, nested prefixes and JSON punctuation.
  // "card_9\\ncard_8" holds a backslash and an n, as dumped JSON would, not a line break. The last
  // text puts a non-ASCII letter directly after the prefix and after an id.
  const std::vector<std::string> texts = {
      "",
      "card_",
      "card_1",
      "[\"card_a:combat\",\"card_b\"]",
      "renew_card_5 and new_card_ and new_card_x",
      "xcard_1 card__ card_A-b card_9\\ncard_8",
      "{\"string_value\":\"card_a,card_b;new_card_12\",\"filter\":\"card:card_c,!card:card_d\"}",
      "new_new_card_3 ncard_4 _card_5",
      "card_\xd0\x9f card_ok\xd0\x9f",
  };
  // The regular expression is the reference: the scanner must return the same matches in the same
  // order, so a change to one needs the same change in the other.
  const std::regex pattern(CardDatabase::CARD_ID_PATTERN);
  for (const std::string& t : texts) {
    std::vector<std::string> expected;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), pattern); it != std::sregex_iterator(); ++it) {
      expected.push_back(it->str());
    }
    EXPECT_EQ(CardDatabase::card_ids_in(t), expected) << t;
  }
  // A fixed answer that doesn't depend on the pattern. The match may start inside a word, and it
  // takes the longer "new_card_5", not "card_5".
  EXPECT_EQ(CardDatabase::card_ids_in("renew_card_5"), std::vector<std::string>{"new_card_5"});
}
