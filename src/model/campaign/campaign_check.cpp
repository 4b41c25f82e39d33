/*
 * Follows the campaign content from start to finish and collects what is broken as lines of text
 * instead of stopping at the first. CampaignCheck::problems builds a throwaway Checker, whose run
 * loads the id sets and text tables first, since the later steps look names up in them. It then
 * starts a real StoryEngine on an unsaved state, follows each chapter's graph from its entry node,
 * and ends with the map and the reward catalogue. All steps add to one fault list.
 */
#include "model/campaign/campaign_check.h"

#include <set>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_director.h"
#include "model/campaign/story_engine.h"

namespace {

// Meant for a single run: _tables and _faults are appended to and never cleared, so a second run
// would repeat the faults of the first.
class Checker {
 public:
  explicit Checker(const CampaignCheck::ContentFile& file) : _file(file) {}

  std::vector<std::string> run() {
    _cards = ids_of(read("data/cards.json"));
    _heroes = ids_of(read("data/heroes.json"));
    _factions = ids_of(read("data/factions.json"));
    // The story texts are laid over the general ones, so a key found in both files takes the story
    // text and key() needs one lookup per language.
    for (const char* lang : {"en", "ru"}) {
      Dict table = read(std::string("data/locale/") + lang + ".json");
      const Dict story = read(std::string("data/locale/story/") + lang + ".json");
      for (auto it = story.begin(); it != story.end(); ++it) table[it.key()] = it.value();
      _tables.push_back({lang, table});
    }
    // The progress is a scratch one: nothing is saved.
    CampaignStateSetup cs;
    cs.save_path = "";
    CampaignState state(cs);
    // The capture has to exist before the engine does: what is logged while the engine is built is
    // read back from it below.
    LogCapture capture;
    StoryEngine engine({_file, &state, nullptr});
    for (const std::string& warning : capture.texts(LogLevel::Warning))
      if (warning.find("chapter file missing") != std::string::npos) fault(warning);
    for (const std::string& error : capture.texts(LogLevel::Error)) fault(error);
    for (const std::string& chapter : engine.get_chapter_ids()) walk(engine, chapter);
    check_map(engine);
    check_rewards();
    return _faults;
  }

