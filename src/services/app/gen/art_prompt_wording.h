#pragma once
// The wording of art prompts: hand-written visual briefs per card and style
// phrases per faction (packaged data/art_prompts.json, editor data), the soft
// wording that some cloud image models need, and the small text tests the
// prompt writers share.
#include <QString>
#include <map>
#include <utility>
#include <vector>

class ArtPromptWording {
 public:
  static constexpr const char* DATA_PATH = "data/art_prompts.json";
  static constexpr const char* SOFT_SUFFIX =
      " Tasteful, non-graphic fantasy art suitable for a teen-rated card game; figures are modestly clothed.";
  // Model ids beginning with one of these refuse graphic or religious words.
  static const std::vector<QString>& soft_model_prefixes();
  // The soft-wording rules in the order they apply: whole-word, any case.
  static const std::vector<std::pair<QString, QString>>& replacements();

  // file: the art prompt file; read on the first brief or style asked for.
  explicit ArtPromptWording(QString file);

  static bool needs_soft_wording(const QString& model_id);
  static QString soften(const QString& text);
  // "" when the file has no entry.
  QString card_brief(const QString& card_id) const;
  QString faction_style(const QString& faction) const;

  // Among Latin and Cyrillic letters, at least 40 % are Cyrillic.
  static bool is_mostly_cyrillic(const QString& text);
  // The words of an id: "card_fire-drake" -> "fire drake".
  static QString english_subject_from_id(const QString& asset_id);
  static bool is_whole_number(const QString& text);

 private:
  void load() const;

  QString _file;
  mutable bool _loaded = false;
  mutable std::map<QString, QString> _briefs, _styles;
};
