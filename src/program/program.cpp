#include "program/program.h"

#include <QDesktopServices>
#include <QUrl>

#include "program/wiring_first_run.h"
#include "program/wiring_main_menu.h"
#include "program/wiring_match_board.h"
#include "program/wiring_social.h"
#include "program/wiring_social_screens.h"
#include "program/wiring_top_bar_look.h"
#include "program/wiring_tournaments.h"
#include "screens/theme/frame_pacer.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "program/wiring_match.h"
#include "program/wiring_online_match.h"
#include "program/wiring_profile.h"
#include "program/wiring_online_royale.h"
#include "program/wiring_replays.h"
#include "services/app/command_line.h"
#include "program/wiring_card_inspection.h"
#include "program/wiring_inspection.h"
#include "program/wiring_living_art_services.h"
#include "program/wiring_mobile.h"
#include "program/wiring_results.h"
#include "program/wiring_campaign.h"
#include "program/wiring_scenes.h"
#include "services/app/trial_progress.h"
#include "program/wiring_drag_scroll.h"
#include "program/wiring_error_reports.h"
#include "program/wiring_settings.h"
#include "program/wiring_user_files.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QWindow>
#include <QPointer>
#include <QTimer>

#include "screens/theme/ui_tokens.h"
#include "services/app/admin_access.h"
#include "services/app/launch_stats.h"
#ifdef QUORVAL_EDITOR
#include "screens/admin/admin_panel.h"
#endif

#include "core/dict.h"
#include "core/paths.h"
#include "screens/home/home_mode_choice.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/resume_offer_dialog.h"
#include "model/combat/combat_engine.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "model/match/tavern/buy_board_ops.h"
#include "program/wiring_match_screen.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "screens/card/card_cosmetics.h"
#include "screens/card/card_hover_tooltip.h"
#include "model/data/card_database.h"
#include "screens/card/card_preview_content.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_ui.h"
#include "screens/cosmetics/card_shop_ui.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/menu/name_dialog.h"
#include "screens/result/game_over_screen.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/settings/mobile_runtime.h"
#include "screens/settings/settings_menu.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/match_wiring.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_on_screen.h"
#include "services/online/online_royale_manager.h"
#include "screens/theme/touch_drag_scroll.h"
#include "screens/theme/touch_helpers.h"
#include "services/app/keychain_secret_store.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/game_manager_links.h"
#include "services/match/online_match_flow.h"
#include "model/match/match_phase.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"
#include "services/match/match_rules_source.h"
#include "services/match/shop_controller.h"
#include "services/match/task_pool.h"

namespace {

// What the display settings read of the run: a headless platform, a phone
// build, and the height and density of the screen the window opens on
// (whether it is a handheld's, by its height in inches).
DisplaySettings::Platform display_platform(const QWindow* window, const Features& features) {
  DisplaySettings::Platform p;
  const QString qpa = QGuiApplication::platformName();
  p.headless = qpa == "offscreen" || qpa == "minimal";
  p.mobile_build = features.has("mobile");
  const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    p.screen_height_px = int(std::lround(screen->geometry().height() * screen->devicePixelRatio()));
    p.screen_dpi = screen->physicalDotsPerInchY();
  }
  return p;
}

// Qt's raster engine splits every fill taller than about a hundred rows over
// its global thread pool and waits for the parts. The game's repaints are
// mostly small (a card's living art, a few embers), where waking a dozen
// threads for each layer cost more than the painting: a third of the main
// menu's time at rest went to the hand-offs. One thread serves up to a 1080p
// screen; a larger screen, whose full repaints are that much bigger, gets one
// more per further 1080p of pixels.
void fit_painting_pool(const QScreen* screen) {
  constexpr double PIXELS_PER_THREAD = 1920.0 * 1080.0;
  const QSize size = screen ? screen->geometry().size() * screen->devicePixelRatio() : QSize(1920, 1080);
  const int wanted = std::max(1, int(std::ceil(double(size.width()) * size.height() / PIXELS_PER_THREAD)));
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(std::min(wanted, std::max(1, QThread::idealThreadCount())));
}

}  // namespace

