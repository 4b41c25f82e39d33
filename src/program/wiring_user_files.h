#pragma once
// Every user file the game rewrites, with the fields its reader takes by
// type: checked once at start, before any service reads one (user_files.h).
#include <vector>

#include "services/app/user_files.h"

class I18nManager;

// The user-data folder's own names of the account files.
inline constexpr const char* ACCOUNT_FILE = "account.cfg";
inline constexpr const char* ACCOUNT_TOKENS_FILE = "secrets/account_tokens.json";
inline constexpr const char* ACHIEVEMENTS_FILE = "achievements.cfg";
inline constexpr const char* SETTINGS_FILE = "settings.cfg";

std::vector<UserFiles::File> program_user_files();

// What the player is told of the files kept aside at this start; empty when none were.
std::string kept_files_notice(const UserFiles& files, const I18nManager* i18n);
// What the player is told before a new guest account takes the place of a lost one.
std::string replaced_account_notice(const std::string& reason, const std::string& previous, const I18nManager* i18n);
