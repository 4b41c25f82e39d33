#include "program/wiring_social_screens.h"

#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "program/wiring_main_menu.h"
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
}  // namespace

void ProgramSocialScreens::wire() {
  Program& p = _program;
  I18nManager* i18n = p.content().i18n();
  if (!i18n) return;
  ServerAPI* server = &p.server();
  SceneManager* scenes = &p.scenes();
  auto host = [i18n, scenes](QWidget* page, QSize max, double w, double h) {
    auto* stand = new SocialPageHost(page, max, w, h, QString::fromStdString(i18n->t("ui.common.back")));
    QObject::connect(stand, &SocialPageHost::back, stand, [scenes] { scenes->open_main_menu(); });
    return stand;
  };

  // An accepted invitation's lobby, once joined, opens in the home screen's lobby room.
  QObject::connect(&p.social(), &SocialManager::invite_accepted, scenes, [scenes] {
    if (MainMenuUI* menu = main_menu_now(scenes)) menu->open_lobby_room();
  });
  // Leaving a friend's live match: the friends popup of the new home screen, once it is up.
  FrameClock* frames = &p.frames();
  QObject::connect(&p.replays(), &ProgramReplays::playback_left, scenes, [scenes, frames](int return_to, const QString&) {
    if (return_to != ReplayController::FRIENDS) return;
    QPointer<MainMenuUI> menu(main_menu_now(scenes));
    if (!menu) return;
    frames->call_at_frame_end(menu, [menu] {
      if (menu) menu->show_friends_panel();
    });
  });

  scenes->register_screen("FriendsUI", [&p, i18n, server, host, scenes] {
    // The program's wall clock (a test's manual one) times the page's refresh, as it does the tournaments' poll.
    FriendsUI::Links links{*server, *i18n, p.frames(), p.frames().wall_clock()};
    links.social = &p.social();
    links.pictures = p.look_pictures();
    links.clipboard = &p.clipboard();
    links.notices = &p.notifications();
    ProfileManager* profile = &p.profile();
    links.local_name = [profile] { return profile->ensure_name(); };
    auto* page = new FriendsUI(links);
    OnlineClient* online = &p.online();
    NotificationManager* notices = &p.notifications();
    ProgramProfile* profiles = p.profile_screens();
    QObject::connect(page, &FriendsUI::open_profile, page, [profiles](const QString& name) {
      if (profiles) profiles->open(name);
    });
    QObject::connect(page, &FriendsUI::play_by_code, page, [scenes] {
      if (MainMenuUI* menu = main_menu_now(scenes)) menu->join_by_code(false);
    });
    QObject::connect(page, &FriendsUI::watch_friend, page, [server, online](const QString& name) {
      // Only with an account; the live view opens when the server's catch-up comes.
      if (!server->has_account()) return;
      online->spectate_friend(name.toStdString(), server->account().token.toStdString());
    });
    QPointer<FriendsUI> guard(page);
    auto refused = [guard, notices](const Dict& payload) {
      if (!guard || dict_str(payload, "request") != "spectate_friend") return;
      const std::string code = dict_str(payload, "code", "generic");
      notices->show_warning(guard->error_message(QString::fromStdString(code)), WATCH_WARNING_SEC);
    };
    QObject::connect(online, &OnlineClient::friends_error, page, refused);
    QObject::connect(online, &OnlineClient::lobby_error, page, refused);
    return host(page, QSize(780, 760), 0.92, 0.90);
  });

  scenes->register_screen("LeaderboardUI", [&p, i18n, server, host] {
    LeaderboardUI::Links links{*server, *i18n, p.ranked(), &p.assets(), p.look_pictures()};
    auto* page = new LeaderboardUI(links);
    ProgramProfile* profiles = p.profile_screens();
    QObject::connect(page, &LeaderboardUI::player_selected, page, [profiles](const QString& name) {
      if (profiles) profiles->open(name, true);
    });
    return host(page, QSize(1100, 900), 0.94, 0.92);
  });

  scenes->register_screen("QuestsPanel", [this, host] {
    auto* stand = new QWidget();
    QuestsPanel* card = make_quests_card(stand);
    card->move(16, 16);
    card->refresh();
    return host(stand, QSize(420, 620), 0.9, 0.9);
  });

  scenes->register_screen("BestiaryUI", [this, scenes] {
    BestiaryUI* page = make_bestiary(nullptr);
    if (page) QObject::connect(page, &BestiaryUI::closed, page, [scenes] { scenes->open_main_menu(); });
    return page;
  });

  scenes->register_screen("PlayerProfileUI", [&p, i18n, server, host] {
    PlayerProfileUI::Links links{p.ranked(), *server, p.profile(), *i18n, &p.assets(), &p.frames()};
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

BestiaryUI* ProgramSocialScreens::make_bestiary(QWidget* parent) {
  Services& content = _program.content();
  I18nManager* i18n = content.i18n();
  if (!i18n) return nullptr;
  BestiaryUI::Links links{*i18n, *content.cards(), *content.factions(), *content.heroes(), &_program.card_art(),
                          &_program.assets()};
  // A home backdrop of its own, which the next menu's pick then avoids. It is
  // picked at the first opening: the menu makes its bestiary at every mount,
  // and a pick there would take a draw from the generator the next match's
  // seed comes from, so a seeded run would deal other taverns.
  UIAssetManager* assets = &_program.assets();
  RandomSource* random = &_program.random();
  links.pick_background = [assets, random] { return MenuBackground::pick_background_key(*assets, *random); };
  return new BestiaryUI(links, parent);
}

QuestsPanel* ProgramSocialScreens::make_quests_card(QWidget* parent) {
  Services& content = _program.content();
  I18nManager* i18n = content.i18n();
  if (!i18n) return nullptr;
  PathRewardDialog::Items items;
  items.cards = content.cards();
  CardCosmetics* cosmetics = &_program.cosmetics();
  items.item = [cosmetics](const QString& id) { return cosmetics->item(id); };
  items.display_name = [cosmetics](const QString& id) { return cosmetics->display_name(id); };
  auto* card =
      new QuestsPanel(QuestsPanel::Links{_program.server(), *i18n, _program.frames().wall_clock(), items}, parent);
  // The taken item is the account's now: read the look again so the gallery shows it owned.
  Appearance* look = &_program.appearance();
  QObject::connect(card, &QuestsPanel::reward_taken, card, [look] { look->sync(); });
  return card;
}