Program::Program(const Options& options) : _user_files("", program_user_files()), _patches(options.patches) {
  _frames.set_wall_clock(options.wall_clock ? options.wall_clock : &_clock);
  if (options.random_seed) _random.seed(*options.random_seed);
  _content.start(options.lang);

  _window.setObjectName("Root");
  _window.setWindowTitle("Quorval");
  if (options.stage_view) {
    // The view is the native window; the stage inside it has none of its own.
    _stage_view = std::make_unique<StageView>(&_window);
    _stage_view->resize(1280, 720);
    _stage_view->winId();
  } else {
    _window.resize(1280, 720);
    _window.winId();  // the display settings need the native window
  }
  // The frames run at their full rate only while the window shows something moving.
  new FramePacer(&shown_window(), _frames);

  // The art the screens read, found from the window; a screen built before
  // it is mounted gets it handed down.
  _content_scope.refs = {_content.i18n(), _content.factions(), _content.heroes(), _content.cards(), &_ui_settings};
  const CardServices card_services{&_assets, &_card_art, &_frames, &_theme, nullptr, &_content_scope};
  card_services.attach_to(&_window);
  _assets.load_config();

  _display.set_window(shown_window().windowHandle());
  _display.platform =
      display_platform(shown_window().windowHandle(), options.features ? *options.features : Features::of_build());
  fit_painting_pool(shown_window().windowHandle() ? shown_window().windowHandle()->screen() : QGuiApplication::primaryScreen());
  _display.attach_to(&_window);
  _display.set_audio(&_buses);
  _theme.set_display_settings(&_display);
  _theme.start(true);
  _display.start();

  _audio.set_buses(&_buses);
  _audio.set_assets(&_assets);
  _audio.set_frame_clock(&_frames);
  if (options.player_factory) _audio.player_factory = options.player_factory;
  _audio.start(&_window);

  // The match services of a local duel: event hub, player state, hero pool,
  // shop, combat driver and match flow (which makes the duel bot per match).
  _threaded_bots = options.threaded_bots;
  _match = std::make_unique<PhaseFlowServices>(&_frames, options.threaded_bots);
  _match->set_card_services(card_services);
  _match->match()->set_seed_source(&_random);
  // The offline royale: its side fights on worker threads unless the tests
  // keep the bots' work on the calling thread; the mobile tag lowers the threads.
  RoyaleOnScreen::Options royale;
  royale.mobile = (options.features ? *options.features : Features::of_build()).has("mobile");
  royale.threaded = options.threaded_bots;
  royale.user_data = Paths::user_data();
  _royale = std::make_unique<RoyaleOnScreen>(*_match, _frames, royale);
  wire_match_sounds_and_toasts();
  wire_shop_and_cards();
  wire_scenes();
  wire_campaign();
  _card_inspection = std::make_unique<ProgramCardInspection>(
      ProgramCardInspection::Setup{_window, _frames, _display, _content, _hints, *_match});
  wire_results();
  wire_skin_to_match();
  // The effect player, sounds and toasts of the match screen.
  _wiring = MatchWiring::connect({_match.get(), &_audio, &_notifications, &_scenes, &_window, &_frames});

  // The built-in server_url is empty: a local run talks to the development
  // server on the loopback port 8000 unless the setting or --online-server=
  // says otherwise.
  const QString user_data = QString::fromStdString(Paths::user_data());
  _features = options.features ? *options.features : Features::of_build();
  // The display options read the build's platform tags (no feedback link on the web platforms).
  for (const char* tag : {"yandex", "vk", "mobile"})
    if (_features.has(tag)) _ui_settings.feature_tags.insert(tag);
  _platform = std::make_unique<PlatformServices>(_features, options.args, user_data + "/" + ACHIEVEMENTS_FILE,
                                                 nullptr, _frames);
  _profile = std::make_unique<ProfileManager>(user_data + "/" + ProfileManager::FILE_NAME);
  _profile->set_texts(_content.i18n());
  _profile->set_random(&_random);
  _hints.set_texts(_content.i18n());
  _ranked = std::make_unique<RankedManager>(QString::fromStdString(Paths::content_path(RankedManager::RULES_PATH)),
                                            *_profile, *_content.i18n());
  _tutorial = std::make_unique<TutorialState>(user_data + "/" + TutorialState::FILE_NAME);
  wire_tutorial(options);
  _trials = std::make_unique<ProgramTrials>(*_match, _notifications, _content.i18n());
  auto fallback = std::make_unique<FileSecretStore>(user_data + "/" + ACCOUNT_TOKENS_FILE);
  _secrets = std::make_unique<ProtectedSecretStore>(
      options.keyring ? std::make_unique<KeychainSecretStore>("quorval") : nullptr, std::move(fallback));
  const QString server_url = ServerAPI::server_url_setting(Paths::user_path(SETTINGS_FILE));
  _server = std::make_unique<ServerAPI>(ServerAPI::resolve_http_url(options.args, server_url),
                                        user_data + "/" + ACCOUNT_FILE, *_secrets, *_profile, _clock, _frames,
                                        _platform.get(), _ranked.get(), _tutorial.get());
  _strategy_stats = std::make_unique<ServerStrategyStats>(*_server);
  _hints.set_source(_strategy_stats.get());
  {
    const Clock* wall = &_frames.wall_clock();
    _hints.now = [wall] { return wall->unix_seconds(); };
    const QString qpa = QGuiApplication::platformName();
    const bool headless = qpa == "offscreen" || qpa == "minimal";
    _main_menu->set_refresh_hints(options.refresh_hints.value_or(!headless && !_features.has("editor")));
  }
  _server->set_account_files_damaged(_user_files.was_kept(ACCOUNT_FILE) || _user_files.was_kept(ACCOUNT_TOKENS_FILE));
  _profile->set_account(_server.get());
  _server->set_random(&_random);
  _appearance = std::make_unique<Appearance>(*_server, *_match->bus());
  // A new guest, a sign-in or another account: the look is that account's,
  // read again by the next screen that shows it.
  QObject::connect(_server.get(), &ServerAPI::account_ready, _appearance.get(), [look = _appearance.get()] { look->reset(); });
  _living_art = std::make_unique<ProgramLivingArtServices>(ProgramLivingArtServices::Setup{
      _card_art, _frames, _clock, _display, _content, _window,
      AtlasDownloads::live_url(QString::fromStdString(_patches.build_info().manifest_url), _server->base_url()),
      _features.has("mobile"), _features.has("web")});
  wire_generation();
  _ranked->set_server(_server.get());
  _sign_in_at_start = options.sign_in_at_start;
  // The match asks the account whether a finished offline match can be
  // reported, and clears the last match's XP record when a new one starts.
  _match_account = std::make_unique<ServerMatchAccount>(*_server);
  _match->match()->set_account(_match_account.get());
  _match->match()->set_offline_reports(_match_account.get());
  _account_gate = std::make_unique<ServerAccountGate>(*_server);
  _online = std::make_unique<OnlineClient>(OnlineClient::Deps{_sockets, _frames.wall_clock(), _frames, *_secrets,
                                                               *_account_gate, _version, user_data, options.args,
                                                               server_url, _content.i18n()});
  _lobby_link = std::make_unique<OnlineLobbyLink>(*_online);
  _play_account = std::make_unique<ServerPlayAccount>(*_server, *_profile, *_ranked, _frames.wall_clock());
  _play_modes.load(Paths::content_path(PlayModeCatalog::FILE_PATH));
  wire_error_reports(options);
  wire_online();
  _replays = std::make_unique<ProgramReplays>(ProgramReplays::Deps{
      _window, _frames, *_match, *_online, _scenes, _notifications, _version, *_profile, _content.i18n(), options.args,
      _features.has("web")});
  wire_history_royales();
  {
    const CommandLine cl = CommandLine::parse(options.args);
    _replay_at_start = cl.replay_file;
    _replay_seat = cl.replay_seat;
  }
  _replay_share = std::make_unique<ReplayShare>(_server.get(), nullptr, _features.has("web"), &_clipboard);
  wire_social(user_data, options.args);
  if (_content.i18n()) {
    OnlineClient* online = _online.get();
    auto live = [online] { return online->is_in_match() && !online->is_playback(); };
    // The program's one share service: links go to its clipboard, pasted codes open through it.
    _profile_screen = std::make_unique<ProgramProfile>(
        _scenes, _replays.get(), QString::fromStdString(Paths::user_path(ReplayCache::DIR)), *_replay_share, live);
    _profile_screen->register_screen(*this);
    _tournaments = std::make_unique<ProgramTournaments>(_scenes, _replays.get());
    _tournaments->register_screen(*this);
  }
  _social_screens = std::make_unique<ProgramSocialScreens>(*this);
  _social_screens->wire();
  {
    const QString qpa = QGuiApplication::platformName();
    const bool headless = options.headless.value_or(qpa == "offscreen" || qpa == "minimal");
    _first_run = std::make_unique<ProgramFirstRun>(*this, !headless && _sign_in_at_start && _replay_at_start.empty());
  }

  // A drag of a card or the targeting arrow is never a scroll.
  // On the stage view the view's window takes the input, in window pixels.
  StageView* view = _stage_view.get();
  _drag_scroll = view ? std::make_unique<TouchDragScroll>(&_window, &_display, nullptr, view,
                                                          [view](QPointF p) { return view->to_stage(p); })
                      : std::make_unique<TouchDragScroll>(&_window, &_display);
  _other_drags = std::make_unique<ProgramOtherDrags>(&_window, *_match);
  _drag_scroll->set_other_drags(_other_drags.get());
  wire_mobile();
}

