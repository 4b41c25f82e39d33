#include "services/app/audio_manager.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QRandomGenerator>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/audio_bus_layout.h"
#include "services/app/frame_clock.h"

namespace {
constexpr const char* PACKAGED_PREFIX = "res://";

double db_to_linear(double db) { return std::pow(10.0, db / 20.0); }

// Two streams are the same music when they play the same file: the asset
// lookup hands out a fresh record per call, so identity alone would restart
// music that already plays.
bool same_stream(const std::shared_ptr<AudioStream>& a, const std::shared_ptr<AudioStream>& b) {
  if (a == b) return true;
  return a && b && !a->path.isEmpty() && a->path == b->path && a->data.size() == b->data.size();
}

std::string extension_of(const std::string& path) {
  return text::lower(QFileInfo(QString::fromStdString(path)).suffix().toStdString());
}

// The content-relative form of a packaged path ("" when the path is not one).
std::string packaged_relative(const std::string& path) {
  std::string rel = text::starts_with(path, PACKAGED_PREFIX) ? path.substr(std::string(PACKAGED_PREFIX).size()) : path;
  if (rel.find("://") != std::string::npos || !Paths::is_safe_relative(rel)) return "";
  return rel;
}

// The file a path names on disk: packaged, "user://" or absolute.
QString disk_file(const std::string& path) {
  std::string rel = text::starts_with(path, PACKAGED_PREFIX) ? path.substr(std::string(PACKAGED_PREFIX).size()) : path;
  return UIAssetManager::resolve_path(rel);
}

// A stream over a file; MP3 plays from its bytes, and an empty one is none.
std::shared_ptr<AudioStream> file_stream(const QString& file) {
  auto s = std::make_shared<AudioStream>();
  s->path = file;
  s->format = QFileInfo(file).suffix().toLower();
  if (s->format != "mp3") return s;
  const FileReadResult bytes = FileIO::read(file.toStdString());
  if (!bytes.ok) return nullptr;
  s->data = QByteArray::fromStdString(bytes.data);
  return s->data.isEmpty() ? nullptr : s;
}

// A music file loops when it says so itself: a WAV with a sampler chunk that
// declares at least one loop.
bool wav_declares_loop(const QString& path) {
  QFile f(path);
  if (!FileIO::is_readable_file(path.toStdString()) || !f.open(QIODevice::ReadOnly)) return false;
  QByteArray head = f.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
  while (true) {
    QByteArray chunk = f.read(8);
    if (chunk.size() < 8) return false;
    quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
    if (chunk.left(4) == "smpl") {
      QByteArray body = f.read(36);
      return body.size() == 36 && qFromLittleEndian<quint32>(body.constData() + 28) > 0;
    }
    if (!f.seek(f.pos() + qint64(size) + (size & 1))) return false;
  }
}

// The Qt player: QSoundEffect for short WAV sounds (low latency), a media
// player for music and for compressed sounds. With no audio device it plays
// nothing and reports that nothing plays.
class QtAudioPlayer final : public AudioPlayer {
 public:
  explicit QtAudioPlayer(bool streaming) : _streaming(streaming) {}
  ~QtAudioPlayer() override { stop(); }

  void play(const std::shared_ptr<AudioStream>& stream) override {
    stop();
    _stream = stream;
    if (!stream || stream->path.isEmpty()) return;
    // No device (CI, a server): stay silent without asking Qt to try, which
    // would only warn on every sound.
    if (QMediaDevices::defaultAudioOutput().isNull()) return;
    _requested = true;
    if (!_streaming && stream->format == "wav" && stream->data.isEmpty()) {
      if (!_effect) _effect = std::make_unique<QSoundEffect>();
      apply_gain();
      QUrl url = QUrl::fromLocalFile(stream->path);
      if (_effect->source() != url) _effect->setSource(url);
      _effect->play();
      return;
    }
    if (!_media) {
      _media = std::make_unique<QMediaPlayer>();
      _output = std::make_unique<QAudioOutput>();
      _media->setAudioOutput(_output.get());
    }
    apply_gain();
    _media->setLoops(stream->format == "wav" && wav_declares_loop(stream->path) ? int(QMediaPlayer::Infinite) : 1);
    if (!stream->data.isEmpty()) {
      _buffer = std::make_unique<QBuffer>();
      _buffer->setData(stream->data);
      _buffer->open(QIODevice::ReadOnly);
      _media->setSourceDevice(_buffer.get(), QUrl::fromLocalFile(stream->path));
    } else {
      _media->setSource(QUrl::fromLocalFile(stream->path));
    }
    _media->play();
  }

