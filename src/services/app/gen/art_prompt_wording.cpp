/*
 * Supplies the wording for image prompts. Briefs and faction styles come from a JSON file that the
 * first lookup reads into two maps, which later lookups share. The static helpers need no file:
 * soften() swaps words through one regular expression built from the rule table, and the others
 * test or tidy short texts. soften() does not look at the model, so a caller asks
 * needs_soft_wording() first.
 */
#include "services/app/gen/art_prompt_wording.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/file_io.h"
#include "core/log.h"

namespace {

// All rules in one expression, one capture group per rule in table order. At
// each place the first rule that matches a whole word wins, which is what
// applying them one after another gives: no replacement holds a word that a
// later rule would match (a test holds the two ways equal over the pack).
struct SoftPattern {
  QRegularExpression all;
  // Entry g belongs to capture group g + 1, because group 0 is the whole match.
  std::vector<QString> replacement;
};

// Built on the first call and kept for the whole run, so the rules are joined and compiled once,
// not for each prompt.
const SoftPattern& soft_pattern() {
  static const SoftPattern pattern = [] {
    SoftPattern p;
    QString alternatives;
    for (const auto& [rule, replacement] : ArtPromptWording::replacements()) {
      if (!alternatives.isEmpty()) alternatives += u'|';
      // The index pairing holds only while a rule has no capture group of its own; inside a rule,
      // write (?:...) and not (...), or all later replacements shift by one.
      alternatives += "(" + rule + ")";
      p.replacement.push_back(replacement);
    }
    // The word boundaries apply to the whole group, so a rule that fits only the start of a word
    // fails: "demonstrate" stays as it is, while "Demon's" becomes "horned ember creature's".
    p.all = QRegularExpression("\\b(?:" + alternatives + ")\\b", QRegularExpression::CaseInsensitiveOption);
    p.all.optimize();
    return p;
  }();
  return pattern;
}

}  // namespace

const std::vector<QString>& ArtPromptWording::soft_model_prefixes() {
  static const std::vector<QString> prefixes{"meta/"};
  return prefixes;
}

// Both halves of a pair are used by position in soft_pattern(). The left half is regular
// expression source, so special characters need escaping there; the right half is inserted as
// plain text.
const std::vector<std::pair<QString, QString>>& ArtPromptWording::replacements() {
  static const std::vector<std::pair<QString, QString>> rules{
      {"succub(?:us|uses|i|s)", "winged enchantress"},
      {"demonic", "otherworldly horned"},
      {"demons", "horned ember creatures"},
      {"demon", "horned ember creature"},
      {"devils", "horned crimson overlords"},
      {"devil", "horned crimson overlord"},
      {"fiends", "imps"},
      {"fiend", "imp"},
      {"hellfire", "emberfire"},
      {"hellish", "volcanic"},
      {"hell", "volcanic underworld"},
      {"infernal", "volcanic"},
      {"satan(?:ic|ist|ists)?", "dark overlord"},
      {"cultists", "robed acolytes"},
      {"cultist", "robed acolyte"},
      {"cults?", "secret order"},
      {"worship(?:s|ped|ping|pers)?", "revere"},
      {"bloodied|bloody|bloodstained", "crimson"},
      {"blood", "crimson light"},
      {"flesh", "living mass"},
      {"gore|gory|guts|entrails|viscera", "shadow"},
      {"corpses?", "fallen"},
      {"dead", "fallen"},
      {"deaths?", "doom"},
      {"dying", "fading"},
      {"dies", "falls"},
      {"die", "fall"},
      {"kill(?:s|ed|ing)?", "defeat"},
      {"slaughter(?:s|ed)?", "battle"},
      {"murder(?:s|ed)?", "defeat"},
      {"victims?", "foe"},
      {"sacrific(?:e|es|ed|ial)", "offering"},
      {"tortur(?:e|es|ed)", "torment"},
      {"wounds?", "strike"},
      {"poison(?:s|ed|ous)?", "toxic mist"},
      {"plague", "miasma"},
      {"seductive|sexy|lustful|lust|naked|nude", "elegant"},
  };
  return rules;
}

ArtPromptWording::ArtPromptWording(QString file) : _file(std::move(file)) {}

