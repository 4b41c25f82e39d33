#pragma once
// The program's profile screen: the main menu's profile section (or the
// screen "ProfileUI" opened alone), with the server client, the
// catalogues, the local history, the replay cache and share links, playback
// that comes back to the profile, the system clipboard and a file dialog.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "screens/profile/profile_links.h"

class ProfileUI;
class Program;
class ProgramReplays;
class QFileDialog;
class ReplayCache;
class ReplayShare;
class SceneManager;

class ProgramProfile : public QObject, public ProfileReplayHost, public ProfileClipboard, public ReplayFileChooser {
  Q_OBJECT
 public:
  // cache_dir: the user-data folder of downloaded replays; share: the program's share links and codes.
  ProgramProfile(SceneManager& scenes, ProgramReplays* replays, const QString& cache_dir, ReplayShare& share,
                 std::function<bool()> live_match);
  ~ProgramProfile() override;

  // Shows the menu's profile section (mounting a menu first when another
  // screen shows) on the own profile, or on player_name's.
  // from_leaderboard: the profile's back leads to the leaderboard section again.
  ProfileUI* open(const QString& player_name = {}, bool from_leaderboard = false);
  // Makes the screen's back and name presses go where the player expects.
  void adopt(ProfileUI* screen);
  // The profile screen over the program's server, catalogues and local
  // history and this host (the menu's section and the screen opened alone);
  // none without texts.
  ProfileUI* make_screen(Program& program, QWidget* parent);
  // Registers "ProfileUI" with the switcher: made and adopted.
  void register_screen(Program& program);

  ReplayCache& cache() { return *_cache; }
  ReplayShare& share() { return _share; }

  // ---- ProfileReplayHost
  bool live_match() const override;
  bool launch_bytes(const QByteArray& bytes, int seat, const QString& profile_name) override;
  bool launch_file(const QString& path, const QString& profile_name) override;
  void open_code(const QString& code, int seat) override;
  // ---- ProfileClipboard
  void put(const QString& text) override;
  QString text() const override;
  // ---- ReplayFileChooser
  void choose(QWidget* over, const QString& title, const QString& filter,
              std::function<void(const QString& path)> done) override;

 private:
  void returned(int return_to, const QString& profile_name);
  SceneManager& _scenes;
  ProgramReplays* _replays;
  std::function<bool()> _live_match;
  std::unique_ptr<ReplayCache> _cache;
  ReplayShare& _share;
  QPointer<QFileDialog> _dialog;
};
