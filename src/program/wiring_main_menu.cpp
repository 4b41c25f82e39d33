/*
 * Supplies the main menu with what it reads and answers what it asks for. links() gathers services
 * and factory callbacks for a new menu, register_screen puts that behind the scene manager, and
 * wire connects a mounted menu's signals to the program. The menu is built anew at each return to
 * it, so the connections to its signals end with it, while the top bar's look and the fan history
 * stay here and carry over to the next menu. open_screen_when_up works from outside: it waits for
 * a scene change and then opens a screen or a section of the menu.
 */
#include "program/wiring_main_menu.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>
#include <QUrl>
#include <map>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "program/wiring_campaign.h"
#include "program/wiring_first_run.h"
#include "program/wiring_profile.h"
#include "program/wiring_replays.h"
#include "program/wiring_social_screens.h"
#include "program/wiring_top_bar_look.h"
#include "screens/campaign/campaign_hero_panel.h"
#include "screens/card/card_cosmetics.h"
#include "screens/cosmetics/card_shop_ui.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/home/home_mode_choice.h"
#include "screens/menu/menu_updates.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/settings/account_panel_ui.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/settings/settings_menu.h"
#include "screens/social/player_profile_ui.h"
#include "screens/social/social_page_host.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/touch_helpers.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/server_api.h"
#include "services/app/trial_progress.h"
#include "services/app/updater.h"
#include "services/app/web_storage_guard.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it

// Gives the menu on screen, or opens it and looks again. The second cast is null if the current
// scene is still no main menu, so callers must check the result.
MainMenuUI* main_menu_now(SceneManager* scenes) {
  if (auto* menu = qobject_cast<MainMenuUI*>(scenes->current_scene())) return menu;
  scenes->open_main_menu();
  return qobject_cast<MainMenuUI*>(scenes->current_scene());
}

ProgramMainMenu::ProgramMainMenu(Program& program) : _program(program) {}

ProgramMainMenu::~ProgramMainMenu() = default;

// Makes one tile entry for each chapter, in the engine's order, with the texts already translated.
// A chapter that is implemented, playable and complete comes out with the "ui.trials.won" text,
// won true and locked false.
Dict ProgramMainMenu::chapter_tile_entries(const StoryEngine& engine, const CampaignState& state, const HomeTexts& texts) {
  std::vector<std::string> ids = engine.get_chapter_ids();
  // An engine that lists no chapters still gives two tiles.
  if (ids.empty()) ids = {"prologue", "chapter_1"};
  Dict entries = Dict::array();
  for (const std::string& id : ids) {
    const Dict chapter = engine.get_chapter(id);
    // A chapter that does not say counts as implemented.
    const bool implemented = dict_bool(chapter, "implemented", true);
    const bool unlocked = implemented && engine.is_chapter_playable(id);
    // For "chapter_1" this reads "chapter_1_complete". A flag can hold other types than a boolean,
    // so the type is checked before get<bool>, and anything but a real true counts as not done.
    const Dict flag = state.get_flag(id + "_complete", false);
    const bool done = flag.is_boolean() && flag.get<bool>();
    const QString full = texts.text("ui.menu.campaign." + id + ".title");
    // Splits the title at its first ": ". "Chapter 1: Dawn" has it at index 9, so the eyebrow is
    // "Chapter 1" and the title starts at 11 with "Dawn". A text without the mark, or starting
    // with it, stays whole and leaves the eyebrow empty.
    const int colon = full.indexOf(": ");
    const QString eyebrow = colon > 0 ? full.left(colon) : QString();
    const QString title = colon > 0 ? full.mid(colon + 2) : full;
    // The order matters: a chapter not implemented is also not unlocked, so it must be tested
    // first to get its own text. A complete chapter that is locked shows the locked note, though
    // its won entry stays true.
    const char* state_key = !implemented ? "ui.campaign.coming_soon"
                            : !unlocked  ? "ui.campaign.locked_progress_note"
                            : done       ? "ui.trials.won"
                                         : "ui.menu.play";
    entries.push_back(Dict{{"id", id},
                           {"image", dict_str(chapter, "cover")},
                           {"eyebrow", eyebrow.toStdString()},
                           {"title", title.toStdString()},
                           {"blurb", texts.text("ui.menu.campaign." + id + ".blurb").toStdString()},
                           {"state", texts.text(state_key).toStdString()},
                           {"won", done},
                           {"locked", !unlocked}});
  }
  return entries;
}

