/*
 * Lets the user replace one interface image or sound, by generating it from a prompt or by
 * importing a local file. setup() binds the row to a key, and the key's prefix decides between
 * image and sound, the target size and the fixed part of the prompt. Both routes pick a free file
 * name, write the file, then point the manager's table at it with store_path(), update the preview
 * and end with announce(). Generation answers through a callback, and _busy refuses a second job
 * until then.
 */
#include "screens/admin/ui_asset_editor_row.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "screens/admin/admin_glyphs.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "services/app/audio_manager.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/ui_asset_manager.h"

namespace {

constexpr const char* USER_PREFIX = "user://";
// Used for the size, the prompt and the starting text; setup() cuts it off the key to get the
// badge id, so the three must agree on it.
constexpr const char* STATUS_PREFIX = "icon_status_";
constexpr const char* IMAGE_FILTER = "Images (*.png *.jpg *.jpeg *.webp)";
constexpr const char* AUDIO_FILTER = "Audio (*.mp3 *.ogg *.wav)";

// Pairs of exact key and subject; the subject fills the gap in league_icon_prompt(). A league key
// that is not listed here falls through to the general "icon_" prompt.
const char* const LEAGUE_SUBJECTS[][2] = {
    {"icon_league_bronze", "bronze rank badge, weathered bronze metal"},
    {"icon_league_silver", "silver rank badge, polished silver metal"},
    {"icon_league_gold", "gold rank badge, ornate golden metal"},
    {"icon_league_diamond", "diamond rank badge, crystalline blue gem"},
    {"icon_league_master", "master rank badge, legendary glowing emblem"},
};

// Exact keys with their own prefix, tried after the "bgm_", "sfx_", "bg_" and "btn_" families.
const char* const STAT_BADGE_PREFIXES[][2] = {
    {"icon_card_cost", "Dark fantasy card game cost/mana gem badge icon, circular medallion, "},
    {"icon_card_attack", "Dark fantasy card game attack/sword badge icon, circular medallion, "},
    {"icon_card_health", "Dark fantasy card game health/heart badge icon, circular medallion, "},
};

// Turns "double_strike" into "Double Strike". Empty parts are skipped, so each word has a first
// character to raise even when the id holds doubled or trailing underscores.
QString words_of(const QString& id) {
  QStringList words = id.split('_', Qt::SkipEmptyParts);
  for (QString& w : words) w[0] = w[0].toUpper();
  return words.join(' ');
}

// Where a "user://" path lies on disk.
QString absolute_of(const QString& stored) { return UIAssetManager::resolve_path(stored.toStdString()); }

// mkpath() also succeeds when the folder is already there, so false means that there is no usable
// path or that the folder could not be made.
bool ensure_parent_dir(const QString& absolute) {
  const QString parent = QFileInfo(absolute).absolutePath();
  if (absolute.isEmpty() || parent.isEmpty()) return false;
  return QDir().mkpath(parent);
}

}  // namespace

// The service pointers are kept but not owned, so whatever is handed in must outlive the row.
UIAssetEditorRow::UIAssetEditorRow(Services services, QWidget* parent) : QWidget(parent), _s(services) {
  setObjectName("UIAssetEditorRow");
  build();
}

bool UIAssetEditorRow::is_audio_key(const QString& key) { return key.startsWith("bgm_") || key.startsWith("sfx_"); }

// The size asked of the image generator; imported images keep their own. "bg_" does not catch
// music keys, because "bgm_" has an "m" where "bg_" has its underscore.
QSize UIAssetEditorRow::target_dimensions(const QString& key) {
  if (key.startsWith("bg_")) return {1024, 576};
  if (key.startsWith(STATUS_PREFIX)) return {256, 256};
  return {512, 512};  // league icons, other icons, buttons and the rest
}

QString UIAssetEditorRow::league_icon_prompt(const QString& subject) {
  return QString("Dark fantasy card game ranked league icon, %1, "
                 "isolated on solid black background, game icon, clear silhouette: ")
      .arg(subject);
}

