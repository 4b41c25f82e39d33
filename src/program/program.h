#pragma once
// The quorval program's services, built in the order they depend on each
// other and torn down in reverse: the content catalogues, the frame clock,
// the mixer buses, the UI art and card art, the display settings, the theme, the toasts,
// the audio, the match services of a local duel, the screen switcher and the
// match wiring. Nothing else owns a service; the screens get what they use
// from here. A test builds one of these to check the program's own wiring.
#include <QNetworkAccessManager>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "core/random_source.h"
#include "program/wiring_card_inspection.h"
#include "program/wiring_cards.h"
#include "program/wiring_error_reports.h"
#include "program/wiring_living_art_services.h"
#include "program/wiring_trials.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_services.h"
#include "screens/cosmetics/appearance.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/shell/stage_view.h"
#include "screens/theme/theme_manager.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/audio_manager.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/device_screen.h"
#include "services/app/display_settings.h"
#include "services/app/error_reports.h"
#include "services/app/features.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"
#include "services/app/patch_loader.h"
#include "services/app/platform_services.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/secret_store.h"
#include "services/app/launch_summary.h"
#include "services/app/web_storage_guard.h"
#include "services/app/server_api.h"
#include "services/app/server_post_sender.h"
#include "services/app/services.h"
#include "services/app/strategy_hints.h"
#include "services/app/tutorial_state.h"
#include "services/app/ui_asset_manager.h"
#include "services/app/ui_settings.h"
#include "services/app/update_fetcher.h"
#include "services/app/updater.h"
#include "services/app/user_data_migrator.h"
#include "services/app/user_files.h"
#include "services/online/account_gate.h"
#include "services/online/lobby_link.h"
#include "services/online/online_client.h"
#include "services/online/play_account.h"
#include "screens/lobby/play_mode_catalog.h"
#include "services/online/social_manager.h"
#include "screens/settings/account_panel_ui.h"
#include "services/online/web_socket_connection.h"

class AtlasCache;
class BestiaryUI;
class ProfileUI;
class ProgramInviteUi;
class ProgramFirstRun;
class ProgramMainMenu;
class ProgramMatchBoard;
class ProgramSocialScreens;
class ProgramLobbyJoiner;
class AtlasDownloads;
class CardCosmetics;
class CosmeticsCatalog;
class LookPictures;
class TaskPool;
class CardHoverTooltip;
class GameBoard;
class TouchDragScroll;
class MobileRuntime;
struct SettingsMenuServices;
struct FeedbackServices;
class CardPreviewPopup;
class MatchWiring;
class PhaseFlowServices;
class ProgramMatchFeedback;
class ProgramResults;
class ProgramBanners;
class RoyaleOnScreen;
class ServerMatchAccount;
class DisplayEffectQuality;
struct AdminServices;
class ProgramSceneServices;
class ProgramFirstMatch;
class TrialProgress;
class ProgramCampaign;
class ProgramInspectionSources;
class ServerStrategyStats;
class ProgramMobileHooks;
class ProgramResultExits;
class ProgramVersionLine;
class ProgramOtherDrags;
class ProgramMatchFaction;
class ProgramFeedbackAccount;
class OnlineClientChannel;
class OnlineMatchPauses;
class ProgramOnlineRoyale;
class OnlineRoyaleManager;
class RoyaleStandingsSource;
class RankedLeagues;
class ProgramReplays;
class ReplayShare;
class ProgramProfile;
class ProgramTournaments;
class TournamentsUI;
class MainMenuUI;
class QuestsPanel;
class StoryEngine;
class CampaignState;
struct HomeTexts;

class Program {
 public:
  struct Options {
    std::string lang;           // "ru"/"en" overrides and saves the language
    bool threaded_bots = true;  // tests run the bots' work on the calling thread
    AudioManager::PlayerFactory player_factory;  // the Qt players when unset (tests record instead)
    std::vector<std::string> args;  // the command line, for the game server's address
    bool sign_in_at_start = false;  // the windowed program signs in a guest silently
    std::optional<Features> features;  // the build's own when unset
    bool keyring = true;  // tests keep the token in the owner-only file alone, off the desktop's keyring
    // The window shows the screens on a stage of design pixels stretched to
    // its size; off, the screens are laid out in the window's own pixels
    // (the screen tests measure them so).
    bool stage_view = false;
    // Where the patch loader finds the build information, the patch folder
    // and the update source's key; the build's own when unset.
    PatchLoader::Setup patches;
    // The wall clock the match, the bots and the screens read; the program's
    // own system clock when unset (tests pass a manual one).
    const Clock* wall_clock = nullptr;
    // The seed of the program's general generator (generated names, a
    // match's seed when it is given none); entropy when unset (tests fix it).
    std::optional<uint64_t> random_seed;
    // Whether the main menu refreshes the strategy statistics each time it
    // opens; unset: except on a headless run and an editor run.
    std::optional<bool> refresh_hints;
    // A run without a display plays no guided first match; unset: the
    // offscreen and minimal platforms are such runs.
    std::optional<bool> headless;
  };

