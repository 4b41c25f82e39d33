/*
 * Checks the trials file and the guided match against the loaded cards, factions and text tables.
 * run reads the file, hands each trial that has an id to check_trial, and then checks the guided
 * match once. The need_ helpers test one requirement each and report through Out, which appends to
 * the Result being built. Faults inside a trial do not stop the run, but an absent or malformed
 * file ends it before the guided match is looked at.
 */
#include "trials_check.h"

#include <set>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "services/app/tutorial_state.h"

namespace {

const char* const LANGUAGES[] = {"ru", "en"};

// Holds a reference to the Result of run, so the helpers add findings directly and return nothing.
struct Out {
  TrialsCheck::Result& r;
  void error(const std::string& text) { r.findings.push_back({LogLevel::Error, "TrialsCheck: " + text}); }
};

// Text made only of whitespace counts as missing, because it is trimmed before the test.
bool has_text(const I18nManager& i18n, const std::string& lang, const std::string& key) {
  return !text::trim(i18n.get_text_in(lang, key)).empty();
}

// Tests each language separately, so a key without text in both gives two findings.
void need_text(Out& out, const I18nManager& i18n, const std::string& who, const std::string& key) {
  for (const char* lang : LANGUAGES)
    if (!has_text(i18n, lang, key)) out.error(who + " has no '" + lang + "' text for '" + key + "'.");
}

// An unknown card is reported alone: the return skips the art test, which would only repeat the
// same mistake.
void need_art(Out& out, const std::string& root, const CardDatabase& cards, const std::string& who, const std::string& id) {
  if (!cards.get_card(id)) {
    out.error(who + " shows card '" + id + "', which is not a card of the pack.");
    return;
  }
  const std::string png = "assets/images/cards/" + id + ".png";
  if (!FileIO::is_readable_file(Paths::join(root, png))) out.error(who + " shows card '" + id + "', which has no art " + png + ".");
}

void check_trial(Out& out, const std::string& root, const Dict& trial, const CardDatabase& cards,
                 const FactionDatabase& factions, const I18nManager& i18n) {
  const std::string id = text::trim(dict_str(trial, "id"));
  const std::string who = "trial '" + id + "'";
  for (const char* board : {"player_board", "enemy_board"}) {
    const Dict& list = dict::get(trial, board);
    // A board that is missing or null is allowed; any other value that is not an array is an
    // error.
    if (list.is_null()) continue;
    if (!list.is_array()) {
      out.error(who + " has a " + board + " that is not a list.");
      continue;
    }
    for (const Dict& card : list) {
      // An entry that is not a string becomes an empty id for the lookup, and the message then
      // shows its JSON instead: a bare 7 is reported as '7'.
      const std::string cid = card.is_string() ? card.get<std::string>() : "";
      if (!cards.get_card(cid)) out.error(who + " puts '" + (cid.empty() ? card.dump() : cid) + "' on its " + board + ", which is not a card of the pack.");
    }
  }
  for (const char* key : {"player_faction", "enemy_faction"}) {
    const std::string raw = text::trim(dict_str(trial, key));
    if (raw.empty()) continue;
    // The resolved id must still be found among the pack's factions to count as known. The message
    // quotes the name as written, so it can be searched for in the file.
    const std::string resolved = factions.resolve_id(raw);
    bool known = false;
    for (const Dict& f : factions.all_factions()) known = known || dict_str(f, "id") == resolved;
    if (!known) out.error(who + " names the " + key + " '" + raw + "', which is not a faction of the pack.");
  }
  const std::string art = text::trim(dict_str(trial, "art"));
  if (!art.empty()) need_art(out, root, cards, who, art);
  for (const char* part : {"title", "blurb"}) {
    // A title or blurb written as a string in the trial itself needs no table text. Otherwise the
    // key is built from the id: trial "x1" needs "ui.menu.challenge.x1.title" in both languages.
    if (dict::get(trial, part).is_string()) continue;
    need_text(out, i18n, who, "ui.menu.challenge." + id + "." + part);
  }
}

}  // namespace

TrialsCheck::Result TrialsCheck::run(const std::string& root, const CardDatabase& cards,
                                     const FactionDatabase& factions, const I18nManager& i18n) {
  Result result;
  Out out{result};
  const FileReadResult file = FileIO::read(Paths::join(root, FILE), 1 << 20);
  // Only absence returns quietly with present false. A file that exists but cannot be read goes on
  // to the error below.
  if (!file.exists) return result;
  result.present = true;
  Dict data;
  // The order matters: data is filled by parse_dict, and its "trials" member is looked up only
  // once it is known to be an object.
  if (!file.ok || !parse_dict(file.data, data) || !data.is_object() || !dict::get(data, "trials").is_array()) {
    out.error(std::string(FILE) + " is not an object with a list of trials.");
    result.detail = "unreadable";
    return result;
  }
  int count = 0;
  for (const Dict& trial : data["trials"]) {
    if (!trial.is_object() || text::trim(dict_str(trial, "id")).empty()) {
      out.error("an entry of " + std::string(FILE) + " has no id; the game skips it.");
      continue;
    }
    // Counts trials that have an id, including those with findings; entries skipped above are left
    // out of the detail text.
    ++count;
    check_trial(out, root, trial, cards, factions, i18n);
  }
  // The guided match opens the challenges: its tile card and the coach's texts.
  const std::string tutorial = "the guided match's tile";
  need_art(out, root, cards, tutorial, TUTORIAL_CARD);
  // need_art has already reported a missing card, so a null pointer here is passed over without a
  // second finding.
  if (CardPtr card = cards.get_card(TUTORIAL_CARD); card && CardDatabase::is_shoppable(card.get()))
    out.error(tutorial + " card '" + std::string(TUTORIAL_CARD) + "' is sold in the tavern.");
  for (const char* part : {"title", "blurb"}) need_text(out, i18n, tutorial, std::string("ui.menu.challenge.tutorial.") + part);
  for (const char* step : TutorialState::STEP_IDS) need_text(out, i18n, "the tutorial coach", std::string("tutorial.") + step);
  for (const char* key : {"tutorial.skip", "tutorial.next", "tutorial.finish", "tutorial.progress", "tutorial.pick_active"})
    need_text(out, i18n, "the tutorial coach", key);
  result.detail = std::to_string(count) + (count == 1 ? " trial" : " trials");
  return result;
}
