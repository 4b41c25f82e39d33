/*
 * Turns a stored ability into editable widgets and back again. setup sorts the dictionary into
 * widgets and untouched extras, and get_data lays the widget values over those extras. The widgets
 * are made on demand, so the public calls that need them go through ensure_built first. While
 * _filling is set, changes made by code to the widgets are not reported as edits; apply_mode then
 * shows the argument widget that fits the effect and reports once.
 */
#include "screens/admin/ability_editor_row.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "core/text.h"
#include "model/data/ability_catalog.h"
#include "screens/admin/vfx_editor_block.h"
#include "screens/theme/wrap_flow_layout.h"

// The older spellings must be listed too: otherwise they would count as extras and be written back
// beside the keys that replace them.
const std::vector<std::string> AbilityEditorRow::EDITED_KEYS = {
    "trigger", "effect", "value", "effect_value", "string_value", "status", "target", "target_type", "vfx"};

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool listed(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

QComboBox* make_list(QWidget* parent, const char* name, int min_width, const std::vector<std::string>& entries) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setMinimumWidth(min_width);
  // As wide as its longest entry: the row wraps rather than cutting a name short.
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const std::string& e : entries) box->addItem(q(e));
  return box;
}

// The first of the keys that is present and not null.
const Dict* first_present(const Dict& d, std::initializer_list<const char*> names) {
  // The order of the names is their priority, and null counts as absent: with value null and
  // effect_value 3, the result is 3. The pointer leads into the given dictionary and is good only
  // while that stays alive and unchanged.
  for (const char* n : names) {
    auto it = d.find(n);
    if (it != d.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

std::string text_of(const Dict* value) { return value && value->is_string() ? value->get<std::string>() : ""; }

}  // namespace

AbilityEditorRow::AbilityEditorRow(const I18nManager* i18n, QWidget* parent) : QWidget(parent), _i18n(i18n) {
  setObjectName("AbilityEditorRow");
}

void AbilityEditorRow::showEvent(QShowEvent* event) {
  ensure_built();
  QWidget::showEvent(event);
}

void AbilityEditorRow::ensure_built() {
  // _trigger doubles as the "already built" mark, so it must stay null until the widgets are made.
  if (_trigger) return;
  _filling = true;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  // One line that wraps where the editor's column is narrow.
  auto* line_box = new QWidget(this);
  auto* line = new WrapFlowLayout(line_box, 4);
  _trigger = make_list(this, "AbilityTrigger", 132, AbilityCatalog::TRIGGERS);
  _effect = make_list(this, "AbilityEffect", 132, AbilityCatalog::EFFECTS);
  _value = new QSpinBox(this);
  _value->setObjectName("AbilityValue");
  // Beyond ±9999 on purpose: some effects take large thresholds.
  _value->setRange(INT_MIN / 2, INT_MAX / 2);
  _status = new QLineEdit(this);
  _status->setObjectName("AbilityStatus");
  _status->setPlaceholderText("Status name");
  _card = new QComboBox(this);
  _card->setObjectName("AbilityCard");
  _card->setMinimumWidth(160);
  _card->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  _target = make_list(this, "AbilityTarget", 128, AbilityCatalog::TARGETS);
  _delete = new QPushButton("X", this);
  _delete->setObjectName("AbilityDelete");
  for (QWidget* w : std::initializer_list<QWidget*>{_trigger, _effect, _value, _status, _card, _target, _delete})
    line->addWidget(w);
  root->addWidget(line_box);
  _vfx = new VFXEditorBlock(this);
  root->addWidget(_vfx);
  // Cards handed over before the widgets existed were only stored, and enter the picker here.
  refill_cards();

  for (QComboBox* box : {_trigger, _target, _card})
    connect(box, &QComboBox::currentIndexChanged, this, &AbilityEditorRow::changed);
  // A new effect can call for another argument widget, so it goes through apply_mode, which raises
  // data_changed itself.
  connect(_effect, &QComboBox::currentIndexChanged, this, [this] {
    if (!_filling) apply_mode();
  });
  connect(_value, &QSpinBox::valueChanged, this, &AbilityEditorRow::changed);
  connect(_status, &QLineEdit::textChanged, this, &AbilityEditorRow::changed);
  connect(_vfx, &VFXEditorBlock::data_changed, this, &AbilityEditorRow::changed);
  // Both signals go out while the row still exists. Deletion is deferred because this runs inside
  // a click of the row's own button, and hiding removes the row from view until then.
  connect(_delete, &QPushButton::clicked, this, [this] {
    Q_EMIT data_changed();
    Q_EMIT delete_requested();
    hide();
    deleteLater();
  });
  _filling = false;
  apply_mode();
}

QComboBox* AbilityEditorRow::trigger_box() {
  ensure_built();
  return _trigger;
}
QComboBox* AbilityEditorRow::effect_box() {
  ensure_built();
  return _effect;
}
QSpinBox* AbilityEditorRow::value_spinbox() {
  ensure_built();
  return _value;
}
QLineEdit* AbilityEditorRow::status_input() {
  ensure_built();
  return _status;
}
QComboBox* AbilityEditorRow::card_box() {
  ensure_built();
  return _card;
}
QComboBox* AbilityEditorRow::target_box() {
  ensure_built();
  return _target;
}
QPushButton* AbilityEditorRow::delete_button() {
  ensure_built();
  return _delete;
}
VFXEditorBlock* AbilityEditorRow::vfx_block() {
  ensure_built();
  return _vfx;
}

void AbilityEditorRow::changed() {
  if (!_filling) Q_EMIT data_changed();
}

// Shows exactly one of card, status and number. A card effect wins if an effect is in both lists.
// The signal at the end ignores _filling, so callers clear or test that flag first.
void AbilityEditorRow::apply_mode() {
  const std::string effect = _effect->currentText().toStdString();
  const bool card = listed(AbilityCatalog::CARD_EFFECTS, effect);
  const bool status = !card && listed(AbilityCatalog::STATUS_EFFECTS, effect);
  _card->setVisible(card);
  _status->setVisible(status);
  _value->setVisible(!card && !status);
  Q_EMIT data_changed();
}

void AbilityEditorRow::select_by_text(QComboBox* box, const std::string& raw) {
  const QString wanted = q(text::upper(text::trim(raw)));
  // For an empty word the index is already 0, so the search is skipped. Otherwise " draw " is
  // looked up as "DRAW".
  int index = wanted.isEmpty() ? 0 : -1;
  for (int i = 0; i < box->count() && index < 0; ++i)
    if (box->itemText(i).toUpper() == wanted) index = i;
  if (index < 0) {
    // A key this build does not know (a newer one's, or written by hand) is
    // shown and written back rather than replaced.
    box->addItem(wanted);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

void AbilityEditorRow::set_card_options(const std::vector<Dict>& cards) {
  _cards = CardChoices::make(_i18n, cards);
  if (_card) refill_cards();
}

void AbilityEditorRow::refill_cards() {
  // The choice is remembered by card id, not by position, since the new list may be ordered
  // differently.
  const std::string kept = _card->count() > 0 ? _card->currentData().toString().toStdString() : "";
  // Put back to its former value rather than to false, because ensure_built calls this while it is
  // filling itself.
  const bool was = _filling;
  _filling = true;
  _card->clear();
  _card->addItem(NO_CARD_TEXT, QString());
  for (const CardChoice& c : _cards) _card->addItem(q(c.label), q(c.id));
  choose_card(kept);
  _filling = was;
}

void AbilityEditorRow::choose_card(const std::string& raw) {
  const std::string id = text::trim(raw);
  int index = id.empty() ? 0 : _card->findData(q(id));
  if (index < 0) {
    // The label is marked, but the item's data stays the bare id, so get_data writes back the same
    // id even though the card is not on offer.
    _card->addItem(QString("%1 [missing]").arg(q(id)), q(id));
    index = _card->count() - 1;
  }
  _card->setCurrentIndex(index);
}

void AbilityEditorRow::setup(const Dict& data) {
  // Must come before _filling is set: a first build ends by clearing that flag.
  ensure_built();
  const Dict ability = data.is_object() ? data : Dict::object();
  _filling = true;
  // Started afresh, so extras of an ability shown earlier do not leak into this one.
  _extras = Dict::object();
  for (const auto& [key, value] : ability.items())
    if (!listed(EDITED_KEYS, key)) _extras[key] = value;
  select_by_text(_trigger, text_of(first_present(ability, {"trigger"})));
  select_by_text(_effect, text_of(first_present(ability, {"effect"})));

  const Dict* raw_value = first_present(ability, {"value", "effect_value"});
  std::string raw_string = text::trim(text_of(first_present(ability, {"string_value"})));
  if (raw_string.empty()) raw_string = text::trim(text_of(first_present(ability, {"status"})));
  if (raw_value && raw_value->is_string()) {
    // A status name or card id written into the number by older content.
    if (raw_string.empty()) {
      raw_string = text::trim(raw_value->get<std::string>());
      _value->setValue(0);
    }
  } else {
    // Clamped before the cast, since converting a double outside the int range is undefined.
    // Fractions are cut: 2.9 becomes 2, and 5000000000 becomes 1073741823.
    const double number = raw_value && raw_value->is_number() ? raw_value->get<double>() : 0.0;
    _value->setValue(static_cast<int>(std::clamp<double>(number, _value->minimum(), _value->maximum())));
  }
  // The text goes to both the status field and the card picker, as either may be the one the
  // effect uses.
  _status->setText(q(raw_string));
  choose_card(raw_string);
  select_by_text(_target, text_of(first_present(ability, {"target", "target_type"})));
  const Dict* vfx = first_present(ability, {"vfx"});
  _vfx->setup(vfx && vfx->is_object() ? *vfx : Dict::object());
  _filling = false;
  apply_mode();
}

Dict AbilityEditorRow::get_data() {
  ensure_built();
  // Extras hold no edited key, so nothing below overwrites one of them.
  Dict out = _extras;
  const std::string effect = _effect->currentText().toStdString();
  out["trigger"] = _trigger->currentText().toStdString();
  out["effect"] = effect;
  out["value"] = _value->value();
  // The effect decides which widget supplies the text. The number above is written in either case,
  // even when its box is hidden.
  out["string_value"] = listed(AbilityCatalog::CARD_EFFECTS, effect) ? _card->currentData().toString().toStdString()
                                                                      : text::trim(_status->text().toStdString());
  out["target"] = _target->currentText().toStdString();
  out["vfx"] = _vfx->get_data();
  return out;
}