// Called for each menu built. The callbacks hold the program by reference or its scene manager by
// pointer, so the program must outlive the menus made from these links. Tiles, won ids and the
// version line are given as callbacks, so the menu gets the values of the moment it asks.
MainMenuLinks ProgramMainMenu::links() {
  Program& p = _program;
  Services& content = p.content();
  LobbyLinks lobby{p.lobby_link(), p.play_account(), p.frames(), p.random()};
  lobby.i18n = content.i18n();
  lobby.factions = content.factions();
  lobby.heroes = content.heroes();
  lobby.version = &p.version();
  lobby.scenes = &p.scenes();
  lobby.notifications = &p.notifications();
  lobby.assets = &p.assets();
  lobby.invites = &p.social();
  // The rating header takes the translations by reference, so without them the callback stays
  // unset.
  if (I18nManager* texts = content.i18n()) {
    lobby.rating_header = [&p, texts](QWidget* parent) -> QWidget* {
      PlayerProfileUI::Links header{p.ranked(), p.server(), p.profile(), *texts, &p.assets(), &p.frames()};
      return new PlayerProfileUI(header, parent);
    };
  }
  MainMenuLinks links{lobby};
  links.play_modes = &p.play_modes();
  links.live_views = &p.replays();
  links.cards = content.cards();
  links.display = &p.display();
  links.top_bar.ranked = &p.ranked();
  links.top_bar.profile = &p.profile();
  links.top_bar.server = &p.server();
  links.top_bar.assets = &p.assets();
  links.top_bar.web = p.features().has("web");
  // Built at the first call that has translations and then shared by later menus; until then the
  // top bar gets a null look.
  if (!_top_bar_look && content.i18n())
    _top_bar_look = std::make_unique<ProgramTopBarLook>(p.appearance(), *p.match().bus(), p.server(), p.look_pictures(),
                                                        *content.i18n());
  links.top_bar.look = _top_bar_look.get();
  links.hero.factions = content.factions();
  links.hero.save_path = Paths::user_path(HomeModeChoice::FILE_NAME);
  links.hero.clock = &p.frames().wall_clock();
  links.fan_history = &_fan_history;
  links.parallax = !p.features().has("mobile");
  SceneManager* scenes = &p.scenes();
  links.section_screen = [scenes](const std::string& name) -> QWidget* {
    QWidget* screen = scenes->build_screen(name);
    // The menu's page has its own back button and panel: a page opened on
    // its own comes in a stand with both, which the menu leaves out.
    auto* stand = qobject_cast<SocialPageHost*>(screen);
    if (!stand) return screen;
    // The page must leave its stand before the stand is deleted, since Qt deletes children with
    // their parent. It takes over the stand's object name, so a search by that name still finds
    // it. The page is returned without a parent: the caller has to give it one.
    QWidget* page = stand->page();
    page->setParent(nullptr);
    page->setObjectName(stand->objectName());
    delete stand;
    return page;
  };
  links.make_profile = [&p](QWidget* parent) -> ProfileUI* {
    // A program without profile screens gives null here, so the menu's side has to allow for no
    // profile.
    ProgramProfile* screens = p.profile_screens();
    return screens ? screens->make_screen(p, parent) : nullptr;
  };
  links.make_bestiary = [&p](QWidget* parent) { return p.social_screens().make_bestiary(parent); };
  links.make_quests = [&p](QWidget* parent) { return p.social_screens().make_quests_card(parent); };
  links.make_shop = [&p](QWidget* parent) -> QWidget* {
    Services& content = p.content();
    I18nManager* i18n = content.i18n();
    // The shop and its look panel take the translations by reference: without them there is no
    // shop, and the caller gets null.
    if (!i18n) return nullptr;
    AppearancePanel::Links look{p.appearance(), p.server(), p.profile(), *p.match().bus(), *content.heroes(),
                                p.looks_catalog(), p.look_pictures(), *i18n};
    CardShopUI::Links shop{p.cosmetics(), *content.cards(), *content.factions(), *i18n, &p.assets(), p.frames(),
                           p.frames().wall_clock(), look};
    return new CardShopUI(shop, parent);
  };
  links.chapter_entries = [&p] {
    return chapter_tile_entries(p.campaign().engine(), p.campaign().state(), HomeTexts{p.content().i18n()});
  };
  links.trial_entries = [&p] { return p.trial_tiles().tile_entries(); };
  links.trial_won = [&p] { return p.trials().won_ids(); };
  links.version_line = [&p] { return QString::fromStdString(p.version_line()); };
  links.admin_allowed = [scenes] { return scenes->admin_allowed(); };
  links.web = p.features().has("web");  // the program runs without a page of its own: no bridge
  // Read once as the links are built, unlike the callbacks above.
  links.match = p.match().match();
  links.audio = &p.audio();
  const QString platform = QGuiApplication::platformName();
  // Qt's offscreen and minimal platforms show nothing on a display, so such a run gets no video
  // and no callback to request the season.
  const bool headless = platform == "offscreen" || platform == "minimal";
  links.video = !headless;
  ServerAPI* server = &p.server();
  if (!headless) links.request_season = [server] { server->player_data().get_season(); };
  return links;
}

