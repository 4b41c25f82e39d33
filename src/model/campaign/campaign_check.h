#pragma once
// The packaged campaign checked as the game loads it: every chapter file,
// every node reachable from its chapter's start and an end reached, every
// card, hero, text key (both languages) and picture it names present, and no
// reward skill with a cost. Used by the content checker and the tests.
#include <functional>
#include <string>
#include <vector>

class CampaignCheck {
 public:
  using ContentFile = std::function<std::string(const std::string& relative)>;
  // One line per fault, each beginning "CampaignCheck: "; none when the campaign is sound.
  static std::vector<std::string> problems(const ContentFile& content_file);
};
