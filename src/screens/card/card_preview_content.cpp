/*
 * Turns a card into the texts of its preview. A card, or a card widget with its live stats, is
 * first flattened into a Dict record, and left_column and rules_lines then read only that record
 * and the Context. The presence of live_statuses in the record marks a unit in play and switches
 * on what depends on it, such as damaged health and the buffs. Rules are written with a small set
 * of BBCode tags, and make_line turns each into an HTML and a plain form at the end.
 */
#include "screens/card/card_preview_content.h"

#include <QFile>
#include <algorithm>
#include <set>

#include "core/outside_values.h"
#include "core/paths.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/combat/combat_effects.h"
#include "model/data/ability_data.h"
#include "model/data/ability_text.h"
#include "model/data/card_data.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "model/data/status_catalog.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/status_badge_bar.h"
#include "services/app/content_scope.h"

namespace {

std::string tr(const I18nManager* i18n, const std::string& key, const std::string& fallback,
               const Dict& params = Dict::object()) {
  return card_t(i18n, key, params, fallback).toStdString();
}

// A missing key or a value that isn't an array gives an empty list, and elements of another type
// are skipped, so callers need no checks of their own.
std::vector<std::string> str_list(const Dict& record, const char* key) {
  std::vector<std::string> out;
  auto it = record.find(key);
  if (it == record.end() || !it->is_array()) return out;
  for (const Dict& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::vector<Dict> dict_list(const Dict& record, const char* key) {
  std::vector<Dict> out;
  auto it = record.find(key);
  if (it == record.end() || !it->is_array()) return out;
  for (const Dict& v : *it)
    if (v.is_object()) out.push_back(v);
  return out;
}

// Gives an empty object when there are no statuses, so callers can look up keys without a test.
// Whether the record is live has to be asked of the record itself, as the two cases look alike
// here.
Dict statuses_of(const Dict& record) {
  auto it = record.find("live_statuses");
  return it != record.end() && it->is_object() ? *it : Dict::object();
}

std::string colored(const char* colour, const std::string& text) {
  return std::string("[color=") + colour + "]" + text + "[/color]";
}

// The first existing file among packaged candidates, as an 18 px inline image.
std::string icon_tag(const std::vector<std::string>& candidates) {
  // The order of the candidates is the order of preference. The tag ends in a space to part it
  // from the label, and with no file found the result is empty and the label stands alone. This is
  // finished HTML: passed through make_line it would be escaped and shown as text.
  for (const std::string& rel : candidates) {
    const std::string path = Paths::content_path(rel);
    if (QFile::exists(QString::fromStdString(path))) return "<img src=\"" + path + "\" width=18 height=18> ";
  }
  return "";
}

// A title "Shield" with the detail "2" becomes "Shield (2)".
std::string keyword_line(const StatusBadgeEntry& e) {
  std::string name = e.title.toStdString();
  if (!e.detail.isEmpty()) name += " (" + e.detail.toStdString() + ")";
  return name;
}

// Both forms come from the same marked-up text, so what is drawn and what is read as plain text
// can't drift apart.
PreviewLine make_line(PreviewLine::Kind kind, const std::string& bb) {
  PreviewLine l;
  l.kind = kind;
  l.html = CardPreviewContent::bbcode_to_html(bb);
  l.plain = CardPreviewContent::strip_bbcode(bb);
  return l;
}

// Adds the heading unconditionally, so callers first make sure that lines will follow it.
void section(std::vector<PreviewLine>& out, const I18nManager* i18n, const std::string& key,
             const std::string& fallback) {
  out.push_back(make_line(PreviewLine::SECTION, tr(i18n, key, fallback)));
}

// Takes surrounding blanks, one leading minus and digits; a plus sign, a lone minus or an empty
// string fails. On failure out keeps its value, and buy_gain relies on that for its default step.
bool parse_int(const std::string& raw, int& out) {
  const std::string s = text::trim(raw);
  if (s.empty()) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9' || v > 1000000000) return false;
    v = v * 10 + (s[i] - '0');
  }
  out = static_cast<int>(s[0] == '-' ? -v : v);
  return true;
}

// Counts characters by skipping UTF-8 continuation bytes, so "é" is one though it takes two bytes.
// Counting bytes would move lore in non-Latin scripts to the small font far too early.
size_t utf8_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Without a tally the count is 0, so the callers can pass a null one.
int per_count_value(const PlayerTally* tally, const std::string& key) { return tally ? tally->tally_value(key) : 0; }

}  // namespace

// ------------------------------------------------------------------ records

Dict CardPreviewContent::card_to_dictionary(const CardData& card, int live_attack, int live_health,
                                             const I18nManager* i18n) {
  // Without texts: the record's own name and no lore.
  Dict d = Dict::object();
  d["id"] = card.id;
  d["card_name"] = card.get_display_name(i18n);
  d["faction"] = card.faction;
  d["cost"] = card.cost;
  d["tier"] = std::min(card.tier, 6);
  d["not_sold_in_tavern"] = card.not_sold_in_tavern;
  d["is_consumable"] = card.is_consumable;
  d["base_attack"] = card.base_attack;
  d["base_health"] = card.base_health;
  d["max_health"] = card.max_health;
  // A negative live value means there is none and the printed one is used. Zero is a real value
  // and is kept.
  d["attack"] = live_attack >= 0 ? live_attack : card.base_attack;
  d["health"] = live_health >= 0 ? live_health : card.base_health;
  d["tags"] = card.tags;
  d["lore"] = card.get_lore_text(i18n);
  Dict abilities = Dict::array();
  // rules_lines reads these back with AbilityData::from_dictionary, so the two conversions have to
  // stay in step.
  for (const AbilityData& a : card.abilities) abilities.push_back(a.to_effect_dictionary());
  d["abilities"] = abilities;
  d["blood_cost"] = card.blood_cost;
  d["is_unique"] = card.is_unique;
  d["one_on_board"] = card.one_on_board;
  d["copies_per_match"] = card.copies_per_match;
  return d;
}

Dict CardPreviewContent::card_ui_to_dictionary(const CardUI& w) {
  if (!w.card_data) return Dict::object();
  const ContentRefs content = ContentScope::of(&w);
  Dict d = card_to_dictionary(*w.card_data, w.attack, w.health, content.i18n);
  // The widget's record carries the unit's current maximum health.
  d["max_health"] = std::max(w.card_data->max_health, w.card_data->base_health);
  if (const CardDatabase* db = content.cards) {
    // The tags are taken from the printed card where the database has it, while live_tags holds
    // the widget's current ones. StatusBadgeBar::collect receives both lists, and rules_lines
    // sorts the badges by their granted flag.
    if (CardPtr printed = db->get_card(w.card_data->id)) d["tags"] = printed->tags;
  }
  d["live_tags"] = w.tags;
  // Written even when empty, because the mere presence of this key is what makes the record live
  // for left_column and rules_lines.
  d["live_statuses"] = w.statuses.is_object() ? w.statuses : Dict::object();
  Dict poison = Dict::array();
  for (const Dict& p : w.poison_stacks) poison.push_back(p);
  d["poison_stacks"] = poison;
  d["stack_count"] = w.stack_count;
  const CardZone* zone = w.enclosing_zone();
  d["in_tavern"] = zone && zone->zone_type() == CardZone::SHOP;
  return d;
}

// Sums what the card's own ON_PLAY buffs would add if it were bought now. The rule in "per" reads
// kind:step:cap. With "fallen:3:4", a value of "1/2" and 10 fallen, 10 / 3 gives 3 times, so
// +3/+6; with 20 fallen the 6 times are cut to 4, so +4/+8.
std::pair<int, int> CardPreviewContent::buy_gain(const Dict& abilities, const PlayerTally* tally, int blood_cost) {
  int atk = 0, hp = 0;
  if (!abilities.is_array()) return {0, 0};
  for (const Dict& a : abilities) {
    if (!a.is_object()) continue;
    if (dict_str(a, "trigger", "") != "ON_PLAY" || dict_str(a, "effect", "") != "BUFF_STATS") continue;
    if (text::upper(dict_str(a, "target", "SELF")) != "SELF") continue;
    const std::vector<std::string> parts = text::split(text::lower(text::trim(dict_str(a, "per", ""))), ':');
    if (parts.size() < 2 || (parts[0] != "fallen" && parts[0] != "blood")) continue;
    int count = std::max(0, per_count_value(tally, parts[0]));
    // The card's own blood cost counts as already spilled. With "blood:3", a tally of 4 and a cost
    // of 2, that is 6 / 3 = 2 times instead of 1.
    if (parts[0] == "blood") count += std::max(0, blood_cost);
    int step = 1, cap = 0;
    parse_int(parts[1], step);
    // An unreadable step stays 1, and a step of zero or less is raised to 1, which also rules out
    // a division by zero.
    int times = count / std::max(1, step);
    // A cap that is missing, unreadable or not positive means no cap.
    if (parts.size() > 2 && parse_int(parts[2], cap) && cap > 0) times = std::min(times, cap);
    std::string value = dict_str(a, "string_value", "");
    if (value.empty()) value = dict_str(a, "value", "");
    const std::vector<std::string> stats = text::split(value, '/');
    // Only a pair such as "1/2" counts; an ability with any other value is skipped and the rest
    // are still summed.
    if (stats.size() != 2) continue;
    int sa = 0, sh = 0;
    if (!parse_int(stats[0], sa) || !parse_int(stats[1], sh)) continue;
    atk += sa * times;
    hp += sh * times;
  }
  return {atk, hp};
}

std::vector<std::pair<std::string, int>> CardPreviewContent::mutation_counts(const Dict& statuses) {
  std::vector<std::pair<std::string, int>> out;
  if (!statuses.is_object()) return out;
  const std::string prefix = CombatEffects::MUTATION_STATUS_PREFIX;
  for (auto it = statuses.begin(); it != statuses.end(); ++it) {
    // rfind with position 0 tests whether the key starts with the prefix. The prefix is then cut
    // off, leaving the bare id that rules_lines compares with the badge keys.
    if (it.key().rfind(prefix, 0) != 0 || !it->is_number()) continue;
    // Where whole_in gives no number the count becomes 0, and the entry is dropped along with the
    // real zeros.
    const int n = static_cast<int>(dict::whole_in(*it, 0, sat::LIMIT).value_or(0));
    if (n > 0) out.emplace_back(it.key().substr(prefix.size()), n);
  }
  return out;
}

// ------------------------------------------------------------------ left column

PreviewLeft CardPreviewContent::left_column(const Dict& record, const Context& ctx) {
  PreviewLeft left;
  const I18nManager* i18n = ctx.i18n;
  const std::string id = text::trim(dict_str(record, "id", ""));
  std::string name = text::trim(dict_str(record, "card_name", ""));
  left.title = QString::fromStdString(name.empty() ? id : name);

  const std::string fid = FactionDatabase::resolve_in(ctx.factions, dict_str(record, "faction", ""));
  // For a neutral or unresolved faction both faction fields stay empty. Without a database the id
  // itself serves as the name.
  if (!fid.empty() && fid != FactionDatabase::NEUTRAL_ID) {
    left.faction_id = fid;
    const FactionDatabase* db = ctx.factions;
    left.faction_name = QString::fromStdString(db ? db->get_display_name(fid) : fid);
  }

  const int tier = dict_int(record, "tier", 0);
  const bool sold = !dict_bool(record, "not_sold_in_tavern", false);
  // A card not sold in the tavern shows no tier even if it has one, and its finish_tier is then 0.
  left.show_tier = tier > 0 && sold;
  left.finish_tier = left.show_tier ? std::min(tier, 6) : 0;
  if (left.show_tier)
    left.tier_text = card_t(i18n, "ui.card_preview.tier", "Tier") + ": " + CardUI::tier_numeral(tier);

  const bool live = record.contains("live_statuses");
  // The printed stats stand in where the record has no current ones, so records without live
  // values work too. The maximum health falls back on the health just read.
  const int attack = dict_int(record, "attack", dict_int(record, "base_attack", 0));
  const int health = dict_int(record, "health", dict_int(record, "base_health", 0));
  const int max_health = dict_int(record, "max_health", health);
  left.live = live;
  left.health = health;
  left.max_health = std::max(1, max_health);
  left.stack_count = std::max(1, dict_int(record, "stack_count", 1));

  auto callout = [](const std::string& icon, const QString& label, const QString& value) {
    return QString::fromStdString(icon) + label + ": " + value;
  };
  left.cost_text = callout(icon_tag({"assets/ui/icon_gold.png", "assets/images/ui/icon_card_cost.png"}),
                           card_t(i18n, "ui.card_preview.cost", "Cost"), QString::number(dict_int(record, "cost", 0)));
  left.attack_text = callout(icon_tag({"assets/images/ui/icon_card_attack.png"}),
                             card_t(i18n, "ui.card_preview.attack", "Attack"), QString::number(attack));
  // Current and maximum are shown together only for a live unit below its maximum, as "3/5";
  // otherwise the health stands alone.
  const QString hp = live && health < max_health ? QString("%1/%2").arg(health).arg(max_health) : QString::number(health);
  left.health_text =
      callout(icon_tag({"assets/images/ui/icon_card_health.png"}), card_t(i18n, "ui.card_preview.hp", "Health"), hp);

  if (left.stack_count >= 2) {
    // The maximum health belongs to the whole squad and is divided in whole numbers: 20 health
    // among 3 creatures reads "×3, 6 HP each".
    left.squad_caption = card_t(i18n, "ui.card_preview.stack_bar",
                                Dict{{"count", left.stack_count}, {"hp", std::max(1, max_health) / left.stack_count}},
                                "×{count}, {hp} HP each");
  }

  std::string lore = text::trim(dict_str(record, "lore", ""));
  if (lore.empty()) lore = tr(i18n, "ui.card_preview.lore_unknown", "Nothing is known of this creature yet.");
  left.lore = QString::fromStdString(lore);
  // The length is taken from the text finally shown, so a translated placeholder is measured like
  // any lore.
  left.lore_px = utf8_length(lore) >= size_t(LORE_SMALL_FROM_CHARS) ? LORE_FONT_SMALL : LORE_FONT_NORMAL;
  return left;
}

// ------------------------------------------------------------------ rules list

std::string CardPreviewContent::title_format(const std::string& title, const std::string& body,
                                             const I18nManager* i18n) {
  // Only the body gets its keywords highlighted; the title has its own bold and colour. The
  // joining pattern is itself a translated text, so a language can set its own order and
  // punctuation.
  const std::string text = StatusCatalog::highlight_keywords(i18n, body);
  if (title.empty()) return text;
  return tr(i18n, "ability.title_line", "{title}: {text}",
            Dict{{"title", "[b]" + colored(GOLD, title) + "[/b]"}, {"text", text}});
}

std::vector<std::string> CardPreviewContent::ability_lines(const CardData* card, const I18nManager* i18n,
                                                           const CardDatabase* cards) {
  std::vector<std::string> out;
  if (!card) return out;
  const std::string key = "card." + card->id + ".ability";
  // A text written for the card replaces the generated lines altogether. If the key exists but
  // holds only blank lines, the list is empty and nothing is generated in its place.
  if (i18n && i18n->has_key(key)) {
    for (const std::string& raw : text::split(i18n->t(key), '\n')) {
      const std::string line = text::trim(raw);
      if (!line.empty()) out.push_back(line);
    }
    return out;
  }
  for (const AbilityData& a : card->abilities) {
    const std::string line = AbilityText(i18n, cards).for_ability(&a, card->is_consumable);
    if (!text::trim(line).empty()) out.push_back(line);
  }
  return out;
}

std::string CardPreviewContent::hint_line(const StrategyHintRow& row, const I18nManager* i18n) {
  const std::string role = row.core ? tr(i18n, "ui.card_preview.strategy_core", "core card")
                                    : tr(i18n, "ui.card_preview.strategy_support", "support");
  return "[b]" + row.name + "[/b] — " + role;
}

// Builds the list in the order it is shown, from abilities down to strategy hints. Sections with a
// heading are gathered or tested first, so that no heading stands above nothing.
std::vector<PreviewLine> CardPreviewContent::rules_lines(const Dict& record, const Context& ctx) {
  std::vector<PreviewLine> out;
  const I18nManager* i18n = ctx.i18n;
  const AbilityText texts(i18n, ctx.cards);
  const std::string id = text::trim(dict_str(record, "id", ""));
  const bool consumable = dict_bool(record, "is_consumable", false);
  const bool live = record.contains("live_statuses");
  const Dict statuses = statuses_of(record);
  const std::vector<std::string> tags = str_list(record, "tags");
  std::vector<std::string> live_tags = str_list(record, "live_tags");
  // A record without live tags is compared with its own printed tags, so no tag of it can differ
  // from the printed ones.
  if (live_tags.empty()) live_tags = tags;
  const std::vector<StatusBadgeEntry> badges =
      StatusBadgeBar::collect(i18n, live_tags, statuses, tags, dict_list(record, "poison_stacks"));
  const auto mutations = mutation_counts(statuses);
  // Mutations have a section of their own further down; this test keeps their badges from
  // appearing among the buffs as well.
  auto is_mutation = [&mutations](const std::string& key) {
    return std::any_of(mutations.begin(), mutations.end(), [&](const auto& m) { return m.first == key; });
  };
  // Anything but an array becomes an empty one, so the loops below and buy_gain can take it as it
  // is.
  const Dict abilities = record.contains("abilities") && record["abilities"].is_array() ? record["abilities"] : Dict::array();

  // 1. Ability lines.
  std::string rules_text;
  const std::string ability_key = "card." + id + ".ability";
  // The same precedence as in ability_lines. Lines from a written text belong to no single ability
  // and get no ability_index.
  if (i18n && i18n->has_key(ability_key)) {
    for (const std::string& raw : text::split(i18n->t(ability_key), '\n')) {
      const std::string line = text::trim(raw);
      if (line.empty()) continue;
      out.push_back(make_line(PreviewLine::RULE, StatusCatalog::highlight_keywords(i18n, line)));
      // Collected without markup, for the glossary to search for mentioned keywords later.
      rules_text += line + "\n";
    }
  } else {
    int index = 0;
    for (const Dict& a : abilities) {
      // Counted before anything is skipped, so the index is the ability's position in the record:
      // if the second of three has no text, the third line still carries 2.
      const int my_index = index++;
      if (!a.is_object()) continue;
      const AbilityData ability = AbilityData::from_dictionary(a);
      const std::string full = texts.for_ability(&ability, consumable);
      if (text::trim(full).empty()) continue;
      // Title and body are fetched apart so that the title can have its own colour. The full text
      // serves for the blank test above and for the glossary search.
      PreviewLine line = make_line(PreviewLine::RULE, title_format(texts.trigger_title(&ability, consumable),
                                                                   texts.body_for(&ability, consumable), i18n));
      line.ability_index = my_index;
      out.push_back(line);
      rules_text += full + "\n";
    }
  }

  // 2. Innate keyword lines.
  std::vector<std::string> glossary;
  for (const StatusBadgeEntry& e : badges) {
    // Gained keywords are left out here and listed under the buffs instead.
    if (e.granted) continue;
    PreviewLine line = make_line(PreviewLine::KEYWORD, "[b]" + colored(GOLD, keyword_line(e)) + "[/b]");
    line.badge_key = e.key;
    line.badge_active = e.active;
    line.badge_count = e.count;
    out.push_back(line);
    // The same key can come from more than one badge, and the glossary should explain it once. A
    // badge without a key has nothing to look up.
    if (!e.key.empty() && std::find(glossary.begin(), glossary.end(), e.key) == glossary.end())
      glossary.push_back(e.key);
  }

  // 3. Nothing to say.
  if (out.empty())
    out.push_back(make_line(PreviewLine::NOTE, "[i]" + tr(i18n, "ui.card_preview.no_abilities", "No abilities") + "[/i]"));

  // 4. Keyword glossary: own keywords first, then those the rules text mentions.
  for (const std::string& key : StatusCatalog::mentioned_keywords(i18n, rules_text))
    if (std::find(glossary.begin(), glossary.end(), key) == glossary.end()) glossary.push_back(key);
  // Gathered apart from the output, since keywords without a description are dropped and the
  // heading may turn out not to be needed.
  std::vector<PreviewLine> gloss_lines;
  for (const std::string& key : glossary) {
    const std::string desc = StatusCatalog::description(i18n, key);
    if (desc.empty()) continue;
    gloss_lines.push_back(make_line(PreviewLine::GLOSSARY, title_format(StatusCatalog::display_name(i18n, key), desc, i18n)));
  }
  if (!gloss_lines.empty()) {
    section(out, i18n, "ui.card_preview.keywords", "Keywords");
    out.insert(out.end(), gloss_lines.begin(), gloss_lines.end());
  }

  // 5-6. Counters and the buy gain, only during a match.
  if (ctx.in_match) {
    for (const char* kind : {"fallen", "blood"}) {
      // The counter called "blood" in the ability rules is kept under "spilled" among the
      // statuses.
      const std::string status_key = std::string(kind) == "fallen" ? "fallen" : "spilled";
      bool counts = false;
      for (const Dict& a : abilities)
        if (a.is_object() && text::lower(text::trim(dict_str(a, "per", ""))).rfind(std::string(kind) + ":", 0) == 0)
          counts = true;
      // The line appears only if some ability counts by this kind and the unit's statuses don't
      // hold the counter already.
      if (!counts || statuses.contains(status_key)) continue;
      // The bare tally, without the card's own blood cost, so this number can be lower than the
      // count buy_gain works with.
      const int n = per_count_value(ctx.tally, kind);
      out.push_back(make_line(PreviewLine::NOTE, colored(PALE_GOLD, tr(i18n, std::string("ui.card_preview.") + kind + "_now",
                                                                         "Now: {n}", Dict{{"n", n}}))));
    }
    // A unit live outside the shop gets no such line; only printed records and cards on offer do.
    if (!live || dict_bool(record, "in_tavern", false)) {
      const auto [atk, hp] = buy_gain(abilities, ctx.tally, dict_int(record, "blood_cost", 0));
      if (atk != 0 || hp != 0)
        out.push_back(make_line(PreviewLine::NOTE, colored(GOLD, tr(i18n, "ui.card_preview.buy_gain", "Bought now: +{atk}/+{hp}",
                                                                     Dict{{"atk", atk}, {"hp", hp}}))));
    }
  }

  // 7. Blood cost.
  const int blood = dict_int(record, "blood_cost", 0);
  if (blood > 0)
    out.push_back(make_line(PreviewLine::NOTE, colored(BLOOD_RED, tr(i18n, "ui.card_preview.blood_cost", "Blood cost: {value}",
                                                                      Dict{{"value", blood}}))));

  // 8. Limits.
  if (dict_bool(record, "is_unique", false))
    out.push_back(make_line(PreviewLine::NOTE, colored(PALE_GOLD, tr(i18n, "ui.card_preview.unique", "Unique"))));
  if (dict_bool(record, "one_on_board", false))
    out.push_back(make_line(PreviewLine::NOTE, colored(PALE_GOLD, tr(i18n, "ui.card_preview.one_on_board", "One on the board"))));
  const int copies = dict_int(record, "copies_per_match", 0);
  if (copies > 0)
    out.push_back(make_line(PreviewLine::NOTE, colored(PALE_GOLD, tr(i18n, "ui.card_preview.rare", "Rare: {count} per match",
                                                                      Dict{{"count", copies}}))));

  // 9. Squad size.
  const int creatures = std::max(1, dict_int(record, "stack_count", 1));
  if (creatures >= 2)
    out.push_back(make_line(PreviewLine::NOTE, colored(GOLD, tr(i18n, "ui.card_preview.stack", "Squad: {count} creatures",
                                                                 Dict{{"count", creatures}}))));

  // 10. Buffs: stats against the printed card, then gained keywords.
  std::vector<PreviewLine> buffs;
  const CardDatabase* db = ctx.cards;
  // The comparison needs a live record and the printed card. Without either, the stat lines are
  // left out and gained keywords can still follow.
  CardPtr printed = live && db ? db->get_card(id) : nullptr;
  if (printed) {
    // Squad stats are totals, so the printed ones are multiplied by the number of creatures. A
    // printed attack of 3 in a squad of 2 gives 6, and an attack of 8 reads "Attack 8 (6 +2)";
    // without the factor every squad would look buffed.
    const int expected_atk = printed->base_attack * creatures;
    const int expected_hp = std::max(printed->max_health, printed->base_health) * creatures;
    const int attack = dict_int(record, "attack", dict_int(record, "base_attack", 0));
    const int max_hp = dict_int(record, "max_health", dict_int(record, "health", 0));
    auto stat_line = [&](const char* key, const char* fallback, int value, int base) {
      const int delta = value - base;
      // to_string writes the minus itself, so only the plus has to be added.
      const std::string signed_delta = (delta > 0 ? "+" : "") + std::to_string(delta);
      buffs.push_back(make_line(PreviewLine::RULE,
                                tr(i18n, key, fallback, Dict{{"value", value}, {"base", base}, {"delta", signed_delta}})));
    };
    if (attack != expected_atk) stat_line("ui.card_preview.buff_attack", "Attack {value} ({base} {delta})", attack, expected_atk);
    if (max_hp != expected_hp)
      stat_line("ui.card_preview.buff_health", "Health {value} ({base} {delta})", max_hp, expected_hp);
  }
  for (const StatusBadgeEntry& e : badges) {
    if (!e.granted || is_mutation(e.key)) continue;
    const std::string desc = StatusCatalog::description(i18n, e.key);
    // With a description the keyword becomes the title of an explained line; without one its name
    // stands alone in the same bold gold.
    PreviewLine line = make_line(PreviewLine::KEYWORD, desc.empty() ? "[b]" + colored(GOLD, keyword_line(e)) + "[/b]"
                                                                    : title_format(keyword_line(e), desc, i18n));
    line.badge_key = e.key;
    line.badge_granted = true;
    line.badge_active = e.active;
    line.badge_count = e.count;
    buffs.push_back(line);
  }
  if (!buffs.empty()) {
    section(out, i18n, "ui.card_preview.buffs", "Buffs");
    out.insert(out.end(), buffs.begin(), buffs.end());
  }

  // 11. Mutations.
  if (!mutations.empty()) {
    section(out, i18n, "ui.card_preview.mutations", "Mutations");
    for (const auto& [mid, count] : mutations) {
      // The id serves as the name when there is no translation. The count is shown only from two
      // up, so a single mutation reads without "×1".
      const std::string name = tr(i18n, "mutation." + mid + ".name", mid);
      std::string bb = colored(GOLD, tr(i18n, "ui.card_preview.mutation", "Mutation “{name}”", Dict{{"name", name}}));
      if (count > 1) bb += " ×" + std::to_string(count);
      const std::string desc = StatusCatalog::description(i18n, mid);
      if (!desc.empty()) bb += " — " + title_format(StatusCatalog::display_name(i18n, mid), desc, i18n);
      out.push_back(make_line(PreviewLine::RULE, bb));
    }
  }

  // 12. Strategy hints.
  if (ctx.hints && ctx.hints->hints_enabled()) {
    // Hints are looked up by card id. An empty result leaves the heading out too.
    const std::vector<StrategyHintRow> rows = ctx.hints->hints_for(id);
    if (!rows.empty()) {
      section(out, i18n, "ui.card_preview.strategies", "Strategies");
      for (const StrategyHintRow& row : rows) out.push_back(make_line(PreviewLine::RULE, hint_line(row, i18n)));
    }
  }
  return out;
}

// ------------------------------------------------------------------ markup

namespace {

// Every piece of text that isn't a known tag passes through here, so characters such as < in a
// name or rule show up as themselves.
QString escape(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

}  // namespace

// Knows b, i and color; any other bracket stays as text. "[b]A<B[/b] [x]" becomes "<b>A&lt;B</b>
// [x]".
QString CardPreviewContent::bbcode_to_html(const std::string& text) {
  QString out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      const size_t close = text.find(']', i);
      if (close != std::string::npos) {
        const std::string tag = text.substr(i + 1, close - i - 1);
        QString html;
        if (tag == "b") html = "<b>";
        else if (tag == "/b") html = "</b>";
        else if (tag == "i") html = "<i>";
        else if (tag == "/i") html = "</i>";
        else if (tag == "/color") html = "</span>";
        else if (tag.rfind("color=", 0) == 0) {
          // The colour is parsed and written out again by QColor, so "red" becomes "#ff0000" and
          // the raw text of the tag doesn't get into the attribute.
          const QColor c(QString::fromStdString(tag.substr(6)));
          if (c.isValid()) html = "<span style=\"color:" + c.name() + "\">";
        }
        if (!html.isEmpty()) {
          out += html;
          i = close + 1;
          continue;
        }
      }
    }
    // The search starts one past i. When i is at a bracket that is no tag, that bracket becomes
    // part of the chunk; starting at i would find it again and the loop would not advance.
    const size_t next = text.find('[', i + 1);
    const std::string chunk = text.substr(i, next == std::string::npos ? std::string::npos : next - i);
    QString piece = escape(chunk);
    // Done after the escaping, which would otherwise turn the inserted <br> into visible text.
    piece.replace("\n", "<br>");
    out += piece;
    i = next == std::string::npos ? text.size() : next;
  }
  return out;
}

// The plain counterpart of bbcode_to_html: the tags go, their content stays, and unknown brackets
// are kept. "[b]Tier[/b] [x]" becomes "Tier [x]".
std::string CardPreviewContent::strip_bbcode(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      const size_t close = text.find(']', i);
      if (close != std::string::npos) {
        const std::string tag = text.substr(i + 1, close - i - 1);
        if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/color" || tag.rfind("color=", 0) == 0) {
          i = close + 1;
          continue;
        }
      }
    }
    // Copying byte by byte is harmless to UTF-8, because no byte of a multi-byte character can
    // equal a bracket.
    out.push_back(text[i++]);
  }
  return out;
}
