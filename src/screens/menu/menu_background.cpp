/*
 * Chooses the picture shown behind the home screen and keeps the video, poster art, faction tint
 * and menu music in step with it. apply_background drives the visual side: it settles on a key,
 * sets the picture, hands the matching video path to play_video, updates the posters and then
 * signals. From there the frame clock calls step_video_fade until the video is opaque. The key and
 * video path belong to one instance, while the file's globals carry the previous pick and the
 * music from one menu to the next.
 */
#include "screens/menu/menu_background.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <vector>

#include "core/paths.h"
#include "core/random_source.h"
#include "screens/home/menu_backdrop.h"
#include "screens/home/menu_posters.h"
#include "screens/theme/backdrop_video.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/audio_manager.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"

namespace {

std::string g_last_bg_key;  // the previous pick, kept across mounts for the whole run
// The menu music last started, kept across mounts so a new menu lets it play on.
std::string g_menu_track;
// A weak reference, so this file does not keep the stream alive; once it has expired, start_music
// treats the menu music as no longer playing.
std::weak_ptr<AudioStream> g_menu_stream;

const char* const BG_PREFIX = "bg_main_menu_";
const char* const BG_FALLBACK = "bg_main_menu";

}  // namespace

MenuBackground::MenuBackground(MainMenuLinks& links, MenuBackdrop* backdrop, MenuPosters* posters, QObject* parent)
    : QObject(parent), _links(links), _backdrop(backdrop), _posters(posters) {}

std::string MenuBackground::pick_background_key(const UIAssetManager& assets, RandomSource& random) {
  std::vector<std::string> keys;
  for (const auto& [key, path] : assets.asset_paths) {
    // A path of nothing but spaces counts as missing, just as path_of in apply_background trims
    // it.
    const bool blank = QString::fromStdString(path).trimmed().isEmpty();
    if (key.rfind(BG_PREFIX, 0) == 0 && !blank) keys.push_back(key);
  }
  // The fallback is not remembered as a pick, so the last real one still counts next time.
  if (keys.empty()) return BG_FALLBACK;
  // With a single candidate the previous pick must stay, or the list would be empty and the index
  // range below would end at -1. With two, say a and b after a, only b is left to draw.
  if (keys.size() > 1) keys.erase(std::remove(keys.begin(), keys.end(), g_last_bg_key), keys.end());
  g_last_bg_key = keys[size_t(random.range(0, int64_t(keys.size()) - 1))];
  return g_last_bg_key;
}

void MenuBackground::forget_background_pick() { g_last_bg_key.clear(); }

void MenuBackground::apply_background() {
  UIAssetManager* assets = _links.lobby.assets;
  if (!assets) return;
  const auto path_of = [assets](const std::string& key) {
    const auto it = assets->asset_paths.find(key);
    return it == assets->asset_paths.end() ? QString() : QString::fromStdString(it->second).trimmed();
  };
  // Calling this again on the same mount keeps the picture; a new key is drawn only when there is
  // none yet or its path has gone blank.
  if (_bg_key.empty() || path_of(_bg_key).isEmpty()) _bg_key = pick_background_key(*assets, _links.lobby.random);
  // Checked again because the fallback key may come back without a path of its own.
  const UIAssetManager::Texture picture = path_of(_bg_key).isEmpty() ? nullptr : assets->get_texture(_bg_key);
  if (picture && !picture->isNull()) {
    _backdrop->set_picture(*picture);
  } else {
    QImage plain(4, 4, QImage::Format_ARGB32_Premultiplied);
    plain.fill(UITokens::BG_DEEP);
    _backdrop->set_picture(plain);
  }
  // A picture that failed to load gets no video either; the empty path makes play_video stop one
  // that is running.
  play_video(picture && !picture->isNull() ? background_video_path(path_of(_bg_key)) : QString());
  std::map<QString, QImage> art;
  const std::pair<const char*, const char*> poster_art[] = {
      {"campaign", "bg_world_map"}, {"challenges", "ui_mode_llm"}, {"tournaments", "ui_mode_ranked"}};
  for (const auto& [id, key] : poster_art)
    if (const UIAssetManager::Texture tex = assets->get_texture(key); tex && !tex->isNull()) art[id] = *tex;
  _posters->set_art(art);
  // What follows the prefix is taken as the faction id, so "bg_main_menu_x" gives "x". The
  // fallback key lacks the trailing underscore and gives "", which ends in a fully transparent
  // tint.
  const std::string faction = _bg_key.rfind(BG_PREFIX, 0) == 0 ? _bg_key.substr(std::string(BG_PREFIX).size()) : "";
  _posters->set_faction_tint(!faction.empty() && FactionStyle::has_style(faction) ? FactionStyle::color(faction)
                                                                                 : QColor(0, 0, 0, 0));
  // Sent last, so a listener finds the picture, video and posters already set.
  Q_EMIT picture_applied();
}