// Registers a factory, not a menu: each build calls links() again. The factory holds this object,
// which must therefore stay alive as long as the scene manager may build the screen.
void ProgramMainMenu::register_screen() {
  _program.scenes().register_screen("MainMenuUI", [this] { return new MainMenuUI(links()); });
}

// Does nothing unless a main menu is the current scene and the online client has a match to
// resume. When wire calls it, the menu must already be current, or the offer is skipped.
void ProgramMainMenu::offer_resume() {
  auto* menu = qobject_cast<MainMenuUI*>(_program.scenes().current_scene());
  if (menu && _program.online().has_pending_resume()) menu->show_resume_offer();
}

// Call it once for each mounted menu. A second call on the same menu would connect the signals
// twice, and one click would then, for example, open two hero panels.
void ProgramMainMenu::wire(MainMenuUI* menu) {
  Program& p = _program;
  if (_refresh_hints) p.hints().sync();
  OnlineClient& online = p.online();
  NotificationManager& notifications = p.notifications();
  const I18nManager* i18n = p.content().i18n();
  QObject::connect(menu, &MainMenuUI::resume_accepted, &notifications, [&notifications, i18n] {
    const std::string text = i18n ? i18n->t("ui.online.reconnecting") : "Reconnecting…";
    notifications.show_info(QString::fromStdString(text), 3.0);
  });
  QObject::connect(menu, &MainMenuUI::resume_declined, &online, [&online] { online.leave_match(); });
  offer_resume();
  // Each mount offers the name prompt, at the end of its first frame.
  QPointer<MainMenuUI> mounted(menu);
  // The menu can be gone by the end of the frame, so the weak pointer is checked before the prompt
  // is asked for.
  p.frames().call_at_frame_end(menu, [&p, mounted] {
    if (mounted) p.first_run().ask_name();
  });
  wire_updates(menu);
  // The settings screen is built when first asked for: most visits to the
  // menu never open it, and the menu is built anew at each return to it.
  QObject::connect(menu, &MainMenuUI::settings_requested, menu, [&p, menu] {
    // Null at the first request; after that the menu hands back the screen it was given. The touch
    // check below runs at each opening, so it goes by the display settings of that moment.
    auto* settings = qobject_cast<SettingsMenu*>(menu->settings_menu());
    if (!settings) {
      settings = new SettingsMenu(menu, p.settings_services());  // no host: the main menu's context
      menu->set_settings_menu(settings);
    }
    // A handheld run gets the touch size on every button of the screen.
    if (TouchHelpers::is_touch_ui(&p.display())) TouchHelpers::ensure_tree_min_size(settings);
    settings->open_menu();
  });
  QObject::connect(menu, &MainMenuUI::feedback_requested, menu,
                   [&p, menu] { FeedbackDialog::open(menu, p.feedback_services(), "menu"); });
  // Closes the window instead of quitting the application, so the window gets its usual close
  // event and may react to it.
  QObject::connect(menu, &MainMenuUI::exit_requested, &p.window(), [&p] { p.shown_window().close(); });
  ProgramReplays* replays = &p.replays();
  QObject::connect(menu, &MainMenuUI::watch_last_requested, menu, [replays] { replays->watch_last_match(); });
  if (WebStorageGuard* storage = p.storage_guard()) storage->check(menu);
  QObject::connect(menu, &MainMenuUI::account_requested, menu, [this, menu] { open_account_panel(menu); });
  SceneManager* scenes = &p.scenes();
  // Tutorial and trial entries arrive by the same signal but start from different match configs,
  // so the entry's own mark decides.
  QObject::connect(menu, &MainMenuUI::trial_picked, menu, [scenes](const Dict& entry) {
    if (dict_bool(entry, "tutorial")) scenes->start_game(TutorialState::match_config(true));
    else scenes->start_game(TrialProgress::match_config(entry));
  });
  ProgramCampaign* campaign = &p.campaign();
  NotificationManager* notices = &notifications;
  QObject::connect(menu, &MainMenuUI::chapter_picked, menu, [campaign, scenes, notices, i18n](const QString& id) {
    // Starting the chapter gives the story node to open. An empty one means there is nothing to
    // show: the player gets a warning for three seconds and stays in the menu.
    const std::string node = campaign->engine().begin_chapter(id.toStdString());
    if (node.empty()) {
      const std::string fallback = "Chapter data missing.";
      notices->show_warning(
          QString::fromStdString(i18n ? i18n->t("ui.campaign.missing_chapter", Dict::object(), fallback) : fallback), 3.0);
      return;
    }
    scenes->open_story_scene(node);
  });
  // The chapter is read from the campaign state at the click, so the flowchart follows progress
  // made since the menu was wired.
  QObject::connect(menu, &MainMenuUI::flowchart_requested, menu,
                   [campaign, scenes] { scenes->open_story_flowchart(campaign->state().current_chapter_id); });
  QObject::connect(menu, &MainMenuUI::campaign_hero_requested, menu, [campaign, menu] {
    // A child of the menu, so it is deleted with the menu at the latest. It is raised to lie above
    // the menu's other children.
    auto* panel = new CampaignHeroPanel(campaign->screen_services(), menu);
    panel->setGeometry(menu->rect());
    panel->show();
    panel->raise();
  });
  QObject::connect(menu, &MainMenuUI::world_map_requested, menu, [scenes] { scenes->open_world_map(); });
  // Back from a lobby's match (played or watched): the lobby room again.
  if (online.return_to_lobby_after_match && online.is_in_lobby()) {
    // The flag is used up here. Left set, it would send the player into the lobby room again at
    // the next return to the menu.
    online.return_to_lobby_after_match = false;
    QPointer<MainMenuUI> shown(menu);
    p.frames().call_at_frame_end(menu, [shown] {
      if (shown) shown->open_lobby_room();
    });
  }
}

