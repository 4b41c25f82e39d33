#include "services/app/ui_settings.h"

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"

std::string UISettings::file_path() const {
  std::string p = config_path();
  return (!p.empty() && p[0] == '/') ? p : Paths::content_path(p);
}

std::string UISettings::config_path() const { return path_override.empty() ? CONFIG_PATH : path_override; }

std::string UISettings::clean_url(const std::string& url) {
  std::string t = text::trim(url);
  return (text::starts_with(t, "https://") || text::starts_with(t, "http://")) ? t : "";
}

void UISettings::ensure_loaded() {
  if (!_loaded) reload_from_disk();
}

void UISettings::reload_from_disk() {
  _face = DEFAULT_FACE;
  _preview = DEFAULT_PREVIEW;
  _story_voice = DEFAULT_STORY_VOICE;
  _feedback_url.clear();
  _loaded = true;
  FileReadResult r = FileIO::read(file_path());
  Dict d;
  if (r.ok && !r.data.empty() && parse_dict(r.data, d) && d.is_object()) {
    auto take = [&](const char* key, bool& field) {
      if (d.contains(key) && d[key].is_boolean()) field = d[key].get<bool>();
    };
    take(KEY_FACE, _face);
    take(KEY_PREVIEW, _preview);
    take(KEY_STORY_VOICE, _story_voice);
    _feedback_url = d.contains(KEY_FEEDBACK) && d[KEY_FEEDBACK].is_string()
                         ? clean_url(d[KEY_FEEDBACK].get<std::string>())
                         : "";
  }
  notify();
}

bool UISettings::card_face_ability_chips() {
  ensure_loaded();
  return _face;
}
bool UISettings::card_preview_ability_chips() {
  ensure_loaded();
  return _preview;
}
bool UISettings::story_voice() {
  ensure_loaded();
  return _story_voice;
}
std::string UISettings::feedback_url() {
  ensure_loaded();
  if (feature_tags.count("yandex") || feature_tags.count("vk")) return "";
  return _feedback_url;
}

bool UISettings::write_file() {
  Dict d = Dict::object();
  d[KEY_FACE] = _face;
  d[KEY_PREVIEW] = _preview;
  d[KEY_FEEDBACK] = _feedback_url;
  d[KEY_STORY_VOICE] = _story_voice;
  int err = 0;
  if (FileIO::write_atomic(file_path(), d.dump(1, '\t') + "\n", &err)) return true;
  Log::error(text::fmt("UISettings: Failed to write '%s' (error %s).", {config_path(), std::to_string(err)}));
  return false;
}

bool UISettings::set_bool(bool& field, bool value, bool persist) {
  ensure_loaded();
  bool changed = field != value;
  field = value;
  const bool written = !persist || write_file();
  if (changed) notify();
  return written;
}

bool UISettings::set_card_face_ability_chips(bool v, bool persist) { return set_bool(_face, v, persist); }
bool UISettings::set_card_preview_ability_chips(bool v, bool persist) { return set_bool(_preview, v, persist); }
bool UISettings::set_story_voice(bool v, bool persist) { return set_bool(_story_voice, v, persist); }

bool UISettings::set_feedback_url(const std::string& url, bool persist) {
  ensure_loaded();
  std::string clean = clean_url(url);
  bool changed = clean != _feedback_url;
  _feedback_url = clean;
  const bool written = !persist || write_file();
  if (changed) notify();
  return written;
}

void UISettings::subscribe(QObject* owner, std::function<void()> listener) {
  if (!owner || !listener) return;
  for (const auto& l : _listeners)
    if (l.owner == owner) return;
  _listeners.push_back({owner, std::move(listener)});
}

void UISettings::unsubscribe(QObject* owner) {
  std::erase_if(_listeners, [owner](const Listener& l) { return l.owner == owner; });
}

void UISettings::notify() {
  std::vector<Listener> now = _listeners;  // a listener may subscribe others
  for (const auto& l : now)
    if (l.owner && l.fn) l.fn();
  std::erase_if(_listeners, [](const Listener& l) { return !l.owner; });
}
