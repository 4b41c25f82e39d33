#pragma once
// A few display options that belong to the game's content rather than to
// the player, read from the packaged data/ui_settings.json: ability chips on
// card faces and in the inspection popup, the external feedback link and
// story voice clips. Only the admin panel writes the file.
#include <QObject>
#include <QPointer>
#include <functional>
#include <set>
#include <string>
#include <vector>

class UISettings {
 public:
  UISettings() = delete;

  static constexpr const char* CONFIG_PATH = "data/ui_settings.json";
  static constexpr const char* KEY_FACE = "card_face_ability_chips";
  static constexpr const char* KEY_PREVIEW = "card_preview_ability_chips";
  static constexpr const char* KEY_FEEDBACK = "feedback_url";
  static constexpr const char* KEY_STORY_VOICE = "story_voice";
  static constexpr bool DEFAULT_FACE = false;
  static constexpr bool DEFAULT_PREVIEW = true;
  static constexpr bool DEFAULT_STORY_VOICE = false;

  static std::string path_override;          // read and written instead of CONFIG_PATH
  static std::set<std::string> feature_tags;  // "yandex", "vk", "editor" ...

  static std::string config_path();
  static bool card_face_ability_chips();
  static bool card_preview_ability_chips();
  static bool story_voice();
  static std::string feedback_url();
  // Each setter is false only when the file had to be written and could not
  // be (the value holds for this run all the same).
  static bool set_card_face_ability_chips(bool enabled, bool persist = true);
  static bool set_card_preview_ability_chips(bool enabled, bool persist = true);
  static bool set_story_voice(bool enabled, bool persist = true);
  static bool set_feedback_url(const std::string& url, bool persist = true);
  static void reload_from_disk();
  // A listener lives as long as its owner; one per owner.
  static void subscribe(QObject* owner, std::function<void()> listener);
  static void unsubscribe(QObject* owner);
  static std::string clean_url(const std::string& url);
  // Tests: forget what was read.
  static void reset_for_tests();

 private:
  static void ensure_loaded();
  static bool write_file();
  static void notify();
  static bool set_bool(bool& field, bool value, bool persist);
};