QString MenuBackground::background_video_path(const QString& picture_path) {
  // Drops the folder and the last suffix only: "a/b.c.png" gives "b.c" and so
  // "assets/video/menu_bg/b.c.ogv".
  const QString base = QFileInfo(picture_path.trimmed()).completeBaseName();
  if (base.isEmpty()) return {};
  const QString path = QString(BG_VIDEO_DIR) + base + ".ogv";
  // The check uses the resolved content path, but the unresolved one is returned; play_video
  // resolves it again before playing.
  return QFileInfo::exists(QString::fromStdString(Paths::content_path(path.toStdString()))) ? path : QString();
}

double MenuBackground::video_opacity_at(double seconds) {
  // Stays at 0 up to 0.4 s, reaches 0.5 at 1.0 s and 1 from 1.6 s on.
  return std::clamp((seconds - BG_VIDEO_FADE_DELAY) / BG_VIDEO_FADE, 0.0, 1.0);
}

std::string MenuBackground::menu_track() { return g_menu_track; }

void MenuBackground::play_video(const QString& path) {
  // The same path again leaves a running video and its fade untouched.
  if (path == _bg_video_path) return;
  _bg_video_path = path;
  if (_video) _video->stop();
  // The old fade must be cut before the opacity is reset, or its next tick would raise it again
  // from the old start time.
  disconnect(_video_tick);
  _backdrop->set_video_opacity(0.0);
  _backdrop->set_video_image(QImage());
  // The path is already stored here, so background_video() reports it even when videos are
  // switched off in the links.
  if (path.isEmpty() || !_links.video) return;
  if (!_video) {
    _video = new BackdropVideo(this);
    _video->on_frame = [this](const QImage& frame) { _backdrop->set_video_image(frame); };
  }
  _video->play(QString::fromStdString(Paths::content_path(path.toStdString())), true);
  // Taken before the ticks are connected, since step_video_fade measures from it.
  _video_started = _links.lobby.clock().now_seconds();
  _video_tick = connect(&_links.lobby.frames, &FrameClock::ticked, this, &MenuBackground::step_video_fade);
}

void MenuBackground::step_video_fade() {
  const double opacity = video_opacity_at(_links.lobby.clock().now_seconds() - _video_started);
  _backdrop->set_video_opacity(opacity);
  // The fade takes itself off the frame clock once the video is opaque.
  if (opacity >= 1.0) disconnect(_video_tick);
}

void MenuBackground::start_music() {
  AudioManager* audio = _links.audio;
  UIAssetManager* assets = _links.lobby.assets;
  if (!audio || !assets) return;
  // The track of an earlier menu still playing goes on.
  const std::shared_ptr<AudioStream> last = g_menu_stream.lock();
  if (AudioPlayer* player = audio->music_player(); last && player && player->is_playing() && player->stream() == last)
    return;
  const std::string key = assets->random_variant_key(MENU_TRACK, g_menu_track);
  const std::shared_ptr<AudioStream> stream = assets->get_audio(key);
  if (!stream) return;  // what plays goes on
  // Key and stream change only after the new track has loaded, so a failed load leaves the record
  // of the last one intact.
  g_menu_track = key;
  g_menu_stream = stream;
  audio->play_music(stream);
}

