/*
 * Holds the display options in file-level variables, fills them from one JSON file on first use
 * and tells subscribed objects about changes. Getters and setters load first, so a setter compares
 * with and saves over stored values, not defaults. A setter changes memory, writes the file if
 * asked, then notifies.
 */
#include "app/ui_settings.h"

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"

namespace {
bool g_face = UISettings::DEFAULT_FACE;
bool g_preview = UISettings::DEFAULT_PREVIEW;
bool g_story_voice = UISettings::DEFAULT_STORY_VOICE;
std::string g_feedback_url;
bool g_loaded = false;
// The QPointer turns null when its owner is destroyed, so notify() skips the callback and drops
// the entry.
struct Listener {
  QPointer<QObject> owner;
  std::function<void()> fn;
};
std::vector<Listener> g_listeners;

// A path starting with '/' is used as it stands; any other goes through Paths::content_path.
std::string file_path() {
  std::string p = UISettings::config_path();
  return (!p.empty() && p[0] == '/') ? p : Paths::content_path(p);
}
}  // namespace

std::string UISettings::path_override;
std::set<std::string> UISettings::feature_tags;

std::string UISettings::config_path() { return path_override.empty() ? CONFIG_PATH : path_override; }

std::string UISettings::clean_url(const std::string& url) {
  std::string t = text::trim(url);
  return (text::starts_with(t, "https://") || text::starts_with(t, "http://")) ? t : "";
}

void UISettings::ensure_loaded() {
  if (!g_loaded) reload_from_disk();
}

void UISettings::reload_from_disk() {
  g_face = DEFAULT_FACE;
  g_preview = DEFAULT_PREVIEW;
  g_story_voice = DEFAULT_STORY_VOICE;
  g_feedback_url.clear();
  // Set before the read and before notify(), so a listener calling a getter does not start a
  // second load, and a missing file is not retried on every call.
  g_loaded = true;
  FileReadResult r = FileIO::read(file_path());
  Dict d;
  if (r.ok && !r.data.empty() && parse_dict(r.data, d) && d.is_object()) {
    // A key that is absent or not a boolean, such as 1 or "true", keeps the default.
    auto take = [&](const char* key, bool& field) {
      if (d.contains(key) && d[key].is_boolean()) field = d[key].get<bool>();
    };
    take(KEY_FACE, g_face);
    take(KEY_PREVIEW, g_preview);
    take(KEY_STORY_VOICE, g_story_voice);
    g_feedback_url = d.contains(KEY_FEEDBACK) && d[KEY_FEEDBACK].is_string()
                         ? clean_url(d[KEY_FEEDBACK].get<std::string>())
                         : "";
  }
  // Runs even if no value changed, so the first getter call can already fire listeners.
  notify();
}

bool UISettings::card_face_ability_chips() {
  ensure_loaded();
  return g_face;
}
bool UISettings::card_preview_ability_chips() {
  ensure_loaded();
  return g_preview;
}
bool UISettings::story_voice() {
  ensure_loaded();
  return g_story_voice;
}
std::string UISettings::feedback_url() {
  ensure_loaded();
  // Hides the link from readers only; the stored value stays and is still saved.
  if (feature_tags.count("yandex") || feature_tags.count("vk")) return "";
  return g_feedback_url;
}

// Writes all four values at once, so the settings must be loaded before this runs.
bool UISettings::write_file() {
  Dict d = Dict::object();
  d[KEY_FACE] = g_face;
  d[KEY_PREVIEW] = g_preview;
  d[KEY_FEEDBACK] = g_feedback_url;
  d[KEY_STORY_VOICE] = g_story_voice;
  int err = 0;
  if (FileIO::write_atomic(file_path(), d.dump(1, '\t') + "\n", &err)) return true;
  Log::error(text::fmt("UISettings: Failed to write '%s' (error %s).", {config_path(), std::to_string(err)}));
  return false;
}

// The field is one of the variables above; loading must come first because it overwrites them. An
// unchanged value is still written but notifies nobody.
bool UISettings::set_bool(bool& field, bool value, bool persist) {
  ensure_loaded();
  bool changed = field != value;
  field = value;
  const bool written = !persist || write_file();
  if (changed) notify();
  return written;
}

bool UISettings::set_card_face_ability_chips(bool v, bool persist) { return set_bool(g_face, v, persist); }
bool UISettings::set_card_preview_ability_chips(bool v, bool persist) { return set_bool(g_preview, v, persist); }
bool UISettings::set_story_voice(bool v, bool persist) { return set_bool(g_story_voice, v, persist); }

bool UISettings::set_feedback_url(const std::string& url, bool persist) {
  ensure_loaded();
  std::string clean = clean_url(url);
  bool changed = clean != g_feedback_url;
  g_feedback_url = clean;
  const bool written = !persist || write_file();
  if (changed) notify();
  return written;
}

void UISettings::subscribe(QObject* owner, std::function<void()> listener) {
  if (!owner || !listener) return;
  for (const auto& l : g_listeners)
    if (l.owner == owner) return;
  g_listeners.push_back({owner, std::move(listener)});
}

void UISettings::unsubscribe(QObject* owner) {
  std::erase_if(g_listeners, [owner](const Listener& l) { return l.owner == owner; });
}

void UISettings::notify() {
  // The copy also means that a listener unsubscribed during the round is still called if its owner
  // lives.
  std::vector<Listener> now = g_listeners;  // a listener may subscribe others
  for (const auto& l : now)
    if (l.owner && l.fn) l.fn();
  std::erase_if(g_listeners, [](const Listener& l) { return !l.owner; });
}

void UISettings::reset_for_tests() {
  g_loaded = false;
  g_listeners.clear();
  path_override.clear();
  feature_tags.clear();
}
