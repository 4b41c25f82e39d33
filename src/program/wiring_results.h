#pragma once
// What the program's results screen reads and where its buttons go: the
// match and royale of the board it stands on (one per screen, its child),
// and the program's way back to the menu, its match start and feedback form.
#include <QObject>
#include <QPointer>
#include <functional>

#include "screens/result/result_sources.h"

class CardDatabase;
class EventBus;
class GameBoard;
class RankedManager;
class ServerAPI;
class UIAssetManager;
class PhaseFlowServices;
class Program;
class ProgramOnlineRoyale;
class RoyaleOnScreen;
class SceneManager;

class ScreenResults : public QObject, public MatchResultSource, public RoyaleResults, public AccountResults {
 public:
  // The account's services read what the server answered (none offline).
  struct Account {
    ServerAPI* server = nullptr;
    RankedManager* ranked = nullptr;
    UIAssetManager* assets = nullptr;
  };
  ScreenResults(PhaseFlowServices& match, RoyaleOnScreen& royale, GameBoard* board, Account account, QObject* parent);
  MatchStats* stats() const override;
  Dict match_config() const override;
  int match_round() const override;
  std::vector<Dict> final_board() const override;
  // The own board at the start of the last fight the local history recorded
  // for this match; empty when it recorded none. The live board stands in then.
  std::function<std::vector<Dict>()> recorded_board;
  const CardDatabase* catalogue = nullptr;  // the cards that board is read through
  // The online royale: the server's place and the remaining fights come from it while it has them.
  ProgramOnlineRoyale* online_royale = nullptr;
  std::vector<Dict> rating_changes() const override;
  Dict story_report() const override;
  std::pair<int, int> royale_place(bool victory) const override;
  std::string playout_line() const override;
  bool can_watch_remaining() const override;
  void watch_remaining(std::function<void()> back) override;
  Dict account_progress() const override;
  Dict league_of(int rating) const override;
  QImage icon(const std::string& asset_key, int px) const override;

 private:
  PhaseFlowServices& _match;
  RoyaleOnScreen& _royale;
  QPointer<GameBoard> _board;
  Account _account;
};

class ProgramResultExits : public ResultExits, public ProblemReports {
 public:
  ProgramResultExits(Program& program, EventBus* bus, SceneManager& scenes);
  ~ProgramResultExits() override;
  void back_to_menu() override;
  void start_match(const Dict& config) override;
  // "Report a problem" opens the feedback form over the results.
  void open_feedback(QWidget* over, const std::string& context) override;

 private:
  Program& _program;
  QPointer<EventBus> _bus;
  SceneManager& _scenes;
};
