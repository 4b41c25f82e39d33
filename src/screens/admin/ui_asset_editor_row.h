#pragma once
// One row of the UI Assets tab: an interface asset key (an image or a sound)
// with its preview, a prompt, and buttons that generate the file through the
// generation service or take it from a local file. New files go into the
// user art folder under names no file has yet; the key then points there,
// the asset table is written and every screen is told to reload its assets.
// Each failure is logged and reported, so the panel's status line shows it.
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class AIGenerator;
class AudioManager;
class I18nManager;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class UIAssetManager;

class UIAssetEditorRow : public QWidget {
  Q_OBJECT
 public:
  // What a row works with, handed down by the panel; any may be null (the
  // row then refuses what needs it).
  struct Services {
    AIGenerator* generator = nullptr;
    UIAssetManager* assets = nullptr;
    const I18nManager* i18n = nullptr;
    AudioManager* audio = nullptr;  // plays previews on the interface sound bus
  };

  // User-data folders of generated and loaded files ("user://" + these).
  static constexpr const char* UI_ASSET_DIR = "arts/ui/";
  static constexpr const char* UI_AUDIO_DIR = "arts/audio_ui/";
  static constexpr int PREVIEW_SIZE = 128;

  explicit UIAssetEditorRow(Services services, QWidget* parent = nullptr);

  void setup(const QString& key, const QString& display_name);
  QSize get_target_dimensions() const { return target_dimensions(_asset_key); }

  static bool is_audio_key(const QString& key);
  static QSize target_dimensions(const QString& key);
  static QString prompt_prefix_for_key(const QString& key);
  static QString league_icon_prompt(const QString& subject);
  // "<name> — <description>" of a badge in English, for its row's first prompt.
  static QString badge_starting_prompt(const I18nManager* i18n, const QString& badge_id);

  // The generate button; asynchronous, the row busy until it ends.
  void generate();
  // Imports a picked file as the key's image or sound.
  void import_file(const QString& picked_path);
  void open_load_dialog();
  void refresh_preview();

  const QString& asset_key() const { return _asset_key; }
  bool is_audio_asset() const { return _is_audio_asset; }
  bool busy() const { return _busy; }
  QLabel* preview() const { return _preview; }
  QLabel* sound_status() const { return _sound_status; }
  QLabel* name_label() const { return _name; }
  QLineEdit* prompt_field() const { return _prompt; }
  QPushButton* generate_button() const { return _generate; }
  QPushButton* load_button() const { return _load; }
  QFileDialog* load_dialog() const { return _dialog; }

 Q_SIGNALS:
  // A warning of this row, or what it stored; for the panel's status line.
  void reported(const QString& message);

 private:
  void build();
  void set_busy(bool busy);
  void warn(const QString& message);
  void show_image(const QImage& image);
  // Points the key at the stored file and writes the asset table.
  void store_path(const QString& stored);
  void announce();
  void play_preview();
  void import_image(const QString& picked_path);
  void import_sound(const QString& picked_path);
  void on_image_done(const QString& stored, const QImage* image);

  Services _s;
  QString _asset_key;
  bool _is_audio_asset = false;
  bool _busy = false;
  bool _built = false;
  QLabel* _preview = nullptr;
  QLabel* _sound_status = nullptr;
  QLabel* _name = nullptr;
  QLineEdit* _prompt = nullptr;
  QPushButton* _generate = nullptr;
  QPushButton* _load = nullptr;
  QFileDialog* _dialog = nullptr;  // made at the first load, a child of the row
};
