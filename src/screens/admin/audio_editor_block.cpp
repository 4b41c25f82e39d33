/*
 * Lets a sound path be typed or generated, loads the sound behind it and plays it on request. A
 * null _path means the controls do not exist yet, and ensure_built is the one place that makes
 * them. A path arrives through setup, through typing or from a finished generation; each way ends
 * in load_sound, which sets _sound and the state of the Play button, and the last two also emit
 * path_changed. A generation answers through a callback that may come after the widget is gone, so
 * the claimed file and the widget are handled apart.
 */
#include "screens/admin/audio_editor_block.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/admin/admin_glyphs.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "screens/admin/user_art_file.h"
#include "services/app/audio_manager.h"
#include "services/app/clock.h"
#include "services/app/gen/ai_generator.h"

AudioEditorBlock::AudioEditorBlock(QWidget* parent) : QWidget(parent) { setObjectName("AudioEditorBlock"); }

void AudioEditorBlock::set_services(AudioManager* audio, AIGenerator* generator, const Clock* clock) {
  _audio = audio;
  _generator = generator;
  _clock = clock;
  // Services may come before or after the controls. If nothing is built yet, ensure_built shows or
  // hides the generate line itself.
  if (_path) show_generate_line();
}

void AudioEditorBlock::show_generate_line() {
  // Nothing to generate with: the line would only fail.
  for (QWidget* w : std::initializer_list<QWidget*>{_prompt, _voice, _sfx}) w->setVisible(_generator != nullptr);
}

AudioEditorBlock::~AudioEditorBlock() = default;

void AudioEditorBlock::showEvent(QShowEvent* event) {
  // Built before the base class handles the event, so the first show already has its controls.
  ensure_built();
  QWidget::showEvent(event);
}

void AudioEditorBlock::ensure_built() {
  // _path doubles as the built flag; a second pass would create a second set of controls.
  if (_path) return;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* line = new QHBoxLayout;
  _caption = new QLabel("Sound", this);
  _caption->setObjectName("AudioCaption");
  _caption->setFixedWidth(120);
  _path = new QLineEdit(this);
  _path->setObjectName("AudioPath");
  _path->setPlaceholderText("assets/sounds/...");
  _play = new QPushButton(PLAY_TEXT, this);
  _play->setObjectName("AudioPlay");
  _play->setEnabled(false);
  line->addWidget(_caption);
  line->addWidget(_path, 1);
  line->addWidget(_play);
  root->addLayout(line);

  auto* gen = new QHBoxLayout;
  _prompt = new QLineEdit(this);
  _prompt->setObjectName("AudioPrompt");
  _prompt->setPlaceholderText("Enter text for TTS or SFX description");
  _voice = new QPushButton(this);
  AdminGlyphs::dress(_voice, AdminGlyphs::Kind::Microphone, VOICE_TEXT);
  _voice->setObjectName("AudioGenVoice");
  _sfx = new QPushButton(this);
  AdminGlyphs::dress(_sfx, AdminGlyphs::Kind::Burst, SFX_TEXT);
  _sfx->setObjectName("AudioGenSfx");
  gen->addWidget(_prompt, 1);
  gen->addWidget(_voice);
  gen->addWidget(_sfx);
  root->addLayout(gen);
  // Has to follow the creation of the prompt and both buttons, since it uses all three without a
  // null test.
  show_generate_line();

  connect(_path, &QLineEdit::textEdited, this, &AudioEditorBlock::on_path_edited);
  connect(_play, &QPushButton::clicked, this, &AudioEditorBlock::play);
  connect(_voice, &QPushButton::clicked, this, [this] { generate(true); });
  connect(_sfx, &QPushButton::clicked, this, [this] { generate(false); });
}

QLabel* AudioEditorBlock::caption() {
  ensure_built();
  return _caption;
}
QLineEdit* AudioEditorBlock::path_field() {
  ensure_built();
  return _path;
}
QPushButton* AudioEditorBlock::play_button() {
  ensure_built();
  return _play;
}
QLineEdit* AudioEditorBlock::prompt_field() {
  ensure_built();
  return _prompt;
}
QPushButton* AudioEditorBlock::voice_button() {
  ensure_built();
  return _voice;
}
QPushButton* AudioEditorBlock::sfx_button() {
  ensure_built();
  return _sfx;
}

