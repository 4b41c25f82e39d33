// The profile screen: its links to the program's services, made once, and the
// screen itself registered with the switcher.
#include <QDateTime>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "model/royale/royale_fight_log.h"
#include "program/program.h"
#include "program/wiring_profile.h"
#include "program/wiring_replays.h"
#include "screens/profile/profile_ui.h"
#include "screens/settings/account_panel_ui.h"
#include "services/app/replay_share.h"
#include "services/online/online_client.h"
#include "services/replay/replay_controller.h"

// Makes the one host object that profile screens share for replays, clipboard and files, and
// registers the screen that uses it. The host must exist before make_profile_screen can succeed,
// and that method serves both the switcher and the main menu. Without texts or a server nothing is
// set up, and later requests for a profile screen give null.
void Program::wire_profile() {
  I18nManager* i18n = _content.i18n();
  if (!i18n || !_server) return;
  OnlineClient* online = _online.get();
  ProgramReplays* replays = _replays.get();
  // Live means a real online match: playing back a recording doesn't count, nor does having no
  // online client.
  auto live = [online] { return online && online->is_in_match() && !online->is_playback(); };
  // The program's one share service: links go to its clipboard, pasted codes open through it.
  _profile_screen = std::make_unique<ProgramProfile>(
      _scenes, replays, QString::fromStdString(Paths::user_path(ReplayCache::DIR)), *_replay_share, live);
  _scenes.register_screen("ProfileUI", [this] {
    ProfileUI* screen = make_profile_screen(nullptr);
    // Only a screen built for the switcher is adopted by the host; one made for the menu gets its
    // parent from the caller instead.
    if (screen) _profile_screen->adopt(screen);
    return screen;
  });
}

ProfileUI* Program::make_profile_screen(QWidget* parent) {
  I18nManager* i18n = _content.i18n();
  if (!i18n || !_server || !_profile_screen) return nullptr;
  ProgramProfile& host = *_profile_screen;
  HistoryContext rows;
  rows.i18n = i18n;
  rows.factions = _content.factions();
  rows.heroes = _content.heroes();
  rows.cards = _content.cards();
  rows.art = &_card_art;
  rows.assets = &_assets;
  const Clock* clock = &_clock;
  rows.now_unix = [clock] { return clock->unix_seconds(); };
  // Qt gives the offset in seconds, so UTC+2 is 7200 / 60 = 120 minutes. It is asked anew on each
  // call, so a clock change while the program runs is followed.
  rows.bias_minutes = [] { return QDateTime::currentDateTime().offsetFromUtc() / 60; };
  ServerAPI* server = _server.get();
  PlatformServices* platform = _platform.get();
  ProfileManager* profile = _profile.get();
  ProfileUI::Links links{*server, *i18n, *_ranked, rows};
  links.assets = &_assets;
  links.pictures = _look_pictures.get();
  links.local_history = _replays ? &_replays->history() : nullptr;
  links.cache = &host.cache();
  links.share = &host.share();
  links.replays = &host;
  links.clipboard = &host;
  links.files = &host;
  links.notices = &_notifications;
  links.display_name = [profile] { return profile ? profile->display_name() : QString(); };
  // The panel is built on request from captured pointers and a reference to the host, so these
  // must outlive the profile screen.
  links.account_panel = [server, platform, i18n, &host](QWidget* parent) -> QWidget* {
    return new AccountPanelUI(*server, platform, *i18n, host, parent);
  };
  links.royale_log_dir = Paths::user_path(RoyaleFightLog::ARCHIVE_DIR);
  return new ProfileUI(std::move(links), parent);
}
