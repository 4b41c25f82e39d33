/*
 * Turns the configured client version and the data files into the version strings a client shows
 * and passes on. The two file-based values are computed together on first use and kept in members
 * until the cache is cleared, so the accessors are cheap after that. The static helpers only shape
 * text and read no state. The display line joins all of it and lets the translator word it, with a
 * plain line as the fallback.
 */
#include "services/app/game_version.h"

#include "core/content_canonical.h"
#include "core/dict.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"

#ifndef QUORVAL_CLIENT_VERSION
#define QUORVAL_CLIENT_VERSION ""
#endif

namespace {
const char* const NO_LABEL = "\xE2\x80\x94";  // an em dash
}

std::string GameVersion::build_client_version() {
  const std::string v = QUORVAL_CLIENT_VERSION;
  return v.empty() ? "0.0.0" : v;
}

GameVersion::GameVersion(std::string client_version)
    : _client_version(client_version.empty() ? "0.0.0" : std::move(client_version)) {}

// The flag is set last and covers both values. An empty result is cached like any other, so
// changed files count only after clear_cache.
void GameVersion::_load() {
  if (_loaded) return;
  std::vector<std::string> paths;
  for (const auto& rel : ContentCanonical::data_files()) paths.push_back(Paths::content_path(rel));
  _content_version = ContentCanonical::content_version_of(paths);
  _balance_label = ContentCanonical::balance_label_of(Paths::content_path(RULES_PATH));
  _loaded = true;
}

std::string GameVersion::content_version() {
  _load();
  return _content_version;
}

std::string GameVersion::balance_label() {
  _load();
  return _balance_label;
}

void GameVersion::clear_cache() {
  _loaded = false;
  _content_version.clear();
  _balance_label.clear();
}

std::string GameVersion::build_tag(const std::string& build_id, const std::string& patch_id) {
  const std::vector<std::string> parts = text::split(build_id, '-');
  if (parts.size() < 3) return "";
  std::string tag = parts[1];
  std::string rest = patch_id;
  // Build "a-b-c" with patch "a-b-c-p3" leaves "-p3". The split then gives an empty part, which is
  // skipped, and "p3", so the tag is "b p3".
  if (!build_id.empty() && text::starts_with(rest, build_id)) rest = rest.substr(build_id.size());
  for (const std::string& part : text::split(rest, '-')) {
    if (part.empty()) continue;
    // Only the first non-empty part is looked at; when it does not begin with p, the tag stays
    // without a patch level.
    if (part[0] == 'p') tag += " " + part;
    break;
  }
  return tag;
}

std::string GameVersion::describe_balance(const std::string& label, const std::string& content) {
  return (label.empty() ? std::string(NO_LABEL) : label) + " (" + (content.empty() ? "?" : content) + ")";
}

std::string GameVersion::display_line(const I18nManager* i18n, const std::string& build_id,
                                      const std::string& running_patch_id) {
  const std::string tag = build_tag(build_id, running_patch_id);
  const std::string client = _client_version + (tag.empty() ? "" : " (" + tag + ")");
  const std::string label = balance_label();
  Dict params = Dict::object();
  params["client"] = client;
  params["balance"] = label.empty() ? std::string(NO_LABEL) : label;
  params["content"] = content_version();
  const std::string fallback = "v" + client + " · " + params["balance"].get<std::string>() + " · " + content_version();
  return i18n ? i18n->t("ui.version.line", params, fallback) : fallback;
}