void AudioEditorBlock::setup(const std::string& label_text, const std::string& existing_path) {
  ensure_built();
  _caption->setText(QString::fromStdString(label_text));
  // setText, unlike an edit, raises no textEdited.
  _path->setText(QString::fromStdString(text::trim(existing_path)));
  load_sound();
}

std::string AudioEditorBlock::get_audio_path() const {
  return _path ? text::trim(_path->text().toStdString()) : std::string();
}

void AudioEditorBlock::load_sound() {
  const std::string path = get_audio_path();
  // The audio service reads packaged, "user://" and absolute paths alike and
  // tells MP3 and Ogg files by their extension in any case.
  _sound = path.empty() || !_audio ? nullptr : _audio->load_stream_from_path(path);
  // An empty path, a missing audio service or a failed load all end here as a null sound and a
  // disabled button.
  _play->setEnabled(_sound != nullptr);
}

void AudioEditorBlock::on_path_edited(const QString&) {
  load_sound();
  Q_EMIT path_changed(QString::fromStdString(get_audio_path()));
}

void AudioEditorBlock::play() {
  ensure_built();
  // Tries once more, for example when setup ran before the audio service was set and so loaded
  // nothing.
  if (!_sound) load_sound();
  if (_sound && _audio) _audio->play_sfx(_sound);
}

// Uses both buttons without a null test, so the controls must exist; generate makes sure of that
// first.
void AudioEditorBlock::set_busy(bool busy) {
  _generating = busy;
  _voice->setEnabled(!busy);
  _sfx->setEnabled(!busy);
  _voice->setText(busy ? BUSY_TEXT : VOICE_TEXT);
  _sfx->setText(busy ? BUSY_TEXT : SFX_TEXT);
}

void AudioEditorBlock::generate(bool is_voice) {
  ensure_built();
  // One generation at a time: a second call while one is running is dropped, not queued.
  if (_generating || !_generator) return;
  const std::string prompt = text::trim(_prompt->text().toStdString());
  if (prompt.empty()) {
    Log::warning("AudioEditorBlock: Prompt is empty.");
    return;
  }
  const int64_t seconds = _clock ? _clock->unix_seconds() : QDateTime::currentSecsSinceEpoch();
  const std::string stem = std::string(is_voice ? "voice_" : "sfx_") + std::to_string(seconds);
  // The file is claimed before the request, with a stem such as "voice_1000" for second 1000. From
  // here on a failure has to release it.
  const std::string relative = UserArtFile::claim(SOUND_DIR, stem, "mp3");
  if (relative.empty()) {
    Log::warning(text::fmt("AudioEditorBlock: Could not create a sound file in '%s'.", {Paths::user_path(SOUND_DIR)}));
    return;
  }
  // Set before the request: were the callback to run at once, a later set_busy(true) would leave
  // the buttons locked.
  set_busy(true);
  QPointer<AudioEditorBlock> self(this);
  _generator->generate_audio(QString::fromStdString(prompt), is_voice, QString::fromStdString(Paths::user_path(relative)),
                             [self, relative](std::optional<GeneratedAudio> audio) {
                               // Comes before the test of self, so a failed request gives its file
                               // back even when the block is gone.
                               if (!audio) UserArtFile::release(relative);
                               // The editor was refilled meanwhile: the file stays, the block is gone.
                               if (!self) return;
                               // Unlocks the buttons on success and failure alike, hence before
                               // the second test of audio.
                               self->set_busy(false);
                               if (!audio) return;
                               const QString stored = QString::fromStdString(UserArtFile::url(relative));
                               // setText raises no textEdited, so the load and the signal that
                               // on_path_edited would provide follow by hand.
                               self->_path->setText(stored);
                               self->load_sound();
                               Q_EMIT self->path_changed(stored);
                             });
}
