#pragma once
// A few display options that belong to the game's content rather than to
// the player, read from the packaged data/ui_settings.json: ability chips on
// card faces and in the inspection popup, the external feedback link and
// story voice clips. Only the admin panel writes the file. The program owns
// one and hands it to its content scope, so each window reads its own.
#include <QObject>
#include <QPointer>
#include <functional>
#include <set>
#include <string>
#include <vector>

class UISettings {
 public:
  static constexpr const char* CONFIG_PATH = "data/ui_settings.json";
  static constexpr const char* KEY_FACE = "card_face_ability_chips";
  static constexpr const char* KEY_PREVIEW = "card_preview_ability_chips";
  static constexpr const char* KEY_FEEDBACK = "feedback_url";
  static constexpr const char* KEY_STORY_VOICE = "story_voice";
  static constexpr bool DEFAULT_FACE = false;
  static constexpr bool DEFAULT_PREVIEW = true;
  static constexpr bool DEFAULT_STORY_VOICE = false;

  UISettings() = default;
  UISettings(const UISettings&) = delete;
  UISettings& operator=(const UISettings&) = delete;

  std::string path_override;          // read and written instead of CONFIG_PATH
  std::set<std::string> feature_tags;  // the build's "yandex", "vk", "mobile" ...

  std::string config_path() const;
  bool card_face_ability_chips();
  bool card_preview_ability_chips();
  bool story_voice();
  std::string feedback_url();
  // Each setter is false only when the file had to be written and could not
  // be (the value holds for this run all the same).
  bool set_card_face_ability_chips(bool enabled, bool persist = true);
  bool set_card_preview_ability_chips(bool enabled, bool persist = true);
  bool set_story_voice(bool enabled, bool persist = true);
  bool set_feedback_url(const std::string& url, bool persist = true);
  void reload_from_disk();
  // A listener lives as long as its owner; one per owner.
  void subscribe(QObject* owner, std::function<void()> listener);
  void unsubscribe(QObject* owner);
  static std::string clean_url(const std::string& url);

 private:
  struct Listener {
    QPointer<QObject> owner;
    std::function<void()> fn;
  };
  void ensure_loaded();
  std::string file_path() const;
  bool write_file();
  void notify();
  bool set_bool(bool& field, bool value, bool persist);

  bool _face = DEFAULT_FACE;
  bool _preview = DEFAULT_PREVIEW;
  bool _story_voice = DEFAULT_STORY_VOICE;
  std::string _feedback_url;
  bool _loaded = false;
  std::vector<Listener> _listeners;
};