namespace {

// The system back button reaches the window as a key.
class BackWatch : public QObject {
 public:
  BackWatch(QObject* watched, MobileRuntime& mobile) : _mobile(mobile) { watched->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back &&
        _mobile.is_mobile()) {
      _mobile.handle_back_request();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  MobileRuntime& _mobile;
};

}  // namespace

void Program::wire_generation() {
  _gen_net = std::make_unique<QNetworkAccessManager>();
  _generator = std::make_unique<AIGenerator>(*_gen_net);
  ArtGeneration::Links links{*_gen_net, *_secrets, _frames, _card_art, _content.i18n(), _content.cards()};
  _art_generation = std::make_unique<ArtGeneration>(
      links, QString::fromStdString(Paths::user_path(ArtSettings::FILE_NAME)),
      QString::fromStdString(Paths::content_path(ArtPromptWording::DATA_PATH)));
  // The settings are read in every build; the keys only where the panel that
  // uses them can open, so a player's run never touches the keyring for them.
  _art_generation->load_settings(_features.has("editor"));
  _art_generation->start(_generator.get());
}

void Program::wire_mobile() {
  _mobile = std::make_unique<MobileRuntime>(&_window, _content.i18n(), _features.has("mobile") || _features.has("android"));
  _mobile_hooks = std::make_unique<ProgramMobileHooks>(*_match, &_card_inspection->preview(), &_window, _frames);
  _mobile->set_back_targets(_mobile_hooks.get());
  _mobile->set_match_pause(_mobile_hooks.get());
  _mobile->set_device_screen(&_device_screen);
  PhaseFlowServices& match = *_match;
  MobileRuntime& mobile = *_mobile;
  QObject::connect(match.bus(), &EventBus::match_ended, _mobile.get(), [&mobile] { mobile.on_match_ended(); });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, _mobile.get(), [&mobile](Qt::ApplicationState s) {
    if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden) mobile.handle_app_paused();
    else if (s == Qt::ApplicationActive) mobile.handle_app_resumed();
  });
  _back_watch = std::make_unique<BackWatch>(&_window, mobile);
}

