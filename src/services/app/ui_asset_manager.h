#pragma once
// The table from asset keys ("icon_gold", "bg_tavern", "sfx_error" ...) to the
// image and sound files assigned to them, read from data/ui_assets.json.
// Screens ask for a texture, a square icon or a sound by key; a key without
// a file gives a placeholder texture or no sound. Loaded textures and
// resized icons are cached until the table changes.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// A sound found for a key: the file it plays from (and its bytes for MP3).
struct AudioStream {
  QString path;
  QString format;  // "mp3", "ogg", "wav" ...
  QByteArray data;
};

class UIAssetManager : public QObject {
  Q_OBJECT
 public:
  using Texture = std::shared_ptr<const QImage>;
  static constexpr const char* CONFIG_PATH = "data/ui_assets.json";
  static constexpr int MOBILE_TEXTURE_MAX_SIZE = 2048;
  static constexpr int CRISP_OVERSAMPLE = 4;
  static const std::vector<std::string>& default_keys();    // the 66 fixed keys
  static const std::vector<std::string>& status_badges();   // the status catalogue's display order

  struct Platform {
    bool mobile = false;
    bool editor = false;
    bool web = false;
  };

  explicit UIAssetManager(QObject* parent = nullptr);
  // Makes this the table of that object and everything under it: the
  // program's window, and a screen or card built before it is mounted there.
  void attach_to(QObject* root);
  // The table attached to the nearest of the object and its parents; null
  // when none has one (placeholders and no sounds, as with an empty table).
  static UIAssetManager* of(const QObject* object);

  Platform platform;
  std::string config_path_override;  // tests: read and write here instead
  std::map<std::string, std::string> asset_paths;

  void load_config();
  bool save_config();
  bool has_asset(const std::string& asset_key) const;
  Texture get_texture(const std::string& asset_key);
  Texture get_fitted_texture(const std::string& asset_key, int size_px);
  Texture get_crisp_texture(const std::string& asset_key, int size_px);
  std::shared_ptr<AudioStream> get_audio(const std::string& key) const;
  std::string random_variant_key(const std::string& key, const std::string& avoid = "") const;

  static Texture make_placeholder_texture();
  // A packaged, "user://" or absolute path as a file-system path; "" when unsafe.
  static QString resolve_path(const std::string& path);
  static bool prefer_raw_file(const std::string& path, bool editor);
  static QImage load_image_from_path(const std::string& path);
  static QImage halve_towards(QImage img, int side);
  static QImage lanczos(const QImage& img, int w, int h);

  size_t texture_cache_size() const { return _texture_cache.size(); }
  size_t fitted_cache_size() const { return _fitted_cache.size(); }

 Q_SIGNALS:
  void assets_updated();

 private:
  void clear_texture_caches();
  QString config_file() const;
  Texture load_texture_from_path(const std::string& path) const;
  Texture cap_mobile_texture(const QImage& img) const;
  QImage source_image(const std::string& key);

  std::map<std::string, Texture> _texture_cache;
  std::map<std::tuple<bool, std::string, int>, Texture> _fitted_cache;
};

// Loads a texture from a packaged or file path, without the table or a cache.
class AssetLoader {
 public:
  static UIAssetManager::Texture load_texture(const std::string& path);
};
