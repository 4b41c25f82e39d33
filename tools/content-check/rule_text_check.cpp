#include "rule_text_check.h"

#include <optional>
#include <regex>

#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/ability_text.h"
#include "data/card_database.h"
#include "data/content.h"
#include "data/faction_database.h"
#include "data/i18n_manager.h"

const std::vector<std::string> RuleTextCheck::LANGUAGES = {"ru", "en"};

namespace {

// What a missing text falls back to, and what a broken one leaves behind.
const std::vector<std::regex>& flaw_patterns() {
  static const std::vector<std::regex> patterns = {
      // Locale keys ("ability.effect.HEAL", "card.card_x.name").
      std::regex(R"(\b(ability|card|keyword|faction|hero|skill)\.[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)*)"),
      // Trigger, effect and target keys ("ON_PLAY", "PASSIVE").
      std::regex(R"(\b[A-Z][A-Z0-9_]{3,}\b)"),
      // A condition, filter or per token as written ("streak:4", "limit:x:round").
      std::regex(R"(\b[a-z_]+:[A-Za-z0-9_])"),
      // A card id where a card's name belongs.
      std::regex(R"(\b(new_)?card_[A-Za-z0-9_]+)"),
      // A placeholder nobody filled.
      std::regex(R"(\{[A-Za-z_][A-Za-z0-9_]*\})"),
      // Plural forms that were never split.
      std::regex(R"(\|)"),
  };
  return patterns;
}

}  // namespace

std::vector<std::string> RuleTextCheck::flaws(const std::string& text) {
  std::vector<std::string> out;
  // Each find is blanked out, so a key is reported once and not again for the words inside it.
  std::string rest = text;
  for (const std::regex& pattern : flaw_patterns()) {
    const std::string scanned = rest;
    for (auto it = std::sregex_iterator(scanned.begin(), scanned.end(), pattern); it != std::sregex_iterator();
         ++it) {
      const std::string found = it->str();
      rest.replace(static_cast<size_t>(it->position()), found.size(), found.size(), ' ');
      bool seen = false;
      for (const std::string& f : out) seen = seen || f == found;
      if (!seen) out.push_back(found);
    }
  }
  return out;
}

int RuleTextCheck::print_all(const std::string& root, std::ostream& out, int status) {
  if (status == 2) return status;
  // The checker has already reported what the loaders say; only the texts matter here.
  std::optional<LogCapture> quiet;
  quiet.emplace();
  FactionDatabase factions;
  factions.load_from_json(Paths::join(root, "data/factions.json"));
  I18nSetup setup;
  setup.locale_dir = Paths::join(root, I18nManager::LOCALE_DIR);
  setup.story_dir = Paths::join(setup.locale_dir, "story");
  setup.settings_path = "/dev/null";
  setup.system_locale = SystemLocale::from_name("ru_RU");
  I18nManager i18n(setup);
  CardDatabase cards;
  cards.load_database_from_json(Paths::join(root, "data/cards.json"));
  quiet.reset();
  Content::set_factions(&factions);
  Content::set_i18n(&i18n);
  Content::set_cards(&cards);

  int flawed = 0;
  for (const std::string& lang : LANGUAGES) {
    i18n.switch_language(lang, false);
    out << "rule text [" << lang << "]\n";
    for (const CardPtr& card : cards.all_cards()) {
      const std::string composed = AbilityText::for_card(card.get());
      if (composed.empty()) continue;
      out << card->id << ":\n";
      for (const std::string& line : text::split(composed, '\n')) out << "  " << line << "\n";
      const std::vector<std::string> found = flaws(composed);
      if (found.empty()) continue;
      ++flawed;
      out << "data/cards.json: error: RuleText: card '" << card->id << "' [" << lang
          << "] shows " << text::join(found, ", ") << "\n";
    }
  }
  Content::clear();
  out << "rule text of " << cards.all_cards().size() << " cards in " << LANGUAGES.size() << " languages: " << flawed
      << (flawed == 1 ? " flawed text" : " flawed texts") << "\n";
  if (status != 0) return status;
  return flawed > 0 ? 1 : 0;
}
