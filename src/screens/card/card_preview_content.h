#pragma once
// What the card inspection popup shows for a card, and in which order: the
// description record (a printed card, or a widget with its live state), the
// left column's texts and the rules list. Kept apart from the popup's widgets
// so the order of sections, the buy gain and the glossary are checked without
// a screen.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "core/dict_fwd.h"
#include "screens/card/card_inspection_sources.h"

class CardData;
class CardDatabase;
class CardUI;
class FactionDatabase;
class I18nManager;

// One row of a strategy hint: the strategy, its tier and whether the card is core in it.
struct StrategyHintRow {
  std::string id;
  std::string name;
  std::string tier;
  double win_rate = -1.0;
  bool core = false;
};

// One line of the rules list. Text is Qt rich text (HTML).
struct PreviewLine {
  enum Kind { RULE, KEYWORD, SECTION, GLOSSARY, NOTE };
  Kind kind = RULE;
  QString html;
  std::string plain;       // the line without markup, for tests and the tooltip
  std::string badge_key;   // a round status badge beside the line
  bool badge_granted = false;
  bool badge_active = true;
  QString badge_count;
  int ability_index = -1;  // the ability of an ability line (its inline chip)
};

// The left column's texts.
struct PreviewLeft {
  QString title;
  QString faction_name;   // empty: the faction row hides
  std::string faction_id;
  bool show_tier = false;
  int finish_tier = 0;
  QString tier_text, cost_text, attack_text, health_text;  // rich text
  QString squad_caption;  // empty: hidden
  int stack_count = 1;
  int health = 0, max_health = 1;
  bool live = false;
  QString lore;
  int lore_px = 14;
};

class CardPreviewContent {
 public:
  static constexpr const char* GOLD = "#ebc861";
  static constexpr const char* PALE_GOLD = "#c9b07a";
  static constexpr const char* BLOOD_RED = "#d8303a";
  static constexpr int LORE_SMALL_FROM_CHARS = 200;
  static constexpr int LORE_FONT_NORMAL = 14;
  static constexpr int LORE_FONT_SMALL = 12;

  // What the rules list may ask of the match; empty answers outside one.
  struct Context {
    bool in_match = false;
    const PlayerTally* tally = nullptr;  // the local player's tally
    const CardStrategyHints* hints = nullptr;
    // The catalogues it reads; unset, the built-in fallback texts, the
    // faction ids and no printed card to weigh buffs against.
    const I18nManager* i18n = nullptr;
    const FactionDatabase* factions = nullptr;
    const CardDatabase* cards = nullptr;
  };

  static Dict card_to_dictionary(const CardData& card, int live_attack = -1, int live_health = -1,
                                 const I18nManager* i18n = nullptr);
  static Dict card_ui_to_dictionary(const CardUI& widget);
  // The stats a tavern card would gain from its play abilities if bought now.
  static std::pair<int, int> buy_gain(const Dict& abilities, const PlayerTally* tally, int blood_cost);
  // Mutation id -> count, in the order of the statuses.
  static std::vector<std::pair<std::string, int>> mutation_counts(const Dict& statuses);

  static PreviewLeft left_column(const Dict& record, const Context& context);
  static std::vector<PreviewLine> rules_lines(const Dict& record, const Context& context);
  // The rules lines of a card (the hover tooltip's), localised text first.
  static std::vector<std::string> ability_lines(const CardData* card, const I18nManager* i18n,
                                                const CardDatabase* cards = nullptr);
  // The hint line of a strategy row, as BBCode.
  static std::string hint_line(const StrategyHintRow& row, const I18nManager* i18n);

  // Game markup ([b], [i], [color=#..]) as Qt rich text; other text escaped.
  static QString bbcode_to_html(const std::string& text);
  static std::string strip_bbcode(const std::string& text);
  // "{title}: {text}" with the title in bold gold and the keywords highlighted.
  static std::string title_format(const std::string& title, const std::string& text, const I18nManager* i18n);
};
