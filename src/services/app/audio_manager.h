#pragma once
// Plays all music and sound of the game: one music player on the "Music" bus,
// one interface player and a pool of eight sound players on "SFX". Sounds are
// loaded by short name (relative to the packaged sound folder) or by path and
// kept for the whole run; music switches with a fade-out; every button gets a
// hover and a click sound; cards' own sounds fall back to stock ones. Volumes
// come from the bus layout only. Without an audio device every player stays
// silent and nothing else changes.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/card_data.h"
#include "services/app/purchase_sounds.h"
#include "services/app/ui_asset_manager.h"

class AudioBusLayout;
class FrameClock;

// One player of the service: the little it needs of a Qt player, so tests
// can watch what plays without an audio device.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  // Plays the stream from its start, cutting whatever played before.
  virtual void play(const std::shared_ptr<AudioStream>& stream) = 0;
  virtual void stop() = 0;
  virtual bool is_playing() const = 0;
  // The stream last given (kept after it stops).
  virtual std::shared_ptr<AudioStream> stream() const = 0;
  // The player's own level; the bus gain comes on top.
  virtual void set_volume_db(double db) = 0;
  virtual double volume_db() const = 0;
  virtual void set_bus_gain(double linear) = 0;
};

class AudioManager : public QObject, public PurchaseSounds {
  Q_OBJECT
 public:
  enum class Role { Music, Interface, Pool, Voice };
  using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>(Role role)>;

  static constexpr double MUSIC_VOLUME_DB = 0.0;
  static constexpr double SILENCE_DB = -80.0;
  static constexpr double MIN_FADE_SECONDS = 0.01;
  static constexpr int MAX_SFX_PLAYERS = 8;
  static constexpr const char* AUDIO_DIR = "assets/audio/sfx/";
  // Sounds named by events from outside (online, replays) must lie in here.
  static constexpr const char* PACKAGED_AUDIO_DIR = "assets/audio/";
  static constexpr const char* UI_HOOK_META = "_audio_ui_hooked";
  static constexpr const char* MUSIC_BUS = "Music";
  static constexpr const char* SFX_BUS = "SFX";
  static constexpr const char* VOICE_BUS = "Voice";
  static constexpr const char* MASTER_BUS = "Master";
  static inline const std::vector<std::string> HIT_FALLBACKS = {
      "hit.wav", "fx/knifeSlice.ogg", "fx/knifeSlice2.ogg", "fx/impactPunch_medium_001.ogg"};

  explicit AudioManager(QObject* parent = nullptr);
  ~AudioManager() override;

  // Set before start(): how players are made (Qt players by default), which
  // objects count as buttons (clickable button widgets by default), and the
  // services read (nothing is played through a service left unset).
  PlayerFactory player_factory;
  std::function<bool(const QObject*)> is_button;
  void set_frame_clock(FrameClock* clock);
  void set_assets(UIAssetManager* assets);
  void set_buses(AudioBusLayout* buses);

  // Makes the players, hooks every button added from now on and, as a
  // deferred call, every button already under scene_root.
  void start(QObject* scene_root = nullptr);
  bool started() const { return _music != nullptr; }

  void play_music(const std::shared_ptr<AudioStream>& stream, double crossfade_duration = 1.0);
  AudioPlayer* music_player() const { return _music.get(); }
  bool is_fading() const { return _fade.active; }

  // A story voice line (a packaged path) on the "Voice" bus, or on "Master"
  // when the layout has none; a new line cuts the last. An empty path or a
  // file that does not load plays nothing. The player is made on first use.
  void play_voice(const std::string& path);
  void stop_voice();
  AudioPlayer* voice_player() const { return _voice.get(); }

  void play_sfx(const std::shared_ptr<AudioStream>& stream);
  void play_sfx(const std::string& name_or_path);
  void play_sfx(const char* name_or_path) { play_sfx(std::string(name_or_path ? name_or_path : "")); }
  // A value from data: a text is a name or path, anything else plays nothing.
  void play_sfx(const Dict& value);
  void play_path(const std::string& path, const std::string& fallback_file = "");
  std::shared_ptr<AudioStream> load_stream_from_path(const std::string& path);
  void play_buy_sound(const CardPtr& card = nullptr) override;
  void play_card_sound(const CardPtr& card, const std::string& sound_key) override;

  // Sounds named by events from outside (online, replays): a path must lie in
  // the packaged audio folder, a UI asset key must match ^[a-z0-9_]+$ and its
  // file lie there too. Anything else is ignored with a warning.
  void play_event_path(const std::string& path, const std::string& fallback_file = "");
  void play_event_asset(const std::string& asset_key);
  static bool is_safe_sound_key(const std::string& key);

  // Gives the button its hover and click sounds once; false when it was
  // already hooked or is not a button.
  bool hook_button(QObject* button);
  void hook_tree(QObject* root);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void _on_button_pressed();

 private:
  struct Fade {
    bool active = false;
    double from_db = 0.0;
    double duration = 0.0;
    double elapsed = 0.0;
    std::shared_ptr<AudioStream> next;
  };

  std::shared_ptr<AudioStream> resolve_short_name(const std::string& name);
  std::shared_ptr<AudioStream> load_uncached(const std::string& path) const;
  std::shared_ptr<AudioStream> packaged_stream(const std::string& path) const;
  std::shared_ptr<AudioStream> packaged_only(const std::string& path) const;
  std::unique_ptr<AudioPlayer> make_player(Role role);
  void play_on_pool(const std::shared_ptr<AudioStream>& stream);
  void play_interface_asset(const char* key);
  void start_music_now(const std::shared_ptr<AudioStream>& stream);
  void step_fade(double delta);
  void apply_bus_gains();
  UIAssetManager* assets() const;
  AudioBusLayout* buses() const;

  std::unique_ptr<AudioPlayer> _music;
  std::unique_ptr<AudioPlayer> _interface;
  std::unique_ptr<AudioPlayer> _voice;
  std::vector<std::unique_ptr<AudioPlayer>> _pool;
  std::map<std::string, std::shared_ptr<AudioStream>> _cache;
  Fade _fade;
  QPointer<FrameClock> _frame_clock;
  QPointer<UIAssetManager> _assets;
  QPointer<AudioBusLayout> _buses;
  QMetaObject::Connection _tick_connection;
  QMetaObject::Connection _bus_connection;
};