// The id is lowered before the comparison, so the prefixes must be lower case: " Meta/muse-image"
// matches "meta/".
bool ArtPromptWording::needs_soft_wording(const QString& model_id) {
  const QString id = model_id.trimmed().toLower();
  for (const QString& prefix : soft_model_prefixes())
    if (id.startsWith(prefix)) return true;
  return false;
}

// Copies the text between matches unchanged and puts the rule's replacement in place of each
// match. "Dead demons" becomes "fallen horned ember creatures"; the case of the replaced word is
// not carried over.
QString ArtPromptWording::soften(const QString& text) {
  const SoftPattern& p = soft_pattern();
  QString out;
  out.reserve(text.size() + 64);
  // End of the last match, and so the start of the text not yet copied.
  qsizetype at = 0;
  QRegularExpressionMatchIterator it = p.all.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(at, m.capturedStart() - at);
    // A group that took no part in the match reports start -1, so the first group with a real
    // start names the rule that matched.
    for (size_t g = 0; g < p.replacement.size(); ++g)
      if (m.capturedStart(int(g) + 1) >= 0) {
        out += p.replacement[g];
        break;
      }
    at = m.capturedEnd();
  }
  // The tail after the last match, or the whole text when nothing matched.
  out += QStringView(text).mid(at);
  return out;
}

void ArtPromptWording::load() const {
  if (_loaded) return;
  // Set before the read, so a missing or malformed file is tried once; after that the lookups find
  // empty maps and return "".
  _loaded = true;
  const FileReadResult file = FileIO::read(_file.toStdString());
  if (!file.ok) return;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(file.data));
  if (!doc.isObject()) {
    Log::warning("ArtPromptWording: '" + _file.toStdString() + "' is not a JSON object.");
    return;
  }
  // A section that is absent or not an object gives an empty object and adds nothing; entries that
  // are not strings are skipped.
  auto fill = [](const QJsonValue& v, std::map<QString, QString>& into, bool lower) {
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      if (it.value().isString()) into[lower ? it.key().toLower() : it.key()] = it.value().toString();
  };
  // Card ids keep their case, while faction names are lowered here to match the lowered lookup in
  // faction_style().
  fill(doc.object().value("cards"), _briefs, false);
  fill(doc.object().value("factions"), _styles, true);
}

QString ArtPromptWording::card_brief(const QString& card_id) const {
  load();
  auto it = _briefs.find(card_id.trimmed());
  return it == _briefs.end() ? QString() : it->second.trimmed();
}

QString ArtPromptWording::faction_style(const QString& faction) const {
  load();
  auto it = _styles.find(faction.trimmed().toLower());
  return it == _styles.end() ? QString() : it->second.trimmed();
}

// Digits, spaces and punctuation count for neither side. Four Cyrillic and six Latin letters give
// 0.4 and pass; a text without letters gives false, which also avoids dividing by zero.
bool ArtPromptWording::is_mostly_cyrillic(const QString& text) {
  int latin = 0, cyrillic = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) ++latin;
    else if (u >= 1024 && u <= 1279) ++cyrillic;
  }
  const int letters = latin + cyrillic;
  return letters > 0 && double(cyrillic) / letters >= 0.4;
}

// Drops one leading "card_" or "hero_" and turns separators into single spaces: "hero_Fire--drake"
// becomes "fire--drake", "fire__drake", "fire_drake" and then "fire drake".
QString ArtPromptWording::english_subject_from_id(const QString& asset_id) {
  QString s = asset_id.trimmed().toLower();
  if (s.startsWith("card_")) s.remove(0, 5);
  else if (s.startsWith("hero_")) s.remove(0, 5);
  s.replace(u'-', u'_');
  static const QRegularExpression runs("_+");
  s.replace(runs, "_");
  s.replace(u'_', u' ');
  return s.trimmed();
}

// Tests the form only, not the size, so a match may still be too large for an int. "+7" passes;
// "", "-" and "1.5" do not.
bool ArtPromptWording::is_whole_number(const QString& text) {
  static const QRegularExpression number("^[+-]?[0-9]+$");
  return number.match(text.trimmed()).hasMatch();
}