 private:
  // A file that cannot be found or parsed adds one fault and the run goes on. More faults can
  // follow from it: with no path for data/cards.json the id set stays empty, and each card named
  // later is unknown.
  Dict read(const std::string& rel) {
    Dict out;
    const std::string path = _file(rel);
    if (path.empty() || !parse_dict(FileIO::read(path).data, out)) fault("cannot read " + rel);
    return out;
  }
  static std::set<std::string> ids_of(const Dict& list) {
    std::set<std::string> ids;
    if (list.is_array())
      for (const Dict& e : list) ids.insert(dict_str(e, "id"));
    return ids;
  }
  void fault(const std::string& what) { _faults.push_back("CampaignCheck: " + what); }
  void key(const std::string& k, const std::string& where) {
    if (k.empty()) return;
    for (const auto& [lang, table] : _tables)
      if (!table.contains(k)) fault(where + ": no " + lang + " text for " + k);
  }
  void picture(const std::string& rel, const std::string& where) {
    if (rel.empty()) return;
    const std::string path = _file(rel);
    if (path.empty() || !FileIO::is_readable_file(path)) fault(where + ": missing picture " + rel);
  }
  void cards(const Dict& list, const std::string& where) {
    for (const Dict& id : list)
      if (!_cards.count(dict::to_str(id))) fault(where + ": unknown card " + dict::to_str(id));
  }
  // Boards and waves are lists of card ids, while a tavern offer is an object, so its card is
  // wrapped in a list of one to go through the same check. The heroes are optional, but one that
  // is named must exist.
  void battle(const Dict& combat, const std::string& where) {
    for (const char* k : {"player_hero", "enemy_hero"})
      if (combat.contains(k) && !_heroes.count(dict_str(combat, k))) fault(where + ": unknown hero " + dict_str(combat, k));
    cards(dict_arr(combat, "player_board"), where);
    cards(dict_arr(combat, "enemy_board"), where);
    for (const Dict& wave : dict_arr(combat, "enemy_waves")) cards(wave, where);
    for (const Dict& offer : dict_arr(combat, "story_tavern")) cards(Dict::array({dict_str(offer, "card")}), where);
    for (const Dict& c : dict_arr(combat, "consequences")) {
      cards(dict_arr(c, "player_add"), where);
      cards(dict_arr(c, "enemy_add"), where);
    }
  }
  // The world map: every place and landmark has its picture and texts, every
  // region caption its text, every home a faction of the pack.
  void check_map(const StoryEngine& engine) {
    for (const std::string& id : engine.get_all_location_ids()) {
      const Dict loc = engine.get_location(id);
      for (const char* k : {"location_key", "name_key", "desc_key"}) key(dict_str(loc, k), id);
      map_picture(dict_str(loc, "pin_image"), id);
    }
    for (const Dict& region : engine.get_map_regions()) {
      if (!region.is_object()) continue;
      const std::string where = "region " + dict_str(region, "name", dict_str(region, "name_key"));
      key(dict_str(region, "name_key"), where);
      const std::string faction = dict_str(region, "faction");
      if (!faction.empty() && !_factions.count(faction)) fault(where + ": unknown faction " + faction);
    }
    for (const Dict& mark : engine.get_map_landmarks()) {
      if (!mark.is_object()) continue;
      const std::string where = "landmark " + dict_str(mark, "id");
      key(dict_str(mark, "name_key"), where);
      key(dict_str(mark, "desc_key"), where);
      map_picture(dict_str(mark, "art"), where);
    }
    const Dict homes = dict_obj(engine.index_meta(), "homes");
    for (auto it = homes.begin(); it != homes.end(); ++it)
      if (!_factions.count(it.key())) fault("home of " + it.key() + ": unknown faction " + it.key());
  }
  // Stricter than picture(), which lets an empty path pass: on the map a place or landmark without
  // a picture is itself a fault.
  void map_picture(const std::string& rel, const std::string& where) {
    if (rel.empty()) fault(where + ": no map picture");
    else picture(rel, where);
  }
  void walk(const StoryEngine& engine, const std::string& chapter) {
    const Dict entry = engine.get_chapter(chapter);
    key(dict_str(entry, "title_key"), chapter);
    // A chapter marked as not implemented is checked for its title alone; one without the mark
    // counts as implemented.
    if (!dict_bool(entry, "implemented", true)) return;
    picture(dict_str(entry, "cover"), chapter);
    const std::string start = engine.chapter_entry_node(chapter);
    if (start.empty()) {
      fault(chapter + ": no start node");
      return;
    }
    std::set<std::string> seen;
    std::vector<std::string> todo = {start};
    bool ended = false;
    // Queues the target of a link. An empty link passes, and the two reserved ids need no node
    // behind them.
    auto reach = [&](const std::string& id, const std::string& from) {
      if (id.empty() || id == StoryEngine::RETURN_TO_MAP_NODE || id == StoryEngine::FLOWCHART_NODE) return;
      if (!engine.has_story_node(id)) fault(from + ": leads to missing node " + id);
      else if (!seen.count(id)) todo.push_back(id);
    };
    while (!todo.empty()) {
      const std::string id = todo.back();
      todo.pop_back();
      // A node can be queued twice before its first visit, so the insert decides. If A leads to B
      // and C, and C to B, the list holds B twice once C is done, and the second B is dropped
      // here. Cycles end the same way.
      if (!seen.insert(id).second) continue;
      const Dict node = engine.get_story_node(id);
      ended = ended || dict_bool(node, "end", false);
      std::vector<Dict> forms = {node};
      for (const Dict& v : dict_arr(node, "variants")) forms.push_back(v);
      for (const Dict& f : forms) {
        for (const char* k : {"text_key", "character_key", "location_key"}) key(dict_str(f, k), id);
        picture(dict_str(f, "visual"), id);
      }
      for (const Dict& line : dict_arr(node, "summary")) key(dict_str(line, "text_key"), id);
      for (const Dict& choice : dict_arr(node, "choices")) {
        key(dict_str(choice, "text_key"), id);
        picture(dict_str(choice, "button_image"), id);
        const std::string next = dict_str(choice, "next_node");
        const Dict combat = dict_obj(choice, "combat_config");
        // Either mark makes the choice a battle. Its next_node is then not followed as a node but
        // used as a stem: N leads on to N_victory and N_defeat where the engine has them, while a
        // return node that is named must exist or be a reserved id.
        if (!text::starts_with(next, StoryDirector::COMBAT_PREFIX) && combat.empty()) {
          reach(next, id);
          continue;
        }
        battle(combat, id);
        for (const char* k : {"return_node", "return_node_win", "return_node_lose", "return_node_defeat"})
          reach(dict_str(combat, k), id);
        for (const char* suffix : {"_victory", "_defeat"})
          if (engine.has_story_node(next + suffix)) reach(next + suffix, id);
      }
    }
    if (!ended) fault(chapter + ": no end node is reached");
    for (const std::string& id : engine.get_chapter_node_ids(chapter))
      if (!seen.count(id)) fault(chapter + ": unreachable node " + id);
  }
  void check_rewards() {
    const std::string path = _file(CampaignRewards::DATA_PATH);
    // Tested first because CampaignRewards answers a missing file with a warning and an empty
    // catalogue, and the loop below would then pass without a fault.
    if (path.empty() || !FileIO::is_readable_file(path)) {
      fault(std::string("missing ") + CampaignRewards::DATA_PATH);
      return;
    }
    CampaignRewards rewards(path);
    for (const Dict& r : rewards.all_rewards()) {
      const std::string id = dict_str(r, "id");
      key("campaign.reward." + id + ".name", id);
      key("campaign.reward." + id + ".desc", id);
      const Dict skill = dict_obj(r, "skill");
      if (!skill.empty() && dict_int(skill, "cost", 0) != 0) fault(id + ": a reward skill has a cost");
      if (dict_str(r, "kind") == "ally" && !_cards.count(dict_str(r, "card"))) fault(id + ": unknown card " + dict_str(r, "card"));
      for (const std::string& hero : dict_str_list(r, "heroes"))
        if (!CampaignRewards::is_campaign_hero(hero)) fault(id + ": unknown campaign hero " + hero);
    }
  }

  // Held by reference, so the caller's function must outlive the checker; problems() keeps to that
  // by building and running it in one expression.
  const CampaignCheck::ContentFile& _file;
  std::set<std::string> _cards, _heroes, _factions;
  std::vector<std::pair<std::string, Dict>> _tables;
  std::vector<std::string> _faults;
};

}  // namespace

std::vector<std::string> CampaignCheck::problems(const ContentFile& content_file) { return Checker(content_file).run(); }
