// The packaged campaign as the game loads it: every chapter reachable from
// its start to an end, every text in both languages, every card, hero and
// picture it names present, every reward skill free.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "campaign_test_support.h"
#include "core/log.h"
#include "core/text.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_check.h"
#include "model/campaign/story_director.h"
#include "model/campaign/story_engine.h"

namespace {

std::string packaged(const std::string& rel) { return std::string(QUORVAL_CONTENT) + "/" + rel; }

// A file that does not parse is recorded as a failure here, and the caller carries on with
// whatever was filled in, so further failures about missing ids or texts may follow from that one.
Dict read_json(const std::string& rel) {
  Dict out;
  EXPECT_TRUE(parse_dict(FileIO::read(packaged(rel)).data, out)) << rel;
  return out;
}

std::set<std::string> ids_of(const Dict& list) {
  std::set<std::string> ids;
  for (const Dict& e : list) ids.insert(dict_str(e, "id"));
  return ids;
}

// Loads the packaged campaign with fresh progress and offers the checks the tests share. Members
// are initialised in the order they are declared, and that order matters: setup() uses dir and
// rewards, and engine_setup() uses state. The state and engine are handed pointers to members of
// this object.
struct Packaged {
  campaign_test::ScratchDir dir{"packaged"};
  CampaignRewards rewards{packaged(CampaignRewards::DATA_PATH)};
  CampaignState state{setup()};
  StoryEngine engine{engine_setup()};
  std::set<std::string> cards = ids_of(read_json("data/cards.json"));
  std::set<std::string> heroes = ids_of(read_json("data/heroes.json"));
  std::vector<Dict> tables;  // main and story texts, per language

  Packaged() {
    for (const char* lang : {"en", "ru"}) {
      Dict table = read_json(std::string("data/locale/") + lang + ".json");
      const Dict story = read_json(std::string("data/locale/story/") + lang + ".json");
      // Story texts are laid over the main ones, so a key in both files ends up with the story
      // text.
      for (auto it = story.begin(); it != story.end(); ++it) table[it.key()] = it.value();
      tables.push_back(table);
    }
  }
  CampaignStateSetup setup() {
    CampaignStateSetup s;
    s.save_path = dir.path(CampaignState::SAVE_PATH);
    s.rewards = &rewards;
    return s;
  }
  StoryEngineSetup engine_setup() {
    StoryEngineSetup s;
    s.state = &state;
    s.content_file = [](const std::string& rel) {
      return rel.find("..") == std::string::npos && rel[0] != '/' ? packaged(rel) : std::string();
    };
    return s;
  }
  // Every language must hold the key, and each one lacking it gives its own failure. An empty key
  // passes, because nodes and variants may leave a text out. Index 0 is English and 1 Russian,
  // following the order the constructor loads them in.
  void expect_key(const std::string& key, const std::string& where) {
    if (key.empty()) return;
    for (size_t i = 0; i < tables.size(); ++i)
      EXPECT_TRUE(tables[i].contains(key)) << where << ": no text for " << key << (i ? " (ru)" : " (en)");
  }
  // An empty path means no picture is named and passes; a directory at the path does not count as
  // a picture.
  void expect_picture(const std::string& rel, const std::string& where) {
    if (rel.empty()) return;
    EXPECT_TRUE(std::filesystem::is_regular_file(packaged(rel))) << where << ": no picture " << rel;
  }
  void expect_cards(const Dict& list, const std::string& where) {
    for (const Dict& id : list) EXPECT_TRUE(cards.count(dict::to_str(id))) << where << ": unknown card " << id;
  }
  // Checks all the places where a battle names cards: both boards, the waves, the tavern offers
  // and the cards its consequences add.
  void expect_battle(const Dict& combat, const std::string& where) {
    // A hero left out is accepted; one that is present must be in the catalogue.
    for (const char* key : {"player_hero", "enemy_hero"})
      if (combat.contains(key)) {
        EXPECT_TRUE(heroes.count(dict_str(combat, key))) << where << ": unknown hero";
      }
    expect_cards(dict_arr(combat, "player_board"), where);
    expect_cards(dict_arr(combat, "enemy_board"), where);
    // Each wave is itself a list of card ids, unlike the tavern offers, which are objects with a
    // "card" field.
    for (const Dict& wave : dict_arr(combat, "enemy_waves")) expect_cards(wave, where);
    for (const Dict& offer : dict_arr(combat, "story_tavern")) EXPECT_TRUE(cards.count(dict_str(offer, "card"))) << where;
    for (const Dict& c : dict_arr(combat, "consequences")) {
      expect_cards(dict_arr(c, "player_add"), where);
      expect_cards(dict_arr(c, "enemy_add"), where);
    }
  }
};

}  // namespace

