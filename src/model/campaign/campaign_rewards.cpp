/*
 * Answers queries over the reward catalogue, a JSON object whose "rewards" list is indexed by id.
 * Catalogue lookups go through data(), which fills _data and _index on demand. Who may have a
 * reward depends on the catalogue and on the CampaignState passed in, which is only read here.
 * roll_choices draws an offer from what is_eligible lets through, and the equipped_ methods turn a
 * loadout into skills and cards.
 */
#include "model/campaign/campaign_rewards.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"

bool CampaignRewards::reload(const std::string& path) {
  _path = path;
  read_into(path);
  return !_data.empty();
}

// Clears the old catalogue and index first, so a failed read leaves both empty rather than stale.
// It is const because data() calls it from queries; the two members it fills are mutable.
void CampaignRewards::read_into(const std::string& path) const {
  _data = Dict::object();
  _index.clear();
  const FileReadResult file = FileIO::read(path);
  if (!file.exists) {
    Log::warning(text::fmt("CampaignRewards: %s is missing.", {path}));
    return;
  }
  Dict parsed;
  if (!file.ok || !parse_dict(file.data, parsed) || !parsed.is_object()) {
    Log::warning(text::fmt("CampaignRewards: %s is not a JSON object.", {path}));
    return;
  }
  _data = parsed;
  index_data();
}

void CampaignRewards::set_data(const Dict& catalogue) {
  _path.clear();  // a catalogue given whole is not read again
  _data = catalogue.is_object() ? catalogue : Dict::object();
  index_data();
}

// The positions hold only while _data is unchanged, so code that puts a new catalogue there has to
// call this next. Of two rewards with the same id the later one wins.
void CampaignRewards::index_data() const {
  _index.clear();
  const Dict& rewards = dict::get(_data, "rewards");
  if (!rewards.is_array()) return;
  for (size_t i = 0; i < rewards.size(); ++i)
    if (rewards[i].is_object()) _index[dict::to_str(dict::get(rewards[i], "id"))] = i;
}

const Dict& CampaignRewards::data() const {
  if (_data.empty() && !_path.empty()) read_into(_path);
  return _data;
}

Dict CampaignRewards::get_reward(const std::string& reward_id) const {
  // Called for its effect: the index may be empty until data() has read the file.
  data();
  auto it = _index.find(reward_id);
  if (reward_id.empty() || it == _index.end()) return Dict::object();
  return _data["rewards"][it->second];
}

std::string CampaignRewards::kind_of(const std::string& reward_id) const { return dict_str(get_reward(reward_id), "kind"); }

std::string CampaignRewards::name_of(const std::string& reward_id, const I18nManager* i18n) const {
  const std::string key = "campaign.reward." + reward_id + ".name";
  return i18n ? i18n->t(key, Dict::object(), reward_id) : reward_id;
}

std::string CampaignRewards::description_of(const std::string& reward_id, const I18nManager* i18n) const {
  const std::string key = "campaign.reward." + reward_id + ".desc";
  return i18n ? i18n->t(key) : key;
}

// For passives, each listed flag that holds exactly true adds a slot: 1 in the catalogue and two
// such flags give 3. A negative total is raised to 0.
int CampaignRewards::slot_count(const std::string& kind, const CampaignState& state) const {
  int count = static_cast<int>(dict::to_int(dict::get(dict::get(data(), "slots"), kind), 0));
  if (kind == "passive")
    for (const std::string& flag : dict_str_list(data(), "passive_bonus_flags"))
      if (state.get_flag(flag, false) == Dict(true)) ++count;
  return std::max(0, count);
}

// An id not in the order gets the list's length, one past the last chapter: with three chapters
// listed, the third is 2 and an unlisted one 3.
int CampaignRewards::chapter_index(const std::string& chapter_id) const {
  const std::vector<std::string> order = dict_str_list(data(), "chapter_order");
  auto it = std::find(order.begin(), order.end(), chapter_id);
  return static_cast<int>(it - order.begin());
}

