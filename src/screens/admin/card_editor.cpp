#include "screens/admin/card_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/data/card_file_form.h"
#include "screens/admin/ability_editor_row.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/editor_tags.h"
#include "screens/admin/vfx_editor_block.h"
#include "screens/admin/wheel_guard.h"
#include "screens/theme/wrap_flow_layout.h"

namespace {

struct FlagField {
  const char* key;
  const char* label;
  const char* name;
};

const FlagField FLAGS[] = {
    {"is_unique", "Is Unique (Legendary/No Stack)", "CardUniqueBox"},
    {"is_consumable", "Is Consumable (Use on buy, then discard)", "CardConsumableBox"},
    {"not_sold_in_tavern", "Не продаётся в таверне (fusion-only / token)", "CardNotSoldBox"},
};

// The sound pickers: the key each writes and its caption.
const std::pair<const char*, const char*> SOUNDS[] = {
    {"sound_drop", "Drop/Buy Sound"}, {"sound_hit", "Hit Sound"}, {"sound_death", "Death Sound"}};

// What the editor of no card shows.
const std::pair<const char*, int> CLEARED[] = {{"tier", 1},    {"cost", 0},      {"blood_cost", 0},       {"attack", 0},
                                               {"health", 1},  {"xp_bounty", 10}, {"copies_per_player", 5}};

QLabel* section_caption(const QString& text, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  QFont f = caption->font();
  f.setBold(true);
  caption->setFont(f);
  caption->setContentsMargins(0, 8, 0, 2);
  return caption;
}

// A stored number as a whole number; absent or not a number gives def.
int whole(const Dict& entry, const char* key, int def) {
  if (!entry.is_object()) return def;
  auto it = entry.find(key);
  if (it == entry.end()) return def;
  // A file's number beyond what a card counts in is held to it (a cast would be undefined).
  return static_cast<int>(dict::whole_in(*it, -sat::LIMIT, sat::LIMIT).value_or(def));
}

std::string upper_trimmed(const Dict& v) { return v.is_string() ? text::upper(text::trim(v.get<std::string>())) : ""; }

}  // namespace

const std::vector<CardEditor::NumberField>& CardEditor::number_fields() {
  static const std::vector<NumberField> fields = {
      {"tier", "tier", "CardTierSpin", 1, 6},
      {"cost", "cost", "CardCostSpin", 0, 99},
      {"blood_cost", "blood cost (hero HP; paid with gold cost)", "CardBloodCostSpin", 0, 99},
      {"attack", "attack", "CardAttackSpin", 0, 99},
      {"health", "health", "CardHealthSpin", 1, 99},
      {"xp_bounty", "XP on Kill", "CardXpSpin", 0, 999},
      {"copies_per_player", "Copies per Player (0 = Token/Unbuyable)", "CardCopiesSpin", 0, 50},
  };
  return fields;
}

CardEditor::CardEditor(const I18nManager* i18n, QWidget* parent)
    : QWidget(parent), _i18n(i18n), _wheel_guard(new WheelGuard(this)) {
  setObjectName("CardEditorFields");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  add_number_rows(column);
  add_flag_boxes(column);
  add_keyword_boxes(column);
  add_sound_and_effect(column);
  add_ability_section(column);
  clear();
}

void CardEditor::set_services(AudioManager* audio, AIGenerator* generator, const Clock* clock) {
  for (AudioEditorBlock* picker : _sounds) picker->set_services(audio, generator, clock);
}

void CardEditor::set_card_choices(const std::vector<Dict>& cards) { _card_choices = cards; }

void CardEditor::add_sound_and_effect(QVBoxLayout* column) {
  column->addWidget(section_caption("Audio", this));
  for (const auto& [key, label] : SOUNDS) {
    auto* picker = new AudioEditorBlock(this);
    picker->setObjectName(QString("CardSound_%1").arg(key));
    column->addWidget(picker);
    // A sound is taken at the next store; the preview does not show it.
    _sounds.push_back(picker);
  }
  column->addWidget(section_caption("Attack VFX", this));
  _attack_vfx = new VFXEditorBlock(this);
  _attack_vfx->setObjectName("CardAttackVfx");
  column->addWidget(_attack_vfx);
}

void CardEditor::add_ability_section(QVBoxLayout* column) {
  column->addWidget(section_caption("Abilities", this));
  _ability_box = new QVBoxLayout;
  _ability_box->setSpacing(6);
  column->addLayout(_ability_box);
  _add_ability = new QPushButton("Add Ability", this);
  _add_ability->setObjectName("AddAbilityButton");
  column->addWidget(_add_ability);
  connect(_add_ability, &QPushButton::clicked, this, &CardEditor::add_ability);
}

