#pragma once
// The packaged campaign: the index with its chapters and map places, one file
// of story nodes per chapter and the older single file. Loaded once, then it
// answers nodes, chapters, playability, texts, variants, battle consequences
// and voice clips; entering a chapter moves the progress to it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dict.h"

class CampaignState;
class I18nManager;

struct StoryEngineSetup {
  // The file of a packaged relative path, "" when the path would leave the
  // content root. Given by the owner, so the model names no folder.
  std::function<std::string(const std::string& relative)> content_file;
  CampaignState* state = nullptr;
  const I18nManager* i18n = nullptr;
};

class StoryEngine {
 public:
  static constexpr const char* INDEX_PATH = "data/campaign/index.json";
  static constexpr const char* CAMPAIGN_DIR = "data/campaign";
  static constexpr const char* LEGACY_PATH = "data/campaign_quorval.json";
  static constexpr const char* LOCATIONS_KEY = "locations";
  static constexpr const char* RETURN_TO_MAP_NODE = "return_to_map";
  static constexpr const char* FLOWCHART_NODE = "open_flowchart";
  static constexpr const char* LEGACY_CHAPTER = "legacy";
  static constexpr const char* DEFAULT_LOCATION = "loc_oakhaven";
  // A board grows to at most this many cards by consequences.
  static constexpr size_t BOARD_CAP = 7;

  explicit StoryEngine(StoryEngineSetup setup);

  void reload();

  Dict get_story_node(const std::string& node_id) const;
  bool has_story_node(const std::string& node_id) const;
  std::string get_chapter_of_node(const std::string& node_id) const;
  Dict get_location(const std::string& location_id) const;
  std::vector<std::string> get_all_location_ids() const;
  const std::vector<std::string>& get_chapter_ids() const { return _chapter_order; }
  Dict get_chapter(const std::string& chapter_id) const;
  std::string get_chapter_start_node(const std::string& chapter_id) const;
  std::vector<std::string> get_chapter_node_ids(const std::string& chapter_id) const;
  std::string chapter_entry_node(const std::string& chapter_id) const;
  std::string begin_chapter(const std::string& chapter_id);
  std::string get_chapter_location(const std::string& chapter_id) const;
  std::vector<std::string> chapters_at_location(const std::string& location_id) const;
  std::string chapter_for_location(const std::string& location_id) const;
  Dict get_map_regions() const { return dict_arr(_index_meta, "regions"); }
  Dict get_map_landmarks() const { return dict_arr(_index_meta, "landmarks"); }
  std::string campaign_id() const { return dict_str(_index_meta, "id", "quorval"); }
  const Dict& index_meta() const { return _index_meta; }
  bool is_chapter_playable(const std::string& chapter_id) const;
  Dict with_variant(const Dict& node) const;
  Dict with_consequences(const Dict& combat) const;
  std::string resolve_node_text(const Dict& node) const;
  std::string resolve_choice_text(const Dict& choice) const;
  std::string resolve_character_name(const Dict& node) const;
  std::string resolve_location_name(const Dict& node_or_loc) const;
  static Dict choice_requires(const Dict& choice);
  static Dict choice_effects(const Dict& choice);
  std::string voice_path(const std::string& node_id, const Dict& node, const std::string& lang = "") const;
  // The file of a packaged path named in the data (visual, voice, cover), "" when unsafe or empty.
  std::string content_file(const std::string& relative) const;

  size_t node_count() const { return _nodes.size(); }

 private:
  bool read_object(const std::string& relative, Dict& out) const;
  void read_chapter(const std::string& chapter_id, Dict& entry);
  void read_legacy();
  std::string t(const std::string& key, const std::string& fallback) const;

  StoryEngineSetup _setup;
  std::map<std::string, Dict> _nodes;
  std::map<std::string, std::string> _node_chapters;
  std::map<std::string, Dict> _chapters;
  std::vector<std::string> _chapter_order;
  Dict _locations = Dict::object();
  Dict _index_meta = Dict::object();
};
