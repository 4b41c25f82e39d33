// The friends, leaderboard, quests, bestiary and rating-header pages, each
// registered with the switcher as a screen of its own: the home screen
// shows them in its popups and sections; opened alone, each stands in a
// whole-window host whose back button returns to the main menu.
#include <QTimer>
#include <map>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "program/wiring_profile.h"
#include "program/wiring_replays.h"
#include "screens/card/card_cosmetics.h"
#include "screens/cosmetics/appearance.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/menu/menu_background.h"
#include "screens/shell/notification_manager.h"
#include "screens/social/bestiary_ui.h"
#include "screens/social/friends_ui.h"
#include "screens/social/leaderboard_ui.h"
#include "screens/social/player_profile_ui.h"
#include "screens/social/quests_panel.h"
#include "screens/social/social_page_host.h"
#include "services/app/server_api.h"
#include "services/online/online_client.h"
#include "services/online/social_manager.h"
#include "services/replay/replay_controller.h"

namespace {
constexpr double WATCH_WARNING_SEC = 3.5;

// The home screen now shown, mounting one first when another screen shows.
MainMenuUI* menu_now(SceneManager* scenes) {
  if (auto* menu = qobject_cast<MainMenuUI*>(scenes->current_scene())) return menu;
  scenes->open_main_menu();
  return qobject_cast<MainMenuUI*>(scenes->current_scene());
}
}  // namespace

void Program::wire_social_pages() {
  I18nManager* i18n = _content.i18n();
  if (!i18n || !_server || !_ranked || !_profile) return;
  ServerAPI* server = _server.get();
  SceneManager* scenes = &_scenes;
  auto host = [i18n, scenes](QWidget* page, QSize max, double w, double h) {
    auto* stand = new SocialPageHost(page, max, w, h, QString::fromStdString(i18n->t("ui.common.back")));
    QObject::connect(stand, &SocialPageHost::back, stand, [scenes] { scenes->open_main_menu(); });
    return stand;
  };

  // An accepted invitation's lobby, once joined, opens in the home screen's lobby room.
  if (SocialManager* social = _social.get())
    QObject::connect(social, &SocialManager::invite_accepted, scenes, [scenes] {
      if (MainMenuUI* menu = menu_now(scenes)) menu->open_lobby_room();
    });
  // Leaving a friend's live match: the friends popup of the new home screen, once it is up.
  if (ProgramReplays* replays = _replays.get()) {
    FrameClock* frames = &_frames;
    QObject::connect(replays, &ProgramReplays::playback_left, scenes, [scenes, frames](int return_to, const QString&) {
      if (return_to != ReplayController::FRIENDS) return;
      QPointer<MainMenuUI> menu(menu_now(scenes));
      if (!menu) return;
      frames->call_at_frame_end(menu, [menu] {
        if (menu) menu->show_friends_panel();
      });
    });
  }

  _scenes.register_screen("FriendsUI", [this, i18n, server, host, scenes] {
    // The program's wall clock (a test's manual one) times the page's refresh, as it does the tournaments' poll.
    FriendsUI::Links links{*server, *i18n, _frames, _frames.wall_clock()};
    links.social = _social.get();
    links.pictures = _look_pictures.get();
    links.clipboard = &_clipboard;
    links.notices = &_notifications;
    ProfileManager* profile = _profile.get();
    links.local_name = [profile] { return profile->ensure_name(); };
    auto* page = new FriendsUI(links);
    OnlineClient* online = _online.get();
    NotificationManager* notices = &_notifications;
    ProgramProfile* profiles = _profile_screen.get();
    QObject::connect(page, &FriendsUI::open_profile, page, [profiles](const QString& name) {
      if (profiles) profiles->open(name);
    });
    QObject::connect(page, &FriendsUI::play_by_code, page, [scenes] {
      if (MainMenuUI* menu = menu_now(scenes)) menu->join_by_code(false);
    });
    QObject::connect(page, &FriendsUI::watch_friend, page, [server, online](const QString& name) {
      // Only with an account; the live view opens when the server's catch-up comes.
      if (!server->has_account() || !online) return;
      online->spectate_friend(name.toStdString(), server->account().token.toStdString());
    });
    if (online) {
      QPointer<FriendsUI> guard(page);
      auto refused = [guard, notices](const Dict& payload) {
        if (!guard || dict_str(payload, "request") != "spectate_friend") return;
        const std::string code = dict_str(payload, "code", "generic");
        notices->show_warning(guard->error_message(QString::fromStdString(code)), WATCH_WARNING_SEC);
      };
      QObject::connect(online, &OnlineClient::friends_error, page, refused);
      QObject::connect(online, &OnlineClient::lobby_error, page, refused);
    }
    return host(page, QSize(780, 760), 0.92, 0.90);
  });

  _scenes.register_screen("LeaderboardUI", [this, i18n, server, host] {
    LeaderboardUI::Links links{*server, *i18n, *_ranked, &_assets, _look_pictures.get()};
    auto* page = new LeaderboardUI(links);
    ProgramProfile* profiles = _profile_screen.get();
    QObject::connect(page, &LeaderboardUI::player_selected, page, [profiles](const QString& name) {
      if (profiles) profiles->open(name, true);
    });
    return host(page, QSize(1100, 900), 0.94, 0.92);
  });

  _scenes.register_screen("QuestsPanel", [this, host] {
    auto* stand = new QWidget();
    QuestsPanel* card = make_quests_card(stand);
    card->move(16, 16);
    card->refresh();
    return host(stand, QSize(420, 620), 0.9, 0.9);
  });

  _scenes.register_screen("BestiaryUI", [this, scenes] {
    BestiaryUI* page = make_bestiary(nullptr);
    if (page) QObject::connect(page, &BestiaryUI::closed, page, [scenes] { scenes->open_main_menu(); });
    return page;
  });

  _scenes.register_screen("PlayerProfileUI", [this, i18n, server, host] {
    PlayerProfileUI::Links links{*_ranked, *server, *_profile, *i18n, &_assets, &_frames};
    auto* header = new PlayerProfileUI(links);
    // Off the panel's rim and at its own height, as on the set-up form.
    auto* stand = new QWidget();
    auto* column = new QVBoxLayout(stand);
    column->setContentsMargins(24, 16, 24, 16);
    column->addStretch(1);
    column->addWidget(header);
    column->addStretch(1);
    return host(stand, QSize(520, 120), 0.9, 0.3);
  });
}