TEST(PackagedCampaign, IndexListsThePrologueChapterOneAndOneToCome) {
  // Declared before the campaign is loaded, so that messages logged while loading are captured for
  // the checks at the end.
  LogCapture quiet;
  Packaged p;
  const std::vector<std::string>& ids = p.engine.get_chapter_ids();
  // Stops the test here when the list is short, as the next lines index into it.
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[0], "prologue");
  EXPECT_EQ(ids[1], "chapter_1");
  // The progress is new, with nothing finished, so the prologue is open and the chapter after it
  // is still locked.
  EXPECT_TRUE(p.engine.is_chapter_playable("prologue"));
  EXPECT_FALSE(p.engine.is_chapter_playable("chapter_1")) << "chapter 1 comes after the prologue";
  bool one_to_come = false;
  for (const std::string& id : ids) {
    const Dict entry = p.engine.get_chapter(id);
    one_to_come = one_to_come || !dict_bool(entry, "implemented", true);
    p.expect_key(dict_str(entry, "title_key"), id);
    // A chapter still to come needs a title in both languages but no cover yet.
    if (dict_bool(entry, "implemented", true)) p.expect_picture(dict_str(entry, "cover"), id);
  }
  EXPECT_TRUE(one_to_come);
  EXPECT_TRUE(quiet.texts(LogLevel::Error).empty());
  EXPECT_TRUE(quiet.texts(LogLevel::Warning).empty());
}

// Every node of every implemented chapter is reached from its start node by
// the choices (a battle returns by its return nodes or the _victory/_defeat
// rule) and the walk meets an end node; everything a node names exists.
TEST(PackagedCampaign, EveryChapterIsWalkedToItsEnd) {
  LogCapture quiet;
  Packaged p;
  for (const std::string& chapter : p.engine.get_chapter_ids()) {
    if (!dict_bool(p.engine.get_chapter(chapter), "implemented", true)) continue;
    const std::string start = p.engine.get_chapter_start_node(chapter);
    // Ends the whole test, since without a start node each node of the chapter would be reported
    // as unreachable.
    ASSERT_TRUE(p.engine.has_story_node(start)) << chapter;
    std::set<std::string> seen;
    std::vector<std::string> todo = {start};
    bool ended = false;
    // Queues a node the story leads to. The map and flowchart names and an empty id leave the
    // story, so they are not looked up; any other id must exist, and a missing one is reported
    // with the node that named it.
    auto reach = [&](const std::string& id, const std::string& from) {
      if (id == StoryEngine::RETURN_TO_MAP_NODE || id == StoryEngine::FLOWCHART_NODE || id.empty()) return;
      EXPECT_TRUE(p.engine.has_story_node(id)) << from << " leads to missing node " << id;
      if (p.engine.has_story_node(id) && !seen.count(id)) todo.push_back(id);
    };
    while (!todo.empty()) {
      const std::string id = todo.back();
      todo.pop_back();
      // Still needed although reach() skips seen nodes: two nodes can queue the same id before it
      // is walked.
      if (!seen.insert(id).second) continue;
      const Dict node = p.engine.get_story_node(id);
      // Also catches a choice that leads into another chapter, because the walk would follow it
      // there.
      EXPECT_EQ(p.engine.get_chapter_of_node(id), chapter) << id;
      ended = ended || dict_bool(node, "end", false);
      // A variant replaces parts of its node, so the node and each variant are checked alike; a
      // key a variant lacks reads as empty and is skipped.
      std::vector<Dict> forms = {node};
      for (const Dict& v : dict_arr(node, "variants")) forms.push_back(v);
      for (const Dict& form : forms) {
        p.expect_key(dict_str(form, "text_key"), id);
        p.expect_key(dict_str(form, "character_key"), id);
        p.expect_key(dict_str(form, "location_key"), id);
        p.expect_picture(dict_str(form, "visual"), id);
      }
      for (const Dict& line : dict_arr(node, "summary")) p.expect_key(dict_str(line, "text_key"), id);
      for (const Dict& choice : dict_arr(node, "choices")) {
        p.expect_key(dict_str(choice, "text_key"), id);
        const std::string next = dict_str(choice, "next_node");
        const Dict combat = dict_obj(choice, "combat_config");
        // The battle's own next_node is not looked up as a node; the walk resumes at the nodes the
        // battle returns to.
        if (text::starts_with(next, StoryDirector::COMBAT_PREFIX) || !combat.empty()) {
          p.expect_battle(combat, id);
          bool returns = false;
          // A return node that is named must exist, as reach() checks it.
          for (const char* key : {"return_node", "return_node_win", "return_node_lose", "return_node_defeat"})
            if (!dict_str(combat, key).empty()) {
              reach(dict_str(combat, key), id);
              returns = true;
            }
          // These nodes are optional, so each is looked up before reach(), which would report a
          // missing one. One of the two is enough for the battle to count as returning.
          for (const char* suffix : {"_victory", "_defeat"})
            if (p.engine.has_story_node(next + suffix)) {
              reach(next + suffix, id);
              returns = true;
            }
          EXPECT_TRUE(returns) << id << ": a battle that returns to its own node only";
        } else {
          reach(next, id);
        }
      }
    }
    EXPECT_TRUE(ended) << chapter << " has no end the walk reaches";
    // Compares the walk with the chapter's full node list, so a node no choice or battle leads to
    // is named.
    for (const std::string& id : p.engine.get_chapter_node_ids(chapter))
      EXPECT_TRUE(seen.count(id)) << chapter << ": unreachable node " << id;
  }
  EXPECT_TRUE(quiet.texts(LogLevel::Error).empty());
}

