#pragma once
// The prompts of a bought card's on-play effect on the match screen (a
// chosen ally, a mutation draft) and the cards such an effect may target.
// The effects themselves are the seat's: the match model runs them in its
// commands (online the server does); the screen only asks for the choice.
// It holds no state of its own; cards are named by their instance keys.
#include <QObject>
#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "model/data/card_data.h"
#include "services/match/combat_board.h"
#include "services/match/match_links.h"

class CombatController;

// The match screen the buy-phase abilities prompt on.
struct AbilityScreen {
  virtual ~AbilityScreen() = default;
  // A match screen is registered (GameManager._game_board).
  virtual bool has_board() = 0;
  // The driver's play targeting with the source and its valid targets.
  virtual void start_play_targeting(const std::string& source_key, const std::vector<std::string>& target_keys) = 0;
  // The match screen's mutation draft overlay (MutationDraftUI.start_draft).
  virtual void start_mutation_draft(int drafts, const std::string& card_key) = 0;
};

class AbilityEngine : public QObject {
  Q_OBJECT
 public:
  explicit AbilityEngine(CombatController* driver, QObject* parent = nullptr);
  ~AbilityEngine() override;

  void set_links(MatchLinksPtr links) { _links = std::move(links); }
  // The match screen; none: the abilities run without prompts.
  void set_screen(AbilityScreen* screen) { _screen = screen; }

  std::vector<std::string> play_target_cards(const std::string& source_key);
  bool _maybe_start_play_target(const std::string& instance_key);
  void _maybe_start_mutation_draft(const std::string& instance_key);

 private:
  const MatchLinks& links() const;
  bool in_buy_phase() const;
  bool has_player_board() const;
  CardPtr card_of(const std::string& instance_key) const;
  std::vector<std::string> player_keys_in(const std::vector<std::string>& keys) const;

  QPointer<CombatController> _driver;
  MatchLinksPtr _links;
  AbilityScreen* _screen = nullptr;
};
