#pragma once
// Decides which screen the program shows: exactly one screen at a time,
// mounted inside one full-window host whose edges follow the safe area.
// Every match starts through start_game and ends through on_match_ended,
// after which the main menu comes back.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "screens/shell/scene_services.h"

class SafeArea;

class SceneManager : public QObject {
  Q_OBJECT
 public:
  using Factory = std::function<QWidget*()>;

  explicit SceneManager(QObject* parent = nullptr);
  ~SceneManager() override;

  // The window the host fills, and the platform's own start screen.
  void set_root(QWidget* root);
  QWidget* root() const { return _root.data(); }
  void set_start_screen(QWidget* start_screen);
  // Screens by node name ("MainMenuUI", "GameBoard", "WorldMapUI",
  // "StorySceneUI", "StoryFlowchartUI", "AdminPanel"); a name without a
  // factory mounts an empty placeholder of that name.
  void register_screen(const std::string& node_name, Factory factory);
  // A new screen of that registered name to place inside another screen; none when no factory has it.
  QWidget* build_screen(const std::string& node_name);

  // What the switcher reads of the other services. The campaign, lobby,
  // tutorial, editor and web builds add theirs with the code that fills them.
  // The match flow's start_game; none: a started game mounts its screen only.
  void set_match_starter(MatchStarter* starter) { _match_starter = starter; }
  // The editor gate (AdminAccess); none: the admin panel never opens.
  void set_admin_gate(const AdminGate* gate) { _admin_gate = gate; }
  // The campaign's way back after a match; none: the main menu comes back.
  void set_campaign_returns(CampaignReturns* returns) { _campaign = returns; }

  // The guide of the first match; none: every match starts as given.
  void set_first_match_guide(FirstMatchGuide* guide) { _first_match = guide; }

  // Start-up: the safe area, then the first mount after the start-up frame.
  void start();
  SafeArea* safe_area() const { return _safe_area; }
  QWidget* safe_host() const { return _safe_host; }
  QWidget* current_scene() const { return _current; }

  void start_game(const Dict& match_config = Dict::object());
  void open_world_map();
  void open_story_scene(const std::string& node_id = "prologue_start");
  void open_story_flowchart(const std::string& chapter_id = "prologue");
  void open_main_menu();
  // Mounts the "ProfileUI" screen and gives it back (none without a factory).
  QWidget* open_profile();
  // Mounts the "TournamentsUI" screen and gives it back (none without a factory).
  QWidget* open_tournaments();
  // Mounts a registered screen by its node name and gives it back; a name
  // without a factory mounts nothing and gives none.
  QWidget* open_screen(const std::string& node_name);
  // Mounts the "AdminPanel" screen when the editor gate allows it; otherwise
  // nothing happens and the current screen stays.
  void open_admin_panel();
  bool admin_allowed() const { return _admin_gate && _admin_gate->admin_allowed(); }
  void return_to_main_menu();
  // The way back to a tournament: a match started with a tournament_id (or a
  // tournament's playback, through set_return_tournament) leaves the id here,
  // whatever clears the match's configuration when it ends; the next home
  // screen takes it (once) and reopens that tournament.
  void set_return_tournament(const std::string& tournament_id) { _return_tournament = tournament_id; }
  std::string take_return_tournament() { return std::exchange(_return_tournament, std::string()); }
  const std::string& return_tournament() const { return _return_tournament; }
  // The event hub's match_ended.
  void on_match_ended();

 Q_SIGNALS:
  // Emitted by return_to_main_menu: the event hub's match_ended.
  void match_ended();
  void scene_changed(QWidget* scene);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MatchStarter* _match_starter = nullptr;
  const AdminGate* _admin_gate = nullptr;
  CampaignReturns* _campaign = nullptr;
  FirstMatchGuide* _first_match = nullptr;
  void clear_current();
  void free_start_screen();
  void let_go(QWidget* screen);
  QWidget* create(const std::string& node_name);
  void mount(QWidget* screen);
  void ensure_host();
  void apply_host_margins();
  void show_main_menu();
  void open_simple(const std::string& node_name, const char* field = nullptr, const std::string& value = "");

  QPointer<QWidget> _root;
  QPointer<QWidget> _start_screen;
  QPointer<QWidget> _current;
  // Screens let go and not yet deleted: they read the services of the program
  // that made them, so none outlives this switcher.
  std::vector<QPointer<QWidget>> _leaving;
  QPointer<QWidget> _safe_host;
  SafeArea* _safe_area = nullptr;
  std::map<std::string, Factory> _factories;
  std::string _return_tournament;
};