TEST(PackagedCampaign, RewardsCoverEveryKindForBothHeroesAndCostNothing) {
  LogCapture quiet;
  Packaged p;
  for (const std::string& hero : CampaignRewards::HEROES) {
    std::set<std::string> kinds;
    for (const Dict& r : p.rewards.all_rewards()) {
      const std::string id = dict_str(r, "id");
      const std::vector<std::string> heroes = dict_str_list(r, "heroes");
      // A reward counts only for the heroes it lists, so each hero's set of kinds is built apart
      // from the other's.
      if (std::find(heroes.begin(), heroes.end(), hero) == heroes.end()) continue;
      kinds.insert(dict_str(r, "kind"));
      p.expect_key("campaign.reward." + id + ".name", id);
      p.expect_key("campaign.reward." + id + ".desc", id);
      const Dict skill = dict_obj(r, "skill");
      // The skill part is optional; where it exists it must have an id.
      if (!skill.empty()) {
        EXPECT_EQ(dict_int(skill, "cost", 0), 0) << id << ": a battle starts with no skill points";
        EXPECT_FALSE(dict_str(skill, "id").empty()) << id;
      }
      if (dict_str(r, "kind") == "ally") {
        EXPECT_TRUE(p.cards.count(dict_str(r, "card"))) << id;
      }
      // Non-ally rewards take their picture from their id: "x" needs
      // "assets/images/ui/rewards/x.png". An ally is checked by its card instead.
      if (dict_str(r, "kind") != "ally") p.expect_picture("assets/images/ui/rewards/" + id + ".png", id);
    }
    // The sets must be equal, so a missing kind fails and so does a new kind not added here.
    EXPECT_EQ(kinds, (std::set<std::string>{"active", "passive", "item", "ally", "gold"})) << hero;
  }
  EXPECT_FALSE(dict_str_list(p.rewards.data(), "passive_bonus_flags").empty());
  for (const char* id : {"kyle", "lina"}) p.expect_picture(std::string("assets/images/cards/card_story_") + id + ".png", id);
}

TEST(PackagedCampaign, StoryBattlesNameHeroesOfTheCatalogue) {
  Packaged p;
  for (const char* id : {"hero_hum_marshal", "hero_und_necrolord", "hero_und_bloodqueen"}) EXPECT_TRUE(p.heroes.count(id)) << id;
}

TEST(CampaignCheck, PackagedCampaignIsSound) {
  // Comparing with an empty list, rather than asking whether it is empty, prints the problems
  // found when the test fails.
  EXPECT_EQ(CampaignCheck::problems([](const std::string& rel) { return packaged(rel); }), std::vector<std::string>{});
}

// Looks for each listed message by its exact text and ignores any others, so the broken fixture
// may gain faults without failing this test.
TEST(CampaignCheck, NamesTheFaultsOfABrokenCampaign) {
  const std::vector<std::string> found = CampaignCheck::problems(campaign_test::fixture_content);
  for (const char* fault : {"CampaignCheck: StoryEngine: chapter file missing: data/campaign/missing.json",
                            "CampaignCheck: cannot read data/cards.json", "CampaignCheck: side_null: no start node",
                            "CampaignCheck: ch1_start: unknown card a", "CampaignCheck: missing data/campaign/rewards.json",
                            "CampaignCheck: loc_ford: no map picture"})
    EXPECT_NE(std::find(found.begin(), found.end(), fault), found.end()) << fault;
}

TEST(CampaignCheck, MissingMapArtIsNamed) {
  // The packaged campaign with one landmark picture and one pin picture gone.
  const auto without_art = [](const std::string& rel) {
    // Only these two paths are sent to a place that does not exist; every other file resolves as
    // usual, so no other problem should appear.
    if (rel == "assets/images/campaign/map/lm_old_mill.png" || rel == "assets/images/campaign/map/pin_mirefield.png")
      return std::string("/nonexistent/") + rel;
    return packaged(rel);
  };
  const std::vector<std::string> found = CampaignCheck::problems(without_art);
  // The whole list is compared, order included: the location's pin comes before the landmark, and
  // an extra problem would fail the test.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "CampaignCheck: loc_mirefield: missing picture assets/images/campaign/map/pin_mirefield.png",
                       "CampaignCheck: landmark lm_old_mill: missing picture assets/images/campaign/map/lm_old_mill.png"}));
}