// The updater is off on a headless run, and so are the error reports unless asked for.
void Program::wire_error_reports(const Options& options) {
  const QString platform = QGuiApplication::platformName();
  const bool headless = platform == "offscreen" || platform == "minimal";
  _fetcher = std::make_unique<NetworkUpdateFetcher>(_clock, _frames);
  _updater = std::make_unique<Updater>(_patches, *_fetcher, _clock, _frames, headless);
  Updater& updater = *_updater;
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, _updater.get(), [&updater](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) updater.on_app_resumed();
  });
  _errors = std::make_unique<ProgramErrorReports>(ProgramErrorReports::Setup{
      *_server, _version, _frames, _window, *_match, _features, options.args, headless});
}

OnlineRoyaleManager& Program::online_royale() { return _online_royale->manager(); }

void Program::wire_history_royales() {
  LocalHistory& history = _replays->history();
  RoyaleOnScreen* royale = _royale.get();
  OnlineRoyaleManager* online = &_online_royale->manager();
  RoyaleHistoryLinks links;
  links.offline_opponent = [royale] { return royale->opponent_name(); };
  links.offline_seats = [royale] { return royale->seat_count(); };
  links.online_eliminated = [online] { return online->is_eliminated(); };
  links.online_placement = [online] { return online->placement(); };
  history.set_royales(std::move(links));
  // The play-out goes on after the player's royale was saved: its finale joins that entry.
  QObject::connect(royale, &RoyaleOnScreen::playout_finished, &history, &LocalHistory::attach_finale);
}
RoyaleStandingsSource& Program::online_royale_standings() { return _online_royale->standings(); }

Program::~Program() {
  // The tournaments page reads the server clients, which go before the window.
  for (TournamentsUI* page : _window.findChildren<TournamentsUI*>()) delete page;
  // The match services let go of the online client's channel before it goes.
  if (_match) _match->set_online(nullptr, nullptr);
  for (GameBoard* board : _window.findChildren<GameBoard*>())
    if (board->overlays) board->overlays->set_online(nullptr);
  // The menu's gallery reads the living art and the look services: it goes first.
  for (CardShopUI* shop : _window.findChildren<CardShopUI*>()) delete shop;
  // The menu reads the online client and the account, which go before the window.
  for (MainMenuUI* menu : _window.findChildren<MainMenuUI*>()) delete menu;
  _back_watch.reset();
  _mobile.reset();
  _drag_scroll.reset();
  // The session ends cleanly before the services the reports read go.
  if (_errors) _errors->stop();
  _replays.reset();
  _wiring.reset();
  _online_royale.reset();  // it reads the royale's fight viewer and the match links
  _royale.reset();
  _match->match()->set_account(nullptr);
  _match->match()->set_offline_reports(nullptr);
}

