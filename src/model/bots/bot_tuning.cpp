/*
 * Turns three JSON tables into card powers, stat weights and strategy builds, and answers lookups
 * on them. load() joins the content folder to the paths, load_files() reads them and from_dicts()
 * picks out the usable parts, so one bad file leaves the other tables intact.
 */
#include "model/bots/bot_tuning.h"

#include "core/file_io.h"
#include "core/path_text.h"

namespace {

// Null for a file that is missing, unreadable or no JSON.
Dict read_json(const std::string& path) {
  // A failed parse returns a new null value, never what was partly read.
  const FileReadResult file = FileIO::read(path);
  Dict out;
  if (!file.ok || !parse_dict(file.data, out)) return Dict();
  return out;
}

}  // namespace

BotTuning BotTuning::from_dicts(const Dict& card_power, const Dict& power_model, const Dict& strategies) {
  BotTuning t;
  const Dict& power = dict::get(card_power, "power");
  // Entries that are not numbers are left out and later look like cards without a power.
  if (power.is_object())
    for (auto it = power.begin(); it != power.end(); ++it)
      if (it.value().is_number()) t._power[it.key()] = it.value().get<double>();
  const Dict& weights = dict::get(power_model, "weights");
  if (weights.is_object()) {
    // Each weight falls back to its default by itself.
    t._w_attack = dict_double(weights, "attack", DEFAULT_W_ATTACK);
    t._w_health = dict_double(weights, "health", DEFAULT_W_HEALTH);
  }
  // The strategy file is a list, or an object holding it under "strategies".
  const Dict& list = strategies.is_object() ? dict::get(strategies, "strategies") : strategies;
  if (list.is_array()) t._builds.assign(list.begin(), list.end());
  return t;
}

BotTuning BotTuning::load_files(const std::string& card_power_path, const std::string& power_model_path,
                                const std::string& builds_path) {
  return from_dicts(read_json(card_power_path), read_json(power_model_path), read_json(builds_path));
}

std::shared_ptr<const BotTuning> BotTuning::load(const std::string& content_root) {
  return std::make_shared<const BotTuning>(load_files(PathText::join(content_root, CARD_POWER_PATH),
                                                      PathText::join(content_root, POWER_MODEL_PATH),
                                                      PathText::join(content_root, BUILDS_PATH)));
}

double BotTuning::card_power(const CardData* card) const {
  if (!card) return -1.0;
  const auto it = _power.find(card->id);
  // Zero is a real measurement, so absence needs a negative value.
  return it == _power.end() ? -1.0 : it->second;
}

double BotTuning::stat_power(const CardData* card) const {
  // With the default weights a 4/6 card gives 4 * 1.0 + 6 * 0.5 = 7.
  if (!card) return 0.0;
  return card->base_attack * _w_attack + card->base_health * _w_health;
}
