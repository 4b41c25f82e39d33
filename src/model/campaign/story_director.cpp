/*
 * Drives the story one step at a time: show turns a node id into what can be offered and records
 * the visit in CampaignState, and choose applies a picked choice and tells where it leads. Node
 * data comes from StoryEngine, and the last shown node stays in _shown, which choose by index
 * reads, so an index means something only after show. The answer to a choice is a node id to pass
 * to show again, a way out of the story, or a battle set-up built by launch_battle. StoryPacing is
 * separate arithmetic that keeps no state.
 */
#include "model/campaign/story_director.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"

// Short texts are held to the minimum: 84 characters take 84 / 42 = 2 seconds, but 10 characters
// would take about 0.24 and get 0.35.
double StoryPacing::write_seconds(size_t length) {
  return std::max(static_cast<double>(length) / TYPEWRITER_CPS, MIN_WRITE_SECONDS);
}

// Spreads the text evenly over write_seconds, so a short text stretched to the minimum also fills
// its whole time. With 84 characters and 0.5 of 2 seconds gone, 84 * 0.5 / 2 = 21 show.
size_t StoryPacing::shown_chars(size_t length, double elapsed) {
  const double total = write_seconds(length);
  if (elapsed >= total) return length;
  if (elapsed <= 0.0) return 0;
  return std::min(length, static_cast<size_t>(std::floor(static_cast<double>(length) * elapsed / total)));
}

// The default is clamped to the choices on screen because hidden ones shorten the list: default 3
// with two visible gives 1. With none visible it gives -1, which callers must not use as an index.
int StoryPacing::timed_index(int default_index, int visible_count) {
  if (visible_count <= 0) return -1;
  return std::clamp(default_index, 0, visible_count - 1);
}

StoryDirector::StoryDirector(CampaignState& state, const StoryEngine& engine, std::vector<std::string> heroes)
    : _state(state), _engine(engine), _heroes(std::move(heroes)) {}

StoryDirector::Shown StoryDirector::show(const std::string& raw_id) {
  _shown = Shown{};
  const std::string node_id = text::trim(raw_id);
  _shown.node_id = node_id;
  // The two reserved ids and an unknown id return before the state is touched, so they discover,
  // apply and save nothing.
  if (node_id == StoryEngine::RETURN_TO_MAP_NODE) {
    _shown.leave = Leave::WorldMap;
    return _shown;
  }
  if (node_id == StoryEngine::FLOWCHART_NODE) {
    _shown.leave = Leave::Flowchart;
    return _shown;
  }
  if (!_engine.has_story_node(node_id)) {
    _shown.leave = Leave::WorldMap;
    _shown.missing = true;
    return _shown;
  }
  const Dict raw = _engine.get_story_node(node_id);
  const std::string chapter = _engine.get_chapter_of_node(node_id);
  _state.current_chapter_id = chapter;
  _state.current_node_id = node_id;
  _state.discover_node(chapter, node_id);
  // Counts the choices as written in the data, before variants and requirements, so a node with
  // two choices is a checkpoint even when the player sees one. The checkpoint comes before the
  // on-enter effects and so does not contain them.
  const Dict& raw_choices = dict::get(raw, "choices");
  if (dict_bool(raw, "checkpoint", false) || (raw_choices.is_array() && raw_choices.size() >= 2))
    _state.save_checkpoint(chapter, node_id);
  const Dict on_enter = dict_obj(raw, "on_enter_effects");
  if (!on_enter.empty()) _state.apply_effects(on_enter);
  // The variant is picked after the on-enter effects, so a flag set on entering can select it.
  // On-enter effects and the checkpoint mark are read from the raw node, so a variant cannot
  // change them.
  const Dict node = _engine.with_variant(raw);
  if (dict_bool(node, "end", false)) {
    // An end node without its own outcome id is recorded under its node id, so the chapter still
    // gets an outcome.
    std::string outcome = text::trim(dict_str(node, "outcome_id"));
    if (outcome.empty()) outcome = node_id;
    _state.set_chapter_outcome(chapter, outcome);
    const std::string unlock = text::trim(dict_str(node, "unlock_chapter"));
    if (!unlock.empty()) _state.unlock_chapter(unlock);
  }
  _state.save_progress();
  _shown.node = node;
  for (const Dict& choice : dict_arr(node, "choices")) {
    if (!choice.is_object() || !_state.meets_requires(StoryEngine::choice_requires(choice))) continue;
    _shown.choices.push_back(choice);
    const Dict& timed = dict::get(choice, "timed");
    // The first visible choice with a positive time sets the node's timer, and later timed choices
    // are ignored. A timed choice hidden by its requirements starts no timer.
    if (_shown.timer_seconds <= 0.0 && timed.is_object()) {
      const double seconds = dict_double(timed, "seconds", 0.0);
      if (seconds > 0.0) {
        _shown.timer_seconds = seconds;
        _shown.timer_default = dict_int(timed, "default_index", 0);
      }
    }
  }
  return _shown;
}