void CardEditor::add_row(const Dict& ability) {
  AbilityEditorRow* row = nullptr;
  if (!_spare.empty()) {
    row = _spare.back();
    _spare.pop_back();
    // Back at the end, after the rows in use, so the rows show in ability order.
    _ability_box->removeWidget(row);
    _ability_box->addWidget(row);
    const bool filling = _filling;
    _filling = true;
    row->set_card_options(_card_choices);
    row->setup(ability);
    _filling = filling;
  } else {
    row = new AbilityEditorRow(_i18n, this);
    row->set_card_options(_card_choices);
    _ability_box->addWidget(row);
    row->setup(ability);
    _wheel_guard->guard(row);
    // Connected after setup, so filling a row reaches nobody.
    connect(row, &AbilityEditorRow::data_changed, this, &CardEditor::changed);
    connect(row, &AbilityEditorRow::delete_requested, this, [this, row] {
      // Out of the card at once; the row itself goes at the next idle step.
      _rows.erase(std::remove(_rows.begin(), _rows.end(), row), _rows.end());
      changed();
    });
  }
  _rows.push_back(row);
  // Added to an editor already on screen: shown by hand.
  if (isVisible()) row->show();
}

// A row the shown card does not need waits, hidden, for the next card:
// making a row costs far more than filling one.
void CardEditor::retire(AbilityEditorRow* row) {
  row->hide();
  _spare.push_back(row);
}

void CardEditor::remove_rows() {
  for (AbilityEditorRow* row : _rows) retire(row);
  _rows.clear();
}

void CardEditor::add_ability() {
  add_row(Dict::object());
  changed();
}

void CardEditor::add_number_rows(QVBoxLayout* column) {
  for (const NumberField& field : number_fields()) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(field.label, this);
    // One label width for all, so the numbers stand in one column near their labels.
    caption->setFixedWidth(230);
    caption->setWordWrap(true);
    row->addWidget(caption);
    auto* spin = new QSpinBox(this);
    spin->setObjectName(field.name);
    spin->setRange(field.min, field.max);
    spin->setSingleStep(1);
    spin->setMinimumWidth(90);
    row->addWidget(spin);
    row->addStretch(1);
    column->addLayout(row);
    connect(spin, &QSpinBox::valueChanged, this, &CardEditor::changed);
    _spins.emplace_back(field.key, spin);
  }
}

void CardEditor::add_flag_boxes(QVBoxLayout* column) {
  for (const FlagField& field : FLAGS) {
    auto* box = new QCheckBox(field.label, this);
    box->setObjectName(field.name);
    box->setToolTip(field.label);
    box->setMinimumWidth(40);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(box);
    connect(box, &QCheckBox::toggled, this, &CardEditor::changed);
    _flags.emplace_back(field.key, box);
  }
}

void CardEditor::add_keyword_boxes(QVBoxLayout* column) {
  column->addWidget(section_caption("Keywords / Tags", this));
  // Each box as wide as its whole label, as many to a line as the column holds.
  QWidget* flow = WrapFlowLayout::row(this, 10);
  flow->setObjectName("CardTagFlow");
  for (size_t i = 0; i < EDITOR_TAG_COUNT; ++i) {
    auto* box = new QCheckBox(EDITOR_TAG_LABELS[i], flow);
    box->setObjectName(QString("CardTag_%1").arg(EDITOR_TAG_KEYS[i]));
    box->setToolTip(EDITOR_TAG_LABELS[i]);
    flow->layout()->addWidget(box);
    connect(box, &QCheckBox::toggled, this, &CardEditor::changed);
    _tags.emplace_back(EDITOR_TAG_KEYS[i], box);
  }
  column->addWidget(flow);
}

void CardEditor::changed() {
  if (!_filling) Q_EMIT edited();
}

QSpinBox* CardEditor::spin(const std::string& key) const {
  for (const auto& [k, s] : _spins)
    if (k == key) return s;
  return nullptr;
}

QCheckBox* CardEditor::flag_box(const std::string& key) const {
  for (const auto& [k, b] : _flags)
    if (k == key) return b;
  return nullptr;
}

QCheckBox* CardEditor::tag_box(const std::string& key) const {
  for (const auto& [k, b] : _tags)
    if (k == key) return b;
  return nullptr;
}

std::vector<std::string> CardEditor::keywords_of(const Dict& entry) {
  std::vector<std::string> keys;
  for (const Dict& tag : CardFileForm::normalize_tags(entry.is_object() ? entry.value("tags", Dict()) : Dict()))
    keys.push_back(tag.get<std::string>());
  const Dict abilities = entry.is_object() ? entry.value("abilities", Dict()) : Dict();
  if (!abilities.is_array()) return keys;
  for (const Dict& ability : abilities) {
    if (!ability.is_object() || upper_trimmed(ability.value("effect", Dict())) != "APPLY_STATUS") continue;
    const Dict target = ability.contains("target") ? ability["target"] : ability.value("target_type", Dict("SELF"));
    const std::string aim = upper_trimmed(target);
    if (!aim.empty() && aim != "SELF") continue;
    // The status a card gives itself is one of its keywords.
    const Dict status = ability.contains("string_value") ? ability["string_value"] : ability.value("status", Dict());
    for (const Dict& tag : CardFileForm::normalize_tags(Dict::array({status}))) keys.push_back(tag.get<std::string>());
  }
  return keys;
}