bool CampaignRewards::is_eligible(const std::string& reward_id, const std::string& hero,
                                  const CampaignState& state) const {
  const Dict reward = get_reward(reward_id);
  if (reward.empty()) return false;
  const std::vector<std::string> heroes = dict_str_list(reward, "heroes");
  if (std::find(heroes.begin(), heroes.end(), hero) == heroes.end()) return false;
  // Gold can be offered again and again; any other reward drops out once the hero owns it.
  if (dict_str(reward, "kind") != "gold") {
    const std::vector<std::string> owned = state.owned_rewards(hero);
    if (std::find(owned.begin(), owned.end(), reward_id) != owned.end()) return false;
  }
  if (chapter_index(dict_str(reward, "min_chapter", "prologue")) > chapter_index(state.current_chapter_id)) return false;
  return state.meets_requires(dict_obj(reward, "requires"));
}

std::vector<std::string> CampaignRewards::roll_choices(const std::string& hero, const CampaignState& state,
                                                       const UniformDraw& draw) const {
  const size_t wanted = static_cast<size_t>(std::max(1, dict_int(data(), "choices", 3)));
  std::vector<std::string> main, gold;
  for (const Dict& r : dict_arr(data(), "rewards")) {
    if (!r.is_object()) continue;
    const std::string id = dict::to_str(dict::get(r, "id"));
    if (!is_eligible(id, hero, state)) continue;
    (dict_str(r, "kind") == "gold" ? gold : main).push_back(id);
  }
  // Shuffles from the back: with four entries i runs 3, 2, 1 and swaps with a drawn place from 0
  // to i. The clamp keeps j inside the list whatever draw returns, and an empty list never enters
  // the loop.
  for (size_t i = main.size(); i-- > 1;) {
    const size_t j = static_cast<size_t>(std::clamp<int64_t>(draw(0, static_cast<int64_t>(i)), 0, static_cast<int64_t>(i)));
    std::swap(main[i], main[j]);
  }
  std::vector<std::string> offer, kinds;
  auto taken = [&offer](const std::string& id) { return std::find(offer.begin(), offer.end(), id) != offer.end(); };
  // The first pass takes one reward per kind, the second fills up regardless of kind, and gold
  // comes in only when places are left. With three wanted and a shuffled passive A, passive B,
  // item C, the offer is A, C, B.
  for (const std::string& id : main) {
    if (offer.size() >= wanted) break;
    const std::string kind = kind_of(id);
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) continue;
    kinds.push_back(kind);
    offer.push_back(id);
  }
  for (const std::string& id : main) {
    if (offer.size() >= wanted) break;
    if (!taken(id)) offer.push_back(id);
  }
  for (const std::string& id : gold) {
    if (offer.size() >= wanted) break;
    offer.push_back(id);
  }
  return offer;
}

std::vector<Dict> CampaignRewards::equipped_skills(const std::string& hero, const CampaignState& state) const {
  std::vector<Dict> out;
  for (const char* kind : {"active", "passive", "item"})
    for (const std::string& id : state.equipped_rewards(hero, kind)) {
      // Copied, not bound to a reference: get_reward returns a temporary that dict::get points
      // into.
      const Dict skill = dict::get(get_reward(id), "skill");
      if (skill.is_object() && !skill.empty()) out.push_back(skill);
    }
  return out;
}

std::vector<std::string> CampaignRewards::equipped_allies(const std::string& hero, const CampaignState& state) const {
  std::vector<std::string> out;
  for (const std::string& id : state.equipped_rewards(hero, "ally")) {
    const Dict reward = get_reward(id);
    const std::string card = dict_str(reward, "card");
    // Requirements are tested again here, so an ally whose condition no longer holds stays
    // equipped but brings no card.
    if (!card.empty() && state.meets_requires(dict_obj(reward, "requires"))) out.push_back(card);
  }
  return out;
}

bool CampaignRewards::is_campaign_hero(const std::string& hero) {
  return std::find(HEROES.begin(), HEROES.end(), hero) != HEROES.end();
}

bool CampaignRewards::is_slot_kind(const std::string& kind) {
  return std::find(SLOT_KINDS.begin(), SLOT_KINDS.end(), kind) != SLOT_KINDS.end();
}
