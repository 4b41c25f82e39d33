#pragma once
// The build and the content a client runs: the client version, the content
// version (a fingerprint of the four data files that decide how a match
// plays) and the balance label of the rules file. Online requests, replays,
// error reports and feedback carry them; the menus show the version line.
#include <string>
#include <vector>

class I18nManager;

class GameVersion {
 public:
  // The data files (ContentCanonical::data_files) are read through the
  // content paths, so a loaded patch pack's copy counts.
  static constexpr const char* RULES_PATH = "data/rules.json";

  // The build's configured version, "0.0.0" when none is configured.
  static std::string build_client_version();

  explicit GameVersion(std::string client_version = build_client_version());

  const std::string& client_version() const { return _client_version; }
  // Both computed together on first use and kept until clear_cache.
  std::string content_version();
  std::string balance_label();
  void clear_cache();

  // "ui.version.line" with {client}, {balance} and {content} filled.
  std::string display_line(const I18nManager* i18n, const std::string& build_id, const std::string& running_patch_id);

  // The second part of a build id of three or more parts, and the patch
  // level ("p3") that the patch id adds to it.
  static std::string build_tag(const std::string& build_id, const std::string& patch_id);
  // "label (content)", with "—" and "?" standing in for empty values.
  static std::string describe_balance(const std::string& label, const std::string& content);

 private:
  void _load();

  std::string _client_version;
  std::string _content_version;
  std::string _balance_label;
  bool _loaded = false;
};