void CardEditor::fill(const Dict& entry) {
  _filling = true;
  const auto set = [this](const char* key, int value) { spin(key)->setValue(value); };
  set("tier", std::clamp(whole(entry, "tier", 1), 1, 6));
  set("cost", whole(entry, "cost", 0));
  set("blood_cost", std::max(0, whole(entry, "blood_cost", 0)));
  set("attack", whole(entry, "attack", whole(entry, "base_attack", 0)));
  set("health", whole(entry, "health", whole(entry, "base_health", 1)));
  set("xp_bounty", whole(entry, "xp_bounty", 10));
  set("copies_per_player", std::clamp(whole(entry, "copies_per_player", 5), 0, 50));
  for (const auto& [key, box] : _flags) box->setChecked(entry.is_object() && dict_bool(entry, key, false));
  const std::vector<std::string> keys = keywords_of(entry);
  for (const auto& [key, box] : _tags) box->setChecked(std::find(keys.begin(), keys.end(), key) != keys.end());
  for (size_t i = 0; i < _sounds.size(); ++i)
    _sounds[i]->setup(SOUNDS[i].second, entry.is_object() ? dict_str(entry, SOUNDS[i].first, "") : "");
  const Dict vfx = entry.is_object() ? entry.value("attack_vfx", Dict()) : Dict();
  _attack_vfx->setup(vfx.is_object() ? vfx : Dict::object());
  std::vector<Dict> abilities;
  const Dict stored = entry.is_object() ? entry.value("abilities", Dict()) : Dict();
  if (stored.is_array())
    for (const Dict& ability : stored)
      if (ability.is_object()) abilities.push_back(ability);
  // Rows already there are filled again.
  while (_rows.size() > abilities.size()) {
    retire(_rows.back());
    _rows.pop_back();
  }
  for (size_t i = 0; i < abilities.size(); ++i) {
    if (i >= _rows.size()) {
      add_row(abilities[i]);
      continue;
    }
    _rows[i]->set_card_options(_card_choices);
    _rows[i]->setup(abilities[i]);
  }
  _filling = false;
}

void CardEditor::clear() {
  _filling = true;
  for (const auto& [key, value] : CLEARED) spin(key)->setValue(value);
  for (const auto& [key, box] : _flags) box->setChecked(false);
  for (const auto& [key, box] : _tags) box->setChecked(false);
  for (size_t i = 0; i < _sounds.size(); ++i) _sounds[i]->setup(SOUNDS[i].second, "");
  _attack_vfx->setup(Dict::object());
  remove_rows();
  _filling = false;
}

Dict CardEditor::tags_for(const Dict& entry, const Dict& abilities) const {
  // The card's own tags keep their order; an unticked box drops its tag, a
  // newly ticked one is appended. A box ticked only because an ability gives
  // the card that status stays out of the tags: the ability already does it,
  // and a tag beside it would change what the card does in a fight.
  Dict implied_entry = Dict::object();
  implied_entry["abilities"] = abilities;
  const std::vector<std::string> implied = keywords_of(implied_entry);
  Dict tags = Dict::array();
  for (const Dict& tag : CardFileForm::normalize_tags(entry.is_object() ? entry.value("tags", Dict()) : Dict())) {
    const std::string key = tag.get<std::string>();
    QCheckBox* box = tag_box(key);
    if (box && !box->isChecked()) continue;
    tags.push_back(key);
  }
  for (const auto& [key, box] : _tags) {
    if (!box->isChecked() || std::find(tags.begin(), tags.end(), Dict(key)) != tags.end()) continue;
    if (std::find(implied.begin(), implied.end(), key) != implied.end()) continue;
    tags.push_back(key);
  }
  return tags;
}

Dict CardEditor::write_into(const Dict& entry) const {
  Dict out = entry.is_object() ? entry : Dict::object();
  for (const auto& [key, s] : _spins) out[key] = s->value();
  out["base_attack"] = out["attack"];
  out["base_health"] = out["health"];
  out["max_health"] = out["health"];
  for (const auto& [key, box] : _flags) out[key] = box->isChecked();
  for (size_t i = 0; i < _sounds.size(); ++i) out[SOUNDS[i].first] = _sounds[i]->get_audio_path();
  out["attack_vfx"] = _attack_vfx->get_data();
  Dict abilities = Dict::array();
  for (AbilityEditorRow* row : _rows) abilities.push_back(row->get_data());
  out["tags"] = tags_for(entry, abilities);
  out["abilities"] = abilities;
  return out;
}
