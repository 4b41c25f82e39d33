#pragma once
// The keywords and statuses a player can see on a creature: which raw tag or
// status shows as which badge, and the badge's name.
#include <string>
#include <vector>

class I18nManager;

// The texts are read from the i18n each function is given (null: none).
class StatusCatalog {
 public:
  // Badge keys in display order; a badge's rank is its index here.
  static const std::vector<std::string> ORDER;
  // Rank of keys outside ORDER (they sort after every ranked badge).
  static constexpr int UNRANKED = 25;
  // Badge colour as "#rrggbb" (lower-case hex), the default for unknown keys.
  static constexpr const char* DEFAULT_COLOR = "#a6adbf";

  // "icon_status_<key>": the UI asset key of the badge's art.
  static std::string asset_key(const std::string& key);
  static std::string color_of(const std::string& key);
  static int order_of(const std::string& key);
  // The localised "keyword.<key>.desc", "" when there is none.
  static std::string description(const I18nManager* i18n, const std::string& key);
  // Every badge name mentioned in the text, wrapped in bold colour markup.
  static std::string highlight_keywords(const I18nManager* i18n, const std::string& text);
  // The badge keys whose names the text mentions, in rank order, each once.
  static std::vector<std::string> mentioned_keywords(const I18nManager* i18n, const std::string& text);

  // The badge key of a tag or status; "" for a value that never shows.
  static std::string badge_key(const std::string& raw);
  // The localised "keyword.<key>.name", else the built-in name in i18n's
  // language (Russian or English), else the key written as words.
  static std::string display_name(const I18nManager* i18n, const std::string& key);
};