  void stop() override {
    _requested = false;
    if (_effect) _effect->stop();
    if (_media) {
      _media->stop();
      _media->setSourceDevice(nullptr);
    }
    _buffer.reset();
  }

  // A sound still loading counts as playing, so two sounds started in one
  // frame do not land on the same player.
  bool is_playing() const override {
    if (!_requested) return false;
    if (_effect && (_effect->isPlaying() || _effect->status() == QSoundEffect::Loading)) return true;
    return _media && (_media->playbackState() == QMediaPlayer::PlayingState ||
                      _media->mediaStatus() == QMediaPlayer::LoadingMedia);
  }
  std::shared_ptr<AudioStream> stream() const override { return _stream; }
  void set_volume_db(double db) override {
    _volume_db = db;
    apply_gain();
  }
  double volume_db() const override { return _volume_db; }
  void set_bus_gain(double linear) override {
    _bus_gain = linear;
    apply_gain();
  }

 private:
  void apply_gain() {
    float gain = static_cast<float>(std::clamp(_bus_gain * db_to_linear(_volume_db), 0.0, 1.0));
    if (_effect) _effect->setVolume(gain);
    if (_output) _output->setVolume(gain);
  }

  bool _streaming;
  bool _requested = false;
  std::shared_ptr<AudioStream> _stream;
  double _volume_db = 0.0;
  double _bus_gain = 1.0;
  std::unique_ptr<QSoundEffect> _effect;
  std::unique_ptr<QAudioOutput> _output;
  std::unique_ptr<QMediaPlayer> _media;
  std::unique_ptr<QBuffer> _buffer;
};
}  // namespace

AudioManager::AudioManager(QObject* parent) : QObject(parent) {
  is_button = [](const QObject* o) { return o->isWidgetType() && o->inherits("QAbstractButton"); };
}

AudioManager::~AudioManager() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void AudioManager::set_frame_clock(FrameClock* clock) { _frame_clock = clock; }
void AudioManager::set_assets(UIAssetManager* assets) { _assets = assets; }

void AudioManager::set_buses(AudioBusLayout* buses) {
  _buses = buses;
  if (started()) {
    disconnect(_bus_connection);
    if (buses) _bus_connection = connect(buses, &AudioBusLayout::changed, this, &AudioManager::apply_bus_gains);
    apply_bus_gains();
  }
}

UIAssetManager* AudioManager::assets() const { return _assets.data(); }
AudioBusLayout* AudioManager::buses() const { return _buses.data(); }

std::unique_ptr<AudioPlayer> AudioManager::make_player(Role role) {
  if (player_factory) return player_factory(role);
  return std::make_unique<QtAudioPlayer>(role == Role::Music || role == Role::Voice);
}

void AudioManager::start(QObject* scene_root) {
  if (started()) return;
  _music = make_player(Role::Music);
  _music->set_volume_db(MUSIC_VOLUME_DB);
  _interface = make_player(Role::Interface);
  for (int i = 0; i < MAX_SFX_PLAYERS; ++i) _pool.push_back(make_player(Role::Pool));
  if (AudioBusLayout* b = buses())
    _bus_connection = connect(b, &AudioBusLayout::changed, this, &AudioManager::apply_bus_gains);
  apply_bus_gains();
  // Every widget is polished before it first shows, and a reparented one
  // arrives as a new child: between them no button is missed.
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
  QPointer<QObject> root(scene_root);
  QTimer::singleShot(0, this, [this, root] {
    if (root) hook_tree(root);
  });
}

