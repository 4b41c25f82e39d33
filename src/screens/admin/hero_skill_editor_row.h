#pragma once
// One hero skill in the hero editor: trigger or cooldown and phase, effect
// with its parameters, target and text. Keys of the skill it has no control
// for are written back as loaded, and a stored word outside its vocabulary
// stays as an extra list entry, so opening and saving a hero loses nothing.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/card_choices.h"

class AIGenerator;
class AudioEditorBlock;
class AudioManager;
class Clock;
class I18nManager;
class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class VFXEditorBlock;

class HeroSkillEditorRow : public QWidget {
  Q_OBJECT
 public:
  // content_root resolves packaged icon paths; i18n gives card names and skill texts.
  HeroSkillEditorRow(const I18nManager* i18n, std::string content_root, QWidget* parent = nullptr);

  // Language whose "skill.<id>.text" the row shows; set before setup.
  std::string text_language = "ru";
  // The tier this row belongs to, kept for the hero editor.
  std::string tier_key;

  // Generated icons go to this user-data folder, never over packaged files.
  static constexpr const char* SKILL_ICON_DIR = "arts/skills/";

  // The image service behind "AI Icon"; without one the button is hidden.
  void set_generator(AIGenerator* generator);
  // What the sound picker plays its previews on and names new sounds by.
  void set_sound_services(AudioManager* audio, const Clock* clock);
  void _on_generate_icon();
  // The skill id as a file stem: anything but ASCII letters, digits, "_" and "-" becomes "_".
  static std::string icon_file_stem(const std::string& skill_id);
  bool generating() const { return _generating; }
  QPushButton* icon_button() const { return _icon_button; }
  const std::string& icon_path() const { return _icon_path; }

  void set_card_options(const std::vector<Dict>& cards);
  // The same, from choices the editor made once for all its rows.
  void set_card_choices(std::vector<CardChoice> choices);
  // The effect scenes the row's effect picker offers, read once by the editor
  // for all its rows; set before setup. Without it the picker reads its own.
  void set_effect_list(std::shared_ptr<const std::vector<std::string>> effects);
  void setup(const Dict& skill);
  Dict get_data() const;
  std::string get_skill_text() const;

  bool is_active() const { return _active; }
  QComboBox* trigger_box() const { return _trigger; }
  QComboBox* cooldown_box() const { return _cooldown; }
  QComboBox* phase_box() const { return _phase; }
  QComboBox* effect_box() const { return _effect; }
  QComboBox* target_box() const { return _target; }
  QComboBox* card_box() const { return _card; }
  QSpinBox* value_spinbox() const { return _value; }
  QSpinBox* value2_spinbox() const { return _value2; }
  QLineEdit* string_input() const { return _string; }
  QPlainTextEdit* skill_text_field() const { return _text; }
  AudioEditorBlock* audio_block() const { return _audio_block; }
  VFXEditorBlock* vfx_block() const { return _vfx_block; }

 Q_SIGNALS:
  void data_changed();

 private:
  void fill_list(QComboBox* box, const std::vector<std::string>& entries);
  // Chooses the entry matching the stored word (case-insensitive); a missing
  // word chooses the first entry, an unknown one is kept as an extra entry.
  static void set_by_value(QComboBox* box, const std::string& raw);
  static std::string chosen(const QComboBox* box);
  void refill_cards();
  void choose_card(const std::string& raw);
  void apply_visibility();
  void apply_effect_rule();
  void changed();
  void show_icon();

  const I18nManager* _i18n;
  std::string _content_root;
  Dict _loaded = Dict::object();
  std::string _skill_id;
  bool _active = false;
  int _cost = 1;
  std::string _icon_path;
  std::vector<CardChoice> _cards;
  bool _filling = false;
  AIGenerator* _generator = nullptr;
  AudioManager* _audio = nullptr;
  const Clock* _clock = nullptr;
  bool _generating = false;
  QPushButton* _icon_button = nullptr;

  QLabel* _icon = nullptr;
  QLabel* _type_label = nullptr;
  QLabel* _cost_label = nullptr;
  QComboBox* _trigger = nullptr;
  QComboBox* _cooldown = nullptr;
  QComboBox* _phase = nullptr;
  QComboBox* _effect = nullptr;
  QSpinBox* _value = nullptr;
  QSpinBox* _value2 = nullptr;
  QLineEdit* _string = nullptr;
  QComboBox* _card = nullptr;
  QComboBox* _target = nullptr;
  QPlainTextEdit* _text = nullptr;
  AudioEditorBlock* _audio_block = nullptr;
  VFXEditorBlock* _vfx_block = nullptr;
};
