/*
 * Connects the profile screen to the rest of the program and serves as its replay host, clipboard
 * and file chooser. open() goes through the main menu, while make_screen() fills the links a
 * ProfileUI works with and adopt() wires its back and name signals. Replays started here go to
 * ProgramReplays marked with PROFILE and a profile name; when playback_left brings that mark back,
 * returned() opens the same profile again.
 */
#include "program/wiring_profile.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>

#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "model/royale/royale_fight_log.h"
#include "program/program.h"
#include "program/wiring_replays.h"
#include "screens/settings/account_panel_ui.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/profile/profile_ui.h"
#include "screens/shell/scene_manager.h"
#include "services/app/replay_share.h"
#include "services/app/text_clipboard.h"
#include "services/replay/replay_controller.h"

ProgramProfile::ProgramProfile(SceneManager& scenes, ProgramReplays* replays, const QString& cache_dir, ReplayShare& share,
                               std::function<bool()> live_match)
    : _scenes(scenes),
      _replays(replays),
      _live_match(std::move(live_match)),
      _cache(std::make_unique<ReplayCache>(cache_dir)),
      _share(share) {
  // Without replays nothing is connected, the launch methods answer false and open_code() does
  // nothing.
  if (_replays) connect(_replays, &ProgramReplays::playback_left, this, &ProgramProfile::returned);
}

ProgramProfile::~ProgramProfile() = default;

ProfileUI* ProgramProfile::open(const QString& player_name, bool from_leaderboard) {
  // The profile is a section of the home screen: a menu is mounted first when another screen shows.
  auto* menu = qobject_cast<MainMenuUI*>(_scenes.current_scene());
  if (!menu) {
    _scenes.open_main_menu();
    menu = qobject_cast<MainMenuUI*>(_scenes.current_scene());
  }
  if (!menu) return nullptr;
  return menu->show_profile(player_name, from_leaderboard);
}

void ProgramProfile::register_screen(Program& program) {
  // The factory keeps this and a reference to program, so both must outlive the switcher's use of
  // it. A null screen, which make_screen() gives without texts, is passed on without being
  // adopted.
  _scenes.register_screen("ProfileUI", [this, &program] {
    ProfileUI* screen = make_screen(program, nullptr);
    if (screen) adopt(screen);
    return screen;
  });
}

ProfileUI* ProgramProfile::make_screen(Program& program, QWidget* parent) {
  Services& content = program.content();
  I18nManager* i18n = content.i18n();
  if (!i18n) return nullptr;
  HistoryContext rows;
  rows.i18n = i18n;
  rows.factions = content.factions();
  rows.heroes = content.heroes();
  rows.cards = content.cards();
  rows.art = &program.card_art();
  rows.assets = &program.assets();
  const Clock* clock = &program.system_clock();
  // Time and offset are functions, so the rows ask at each call instead of keeping the values from
  // when the screen was made. A system two hours ahead of UTC gives 7200 / 60 = 120 minutes; one
  // behind UTC gives a negative number.
  rows.now_unix = [clock] { return clock->unix_seconds(); };
  rows.bias_minutes = [] { return QDateTime::currentDateTime().offsetFromUtc() / 60; };
  ServerAPI* server = &program.server();
  PlatformServices* platform = &program.platform();
  ProfileManager* profile = &program.profile();
  ProfileUI::Links links{*server, *i18n, program.ranked(), rows};
  links.assets = &program.assets();
  links.pictures = program.look_pictures();
  links.local_history = &program.replays().history();
  links.cache = &cache();
  links.share = &share();
  // The next three links point back at this object, so it has to outlive the screen.
  links.replays = this;
  links.clipboard = this;
  links.files = this;
  links.notices = &program.notifications();
  links.display_name = [profile] { return profile->display_name(); };
  links.account_panel = [server, platform, i18n, this](QWidget* parent) -> QWidget* {
    return new AccountPanelUI(*server, platform, *i18n, *this, parent);
  };
  links.royale_log_dir = Paths::user_path(RoyaleFightLog::ARCHIVE_DIR);
  return new ProfileUI(std::move(links), parent);
}

void ProgramProfile::adopt(ProfileUI* screen) {
  SceneManager* scenes = &_scenes;
  QPointer<ProfileUI> guard(screen);
  // Back leads where the profile was opened from: the leaderboard's section, else home.
  connect(screen, &ProfileUI::back_requested, screen, [scenes, guard] {
    // Read before the switch: mounting the menu can destroy the screen, and guard would then be
    // null and the answer lost.
    const bool to_board = guard && guard->return_to_leaderboard();
    scenes->open_main_menu();
    if (auto* menu = qobject_cast<MainMenuUI*>(scenes->current_scene()); menu && to_board) menu->show_panel("leaderboard");
  });
  connect(screen, &ProfileUI::open_player, screen, [guard](const QString& name) {
    // Going from name to name carries the flag along, so back still leads to the leaderboard after
    // several players.
    if (guard) guard->open_player_name(name, guard->return_to_leaderboard());
  });
}

void ProgramProfile::returned(int return_to, const QString& profile_name) {
  if (return_to != ReplayController::PROFILE) return;
  open(profile_name);
}

bool ProgramProfile::live_match() const { return _live_match && _live_match(); }

bool ProgramProfile::launch_bytes(const QByteArray& bytes, int seat, const QString& profile_name) {
  return _replays && _replays->play_bytes(bytes.toStdString(), seat, ReplayController::PROFILE, profile_name.toStdString());
}

bool ProgramProfile::launch_file(const QString& path, const QString& profile_name) {
  return _replays && _replays->play_file(path.toStdString(), 0, ReplayController::PROFILE, profile_name.toStdString());
}

void ProgramProfile::open_code(const QString& code, int seat) {
  // From the profile screen now shown: its downloading and missing-code toasts, and back to it after.
  if (_replays) _share.open_code(_replays->shared_replay_host(_scenes.current_scene()), code, seat, ReplayController::PROFILE);
}

void ProgramProfile::put(const QString& text) { SystemClipboard().put(text); }

QString ProgramProfile::text() const {
  QClipboard* c = QGuiApplication::clipboard();
  return c ? c->text() : QString();
}

void ProgramProfile::choose(QWidget* over, const QString& title, const QString& filter,
                            std::function<void(const QString&)> done) {
  // One dialog, made on first use and kept, over the whole file system.
  if (!_dialog) {
    // The first caller's window becomes the parent. If that window is destroyed the dialog goes
    // with it, _dialog turns null and the next call makes a new one.
    _dialog = new QFileDialog(over ? over->window() : nullptr);
    _dialog->setFileMode(QFileDialog::ExistingFile);
    _dialog->setOption(QFileDialog::DontUseNativeDialog, false);
  }
  _dialog->setWindowTitle(title);
  // The filter comes as pattern, semicolon, name: "*.rep;Replay files" becomes "Replay files
  // (*.rep)". Any further semicolon stays in the name.
  _dialog->setNameFilter(filter.section(';', 1).trimmed() + " (" + filter.section(';', 0, 0).trimmed() + ")");
  if (QWidget* host = over ? over->window() : nullptr) {
    const QSize size = host->size() * 0.6;
    _dialog->resize(size);
    _dialog->move(host->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
  // The kept dialog still has the previous call's connection; without this cut, one choice would
  // also run the earlier callbacks.
  _dialog->disconnect(this);
  connect(_dialog, &QFileDialog::fileSelected, this, [done](const QString& path) {
    if (done) done(path);
  });
  // Returns at once. done runs later when a file is accepted and not at all on cancel, so what it
  // captured must still be valid then.
  _dialog->open();
}