void Program::wire_match_sounds_and_toasts() {
  PhaseFlowServices& match = *_match;
  NotificationManager& notifications = _notifications;
  _match_feedback = std::make_unique<ProgramMatchFeedback>(_audio, _assets, _notifications);
  match.set_sounds(_match_feedback.get());
  match.set_toasts(_match_feedback.get());

  // Phase and your-turn banners follow the hub while a match runs, under the match screen's menu and popups.
  _banners = std::make_unique<ProgramBanners>(match, notifications);
  notifications.set_match(_banners.get());
  QObject::connect(match.bus(), &EventBus::phase_changed, &notifications, [&notifications](int phase) {
    if (phase == phase_value(MatchPhase::BUY)) notifications.on_phase_changed("buy");
    else if (phase == phase_value(MatchPhase::COMBAT)) notifications.on_phase_changed("combat");
  });
  QObject::connect(match.bus(), &EventBus::combat_turn_changed, &notifications,
                   [&notifications](bool is_player_turn, int time_left) {
                     notifications.on_combat_turn_changed(is_player_turn, time_left);
                   });
}

void Program::wire_shop_and_cards() {
  PhaseFlowServices& match = *_match;
  // A purchase plays the card's own drop sound, else the stock purchase sound;
  // selling plays the card's drop sound.
  match.shop()->set_sounds(&_audio);

  // With simplified effects a phase change never waits for the board's effects to end.
  _effect_quality = std::make_unique<DisplayEffectQuality>(_display);
  match.driver()->set_effect_quality(_effect_quality.get());
}

void Program::wire_campaign() {
  ProgramCampaign::Setup setup;
  setup.content = &_content;
  setup.random = &_random;
  setup.frames = &_frames;
  setup.scenes = &_scenes;
  setup.notices = &_notifications;
  setup.match = _match.get();
  setup.user_data = Paths::user_data();
  setup.card_art = &_card_art;
  setup.audio = &_audio;
  setup.assets = &_assets;
  setup.ui_settings = &_ui_settings;
  // The inspection popup is made after the campaign; it is looked up when a creature is pressed.
  setup.inspect_card = [this](const std::string& card_id) {
    CardPtr card = _content.cards() ? _content.cards()->get_card(card_id) : nullptr;
    if (card && _card_inspection) _card_inspection->preview().show_preview(CardPreviewContent::card_to_dictionary(*card), true);
  };
  _campaign = std::make_unique<ProgramCampaign>(setup);
}

void Program::wire_tutorial(const Options& options) {
  const QString qpa = QGuiApplication::platformName();
  const bool headless = options.headless.value_or(qpa == "offscreen" || qpa == "minimal");
  _first_match = std::make_unique<ProgramFirstMatch>(*_tutorial);
  if (!headless) _scenes.set_first_match_guide(_first_match.get());
  NotificationManager* notices = &_notifications;
  const I18nManager* i18n = _content.i18n();
  _tutorial->save_failed.connect([notices, i18n](const std::string&) {
    const std::string fallback = "The tutorial's progress could not be saved.";
    notices->show_warning(QString::fromStdString(i18n ? i18n->t("ui.tutorial.save_failed", Dict::object(), fallback) : fallback), 4.0);
  });
}

void Program::wire_scenes() {
  PhaseFlowServices& match = *_match;
  _scenes.set_root(&_window);
  _match_board = std::make_unique<ProgramMatchBoard>(*this);
  _scenes.register_screen("GameBoard", [board = _match_board.get()] { return board->create(); });
  _scene_services = std::make_unique<ProgramSceneServices>(match, _features);
  _scenes.set_match_starter(_scene_services.get());
  _scenes.set_admin_gate(_scene_services.get());
#ifdef QUORVAL_EDITOR
  _scenes.register_screen("AdminPanel", [this] { return new AdminPanel(admin_services()); });
#endif
  // A start that brings the main menu up confirms the loaded patch pack.
  PatchLoader& patches = _patches;
  QObject::connect(&_scenes, &SceneManager::scene_changed, &_scenes, [this, &patches](QWidget* scene) {
    if (scene && scene->objectName() == "MainMenuUI") {
      patches.mark_boot_ok();
      if (_first_run) _first_run->tell_kept_files();
    }
    if (auto* menu = qobject_cast<MainMenuUI*>(scene)) _main_menu->wire(menu);
    // A new match screen's spectator badge starts from the count the client holds.
    if (auto* board = qobject_cast<GameBoard*>(scene); board && board->overlays && _online)
      board->overlays->on_spectators_update(_online->spectator_count);
  });
  // The match's banners (its phase, whose turn, a fight's notes) end with it, not over the next screen.
  QObject::connect(match.bus(), &EventBus::match_ended, &_notifications, &NotificationManager::clear_all_toasts);
  QObject::connect(match.bus(), &EventBus::match_ended, &_scenes, &SceneManager::on_match_ended);
  _main_menu = std::make_unique<ProgramMainMenu>(*this);
  _main_menu->register_screen();
}