bool Program::open_screen_when_up(const std::string& node_name) {
  // The home screen's own sections and overlays open inside the menu; the rest as screens of their own.
  static const std::map<std::string, void (*)(MainMenuUI&)> IN_MENU = {
      {"ProfileUI", [](MainMenuUI& m) { m.show_profile_me(); }},
      {"BestiaryUI", [](MainMenuUI& m) { m.open_bestiary(); }},
      {"FriendsUI", [](MainMenuUI& m) { m.show_friends_panel(); }},
      {"LeaderboardUI", [](MainMenuUI& m) { m.show_panel("leaderboard"); }},
      {"LobbySetupUI", [](MainMenuUI& m) { m.open_match_settings(); }},
  };
  const char* alone[] = {"QuestsPanel", "PlayerProfileUI", "AdminPanel"};
  const auto in_menu = IN_MENU.find(node_name);
  if (in_menu == IN_MENU.end() && std::find(std::begin(alone), std::end(alone), node_name) == std::end(alone)) return false;
  // After the first screen the switcher mounts (the main menu), once.
  auto conn = std::make_shared<QMetaObject::Connection>();
  SceneManager* scenes = &_scenes;
  auto open = in_menu == IN_MENU.end() ? nullptr : in_menu->second;
  *conn = QObject::connect(scenes, &SceneManager::scene_changed, scenes, [scenes, conn, node_name, open](QWidget*) {
    QObject::disconnect(*conn);
    QTimer::singleShot(0, scenes, [scenes, node_name, open] {
      if (!open) {
        if (node_name == "AdminPanel") scenes->open_admin_panel();
        else scenes->open_screen(node_name);
      } else if (MainMenuUI* menu = menu_now(scenes)) {
        open(*menu);
      }
    });
  });
  return true;
}

BestiaryUI* Program::make_bestiary(QWidget* parent) {
  I18nManager* i18n = _content.i18n();
  if (!i18n) return nullptr;
  BestiaryUI::Links links{*i18n, *_content.cards(), *_content.factions(), *_content.heroes(), &_card_art, &_assets};
  // A home backdrop of its own, which the next menu's pick then avoids. It is
  // picked at the first opening: the menu makes its bestiary at every mount,
  // and a pick there would take a draw from the generator the next match's
  // seed comes from, so a seeded run would deal other taverns.
  UIAssetManager* assets = &_assets;
  RandomSource* random = &_random;
  links.pick_background = [assets, random] { return MenuBackground::pick_background_key(*assets, *random); };
  return new BestiaryUI(links, parent);
}

QuestsPanel* Program::make_quests_card(QWidget* parent) {
  I18nManager* i18n = _content.i18n();
  if (!i18n || !_server) return nullptr;
  PathRewardDialog::Items items;
  items.cards = _content.cards();
  CardCosmetics* cosmetics = _cosmetics.get();
  items.item = [cosmetics](const QString& id) { return cosmetics ? cosmetics->item(id) : LivingArtItem{}; };
  items.display_name = [cosmetics](const QString& id) { return cosmetics ? cosmetics->display_name(id) : id; };
  auto* card = new QuestsPanel(QuestsPanel::Links{*_server, *i18n, _frames.wall_clock(), items}, parent);
  // The taken item is the account's now: read the look again so the gallery shows it owned.
  Appearance* look = _appearance.get();
  if (look) QObject::connect(card, &QuestsPanel::reward_taken, card, [look] { look->sync(); });
  return card;
}