// The main menu's settings never pause anything and offer only resume; its
// feedback entry opens the form with the context "menu". Accepting the
// resume offer only tells the player it runs; declining leaves the match.
void ProgramMainMenu::wire_updates(QWidget* menu) {
  Program& p = _program;
  MenuUpdateServices u;
  u.updater = &p.updater();
  u.patches = &p.patches();
  u.i18n = p.content().i18n();
  u.toasts = &p.notifications();
  u.frames = &p.frames();
  const QString platform = QGuiApplication::platformName();
  u.headless = platform == "offscreen" || platform == "minimal";
  // Any one of the three features rules the desktop out.
  u.desktop = !p.features().has("mobile") && !p.features().has("android") && !p.features().has("web");
  // Drops the program's own path, the first argument: started as "game --a b", the restart passes
  // "--a b".
  u.restart_args = QCoreApplication::arguments().mid(1);
  u.open_link = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  auto* updates = new MenuUpdates(menu, u);
  // The application outlives the menus, so the updates object is the context: the connection ends
  // with it, and no call reaches an object already deleted.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, updates, [updates](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) updates->on_app_active();
  });
}

// Opens the account panel over the host's top-level window, not inside the host. Only one stands
// at a time: a second request finds the layer by name, raises it and returns it. The window owns
// the layer, so the caller must not delete it or count on it after it is closed.
QWidget* ProgramMainMenu::open_account_panel(QWidget* host) {
  QWidget* root = host->window();
  if (auto* open = root->findChild<QWidget*>("AccountLayer", Qt::FindDirectChildrenOnly)) {
    open->raise();
    return open;
  }
  // Needed for this panel: its labels have no fallback text and the account form takes the
  // translations by reference.
  const I18nManager* i18n = _program.content().i18n();
  // A dimmed layer over the window, closed by its button.
  auto* layer = new QWidget(root);
  // The search above and the style sheet's selector both use this name, so a new name has to go
  // into all three places. The selector also keeps the background off the widgets inside the
  // layer.
  layer->setObjectName("AccountLayer");
  layer->setAttribute(Qt::WA_StyledBackground);
  layer->setStyleSheet("#AccountLayer { background: rgba(6, 6, 12, 225); }");
  layer->setGeometry(root->rect());
  auto* outer = new QVBoxLayout(layer);
  auto* card = new QFrame(layer);
  card->setObjectName("AccountCard");
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet("#AccountCard { background: #15141c; border: 1px solid #3a3540; border-radius: 14px; }");
  // Leaves 20 pixels free on each side in a small window. A window of 1280 by 720 gives the full
  // 560 by 600; one of 500 by 500 gives 460 by 460.
  card->setFixedSize(std::min(560, root->width() - 40), std::min(600, root->height() - 40));
  auto* col = new QVBoxLayout(card);
  auto* title = new QLabel(QString::fromStdString(i18n->t("ui.profile.tab.account")), card);
  title->setProperty(ThemedStyle::VARIATION_PROPERTY, "Eyebrow");
  col->addWidget(title);
  col->addWidget(new AccountPanelUI(_program.server(), &_program.platform(), *i18n, _program.clipboard(), card), 1);
  auto* close = new QPushButton(QString::fromStdString(i18n->t("ui.common.close")), card);
  close->setObjectName("AccountClose");
  close->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  // Deleted later and not at once, because the button sending the signal is itself inside the
  // layer.
  QObject::connect(close, &QPushButton::clicked, layer, &QObject::deleteLater);
  col->addWidget(close, 0, Qt::AlignRight);
  outer->addWidget(card, 0, Qt::AlignCenter);
  layer->show();
  layer->raise();
  return layer;
}