void Program::wire_results() {
  PhaseFlowServices& match = *_match;
  RoyaleOnScreen& royale = *_royale;
  _result_exits = std::make_unique<ProgramResultExits>(*this, match.bus(), _scenes);
  _results = std::make_unique<ProgramResults>(*this);
  match.set_results_screen(_results.get());
  royale.set_results_epilogue(_results.get());
}

std::string Program::version_line() {
  return _version.display_line(_content.i18n(), _patches.build_id(), _updater->running_patch_id());
}

#ifdef QUORVAL_EDITOR
AdminServices Program::admin_services() {
  AdminServices s;
  s.scenes = &_scenes;
  s.i18n = _content.i18n();
  s.cards = _content.cards();
  s.factions = _content.factions();
  s.heroes = _content.heroes();
  s.version = &_version;
  s.secrets = _secrets.get();
  s.clock = &_frames.wall_clock();
  s.frames = &_frames;
  s.art = _art_generation.get();
  s.generator = _generator.get();
  s.card_art = &_card_art;
  s.audio = &_audio;
  s.ranked = _ranked.get();
  s.fight_timers = &_match->match()->rules_source();
  s.ui_assets = &_assets;
  s.audio = &_audio;
  s.ui_settings = &_ui_settings;
  s.content_root = Paths::content();
  s.translation = TranslationSettings::read(Paths::user_path(TranslationSettings::FILE_NAME));
  return s;
}
#endif

SettingsMenuServices Program::settings_services() {
  if (!_version_line) _version_line = std::make_unique<ProgramVersionLine>(*this);
  return SettingsMenuServices{&_display, &_buses, _content.i18n(), &_hints, &_theme, _version_line.get()};
}

FeedbackServices Program::feedback_services() {
  FeedbackServices s;
  s.sender = &_errors->posts();
  s.i18n = _content.i18n();
  s.version = &_version;
  s.toasts = &_notifications;
  LaunchStats stats(Paths::user_path(LaunchStats::STATE_PATH));
  s.install_id = stats.install_id();
  s.platform = LaunchStats::platform();
  s.channel = LaunchStats::channel(_features);
  ServerAPI& server = *_server;
  if (!_feedback_account) _feedback_account = std::make_unique<ProgramFeedbackAccount>(server);
  s.account = _feedback_account.get();
  return s;
}

// The online client reads its resume record once every service exists (at
// the end of the first frame); the error reports note losses and resumes;
// the main menu offers to rejoin while a resume is pending.
void Program::wire_online() {
  OnlineClient& online = *_online;
  _frames.call_at_frame_end(&online, [&online] { online.start_up(); });
  wire_online_match();
  _errors->watch_online(online);
  QObject::connect(&online, &OnlineClient::connection_lost, &_scenes, [this] { _main_menu->offer_resume(); });
  const auto moot = [this] {
    if (auto* menu = qobject_cast<MainMenuUI*>(_scenes.current_scene())) menu->hide_resume_offer();
  };
  QObject::connect(&online, &OnlineClient::resume_failed, &_scenes, moot);
  QObject::connect(&online, &OnlineClient::match_resumed, &_scenes, moot);
}

