#pragma once
// What the home screen's backdrop shows: the background picture of a mount
// (never the last one twice running while two or more exist), its packaged
// video faded in over it, the posters' art and faction tint that go with it,
// and the menu music, which plays on across mounts.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <string>

#include "screens/menu/main_menu_links.h"

class BackdropVideo;
class MenuBackdrop;
class MenuPosters;
class RandomSource;
class UIAssetManager;

class MenuBackground : public QObject {
  Q_OBJECT
 public:
  static constexpr double BG_VIDEO_FADE_DELAY = 0.4;
  static constexpr double BG_VIDEO_FADE = 1.2;
  static constexpr const char* BG_VIDEO_DIR = "assets/video/menu_bg/";
  static constexpr const char* MENU_TRACK = "bgm_main_menu";

  MenuBackground(MainMenuLinks& links, MenuBackdrop* backdrop, MenuPosters* posters, QObject* parent);

  // The background among the "bg_main_menu_" keys with a path, never the last
  // pick while two or more exist; "bg_main_menu" when none has a path.
  static std::string pick_background_key(const UIAssetManager& assets, RandomSource& random);
  static void forget_background_pick();
  // The packaged video of a background picture path ("" when that file does not exist).
  static QString background_video_path(const QString& picture_path);
  // The video's opacity that long after it started: clear, then faded in.
  static double video_opacity_at(double seconds);
  // The menu track playing across mounts, "" before the first.
  static std::string menu_track();

  // Shows the mount's picture (picked once), its video and the posters' art.
  void apply_background();
  // The menu track, unless one an earlier menu started still plays.
  void start_music();
  const std::string& background_key() const { return _bg_key; }
  const QString& background_video() const { return _bg_video_path; }

 Q_SIGNALS:
  // The picture and the posters changed with it.
  void picture_applied();

 private:
  void play_video(const QString& path);
  void step_video_fade();

  MainMenuLinks& _links;
  MenuBackdrop* _backdrop;
  MenuPosters* _posters;
  std::string _bg_key;
  QString _bg_video_path;
  double _video_started = 0;
  BackdropVideo* _video = nullptr;
  QMetaObject::Connection _video_tick;
};