  explicit Program(const Options& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Mounts the first screen; run_frames starts the frame clock's timer
  // (tests step the clock by hand instead).
  void start(bool run_frames = true);
  // Opens a registered screen by its node name once the first screen is up
  // (--open-screen); false for a name no screen has.
  bool open_screen_when_up(const std::string& node_name);

  // The stage every screen is mounted on; with the stage view it is shown
  // through that view, else it is the window itself.
  QWidget& window() { return _window; }
  // What the player sees: the stage view when there is one, else the stage.
  QWidget& shown_window();
  StageView* stage_view() { return _stage_view.get(); }
  const UserDataMigrator& migration() const { return _migration; }
  const UserFiles& user_files() const { return _user_files; }
  PatchLoader& patches() { return _patches; }
  GameVersion& version() { return _version; }
  Services& content() { return _content; }
  RandomSource& random() { return _random; }
  UISettings& ui_settings() { return _ui_settings; }
  FrameClock& frames() { return _frames; }
  AudioBusLayout& buses() { return _buses; }
  UIAssetManager& assets() { return _assets; }
  ArtManager& card_art() { return _card_art; }
  DisplaySettings& display() { return _display; }
  ThemeManager& theme() { return _theme; }
  NotificationManager& notifications() { return _notifications; }
  AudioManager& audio() { return _audio; }
  PhaseFlowServices& match() { return *_match; }
  RoyaleOnScreen& royale() { return *_royale; }
  ProgramResultExits* result_exits() { return _result_exits.get(); }
  SceneManager& scenes() { return _scenes; }
  ProgramCampaign& campaign() { return *_campaign; }
  MatchWiring& wiring() { return *_wiring; }
  ServerAPI& server() { return *_server; }
  Appearance& appearance() { return *_appearance; }
  PlatformServices& platform() { return *_platform; }
  ProfileManager& profile() { return *_profile; }
  RankedManager& ranked() { return *_ranked; }
  TutorialState& tutorial() { return *_tutorial; }
  SecretStore& secrets() { return *_secrets; }
  AIGenerator& generator() { return *_generator; }
  ArtGeneration& art_generation() { return *_art_generation; }
  CardPreviewPopup& preview() { return _card_inspection->preview(); }
  CardHoverTooltip& tooltip() { return _card_inspection->tooltip(); }
  StrategyHints& hints() { return _hints; }
  ErrorReports& errors() { return _errors->reports(); }
  Updater& updater() { return *_updater; }
  TouchDragScroll& drag_scroll() { return *_drag_scroll; }
  MobileRuntime& mobile() { return *_mobile; }
  const DeviceScreenStandIn& device_screen() const { return _device_screen; }
  OnlineClient& online() { return *_online; }
  // The tournaments page ("TournamentsUI"), opened on a tournament or on the list (empty id).
  TournamentsUI* open_tournaments(const QString& tournament_id = {});
  ProgramTournaments* tournaments() { return _tournaments.get(); }
  // The page wiring by area: the main menu, the social pages, the profile
  // screens (none without texts), the trials' tiles, the start's notices.
  ProgramMainMenu& main_menu() { return *_main_menu; }
  ProgramSocialScreens& social_screens() { return *_social_screens; }
  ProgramProfile* profile_screens() { return _profile_screen.get(); }
  ProgramTrials& trial_tiles() { return *_trials; }
  ProgramFirstRun& first_run() { return *_first_run; }
  // The online battle royale the server's messages draw, with its bot-fight worker.
  OnlineRoyaleManager& online_royale();
  // The same as the roster, feed and fights panel read a royale.
  RoyaleStandingsSource& online_royale_standings();
  // The online royale on the match board: its fights panel, place and watch of the remaining fights.
  ProgramOnlineRoyale& online_royale_board() { return *_online_royale; }
  LobbyLink& lobby_link() { return *_lobby_link; }
  const Features& features() const { return _features; }
  const SystemClock& system_clock() const { return _clock; }
  LookPictures* look_pictures() { return _living_art->look_pictures(); }
  SystemClipboard& clipboard() { return _clipboard; }
  WebStorageGuard* storage_guard() { return _storage_guard.get(); }
  ProgramTouch& touch() { return _card_inspection->touch(); }
  OnlineMatchPauses* online_pauses() { return _online_pauses.get(); }
  PlayAccount& play_account() { return *_play_account; }
  ReplayShare& replay_share() { return *_replay_share; }
  const PlayModeCatalog& play_modes() const { return _play_modes; }
  ProgramReplays& replays() { return *_replays; }
  SocialManager& social() { return *_social; }
  LaunchSummary& launch_summary() { return *_launch; }
  CardCosmetics& cosmetics() { return _living_art->cosmetics(); }
  AtlasCache& atlases() { return _living_art->atlases(); }
  AtlasDownloads& atlas_downloads() { return _living_art->downloads(); }
  CosmeticsCatalog& looks_catalog() { return _living_art->looks_catalog(); }
  TrialProgress& trials() { return _trials->progress(); }
  // What every settings screen changes and shows: the program's own services.
  SettingsMenuServices settings_services();
  // What the feedback form sends with and to.
  FeedbackServices feedback_services();
  // The version line of the menus, with the pack loaded at this start.
  std::string version_line();
#ifdef QUORVAL_EDITOR
  // What the admin panel edits, reloads and runs with.
  AdminServices admin_services();
#endif

 private:
  void wire_match_sounds_and_toasts();
  void wire_shop_and_cards();
  void wire_scenes();
  // The guided first match: the switcher's guide (not on a headless run) and the toast of a failed write.
  void wire_tutorial(const Options& options);
  void wire_campaign();
  void wire_results();
  void wire_skin_to_match();
  void wire_error_reports(const Options& options);
  void wire_online();
  // The server's messages of a match to the match flow and the fight driver.
  void wire_online_match();
  // What the local history reads of the offline and the online royale.
  void wire_history_royales();
  void wire_social(const QString& user_data, const std::vector<std::string>& args);
  void wire_mobile();
  void wire_generation();

  // Declaration order is build order. An older build's user data is copied
  // before anything reads the user-data folder (the patch folder included);
  // then the patch loader applies an installed pack before anything reads a
  // packaged file.
  UserDataMigrator _migration;
  // Every user file the game rewrites is checked next: a damaged one is kept
  // aside before any service reads it (and writes over it).
  UserFiles _user_files;
  PatchLoader _patches;
  GameVersion _version;
  // The general generator: cosmetic draws and the seeds of matches given
  // none. A match's own draws come from its seeded streams.
  RandomSource _random;
  Services _content;
  UISettings _ui_settings;  // the packaged display options, read through the content scope
  ContentScope _content_scope;  // the catalogues above, found from the window (and outliving it)
  QWidget _window;
  std::unique_ptr<StageView> _stage_view;  // after the stage: it goes first
  FrameClock _frames;
  AudioBusLayout _buses;
  UIAssetManager _assets;
  ArtManager _card_art;
  DisplaySettings _display;
  ThemeManager _theme;
  NotificationManager _notifications{&_window};  // an overlay over the window
  AudioManager _audio;
  // The statistics come from the game server once a server link exists; until
  // then the cache and the packaged table serve.
  StrategyHints _hints;
  // What every match screen plays, shows and leaves through (wiring_match_screen.h);
  // made as the match is wired, gone after it.
  std::unique_ptr<ProgramMatchFeedback> _match_feedback;
  std::unique_ptr<ProgramResults> _results;
  std::unique_ptr<ProgramBanners> _banners;
  std::unique_ptr<ProgramVersionLine> _version_line;  // every settings screen's, made with the first
  // What the cards and the skill slots ask of the program (the card
  // inspection and the touch layout); they outlive every card.
  std::unique_ptr<ProgramCardInspection> _card_inspection;
  std::unique_ptr<DisplayEffectQuality> _effect_quality;  // the driver's view of the display settings
  std::unique_ptr<PhaseFlowServices> _match;
  std::unique_ptr<ProgramMatchFaction> _match_faction;  // what the "auto" skin reads of the match
  // The offline battle royale on the match screen; gone before the match services.
  std::unique_ptr<RoyaleOnScreen> _royale;
  std::unique_ptr<ProgramSceneServices> _scene_services;  // the match start and the editor gate the switcher asks
  SceneManager _scenes;
  std::unique_ptr<ProgramCampaign> _campaign;  // the story scene, its progress and the way back after a battle
  std::unique_ptr<MatchWiring> _wiring;
  // The game server's client; the token lives in the protected store, never
  // in a settings file. The platform and the profile come first: the client
  // asks them for the identity and the name at start, and the league service
  // takes the profile's stored rating when it is made.
  SystemClock _clock;
  Features _features;
  std::unique_ptr<PlatformServices> _platform;
  std::unique_ptr<ProfileManager> _profile;
  std::unique_ptr<RankedManager> _ranked;
  std::unique_ptr<TutorialState> _tutorial;
  std::unique_ptr<ProgramFirstMatch> _first_match;  // the switcher's guide of the first match
  std::unique_ptr<ProgramTrials> _trials;
  std::unique_ptr<SecretStore> _secrets;
  std::unique_ptr<ServerAPI> _server;
  std::unique_ptr<ServerStrategyStats> _strategy_stats;  // the hints' statistics, from the server
  std::unique_ptr<ProgramFeedbackAccount> _feedback_account;  // the feedback forms' account, made with the first
  std::unique_ptr<ServerMatchAccount> _match_account;  // the match's view of the account
  // The own look, mirrored from the server; reset whenever an account becomes ready.
  std::unique_ptr<Appearance> _appearance;
  // Living card art and the looks' pictures; found from the window.
  std::unique_ptr<ProgramLivingArtServices> _living_art;
  // The editor's image and sound generation: built in every build, used only
  // by the admin panel. Its keys are read only when the editor runs.
  std::unique_ptr<QNetworkAccessManager> _gen_net;
  std::unique_ptr<AIGenerator> _generator;
  std::unique_ptr<ArtGeneration> _art_generation;
  // The game server's WebSocket; its messages carry the account's token only
  // while the REST client holds an account, and its resume token lives in
  // the same protected store.
  WebSocketFactory _sockets;
  std::unique_ptr<ServerAccountGate> _account_gate;
  std::unique_ptr<OnlineClient> _online;
  std::unique_ptr<OnlineClientChannel> _online_channel;  // the match's view of the online client
  std::unique_ptr<OnlineMatchPauses> _online_pauses;     // the match screen's pause asked of the server
  std::unique_ptr<ProgramOnlineRoyale> _online_royale;    // listens to the online client; answers through it
  bool _threaded_bots = true;  // the bot fights the server hands out run on worker threads
  std::unique_ptr<RankedLeagues> _rating_leagues;
  bool _online_ranked = false;  // the kind of duel last looked for
  // What the set-up form and the lobby screens use of the online client and of the account.
  std::unique_ptr<OnlineLobbyLink> _lobby_link;
  std::unique_ptr<ServerPlayAccount> _play_account;
  PlayModeCatalog _play_modes;
  // The match recorder, the local history and the playback of replays; it
  // listens to the online client and the match, so it goes before them.
  std::unique_ptr<ProgramReplays> _replays;
  std::unique_ptr<ProgramProfile> _profile_screen;
  std::unique_ptr<ProgramTournaments> _tournaments;
  std::string _replay_at_start;  // --replay=FILE
  int _replay_seat = 0;
  // Lobby invitations from friends, and the prompt and lobby join they need.
  std::unique_ptr<ProgramInviteUi> _invite_ui;
  std::unique_ptr<ProgramLobbyJoiner> _lobby_joiner;
  std::unique_ptr<SocialManager> _social;
  SystemClipboard _clipboard;  // where the account panel puts a link code and replay links go
  // Share links of replays, and shared replays opened by their code.
  std::unique_ptr<ReplayShare> _replay_share;
  // The daily launch summary; off on a headless run and with --no-launch-stats.
  std::unique_ptr<LaunchSummary> _launch;
  // The private-window check of web builds, run once when the main menu is up.
  std::unique_ptr<WebStorageGuard> _storage_guard;
  // Error reports and feedback go to the game server through its client.
  std::unique_ptr<ProgramErrorReports> _errors;
  // The update source's manifest and packs; off on a headless run.
  std::unique_ptr<NetworkUpdateFetcher> _fetcher;
  std::unique_ptr<Updater> _updater;
  // Finger (or, on a desktop layout, left-button) drags scroll lists.
  std::unique_ptr<ProgramOtherDrags> _other_drags;  // the drags the scroller stands aside for
  std::unique_ptr<TouchDragScroll> _drag_scroll;
  // The back button, the background pause and keep-screen-on of a phone.
  DeviceScreenStandIn _device_screen;  // before the runtime that calls it
  std::unique_ptr<MobileRuntime> _mobile;
  std::unique_ptr<ProgramMobileHooks> _mobile_hooks;  // what its back button and background pause reach
  std::unique_ptr<QObject> _back_watch;
  bool _sign_in_at_start = false;
  // The results screens' way back, their match start and problem report.
  std::unique_ptr<ProgramResultExits> _result_exits;
  // The page wiring holds references to the services above: it goes first.
  std::unique_ptr<ProgramMainMenu> _main_menu;
  std::unique_ptr<ProgramSocialScreens> _social_screens;
  std::unique_ptr<ProgramMatchBoard> _match_board;
  std::unique_ptr<ProgramFirstRun> _first_run;
};