void Program::wire_online_match() {
  OnlineClient& online = *_online;
  _online_channel = std::make_unique<OnlineClientChannel>(online);
  _online_royale = std::make_unique<ProgramOnlineRoyale>(ProgramOnlineRoyale::Deps{
      online, *_match, *_royale, _notifications, _frames, _content.i18n(), _features, _threaded_bots});
  _rating_leagues = std::make_unique<RankedLeagues>(*_ranked);
  _match->set_online(_online_channel.get(), _online_channel.get());
  GameManager& gm = *_match->match();
  CombatController& driver = *_match->driver();
  gm.set_rating_leagues(_rating_leagues.get());
  gm.set_rating_sink(_ranked.get());
  // The server's messages go to the match's online flow.
  OnlineMatchFlow& flow = gm.online_match();
  QObject::connect(&online, &OnlineClient::buy_state_received, &flow, &OnlineMatchFlow::on_online_buy_state);
  QObject::connect(&online, &OnlineClient::buy_update_received, &flow, &OnlineMatchFlow::on_online_buy_update);
  QObject::connect(&online, &OnlineClient::opponent_updated, &flow, &OnlineMatchFlow::on_online_opponent_update);
  QObject::connect(&online, &OnlineClient::combat_started, &flow, &OnlineMatchFlow::on_online_combat_started);
  QObject::connect(&online, &OnlineClient::match_over, &flow, &OnlineMatchFlow::on_online_match_over);
  QObject::connect(&online, &OnlineClient::opponent_connection_changed, &flow,
                   &OnlineMatchFlow::on_online_opponent_connection);
  QObject::connect(&online, &OnlineClient::bot_said, &flow, &OnlineMatchFlow::on_online_bot_said);
  QObject::connect(&online, &OnlineClient::hero_accepted, &flow,
                   [&flow](const QString& hero) { flow.on_online_hero_accepted(hero.toStdString()); });
  QObject::connect(&online, &OnlineClient::hero_rejected, &flow, [&flow, &online](const QString& reason) {
    flow.on_online_hero_rejected(reason.toStdString(), online.rejected_hero_id);
  });
  QObject::connect(&online, &OnlineClient::connection_lost, &flow, [&flow] { flow.on_online_connection_lost(); });
  // A royale the player has already won stays won when the connection goes for good.
  OnlineRoyaleManager& royale = _online_royale->manager();
  const auto connection_final = [&gm, &flow, &royale] {
    const bool won = royale.has_won();
    if (won && gm.match_active() && gm.is_online_match() && royale.is_active()) royale.count_won_place();
    flow.on_online_connection_final(won);
  };
  QObject::connect(&online, &OnlineClient::disconnected, &flow, connection_final);
  QObject::connect(&online, &OnlineClient::resume_failed, &flow, connection_final);
  // The match screen's pause, its votes, its refusal and the spectator badge (its overlays own them).
  OnlineRoyaleManager& royale_manager = _online_royale->manager();
  _online_pauses = std::make_unique<OnlineMatchPauses>(online, gm, royale_manager);
  const auto overlays = [this]() -> MatchOverlays* {
    GameBoard* board = _match->board();
    return board ? board->overlays : nullptr;
  };
  QObject::connect(&online, &OnlineClient::match_paused, &gm, [overlays](const Dict& p) {
    if (MatchOverlays* o = overlays()) o->on_match_paused(p);
  });
  QObject::connect(&online, &OnlineClient::match_unpaused, &gm, [overlays](const Dict& p) {
    if (MatchOverlays* o = overlays()) o->on_match_unpaused(p);
  });
  QObject::connect(&online, &OnlineClient::pause_vote, &gm, [overlays](const Dict& p) {
    if (MatchOverlays* o = overlays()) o->on_pause_vote(p);
  });
  QObject::connect(&online, &OnlineClient::pause_vote_result, &gm, [overlays](const Dict& p) {
    if (MatchOverlays* o = overlays()) o->on_pause_vote_result(p);
  });
  QObject::connect(&online, &OnlineClient::match_resumed, &gm, [overlays](const Dict&) {
    if (MatchOverlays* o = overlays()) o->on_match_resumed();
  });
  QObject::connect(&online, &OnlineClient::pause_refused, &gm, [overlays](const QString& reason) {
    if (MatchOverlays* o = overlays()) o->on_pause_refused(reason.toStdString());
  });
  // The round banner names the royale's opponent of the round; the next
  // round's, which comes while the own fight is still shown, waits for the
  // buy phase that follows it.
  QObject::connect(&royale_manager, &OnlineRoyaleManager::opponent_changed, &gm, [overlays, &driver](const QString&, int) {
    if (MatchOverlays* o = overlays(); o && !driver.is_combat_active()) o->_refresh_round_banner();
  });
  QObject::connect(&online, &OnlineClient::spectators_update, &gm, [this](int count) {
    if (GameBoard* board = _match->board(); board && board->overlays) board->overlays->on_spectators_update(count);
  });
  QObject::connect(&online, &OnlineClient::combat_events, &driver, &CombatController::on_remote_events);
  QObject::connect(&online, &OnlineClient::action_rejected, &driver, &CombatController::on_remote_rejected);
  // A resume with no match running here (a restart) starts the match screen on the server's state.
  QObject::connect(&online, &OnlineClient::match_resumed, &flow, [this, &flow](const Dict& payload) {
    if (flow.on_online_match_resumed(payload)) return;
    _scenes.start_game(OnlineMatchFlow::resumed_config(payload).to_dict());
    _notifications.show_info(QString::fromStdString(_content.i18n() ? _content.i18n()->t("ui.online.reconnected")
                                                                     : std::string("Reconnected")),
                             2.0);
  });
  // A duel found: the match screen plays it; the server's first buy state opens the round.
  QObject::connect(&online, &OnlineClient::match_found, &gm, [this, &gm, &online](const Dict& payload) {
    if (online.is_watch_only() || gm.match_active()) return;
    MatchConfig config;
    config.online_server = true;
    // A royale is followed by the online royale state; anything else plays as a duel.
    config.mode = dict_str(payload, "mode") == MatchConfig::MODE_ONLINE_ROYALE ? MatchConfig::MODE_ONLINE_ROYALE
                                                                              : MatchConfig::MODE_DUEL;
    config.is_ranked = dict_bool(payload, "ranked", _online_ranked);
    const std::string faction = dict_str(payload, "faction", online.faction);
    if (!faction.empty()) config.player_faction = faction;
    _scenes.start_game(config.to_dict());
  });
}

