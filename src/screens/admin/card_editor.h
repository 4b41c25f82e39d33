#pragma once
// The card editor's fields below the id, texts and faction: tier, cost, the
// stats, the copy limit, the three flags, the keyword boxes, the sounds, the
// attack effect and one row per ability. It fills itself from a card entry
// without raising edited() and writes its keys over a copy of an entry, so
// every key it has no control for is carried through unchanged.
#include <QWidget>
#include <string>
#include <vector>

#include "core/dict.h"

class AIGenerator;
class AbilityEditorRow;
class AudioEditorBlock;
class AudioManager;
class Clock;
class I18nManager;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class VFXEditorBlock;
class WheelGuard;

class CardEditor : public QWidget {
  Q_OBJECT
 public:
  // One number control: the key it writes, its label and range.
  struct NumberField {
    const char* key;
    const char* label;
    const char* name;
    int min;
    int max;
  };
  static const std::vector<NumberField>& number_fields();

  // i18n names the cards the ability rows can pick.
  explicit CardEditor(const I18nManager* i18n = nullptr, QWidget* parent = nullptr);

  // What the sound pickers play and generate with.
  void set_services(AudioManager* audio, AIGenerator* generator, const Clock* clock);
  // The cards the ability rows offer; taken by the rows made afterwards.
  void set_card_choices(const std::vector<Dict>& cards);

  // Shows the entry: every control holds its value within its own range, so
  // a value outside it is written back limited.
  void fill(const Dict& entry);
  // The editor of no card: tier 1, cost 0, attack 0, health 1, XP 10, five copies.
  void clear();
  // Appends an empty ability row (ON_PLAY, DEAL_DAMAGE on SELF).
  void add_ability();
  // A copy of entry with every key the editor writes taken from its controls.
  Dict write_into(const Dict& entry) const;
  // The tags as stored: the entry's own in their order (less those whose box
  // was unticked), then newly ticked boxes in list order, leaving out a status
  // one of the abilities being written gives the card itself.
  Dict tags_for(const Dict& entry, const Dict& abilities) const;

  // The keys ticked for an entry: its tags and the statuses its self-targeted
  // APPLY_STATUS abilities give.
  static std::vector<std::string> keywords_of(const Dict& entry);

  QSpinBox* spin(const std::string& key) const;
  QCheckBox* flag_box(const std::string& key) const;
  QCheckBox* tag_box(const std::string& key) const;
  // Drop or buy, hit and death, in that order.
  const std::vector<AudioEditorBlock*>& sound_pickers() const { return _sounds; }
  VFXEditorBlock* attack_vfx() const { return _attack_vfx; }
  const std::vector<AbilityEditorRow*>& ability_rows() const { return _rows; }
  QPushButton* add_ability_button() const { return _add_ability; }

 Q_SIGNALS:
  // A control that the preview follows was changed by the admin.
  void edited();

 private:
  void add_number_rows(QVBoxLayout* column);
  void add_flag_boxes(QVBoxLayout* column);
  void add_keyword_boxes(QVBoxLayout* column);
  void add_sound_and_effect(QVBoxLayout* column);
  void add_ability_section(QVBoxLayout* column);
  void add_row(const Dict& ability);
  void remove_rows();
  void retire(AbilityEditorRow* row);
  void changed();

  std::vector<std::pair<std::string, QSpinBox*>> _spins;
  std::vector<std::pair<std::string, QCheckBox*>> _flags;
  std::vector<std::pair<std::string, QCheckBox*>> _tags;
  std::vector<AudioEditorBlock*> _sounds;
  VFXEditorBlock* _attack_vfx = nullptr;
  QVBoxLayout* _ability_box = nullptr;
  std::vector<AbilityEditorRow*> _rows;   // in ability order, shown
  std::vector<AbilityEditorRow*> _spare;  // hidden, for the next card's abilities
  QPushButton* _add_ability = nullptr;
  const I18nManager* _i18n = nullptr;
  std::vector<Dict> _card_choices;
  WheelGuard* _wheel_guard = nullptr;  // rows made later are guarded as they come
  bool _filling = false;
};