// The order of the tests matters: the card, league and status keys all begin with "icon_", so the
// general "icon_" test must come after them. "icon_league_gold" gets the gold badge text, while an
// unlisted "icon_shop" gets the plain icon text. Each result ends in a space or a colon and a
// space, because generate() appends the user's words directly.
QString UIAssetEditorRow::prompt_prefix_for_key(const QString& key) {
  if (key.startsWith("bgm_")) return "Dark fantasy card game background music loop: ";
  if (key.startsWith("sfx_")) return "Dark fantasy card game UI sound effect: ";
  if (key.startsWith("bg_")) return "Dark fantasy game UI background: ";
  if (key.startsWith("btn_"))
    return "Small square game UI button icon, 128x128, centered symbol only, "
           "no text, no letters, transparent background, fits a 40px HUD button: ";
  for (const auto& [badge, prefix] : STAT_BADGE_PREFIXES)
    if (key == badge) return QString(prefix) + "transparent background, game UI asset: ";
  for (const auto& [league, subject] : LEAGUE_SUBJECTS)
    if (key == league) return league_icon_prompt(subject);
  if (key.startsWith(STATUS_PREFIX))
    return "Dark fantasy card game ability badge icon: one bold, simple symbol that stays "
           "readable at 16 pixels, centered, high contrast, isolated on solid black "
           "background, no text, no letters, no frame. The ability: ";
  if (key.startsWith("icon_")) return "Dark fantasy game UI icon: ";
  return "Dark fantasy game UI element: ";
}

// Without a translation source, or with an empty name, the id itself supplies the name:
// "double_strike" gives "Double Strike — " when there is no description either. Both values go
// into one arg() call, so a "%2" inside a name is not taken for the second gap.
QString UIAssetEditorRow::badge_starting_prompt(const I18nManager* i18n, const QString& badge_id) {
  const std::string id = badge_id.toStdString();
  QString name = i18n ? QString::fromStdString(i18n->get_text_in("en", "keyword." + id + ".name")) : QString();
  if (name.isEmpty()) name = words_of(badge_id);
  const QString description = i18n ? QString::fromStdString(i18n->get_text_in("en", "keyword." + id + ".desc")) : QString();
  return QString("%1 — %2").arg(name, description);
}