void AudioManager::apply_bus_gains() {
  AudioBusLayout* b = buses();
  double music = b ? b->effective_gain(MUSIC_BUS) : 1.0;
  double sfx = b ? b->effective_gain(SFX_BUS) : 1.0;
  if (_music) _music->set_bus_gain(music);
  if (_interface) _interface->set_bus_gain(sfx);
  for (auto& p : _pool) p->set_bus_gain(sfx);
  if (_voice) _voice->set_bus_gain(b ? b->effective_gain(b->has_bus(VOICE_BUS) ? VOICE_BUS : MASTER_BUS) : 1.0);
}

void AudioManager::play_voice(const std::string& path) {
  if (!started()) return;
  std::shared_ptr<AudioStream> stream = load_stream_from_path(path);
  if (!stream) {
    stop_voice();
    return;
  }
  if (!_voice) {
    _voice = make_player(Role::Voice);
    apply_bus_gains();
  }
  _voice->play(stream);
}

void AudioManager::stop_voice() {
  if (_voice) _voice->stop();
}

// ---- music ----

void AudioManager::play_music(const std::shared_ptr<AudioStream>& stream, double crossfade_duration) {
  if (!stream || !_music) return;
  bool playing = _music->is_playing();
  if (playing && same_stream(_music->stream(), stream)) return;
  if (!playing || !_frame_clock) {
    // Nothing to fade (a track that ended during a fade ends the fade too),
    // or no frame clock to fade on: the new track starts at once.
    _fade = Fade{};
    disconnect(_tick_connection);
    _tick_connection = {};
    start_music_now(stream);
    return;
  }
  // A running fade stops where it stands and goes on from there.
  _fade.active = true;
  _fade.from_db = _music->volume_db();
  _fade.duration = std::max(crossfade_duration, MIN_FADE_SECONDS);
  _fade.elapsed = 0.0;
  _fade.next = stream;
  if (!_tick_connection) _tick_connection = connect(_frame_clock.data(), &FrameClock::ticked, this, &AudioManager::step_fade);
}

void AudioManager::start_music_now(const std::shared_ptr<AudioStream>& stream) {
  _music->stop();
  _music->set_volume_db(MUSIC_VOLUME_DB);
  _music->play(stream);
}

void AudioManager::step_fade(double delta) {
  if (!_fade.active || !_music) return;
  _fade.elapsed += delta;
  // Frame steps add up with rounding error; a hair short of the end is the end.
  double t = _fade.elapsed / _fade.duration;
  if (t > 1.0 - 1e-9) t = 1.0;
  // Linear in decibels, from where the fade began down to silence.
  _music->set_volume_db(_fade.from_db + (SILENCE_DB - _fade.from_db) * t);
  if (t < 1.0) return;
  std::shared_ptr<AudioStream> next = _fade.next;
  _fade = Fade{};
  disconnect(_tick_connection);
  _tick_connection = {};
  start_music_now(next);
}

// ---- sounds ----

void AudioManager::play_on_pool(const std::shared_ptr<AudioStream>& stream) {
  if (!stream || _pool.empty()) return;
  auto it = std::find_if(_pool.begin(), _pool.end(), [](const auto& p) { return !p->is_playing(); });
  AudioPlayer* player = it == _pool.end() ? _pool.front().get() : it->get();
  player->play(stream);
}

void AudioManager::play_sfx(const std::shared_ptr<AudioStream>& stream) { play_on_pool(stream); }

void AudioManager::play_sfx(const std::string& name_or_path) { play_on_pool(resolve_short_name(name_or_path)); }

void AudioManager::play_sfx(const Dict& value) {
  if (value.is_string()) play_sfx(value.get<std::string>());
}

