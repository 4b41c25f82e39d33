/*
 * Declares the form, size limit and typed fields of the user files, and words the notices that
 * follow when files or an account could not be used. The table is plain data built from the
 * constants of the classes that own the files, so a renamed file or changed limit is followed here
 * without an edit. The notice functions only return text; showing it is left to the caller.
 */
#include "program/wiring_user_files.h"

#include <string>

#include "core/config_file.h"
#include "model/campaign/campaign_state.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_cosmetics.h"
#include "screens/home/home_mode_choice.h"
#include "screens/settings/feedback_dialog.h"
#include "services/app/error_reports.h"
#include "services/app/gen/art_settings.h"
#include "services/app/launch_stats.h"
#include "services/app/profile_manager.h"
#include "services/app/strategy_hints.h"
#include "services/app/trial_progress.h"
#include "services/app/tutorial_state.h"
#include "services/online/resume_store.h"
#include "services/replay/local_history.h"

namespace {

using Kind = UserFiles::Kind;
using Form = UserFiles::Form;

// Shortens the table for files in the config form: they share one size limit and pass false for
// the last flag. Leaving out the fields gives an entry that names no typed field.
UserFiles::File config(const char* name, std::vector<UserFiles::Field> fields = {}) {
  return {name, Form::Config, ConfigFile::MAX_FILE_BYTES, std::move(fields), false};
}

}  // namespace

// Each field is a section, a key and a kind; the JSON objects leave the section empty because
// their keys sit at the top level. When a reader starts to take a new field, or takes one as
// another type, its row here has to change with it. Limits written as shifts are bytes: 1 << 20 is
// 1048576, and 8u << 20 is eight times that.
std::vector<UserFiles::File> program_user_files() {
  return {
      {ProfileManager::FILE_NAME, Form::JsonObject, ProfileManager::MAX_BYTES,
       {{"", "player_name", Kind::Text}, {"", "name_chosen", Kind::Flag}, {"", "mmr", Kind::Whole},
        {"", "wins", Kind::Whole}, {"", "defeats", Kind::Whole}}},
      config(ACCOUNT_FILE, {{"account", "id", Kind::Text},
                            {"account", "username", Kind::Text},
                            {"account", "server", Kind::Text},
                            {"account", "token", Kind::Text},
                            {"account", "elo", Kind::Number},
                            {"account", "br_mmr", Kind::Number},
                            {"account", "solo_mmr", Kind::Number},
                            {"account", "solo_games", Kind::Whole},
                            {"account", "qualifying_left", Kind::Whole},
                            {"account", "solo_qualifying_left", Kind::Whole},
                            {"account", "level", Kind::Object},
                            {"account", "stores", Kind::List},
                            {"account_of *", "*", Kind::Text}}),
      {ACCOUNT_TOKENS_FILE, Form::JsonObject, 1 << 20, {{"", "*", Kind::Text}}, true},
      config(SETTINGS_FILE, {{"online", "server_url", Kind::Text}}),
      config(TutorialState::FILE_NAME, {{"tutorial", "offered", Kind::Flag}, {"tutorial", "done", Kind::Flag}}),
      config(ACHIEVEMENTS_FILE, {{"achievements", "*", Kind::Flag}}),
      config(ResumeStore::FILE_NAME, {{ResumeStore::SECTION, "room_id", Kind::Text},
                                      {ResumeStore::SECTION, "url", Kind::Text},
                                      {ResumeStore::SECTION, "deadline_unix", Kind::Whole}}),
      config(ErrorReports::STATE_PATH),
      config(LaunchStats::STATE_PATH),
      config(StrategyHints::SETTINGS_PATH),
      {StrategyHints::CACHE_PATH, Form::JsonObject, 8u << 20, {}},
      config(CardCosmetics::SWITCH_FILE),
      config(HomeModeChoice::FILE_NAME),
      config(FeedbackDialog::DRAFT_PATH),
      config(ArtSettings::FILE_NAME),
      config(TrialProgress::SAVE_PATH, {{TrialProgress::SECTION, "*", Kind::Flag}}),
      {CampaignState::SAVE_PATH, Form::JsonObject, CampaignState::MAX_SAVE_BYTES,
       {{"", "version", Kind::Whole},
        {"", "current_node_id", Kind::Text},
        {"", "current_chapter_id", Kind::Text},
        {"", "unlocked_locations", Kind::List},
        {"", "unlocked_chapters", Kind::List},
        {"", "story_flags", Kind::Object},
        {"", "relationships", Kind::Object},
        {"", "characters_alive", Kind::Object},
        {"", "kyle_campaign_abilities", Kind::List},
        {"", "campaign_cards", Kind::List},
        {"", "campaign_gold", Kind::Whole},
        {"", "hero_rewards", Kind::Object},
        {"", "hero_loadout", Kind::Object},
        {"", "pending_reward", Kind::Object},
        {"", "discovered_nodes", Kind::Object},
        {"", "chapter_outcomes", Kind::Object},
        {"", "checkpoints", Kind::Object},
        {"", "newly_unlocked_locations", Kind::List},
        {"", "before_combat", Kind::Object}}},
      {std::string(LocalHistory::DIR) + LocalHistory::INDEX_FILE, Form::JsonArray, LocalHistory::MAX_INDEX_BYTES, {}},
  };
}

// An empty result means there is nothing to tell, so the caller can test for it before showing a
// notice.
std::string kept_files_notice(const UserFiles& files, const I18nManager* i18n) {
  if (files.kept().empty()) return "";
  std::string names;
  // The separator goes before every name but the first: a.cfg and b.cfg become "a.cfg, b.cfg".
  for (const UserFiles::Kept& k : files.kept()) names += (names.empty() ? "" : ", ") + k.name;
  const Dict params{{"files", names}};
  const std::string fallback = "Damaged files were kept aside as .bad copies: " + names + ".";
  // The English text serves twice: as the whole answer without a translator, and as the default
  // handed to the lookup.
  return i18n ? i18n->t("ui.user_files.kept_aside", params, fallback) : fallback;
}

// Picks one of three messages by reason. For example, "token_missing" with the previous name
// "Guest7" gives the lost-token message, while the same reason with an empty name gives the
// damaged-files one.
std::string replaced_account_notice(const std::string& reason, const std::string& previous, const I18nManager* i18n) {
  // Handled first because here the old account is kept for its own server, so the wording for an
  // unreadable account would be untrue.
  if (reason == "other_server") {
    const std::string fallback = "Your account " + previous +
                                 " belongs to another server and is kept for it; a guest account is used on this one.";
    return i18n ? i18n->t("ui.online.account_other_server", Dict{{"name", previous}}, fallback) : fallback;
  }
  // The lost-token message is chosen only when there is a previous name to pass to it; any other
  // reason falls to the damaged-files key.
  const bool lost = reason == "token_missing" && !previous.empty();
  const std::string key = lost ? "ui.online.account_token_lost" : "ui.online.account_files_damaged";
  // Shared by both keys, so without a translator the two cases read the same and the name is not
  // shown.
  const std::string fallback = "Your online account could not be read; a new guest account is made.";
  return i18n ? i18n->t(key, Dict{{"name", previous}}, fallback) : fallback;
}
