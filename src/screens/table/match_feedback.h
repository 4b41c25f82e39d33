#pragma once
// What the match screen plays and shows outside its own widgets: sounds and
// music, toasts, and effects of the library on a widget. The program fills
// them (audio, notifications, the effect player); a screen without one
// stays silent, shows no toast or plays no effect.
#include <QString>
#include <string>

class QWidget;

struct MatchSounds {
  virtual ~MatchSounds() = default;
  // An asset key, or a packaged sound path.
  virtual void play_sfx(const std::string& asset_key) = 0;
  // A music key; "" stops the music.
  virtual void play_music(const std::string& asset_key) = 0;
};

struct MatchToasts {
  virtual ~MatchToasts() = default;
  virtual void show_info(const QString& text, double seconds) = 0;
  virtual void show_warning(const QString& text, double seconds) = 0;
  virtual void show_alert(const QString& text, double seconds) = 0;
};

struct MatchEffects {
  virtual ~MatchEffects() = default;
  // A library effect by id, played on the target widget.
  virtual void play_vfx(const std::string& effect_id, QWidget* target) = 0;
};