std::shared_ptr<AudioStream> AudioManager::resolve_short_name(const std::string& name) {
  std::string trimmed = text::trim(name);
  if (trimmed.empty()) return nullptr;
  if (auto it = _cache.find(name); it != _cache.end()) return it->second;
  std::string path = trimmed.find("://") != std::string::npos ? trimmed : std::string(AUDIO_DIR) + trimmed;
  std::shared_ptr<AudioStream> stream = load_stream_from_path(path);
  if (!stream) {
    Log::warning(text::fmt("AudioManager: Audio file not found or failed to load: '%s'.", {path}));
    return nullptr;
  }
  _cache[name] = stream;
  return stream;
}

std::shared_ptr<AudioStream> AudioManager::load_stream_from_path(const std::string& path) {
  std::string trimmed = text::trim(path);
  if (trimmed.empty()) return nullptr;
  if (auto it = _cache.find(trimmed); it != _cache.end()) return it->second;
  std::shared_ptr<AudioStream> stream = load_uncached(trimmed);
  if (stream) _cache[trimmed] = stream;
  return stream;
}

// The packaged sound at a path: the file itself, or the WAV the packaging
// made of it (the shipped sounds are WAV whatever name the catalogues give).
std::shared_ptr<AudioStream> AudioManager::packaged_stream(const std::string& path) const {
  std::string rel = packaged_relative(path);
  if (rel.empty()) return nullptr;
  QString file = QString::fromStdString(Paths::content_path(rel));
  if (QFileInfo(file).isFile()) return file_stream(file);
  QFileInfo info(file);
  if (info.suffix().toLower() == "wav") return nullptr;
  QString wav = info.path() + "/" + info.completeBaseName() + ".wav";
  return QFileInfo(wav).isFile() ? file_stream(wav) : nullptr;
}

std::shared_ptr<AudioStream> AudioManager::load_uncached(const std::string& path) const {
  UIAssetManager* a = assets();
  bool editor = a && a->platform.editor;
  std::shared_ptr<AudioStream> packaged = packaged_stream(path);
  if (packaged && !UIAssetManager::prefer_raw_file(packaged_relative(path), editor)) return packaged;

  QString file = disk_file(path);
  bool on_disk = !file.isEmpty() && QFileInfo(file).isFile();
  std::string ext = extension_of(path);
  if (ext == "mp3") return on_disk ? file_stream(file) : nullptr;
  if (ext == "ogg") return on_disk ? file_stream(file) : packaged;
  if (packaged) return packaged;
  return on_disk ? file_stream(file) : nullptr;
}

void AudioManager::play_path(const std::string& path, const std::string& fallback_file) {
  std::shared_ptr<AudioStream> stream;
  if (!text::trim(path).empty()) stream = load_stream_from_path(path);
  if (!stream && !text::trim(fallback_file).empty()) stream = resolve_short_name(fallback_file);
  play_on_pool(stream);
}

void AudioManager::play_buy_sound(const CardPtr& card) {
  if (card && !text::trim(card->sound_drop).empty()) {
    if (auto own = load_stream_from_path(card->sound_drop)) {
      play_on_pool(own);
      return;
    }
  }
  if (UIAssetManager* a = assets()) {
    if (auto stock = a->get_audio("sfx_buy_card")) {
      play_on_pool(stock);
      return;
    }
  }
  play_sfx("coins.wav");
}

void AudioManager::play_card_sound(const CardPtr& card, const std::string& sound_key) {
  if (!card) return;
  if (sound_key == "drop") {
    play_path(card->sound_drop, "coins.wav");
  } else if (sound_key == "hit") {
    int pick = QRandomGenerator::global()->bounded(int(HIT_FALLBACKS.size()));
    play_path(card->sound_hit, HIT_FALLBACKS[pick]);
  } else if (sound_key == "death") {
    play_path(card->sound_death, "death.wav");
  }
}

// ---- sounds named from outside ----