void UIAssetEditorRow::build() {
  // The constructor and setup() both call this; without the flag the second call would create
  // every widget again.
  if (_built) return;
  _built = true;
  setMinimumHeight(PREVIEW_SIZE + 8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  _preview = new QLabel(this);
  _preview->setObjectName("UIAssetPreview");
  _preview->setFixedSize(PREVIEW_SIZE, PREVIEW_SIZE);
  _preview->setAlignment(Qt::AlignCenter);
  _preview->setStyleSheet("background: #0f0d14; border: 1px solid #3a3446;");
  row->addWidget(_preview, 0, Qt::AlignVCenter);
  // Takes the same place and size as the picture. setup() shows one of the two and hides the
  // other, so the row keeps its layout for either kind of asset.
  _sound_status = new QLabel(this);
  _sound_status->setObjectName("UIAssetSoundStatus");
  _sound_status->setFixedSize(PREVIEW_SIZE, PREVIEW_SIZE);
  _sound_status->setAlignment(Qt::AlignCenter);
  _sound_status->setWordWrap(true);
  // File names appear here, and plain text keeps characters such as "<" from being read as markup.
  _sound_status->setTextFormat(Qt::PlainText);
  _sound_status->setStyleSheet("background: #0f0d14; border: 1px solid #3a3446;");
  QFont status_font = _sound_status->font();
  status_font.setPixelSize(13);
  _sound_status->setFont(status_font);
  _sound_status->hide();
  row->addWidget(_sound_status, 0, Qt::AlignVCenter);

  auto* middle = new QVBoxLayout;
  middle->setSpacing(6);
  _name = new QLabel("Asset", this);
  _name->setObjectName("UIAssetName");
  _name->setTextFormat(Qt::PlainText);
  QFont name_font = _name->font();
  name_font.setPixelSize(16);
  _name->setFont(name_font);
  middle->addWidget(_name);
  _prompt = new QLineEdit(this);
  _prompt->setObjectName("UIAssetPrompt");
  _prompt->setPlaceholderText("AI prompt for this asset...");
  middle->addWidget(_prompt);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  _generate = new QPushButton(this);
  AdminGlyphs::dress(_generate, AdminGlyphs::Kind::Sparkle, "Gen");
  _generate->setObjectName("UIAssetGenerate");
  _generate->setMinimumWidth(88);
  _load = new QPushButton(this);
  AdminGlyphs::dress(_load, AdminGlyphs::Kind::Folder, "Load");
  _load->setObjectName("UIAssetLoad");
  _load->setMinimumWidth(88);
  buttons->addWidget(_generate);
  buttons->addWidget(_load);
  buttons->addStretch(1);
  middle->addLayout(buttons);
  middle->addStretch(1);
  row->addLayout(middle, 1);
  connect(_generate, &QPushButton::clicked, this, &UIAssetEditorRow::generate);
  connect(_load, &QPushButton::clicked, this, &UIAssetEditorRow::open_load_dialog);
}

// May be called again to give the row another key. _is_audio_asset must be set before the rest,
// since the visible preview, the labels and the refresh at the end all depend on it.
void UIAssetEditorRow::setup(const QString& key, const QString& display_name) {
  build();
  _asset_key = key;
  _is_audio_asset = is_audio_key(key);
  _name->setText(display_name);
  _preview->setVisible(!_is_audio_asset);
  _sound_status->setVisible(_is_audio_asset);
  _prompt->setPlaceholderText(_is_audio_asset ? "AI prompt for this SFX / BGM..." : "AI prompt for this asset...");
  _generate->setText(_is_audio_asset ? "Gen Audio" : "Gen");
  // A dialog left from an earlier load still carries the title and filter of the former key.
  if (_dialog) {
    _dialog->setWindowTitle(_is_audio_asset ? "Load UI Audio" : "Load UI Asset Image");
    _dialog->setNameFilter(_is_audio_asset ? AUDIO_FILTER : IMAGE_FILTER);
  }
  // Only an empty field is filled, so text already typed survives. The prefix has 12 characters,
  // so "icon_status_burn" leaves "burn" as the badge id.
  if (key.startsWith(STATUS_PREFIX) && _prompt->text().isEmpty())
    _prompt->setText(badge_starting_prompt(_s.i18n, key.mid(int(std::char_traits<char>::length(STATUS_PREFIX)))));
  refresh_preview();
}

// Shows what the asset table holds now. A sound is only named, not loaded or played.
void UIAssetEditorRow::refresh_preview() {
  if (_asset_key.isEmpty()) return;
  const std::string key = _asset_key.toStdString();
  if (_is_audio_asset) {
    QString path;
    if (_s.assets) {
      // find() is used because operator[] would add an empty entry for a key that has no file yet,
      // and a later save could then write it.
      auto it = _s.assets->asset_paths.find(key);
      if (it != _s.assets->asset_paths.end()) path = QString::fromStdString(it->second).trimmed();
    }
    _sound_status->setText(path.isEmpty() ? "No audio yet" : "Sound:\n" + QFileInfo(path).fileName());
    return;
  }
  // Without a manager the placeholder is shown; a null texture becomes a null image, which clears
  // the label.
  const UIAssetManager::Texture texture = _s.assets ? _s.assets->get_texture(key) : UIAssetManager::make_placeholder_texture();
  show_image(texture ? *texture : QImage());
}

// The whole picture fits into the square with its proportions kept: 1024x576 is shown as 128x72.
void UIAssetEditorRow::show_image(const QImage& image) {
  if (image.isNull()) {
    _preview->clear();
    return;
  }
  _preview->setPixmap(QPixmap::fromImage(image).scaled(PREVIEW_SIZE, PREVIEW_SIZE, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
}

void UIAssetEditorRow::warn(const QString& message) {
  Log::warning(message.toStdString());
  Q_EMIT reported(message);
}

// The disabled buttons only stop clicks. generate(), import_file() and open_load_dialog() are
// public and therefore test _busy themselves.
void UIAssetEditorRow::set_busy(bool busy) {
  _busy = busy;
  _generate->setEnabled(!busy);
  _load->setEnabled(!busy);
}

// Needs a non-null manager, which generate() and import_file() check before any path leads here.
// The table in memory changes before the save, so the new file is in use even when writing fails.
// Callers go on to announce() in both cases.
void UIAssetEditorRow::store_path(const QString& stored) {
  const std::string key = _asset_key.toStdString();
  _s.assets->asset_paths[key] = stored.toStdString();
  if (_s.assets->save_config()) {
    Q_EMIT reported(QString("Saved '%1' as %2.").arg(_asset_key, stored));
    return;
  }
  // The running game shows the new file all the same.
  warn(QString("UIAssetEditorRow: the asset table %1 could not be written; '%2' uses %3 in this run only.")
           .arg(UIAssetManager::CONFIG_PATH, _asset_key, stored));
}

// Raises the manager's signal from here, so listeners connected to the manager hear of the change.
// It must follow store_path(), or they would look up the old path.
void UIAssetEditorRow::announce() { Q_EMIT _s.assets->assets_updated(); }

// Silent when a service is missing or the manager returns no stream; hearing the sound is an extra
// and its lack is not reported as a failure.
void UIAssetEditorRow::play_preview() {
  if (!_s.audio || !_s.assets) return;
  if (auto stream = _s.assets->get_audio(_asset_key.toStdString())) _s.audio->play_sfx(stream);
}

// ---- generating ----

void UIAssetEditorRow::generate() {
  // All checks come before set_busy(true), so an early return leaves the buttons usable. A missing
  // key or a running job returns quietly, the other refusals are reported.
  if (_asset_key.isEmpty() || _busy) return;
  const QString prompt = _prompt->text().trimmed();
  if (prompt.isEmpty()) {
    warn(QString("UIAssetEditorRow: prompt is empty for '%1'.").arg(_asset_key));
    return;
  }
  if (!_s.generator || !_s.assets) {
    warn(QString("UIAssetEditorRow: generation is not available in this run ('%1').").arg(_asset_key));
    return;
  }
  AIGenerator& gen = *_s.generator;
  // A sound always needs the cloud key; an image only on the cloud back end.
  if ((_is_audio_asset || gen.requires_api_key()) && gen.api_key.key.trimmed().isEmpty()) {
    warn("UIAssetEditorRow: API key is empty. Set it in the Admin top bar.");
    return;
  }
  // The fixed prefix is joined only here, so the field keeps just the user's own words.
  const QString full_prompt = prompt_prefix_for_key(_asset_key) + prompt;
  const std::string dir = _is_audio_asset ? UI_AUDIO_DIR : UI_ASSET_DIR;
  const QString relative = QString::fromStdString(Paths::free_user_file(dir, _asset_key.toStdString(), _is_audio_asset ? "mp3" : "png"));
  const QString stored = USER_PREFIX + relative;
  const QString target = absolute_of(stored);
  if (!ensure_parent_dir(target)) {
    warn(QString("UIAssetEditorRow: could not create directory for '%1'.").arg(stored));
    return;
  }
  // Set before the request goes out, so that a callback arriving before the call returns can still
  // clear it.
  set_busy(true);
  // The answer may come after the row is destroyed. The guarded pointer is then null and the
  // callbacks do nothing.
  QPointer<UIAssetEditorRow> self(this);
  if (!_is_audio_asset) {
    const QSize size = get_target_dimensions();
    gen.generate_image(
        full_prompt, target,
        [self, stored](std::optional<QImage> image) {
          // The pointer refers to the callback's own optional and is valid only during this call;
          // on_image_done() must not keep it.
          if (self) self->on_image_done(stored, image ? &*image : nullptr);
        },
        size.width(), size.height());
    return;
  }
  gen.generate_audio(full_prompt, false, target, [self, stored](std::optional<GeneratedAudio> audio) {
    if (!self) return;
    self->set_busy(false);
    if (!audio) {
      self->warn(QString("UIAssetEditorRow: audio generation failed for '%1'. %2")
                     .arg(self->_asset_key, self->_s.generator->last_error())
                     .trimmed());
      // Puts back the name of the sound the key still points at, or "No audio yet".
      self->refresh_preview();
      return;
    }
    self->store_path(stored);
    self->_sound_status->setText("Generated: " + QFileInfo(stored).fileName());
    self->play_preview();
    self->announce();
  });
}

// A null image means failure: the key and the preview stay as they were. The generator and the
// manager are used unchecked here because generate() has tested both.
void UIAssetEditorRow::on_image_done(const QString& stored, const QImage* image) {
  set_busy(false);
  if (!image) {
    warn(QString("UIAssetEditorRow: generation failed for '%1'. %2").arg(_asset_key, _s.generator->last_error()).trimmed());
    return;
  }
  store_path(stored);
  // What was written, else what the service handed back.
  const QImage written = UIAssetManager::load_image_from_path(stored.toStdString());
  show_image(written.isNull() ? *image : written);
  announce();
}

// ---- loading a local file ----

void UIAssetEditorRow::open_load_dialog() {
  if (_asset_key.isEmpty() || _busy) return;
  // The dialog is made once and reused. The connection belongs inside this block, since repeating
  // it at each opening would import a picked file several times.
  if (!_dialog) {
    _dialog = new QFileDialog(this);
    _dialog->setObjectName("UIAssetLoadDialog");
    _dialog->setFileMode(QFileDialog::ExistingFile);
    _dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(_dialog, &QFileDialog::fileSelected, this, &UIAssetEditorRow::import_file);
  }
  // Set at each opening because the row's key may have changed kind.
  _dialog->setWindowTitle(_is_audio_asset ? "Load UI Audio" : "Load UI Asset Image");
  _dialog->setNameFilter(_is_audio_asset ? AUDIO_FILTER : IMAGE_FILTER);
  const QWidget* host = window();
  // Six tenths of the window each way, 768x432 for 1280x720. The move that centres the dialog
  // needs the new size, so it comes second.
  _dialog->resize(host->width() * 6 / 10, host->height() * 6 / 10);
  _dialog->move(host->mapToGlobal(host->rect().center()) - QPoint(_dialog->width() / 2, _dialog->height() / 2));
  _dialog->open();  // window-modal; the main thread goes on
}

void UIAssetEditorRow::import_file(const QString& picked_path) {
  if (_asset_key.isEmpty() || _busy || !_s.assets) return;
  if (_is_audio_asset)
    import_sound(picked_path);
  else
    import_image(picked_path);
}

// Each failure returns before store_path(), so the key keeps its former picture.
void UIAssetEditorRow::import_image(const QString& picked_path) {
  const QImage image(picked_path);
  if (image.isNull() || image.width() == 0 || image.height() == 0) {
    warn(QString("UIAssetEditorRow: failed to load image from '%1'.").arg(picked_path));
    return;
  }
  const QString stored =
      USER_PREFIX + QString::fromStdString(Paths::free_user_file(UI_ASSET_DIR, _asset_key.toStdString(), "png"));
  const QString target = absolute_of(stored);
  if (!ensure_parent_dir(target)) {
    warn(QString("UIAssetEditorRow: could not create directory for '%1'.").arg(stored));
    return;
  }
  // Stored at its own size, as PNG whatever it came as.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The image is encoded in memory first; if that fails, the write is not attempted and no file
  // appears.
  if (!image.save(&buffer, "PNG") || !FileIO::write_atomic(target.toStdString(), png.toStdString())) {
    warn(QString("UIAssetEditorRow: failed to save PNG to '%1'.").arg(stored));
    return;
  }
  store_path(stored);
  show_image(image);
  announce();
}

void UIAssetEditorRow::import_sound(const QString& picked_path) {
  const QFileInfo picked(picked_path);
  if (!picked.isFile()) {
    warn(QString("UIAssetEditorRow: audio file not found: '%1'.").arg(picked_path));
    return;
  }
  // Only a plain extension becomes part of the stored name.
  QString extension = picked.suffix().toLower();
  // "Song.MP3" is stored as "mp3". A missing suffix, one longer than eight characters or one with
  // other signs, such as "my-ext", becomes "mp3" as well. Only the name changes, the bytes are
  // copied as they are.
  static const QRegularExpression plain("^[a-z0-9]{1,8}$");
  if (!plain.match(extension).hasMatch()) extension = "mp3";
  const QString stored = USER_PREFIX + QString::fromStdString(Paths::free_user_file(
                                           UI_AUDIO_DIR, _asset_key.toStdString(), extension.toStdString()));
  const QString target = absolute_of(stored);
  if (!ensure_parent_dir(target)) {
    warn(QString("UIAssetEditorRow: could not create directory for '%1'.").arg(stored));
    return;
  }
  QFile file(picked_path);
  if (!file.open(QIODevice::ReadOnly)) {
    warn(QString("UIAssetEditorRow: failed to open '%1'.").arg(picked_path));
    return;
  }
  const QByteArray bytes = file.readAll();
  // readAll() returns no error of its own, so a file that yields nothing because reading failed
  // also ends here.
  if (bytes.isEmpty()) {
    warn(QString("UIAssetEditorRow: empty audio file '%1'.").arg(picked_path));
    return;
  }
  if (!FileIO::write_atomic(target.toStdString(), bytes.toStdString())) {
    warn(QString("UIAssetEditorRow: failed to write '%1'.").arg(stored));
    return;
  }
  store_path(stored);
  // Replaces the status text directly, then plays the sound, which the manager can find because
  // store_path() has already run.
  _sound_status->setText("Loaded: " + QFileInfo(stored).fileName());
  play_preview();
  announce();
}
