#pragma once
// The texts of the rating changes a server's match over reports: the kind's
// name, the placement games still to play or the league just reached, or the
// rating's move. The results screen, the home menu and the match toasts share them.
#include <string>

#include "core/dict_fwd.h"

class I18nManager;

// The leagues the texts name and the placement games of each kind.
struct RatingLeagues {
  virtual ~RatingLeagues() = default;
  // The label (else the name) of the league a rating falls in.
  virtual std::string league_label(int rating) const = 0;
  // The placement games of a kind: the solo count for "solo", the online count otherwise.
  virtual int placement_games(const std::string& kind) const = 0;
};

class OnlineRatingTexts {
 public:
  // "duel", "royale" or "solo"; "duel" when absent.
  static std::string kind_of(const Dict& change);
  static std::string rating_kind_name(const I18nManager* i18n, const std::string& kind);
  // "" when the change has none.
  static std::string placement_text(const I18nManager* i18n, const RatingLeagues* leagues, const Dict& change);
  static std::string rating_change_text(const I18nManager* i18n, const RatingLeagues* leagues, const Dict& change);
};