bool AudioManager::is_safe_sound_key(const std::string& key) {
  if (key.empty()) return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The packaged stream of a path, only when its file lies inside the packaged
// audio folder once links and dots are resolved.
std::shared_ptr<AudioStream> AudioManager::packaged_only(const std::string& path) const {
  std::shared_ptr<AudioStream> stream = packaged_stream(path);
  if (!stream) return nullptr;
  QString root = QFileInfo(QString::fromStdString(Paths::content_path(PACKAGED_AUDIO_DIR))).canonicalFilePath();
  QString file = QFileInfo(stream->path).canonicalFilePath();
  if (root.isEmpty() || !file.startsWith(root + "/")) return nullptr;
  return stream;
}

void AudioManager::play_event_path(const std::string& path, const std::string& fallback_file) {
  std::string trimmed = text::trim(path);
  std::shared_ptr<AudioStream> stream;
  if (!trimmed.empty()) {
    std::string rel = packaged_relative(trimmed);
    bool in_folder = !rel.empty() && text::starts_with(rel, PACKAGED_AUDIO_DIR);
    // A packaged file that is missing stays silent; one that leads elsewhere
    // (a link out of the folder) is refused like any foreign path.
    if (!in_folder || (packaged_stream(trimmed) && !packaged_only(trimmed)))
      Log::warning(text::fmt("AudioManager: Ignored sound '%s' from outside the packaged audio folder.", {trimmed}));
    else
      stream = load_stream_from_path(trimmed);
  }
  if (!stream && !text::trim(fallback_file).empty()) stream = resolve_short_name(fallback_file);
  play_on_pool(stream);
}

void AudioManager::play_event_asset(const std::string& asset_key) {
  if (!is_safe_sound_key(asset_key)) {
    Log::warning(text::fmt("AudioManager: Ignored sound key '%s': not a plain key.", {asset_key}));
    return;
  }
  UIAssetManager* a = assets();
  std::shared_ptr<AudioStream> stream = a ? a->get_audio(asset_key) : nullptr;
  if (!stream) return;
  QString root = QFileInfo(QString::fromStdString(Paths::content_path(PACKAGED_AUDIO_DIR))).canonicalFilePath();
  QString file = QFileInfo(stream->path).canonicalFilePath();
  if (root.isEmpty() || !file.startsWith(root + "/")) {
    Log::warning(text::fmt("AudioManager: Ignored sound '%s' from outside the packaged audio folder.",
                           {stream->path.toStdString()}));
    return;
  }
  play_on_pool(stream);
}

// ---- buttons ----

bool AudioManager::hook_button(QObject* button) {
  if (!button || (is_button && !is_button(button))) return false;
  if (button->property(UI_HOOK_META).toBool()) return false;
  if (button->metaObject()->indexOfSignal("pressed()") < 0) return false;
  button->setProperty(UI_HOOK_META, true);
  connect(button, SIGNAL(pressed()), this, SLOT(_on_button_pressed()), Qt::UniqueConnection);
  return true;
}

void AudioManager::hook_tree(QObject* root) {
  if (!root) return;
  hook_button(root);
  for (QObject* child : root->findChildren<QObject*>()) hook_button(child);
}

void AudioManager::_on_button_pressed() { play_interface_asset("sfx_ui_click"); }

void AudioManager::play_interface_asset(const char* key) {
  if (!_interface) return;
  UIAssetManager* a = assets();
  std::shared_ptr<AudioStream> sound = a ? a->get_audio(key) : nullptr;
  if (!sound) return;
  _interface->play(sound);
}

bool AudioManager::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish:
      hook_button(watched);
      break;
    case QEvent::ChildAdded:
      hook_button(static_cast<QChildEvent*>(event)->child());
      break;
    case QEvent::Enter:
      if (watched->property(UI_HOOK_META).toBool()) play_interface_asset("sfx_ui_hover");
      break;
    default:
      break;
  }
  return false;
}
