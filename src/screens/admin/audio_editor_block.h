#pragma once
// A sound picker of the editor: a caption, the sound's path, "▶ Play" for a
// check on the "SFX" bus, and a prompt with which a new voice line or sound
// effect is generated into a new file of the user art folder. The controls
// are built once, on first use (shown, or the first setup).
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

class AIGenerator;
class AudioManager;
class Clock;
class QLabel;
class QLineEdit;
class QPushButton;
struct AudioStream;

class AudioEditorBlock : public QWidget {
  Q_OBJECT
 public:
  // Generated sounds, relative to the user-data folder; stored as "user://" paths.
  static constexpr const char* SOUND_DIR = "arts/sounds/";
  static constexpr const char* PLAY_TEXT = "▶ Play";
  static constexpr const char* VOICE_TEXT = "Gen Voice";
  static constexpr const char* SFX_TEXT = "Gen SFX";
  static constexpr const char* BUSY_TEXT = "…";

  explicit AudioEditorBlock(QWidget* parent = nullptr);
  ~AudioEditorBlock() override;

  // audio plays the previews (none: nothing plays); generator makes new
  // sounds (none: the generate line is hidden); clock names the new files
  // (none: the system's).
  void set_services(AudioManager* audio, AIGenerator* generator, const Clock* clock);

  // Sets the caption and the path without raising path_changed.
  void setup(const std::string& label_text, const std::string& existing_path);
  // The trimmed path ("" before the block is built).
  std::string get_audio_path() const;

  void play();
  void generate(bool is_voice);
  bool generating() const { return _generating; }
  bool has_sound() const { return _sound != nullptr; }

  // Built on first call.
  QLabel* caption();
  QLineEdit* path_field();
  QPushButton* play_button();
  QLineEdit* prompt_field();
  QPushButton* voice_button();
  QPushButton* sfx_button();

 Q_SIGNALS:
  void path_changed(const QString& new_path);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ensure_built();
  void load_sound();
  void on_path_edited(const QString& text);
  void set_busy(bool busy);
  void show_generate_line();

  AudioManager* _audio = nullptr;
  AIGenerator* _generator = nullptr;
  const Clock* _clock = nullptr;
  std::shared_ptr<AudioStream> _sound;
  bool _generating = false;
  QLabel* _caption = nullptr;
  QLineEdit* _path = nullptr;
  QPushButton* _play = nullptr;
  QLineEdit* _prompt = nullptr;
  QPushButton* _voice = nullptr;
  QPushButton* _sfx = nullptr;
};