void Program::wire_social(const QString& user_data, const std::vector<std::string>& args) {
  {
    LaunchStats stats(Paths::user_path(LaunchStats::STATE_PATH));
    _server->archive().set_install_id(QString::fromStdString(stats.install_id()));
  }
  NotificationManager& notifications = _notifications;
  const I18nManager* i18n = _content.i18n();
  // Tournament reminders: a gold alert once per check-in or match in a run.
  _server->tournaments().set_alert_sink([&notifications, i18n](const QString& key, const Dict& args) {
    const std::string text = i18n ? i18n->t(key.toStdString(), args) : key.toStdString();
    notifications.show_alert(QString::fromStdString(text), 6.0, UITokens::GOLD);
  });
  _invite_ui = std::make_unique<ProgramInviteUi>(&_window, _scenes, _notifications, i18n);
  _lobby_joiner = std::make_unique<ProgramLobbyJoiner>(*_profile, Paths::user_path(HomeModeChoice::FILE_NAME));
  _social = std::make_unique<SocialManager>(*_server, user_data + "/" + ACCOUNT_FILE, *_online, *i18n, _clock, _frames,
                                            *_invite_ui, *_lobby_joiner);

  const QString qpa = QGuiApplication::platformName();
  const bool headless = qpa == "offscreen" || qpa == "minimal";
  const std::string package_root = QFileInfo(QString::fromStdString(Paths::content())).absolutePath().toStdString();
  LaunchSummary::Setup launch;
  launch.state_path = Paths::user_path(LaunchStats::STATE_PATH);
  launch.platform = LaunchStats::platform();
  launch.channel = LaunchStats::channel(_features);
  launch.client_version = _version.client_version();
  launch.content_version = _version.content_version();
  ServerAPI& server = *_server;
  launch.sender = [&server](const Dict& ping, std::function<void(bool)> done) { server.post_launch(ping, done); };
  _launch = std::make_unique<LaunchSummary>(
      launch, LaunchSummary::should_run(headless, args, args, package_root), &_frames);
  _match_account->set_launch_summary(_launch.get());
  _match->set_tutorial(_tutorial.get(), _launch.get());
  // The program runs without a web page (no bridge), so outside a web build this stays idle.
  _storage_guard = std::make_unique<WebStorageGuard>(
      _features.has("web"), nullptr, _clock, _frames, [&notifications, i18n](double seconds) {
        notifications.show_warning(QString::fromStdString(i18n->t("ui.web.private_window")), seconds);
      });
  if (PlayerState* player = _match->player())
    QObject::connect(player, &PlayerState::game_over, _launch.get(), [l = _launch.get()] { l->note_match_finished(); });
}

// The "auto" skin wears the local player's faction while a match runs. Older
// defaults spell factions by name ("Humans"): the catalogue gives the id.
void Program::wire_skin_to_match() {
  PhaseFlowServices& match = *_match;
  Services& content = _content;
  _match_faction = std::make_unique<ProgramMatchFaction>(match, content, _theme);
  ThemeManager& theme = _theme;
  QObject::connect(match.bus(), &EventBus::phase_changed, &theme, [&theme] { theme.follow_match_faction(false); });
}

QWidget& Program::shown_window() {
  if (_stage_view) return *_stage_view;
  return _window;
}

void Program::start(bool run_frames) {
  if (run_frames) _frames.start();
  _updater->start();
  _scenes.start();
  shown_window().show();
  _server->start_up(_sign_in_at_start);
  // A replay named on the command line plays once the main menu is up.
  if (!_replay_at_start.empty()) {
    QTimer::singleShot(0, &_window, [this] {
      QTimer::singleShot(0, &_window, [this] { _replays->play_file(_replay_at_start, _replay_seat); });
    });
  }
}

bool Program::open_screen_when_up(const std::string& node_name) { return _main_menu->open_screen_when_up(node_name); }

TournamentsUI* Program::open_tournaments(const QString& tournament_id) {
  return _tournaments ? _tournaments->open(tournament_id) : nullptr;
}