StoryDirector::Taken StoryDirector::choose(size_t index) {
  if (index >= _shown.choices.size()) {
    Taken none;
    none.ignored = true;
    return none;
  }
  // Passes on a copy, so the choice being taken does not depend on _shown staying unchanged.
  return choose(Dict(_shown.choices[index]));
}

StoryDirector::Taken StoryDirector::choose(const Dict& choice) {
  Taken taken;
  const std::string next = text::trim(dict_str(choice, "next_node"));
  const bool battle = text::starts_with(next, COMBAT_PREFIX) || dict::get(choice, "combat_config").is_object();
  // The snapshot comes before the choice's effects, so leaving the battle undoes them too.
  if (battle) _state.remember_before_combat(_state.current_node_id);
  _state.apply_effects(StoryEngine::choice_effects(choice));
  // Saved once for every outcome below, including a choice that leads nowhere. For a battle the
  // before-battle snapshot is among the saved fields.
  _state.save_progress();
  if (next.empty()) {
    taken.no_next = true;
    return taken;
  }
  if (next == StoryEngine::RETURN_TO_MAP_NODE) {
    taken.leave = Leave::WorldMap;
  } else if (next == StoryEngine::FLOWCHART_NODE) {
    taken.leave = Leave::Flowchart;
  } else if (battle) {
    taken.leave = Leave::Battle;
    taken.match_config = launch_battle(choice, next);
  } else {
    taken.next_node = next;
  }
  return taken;
}

// Builds the match from defaults, lets the choice's combat_config replace them key by key, then
// settles where the story resumes and hands those nodes to the state.
Dict StoryDirector::launch_battle(const Dict& choice, const std::string& next_node) {
  Dict config = {{"mode", "1v1"},
                 {"ai_difficulty", "easy"},
                 {"player_faction", "humans"},
                 {"player_hero", "hero_hum_marshal"},
                 {"enemy_faction", "undeads"},
                 {"enemy_hero", "hero_und_necrolord"},
                 {"is_challenge_mode", false},
                 {"challenge_id", ""},
                 {"campaign_id", _state.current_chapter_id},
                 {"is_campaign_combat", true}};
  const Dict& combat = dict::get(choice, "combat_config");
  if (combat.is_object()) {
    const Dict merged = _engine.with_consequences(combat);
    for (auto it = merged.begin(); it != merged.end(); ++it) config[it.key()] = it.value();
  }
  auto node_if_exists = [this](const std::string& id) { return _engine.has_story_node(id) ? id : std::string(); };
  // Each missing return node falls back to a broader one. For "combat_gate" with no nodes
  // configured and only "combat_gate_defeat" in the story data, winning returns to the current
  // node and losing goes to "combat_gate_defeat".
  std::string ret = text::trim(dict_str(config, "return_node"));
  if (ret.empty()) ret = node_if_exists(next_node + "_victory");
  if (ret.empty()) ret = _state.current_node_id;
  std::string win = text::trim(dict_str(config, "return_node_win"));
  if (win.empty()) win = ret;
  std::string lose = text::trim(dict_str(config, "return_node_lose"));
  if (lose.empty()) lose = text::trim(dict_str(config, "return_node_defeat"));
  if (lose.empty()) lose = node_if_exists(next_node + "_defeat");
  if (lose.empty()) lose = win;
  _state.begin_campaign_combat(ret, win, lose);
  for (const char* key : {"return_node", "return_node_win", "return_node_lose", "return_node_defeat"}) config.erase(key);
  // The defaults name both heroes, so an id is empty only when the combat config sets it to "". A
  // catalogue of one hero puts that hero on both sides.
  if (config["player_hero"] == "" && !_heroes.empty()) config["player_hero"] = _heroes[0];
  if (config["enemy_hero"] == "" && !_heroes.empty()) config["enemy_hero"] = _heroes.size() >= 2 ? _heroes[1] : _heroes[0];
  return config;
}
