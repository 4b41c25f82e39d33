// quorval-content-check [CONTENT_ROOT]: checks a content root (the packaged
// one by default) and exits non-zero when it holds errors.
// quorval-content-check --version [CONTENT_ROOT]: prints the root's content
// version, the fingerprint clients and the game server compare.
// quorval-content-check --promote-user-files USER_DATA [CONTENT_ROOT]: copies
// the user-data files the packaged data names by "user://" paths (portraits,
// skill icons and sounds made in the editor, once reviewed) into the root's
// assets and rewrites the paths.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ability_icon_check.h"
#include "content_checker.h"
#include "core/content_canonical.h"
#include "core/paths.h"
#include "hero_skill_check.h"
#include "model/campaign/campaign_check.h"
#include "rule_text_check.h"
#include "ui_asset_check.h"
#include "user_path_check.h"

namespace {

// The campaign loaded as the game loads it; data paths stay inside the root.
int print_campaign(const std::string& root, std::ostream& out, int status) {
  if (status == 2) return status;
  const std::vector<std::string> found = CampaignCheck::problems([&root](const std::string& rel) {
    return Paths::is_safe_relative(rel) ? Paths::join(root, rel) : std::string();
  });
  for (const std::string& line : found) out << "data/campaign: error: " << line << "\n";
  out << "campaign: " << found.size() << (found.size() == 1 ? " error" : " errors") << "\n";
  if (status != 0) return status;
  return found.empty() ? 0 : 1;
}

int print_version(const std::string& root) {
  if (!std::filesystem::is_directory(root)) {
    std::cerr << "quorval-content-check: '" << root << "' is not a folder\n";
    return 2;
  }
  std::vector<std::string> paths;
  for (const std::string& rel : ContentCanonical::data_files())
    paths.push_back(Paths::join(root, rel));
  std::cout << ContentCanonical::content_version_of(paths) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--version") {
    if (argc > 3) return 2;
    if (argc < 3) Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
    return print_version(argc == 3 ? argv[2] : Paths::content());
  }
  if (argc >= 2 && std::string(argv[1]) == "--promote-user-files") {
    if (argc < 3 || argc > 4) return 2;
    if (argc < 4) Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
    const std::string root = argc == 4 ? argv[3] : Paths::content();
    if (!std::filesystem::is_directory(root) || !std::filesystem::is_directory(argv[2])) {
      std::cerr << "quorval-content-check: the user-data folder and the content root must be folders\n";
      return 2;
    }
    return UserPathCheck::print_promotion(root, argv[2], std::cout);
  }
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
    std::cout << "usage: quorval-content-check [CONTENT_ROOT]\n"
                 "       quorval-content-check --version [CONTENT_ROOT]\n"
                 "       quorval-content-check --promote-user-files USER_DATA [CONTENT_ROOT]\n"
                 "Loads factions, locale tables, heroes, cards, rules and the interface asset table from\n"
                 "CONTENT_ROOT (default: the packaged content folder), prints every warning and error and\n"
                 "one summary line per file.\n"
                 "Packaged data that names a user-data file (\"user://...\") is an error.\n"
                 "With --version, prints the root's 12-digit content version and nothing else.\n"
                 "With --promote-user-files, copies the user-data files the data names (arts/heroes/,\n"
                 "arts/skills/, arts/sounds/ of USER_DATA, made in the editor) to assets/images/heroes/,\n"
                 "assets/images/skills/ and assets/sounds/ of the root, never over a different file, and\n"
                 "rewrites the paths in the data files; run it once the files are reviewed.\n"
                 "Exit status: 0 without errors, 1 with errors, 2 when the root is not a folder.\n";
    return argc > 2 ? 2 : 0;
  }
  if (argc < 2) Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  ContentChecker checker(argc == 2 ? argv[1] : Paths::content());
  checker.run();
  checker.print(std::cout);
  // Then the hero skills against what the combat model runs, and every card's
  // rule text in both languages; a text that shows a raw key fails the check.
  // Then the interface asset table: what the screens read, its files and
  // sizes; last the ability icons every trigger, effect and hero skill shows.
  const std::string root = argc == 2 ? argv[1] : Paths::content();
  int status = HeroSkillCheck::print_all(root, std::cout, checker.exit_code());
  status = RuleTextCheck::print_all(root, std::cout, status);
  status = UiAssetCheck::print_all(root, std::cout, status);
  status = UserPathCheck::print_all(root, std::cout, status);
  status = print_campaign(root, std::cout, status);
  return AbilityIconCheck::print_all(root, std::cout, status);
}
