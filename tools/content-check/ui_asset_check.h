#pragma once
// Checks the interface asset table of a content root (data/ui_assets.json):
// every key a screen or the sound service reads names a file (the emblems
// of factions the pack does not have may stay empty), every file a key names
// is a packaged file that exists and decodes, and every picture a screen
// draws is at least as large as the screen asks of the asset service at
// 1920 x 1080 (a full window for a background, four times the display size
// for a crisp icon, the fitted size for a status badge).
#include <ostream>
#include <string>
#include <vector>

class UiAssetCheck {
 public:
  struct Use {
    std::string key;
    int min_w = 0;  // 0: any size (sounds)
    int min_h = 0;
  };
  // The keys the program reads, with the least size it draws each at; the
  // selectable factions of the root decide which emblem keys are read.
  static std::vector<Use> read_keys(const std::vector<std::string>& selectable_factions);

  // One line per fault, each starting with "data/ui_assets.json: error: UiAssets: ".
  static std::vector<std::string> errors(const std::string& root);

  // Prints the errors and a summary line and answers the exit status:
  // `status` when it is already non-zero, else 1 with errors, else 0.
  static int print_all(const std::string& root, std::ostream& out, int status);
};
