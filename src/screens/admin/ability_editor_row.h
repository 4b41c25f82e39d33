#pragma once
// One card ability in the card editor: trigger, effect, the effect's argument
// (a number, a status name or a card), target and visual effect, and "X",
// which removes the row. Keys of the ability it does not edit (conditions,
// filters, ...) and words outside the vocabulary are written back unchanged;
// the older keys effect_value, status and target_type are read into value,
// string_value and target and never written. Built once, on first use.
#include <QWidget>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/card_choices.h"

class I18nManager;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class VFXEditorBlock;

class AbilityEditorRow : public QWidget {
  Q_OBJECT
 public:
  // The keys the row reads and rewrites; every other key is an extra.
  static const std::vector<std::string> EDITED_KEYS;
  static constexpr const char* NO_CARD_TEXT = "(random / none)";

  // i18n names the cards of the card picker in the interface language.
  explicit AbilityEditorRow(const I18nManager* i18n, QWidget* parent = nullptr);

  // The cards the card picker offers (CardEntry dictionaries); may come
  // before or after setup.
  void set_card_options(const std::vector<Dict>& cards);
  // Fills the row from a stored ability; raises data_changed once at the end.
  void setup(const Dict& data);
  // The ability as it is stored.
  Dict get_data();

  // Built on first call.
  QComboBox* trigger_box();
  QComboBox* effect_box();
  QSpinBox* value_spinbox();
  QLineEdit* status_input();
  QComboBox* card_box();
  QComboBox* target_box();
  QPushButton* delete_button();
  VFXEditorBlock* vfx_block();

 Q_SIGNALS:
  // Any edit, and the end of setup.
  void data_changed();
  // "X" was pressed: raised after data_changed; the row then deletes itself
  // on the next turn of the event loop (listen to destroyed to refresh after).
  void delete_requested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ensure_built();
  void changed();
  void apply_mode();
  void refill_cards();
  void choose_card(const std::string& raw);
  // Selects the item whose text is the trimmed, upper-cased word; empty
  // selects the first; any other word is added in upper case and selected.
  void select_by_text(QComboBox* box, const std::string& raw);

  const I18nManager* _i18n;
  std::vector<CardChoice> _cards;
  Dict _extras = Dict::object();
  bool _filling = false;
  QComboBox* _trigger = nullptr;
  QComboBox* _effect = nullptr;
  QSpinBox* _value = nullptr;
  QLineEdit* _status = nullptr;
  QComboBox* _card = nullptr;
  QComboBox* _target = nullptr;
  QPushButton* _delete = nullptr;
  VFXEditorBlock* _vfx = nullptr;
};