// Arranges for a named screen to open after the next scene change. An unknown name returns false
// and connects nothing; true says only that the opening is arranged. Call it before the first
// screen mounts, since a change already past is not seen.
bool ProgramMainMenu::open_screen_when_up(const std::string& node_name) {
  // The home screen's own sections and overlays open inside the menu; the rest as screens of their own.
  static const std::map<std::string, void (*)(MainMenuUI&)> IN_MENU = {
      {"ProfileUI", [](MainMenuUI& m) { m.show_profile_me(); }},
      {"BestiaryUI", [](MainMenuUI& m) { m.open_bestiary(); }},
      {"FriendsUI", [](MainMenuUI& m) { m.show_friends_panel(); }},
      {"LeaderboardUI", [](MainMenuUI& m) { m.show_panel("leaderboard"); }},
      {"LobbySetupUI", [](MainMenuUI& m) { m.open_match_settings(); }},
  };
  // These open through the scene manager. A name must be here or in the map above to be accepted.
  const char* alone[] = {"QuestsPanel", "PlayerProfileUI", "AdminPanel"};
  const auto in_menu = IN_MENU.find(node_name);
  if (in_menu == IN_MENU.end() && std::find(std::begin(alone), std::end(alone), node_name) == std::end(alone)) return false;
  // After the first screen the switcher mounts (the main menu), once.
  auto conn = std::make_shared<QMetaObject::Connection>();
  SceneManager* scenes = &_program.scenes();
  // A null function marks a screen of its own.
  auto open = in_menu == IN_MENU.end() ? nullptr : in_menu->second;
  *conn = QObject::connect(scenes, &SceneManager::scene_changed, scenes, [scenes, conn, node_name, open](QWidget*) {
    // Dropped before anything opens, because opening a screen can change the scene and would run
    // this again. The connection is shared through a pointer because its value is known only after
    // connect has returned, when the lambda already exists.
    QObject::disconnect(*conn);
    // The zero timer puts the opening off until the event loop runs again, after the other
    // handlers of this scene change have finished.
    QTimer::singleShot(0, scenes, [scenes, node_name, open] {
      if (!open) {
        // The admin panel has its own entry in the scene manager; the other two open by name.
        if (node_name == "AdminPanel") scenes->open_admin_panel();
        else scenes->open_screen(node_name);
      } else if (MainMenuUI* menu = main_menu_now(scenes)) {
        // Reached only with a menu in place: if another scene has come up by now, main_menu_now
        // has opened the menu first.
        open(*menu);
      }
    });
  });
  return true;
}
