// The main menu as the program mounts it: the links it is built with (the
// lobby services, the home choice file, the tiles' entries, the sections'
// screens) and what the program does with what it asks for.
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "program/wiring_campaign.h"
#include "program/wiring_profile.h"
#include "program/wiring_replays.h"
#include "program/wiring_top_bar_look.h"
#include "screens/campaign/campaign_hero_panel.h"
#include "screens/card/card_cosmetics.h"
#include "screens/cosmetics/card_shop_ui.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/home/home_mode_choice.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/settings/feedback_dialog.h"
#include "screens/settings/settings_menu.h"
#include "screens/social/player_profile_ui.h"
#include "screens/social/social_page_host.h"
#include "screens/theme/touch_helpers.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/server_api.h"
#include "services/app/trial_progress.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it

// Builds the main menu from links to the program's services and answers the signals it sends. The
// factory that register_main_menu hands to the scene manager calls main_menu_links anew for each
// menu, and wire_main_menu then connects the finished menu to settings, matches, campaign and
// lobby. Links that hold a lambda are read when the menu calls them, so chapter and trial progress
// is current at that moment, while plain pointers are fixed when the menu is built. Chapter tiles
// are worked out here from the story engine, the campaign flags and the texts.
Dict Program::chapter_tile_entries(const StoryEngine& engine, const CampaignState& state, const HomeTexts& texts) {
  std::vector<std::string> ids = engine.get_chapter_ids();
  // With no chapters from the engine, two fixed ids still give the menu tiles to show.
  if (ids.empty()) ids = {"prologue", "chapter_1"};
  Dict entries = Dict::array();
  for (const std::string& id : ids) {
    const Dict chapter = engine.get_chapter(id);
    // A chapter that doesn't say whether it is implemented counts as implemented.
    const bool implemented = dict_bool(chapter, "implemented", true);
    const bool unlocked = implemented && engine.is_chapter_playable(id);
    const Dict flag = state.get_flag(id + "_complete", false);
    // The type is checked before the value is read, so a flag that holds something other than a
    // boolean counts as not completed.
    const bool done = flag.is_boolean() && flag.get<bool>();
    const QString full = texts.text("ui.menu.campaign." + id + ".title");
    // The title splits at its first colon and space: "Chapter 1: The Gate" has them at 9, so the
    // eyebrow is "Chapter 1" and the title, from 11 on, "The Gate". Without them, or with them at
    // the very start, the whole text is the title and the eyebrow stays empty.
    const int colon = full.indexOf(": ");
    const QString eyebrow = colon > 0 ? full.left(colon) : QString();
    const QString title = colon > 0 ? full.mid(colon + 2) : full;
    // The order matters: an unimplemented chapter is also locked, so it must be tested first to
    // read as coming soon. A completed chapter that is locked shows the locked note, though its
    // "won" entry stays true.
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

// Fills the lobby links first, since the menu's links are constructed from them. Most entries are
// raw pointers or lambdas over this program's members, so the program has to outlive the menu.
MainMenuLinks Program::main_menu_links() {
  LobbyLinks lobby{*_lobby_link, *_play_account, _frames, _random};
  lobby.i18n = _content.i18n();
  lobby.factions = _content.factions();
  lobby.heroes = _content.heroes();
  lobby.version = &_version;
  lobby.scenes = &_scenes;
  lobby.notifications = &_notifications;
  lobby.assets = &_assets;
  lobby.invites = _social.get();
  // The header dereferences all four services when it is built, so the link is set only when each
  // of them exists; otherwise it keeps its default.
  if (I18nManager* texts = _content.i18n(); texts && _server && _ranked && _profile) {
    lobby.rating_header = [this, texts](QWidget* parent) -> QWidget* {
      PlayerProfileUI::Links header{*_ranked, *_server, *_profile, *texts, &_assets, &_frames};
      return new PlayerProfileUI(header, parent);
    };
  }
  MainMenuLinks links{lobby};
  links.play_modes = &_play_modes;
  links.live_views = _replays.get();
  links.cards = _content.cards();
  links.display = &_display;
  links.top_bar.ranked = _ranked.get();
  links.top_bar.profile = _profile.get();
  links.top_bar.server = _server.get();
  links.top_bar.assets = &_assets;
  links.top_bar.web = _features.has("web");
  // The look is made once and kept by the program, so later menus share it. While the appearance
  // or the texts are absent it stays null, and the next call tries again.
  if (!_top_bar_look && _appearance && _content.i18n())
    _top_bar_look = std::make_unique<ProgramTopBarLook>(*_appearance, *_match->bus(), *_server, _look_pictures.get(),
                                                        *_content.i18n());
  links.top_bar.look = _top_bar_look.get();
  links.hero.factions = _content.factions();
  links.hero.save_path = Paths::user_path(HomeModeChoice::FILE_NAME);
  links.hero.clock = &_frames.wall_clock();
  links.fan_history = &_fan_history;
  links.parallax = !_features.has("mobile");
  SceneManager* scenes = &_scenes;
  links.section_screen = [scenes](const std::string& name) -> QWidget* {
    QWidget* screen = scenes->build_screen(name);
    // The menu's page has its own back button and panel: a page opened on
    // its own comes in a stand with both, which the menu leaves out.
    auto* stand = qobject_cast<SocialPageHost*>(screen);
    if (!stand) return screen;
    QWidget* page = stand->page();
    // The page leaves its stand before the stand is deleted, because a Qt parent deletes its
    // children. It is returned without a parent, so the caller has to take it over.
    page->setParent(nullptr);
    // The page takes the stand's object name, so a lookup by the screen's name still finds it.
    page->setObjectName(stand->objectName());
    delete stand;
    return page;
  };
  links.make_profile = [this](QWidget* parent) { return make_profile_screen(parent); };
  links.make_bestiary = [this](QWidget* parent) { return make_bestiary(parent); };
  links.make_quests = [this](QWidget* parent) { return make_quests_card(parent); };
  links.make_shop = [this](QWidget* parent) -> QWidget* {
    I18nManager* i18n = _content.i18n();
    // The shop's links hold the texts by reference, so without them there is no shop and the
    // caller gets null.
    if (!i18n) return nullptr;
    AppearancePanel::Links look{*_appearance, *_server, *_profile, *_match->bus(), *_content.heroes(),
                                *_looks_catalog, _look_pictures.get(), *i18n};
    CardShopUI::Links shop{*_cosmetics, *_content.cards(), *_content.factions(), *i18n, &_assets, _frames,
                           _frames.wall_clock(), look};
    return new CardShopUI(shop, parent);
  };
  links.chapter_entries = [this] {
    return chapter_tile_entries(_campaign->engine(), _campaign->state(), HomeTexts{_content.i18n()});
  };
  links.trial_entries = [this] { return trial_tile_entries(); };
  links.trial_won = [this] { return _trials->won_ids(); };
  links.version_line = [this] { return QString::fromStdString(version_line()); };
  links.admin_allowed = [scenes] { return scenes->admin_allowed(); };
  links.web = _features.has("web");  // the program runs without a page of its own: no bridge
  links.match = _match->match();
  links.audio = &_audio;
  const QString platform = QGuiApplication::platformName();
  // These two Qt platforms draw to no real display, so video is turned off and the season request
  // is left unset.
  const bool headless = platform == "offscreen" || platform == "minimal";
  links.video = !headless;
  ServerAPI* server = _server.get();
  if (!headless && server) links.request_season = [server] { server->get_season(); };
  return links;
}

void Program::register_main_menu() {
  _scenes.register_screen("MainMenuUI", [this] { return new MainMenuUI(main_menu_links()); });
}

void Program::wire_main_menu(MainMenuUI* menu) {
  // Each opening of the menu asks for newer strategy statistics (at most hourly).
  if (_refresh_hints) _hints.sync();
  if (_online) {
    OnlineClient& online = *_online;
    NotificationManager& notifications = _notifications;
    const I18nManager* i18n = _content.i18n();
    // The toasts object is the connection's context: Qt drops the connection when either it or the
    // menu is destroyed.
    QObject::connect(menu, &MainMenuUI::resume_accepted, &notifications, [&notifications, i18n] {
      const std::string text = i18n ? i18n->t("ui.online.reconnecting") : "Reconnecting…";
      notifications.show_info(QString::fromStdString(text), 3.0);
    });
    QObject::connect(menu, &MainMenuUI::resume_declined, &online, [&online] { online.leave_match(); });
    // Comes after both connections, so the answer to the offer already has its handlers.
    offer_resume();
  }
  // Each mount offers the name prompt, at the end of its first frame.
  QPointer<MainMenuUI> mounted(menu);
  // The call runs later, when the menu may already be gone; the guarded pointer is null by then
  // and the prompt is skipped.
  _frames.call_at_frame_end(menu, [this, mounted] {
    if (mounted) ask_name();
  });
  wire_menu_updates(menu);
  auto* settings = new SettingsMenu(menu, settings_services());  // no host: the main menu's context
  menu->set_settings_menu(settings);
  QPointer<SettingsMenu> guard(settings);
  const DisplaySettings& display = _display;
  QObject::connect(menu, &MainMenuUI::settings_requested, settings, [guard, &display] {
    if (!guard) return;
    // A handheld run gets the touch size on every button of the screen.
    if (TouchHelpers::is_touch_ui(&display)) TouchHelpers::ensure_tree_min_size(guard);
    guard->open_menu();
  });
  QObject::connect(menu, &MainMenuUI::feedback_requested, menu,
                   [this, menu] { FeedbackDialog::open(menu, feedback_services(), "menu"); });
  QObject::connect(menu, &MainMenuUI::exit_requested, &_window, [this] { shown_window().close(); });
  ProgramReplays* replays = _replays.get();
  if (replays)
    QObject::connect(menu, &MainMenuUI::watch_last_requested, menu, [replays] { replays->watch_last_match(); });
  if (_storage_guard) _storage_guard->check(menu);
  QObject::connect(menu, &MainMenuUI::account_requested, menu, [this, menu] { open_account_panel(menu); });
  SceneManager* scenes = &_scenes;
  QObject::connect(menu, &MainMenuUI::trial_picked, menu, [scenes](const Dict& entry) {
    // The tutorial's entry starts its own fixed match set-up; the other entries are turned into
    // one from their own data.
    if (dict_bool(entry, "tutorial")) scenes->start_game(TutorialState::match_config(true));
    else scenes->start_game(TrialProgress::match_config(entry));
  });
  ProgramCampaign* campaign = _campaign.get();
  NotificationManager* notices = &_notifications;
  const I18nManager* i18n = _content.i18n();
  QObject::connect(menu, &MainMenuUI::chapter_picked, menu, [campaign, scenes, notices, i18n](const QString& id) {
    // Begins the chapter and gives the story node to open. An empty node means there is nothing to
    // show, so the player gets a warning and stays in the menu.
    const std::string node = campaign->engine().begin_chapter(id.toStdString());
    if (node.empty()) {
      const std::string fallback = "Chapter data missing.";
      notices->show_warning(
          QString::fromStdString(i18n ? i18n->t("ui.campaign.missing_chapter", Dict::object(), fallback) : fallback), 3.0);
      return;
    }
    scenes->open_story_scene(node);
  });
  // The current chapter is read at the click, not when the menu is wired.
  QObject::connect(menu, &MainMenuUI::flowchart_requested, menu,
                   [campaign, scenes] { scenes->open_story_flowchart(campaign->state().current_chapter_id); });
  QObject::connect(menu, &MainMenuUI::campaign_hero_requested, menu, [campaign, menu] {
    // Each request makes a new panel owned by the menu. It is sized to the menu once, then raised
    // above the widgets already there.
    auto* panel = new CampaignHeroPanel(campaign->screen_services(), menu);
    panel->setGeometry(menu->rect());
    panel->show();
    panel->raise();
  });
  QObject::connect(menu, &MainMenuUI::world_map_requested, menu, [scenes] { scenes->open_world_map(); });
  // Back from a lobby's match (played or watched): the lobby room again.
  if (_online->return_to_lobby_after_match && _online->is_in_lobby()) {
    // Cleared before the room opens, so one return from a match opens it once. The start window's
    // play section uses the same flag, and whichever is wired first takes it. Outside a lobby the
    // flag is left as it is.
    _online->return_to_lobby_after_match = false;
    QPointer<MainMenuUI> shown(menu);
    _frames.call_at_frame_end(menu, [shown] {
      if (shown) shown->open_lobby_room();
    });
  }
}
