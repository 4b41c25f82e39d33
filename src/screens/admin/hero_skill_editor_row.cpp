/*
 * Shows one hero skill as a row of controls and turns them back into a skill object. setup() keeps
 * a copy of the object in _loaded and spreads its values over the controls; get_data() starts from
 * that copy and lays the current choices over it. The active or passive type decides which effects
 * are offered, which controls show and which keys are written. Edits leave through changed(),
 * which stays silent while _filling marks values being set by code. Icon generation runs beside
 * this, writing an image file and storing its path for get_data().
 */
#include "screens/admin/hero_skill_editor_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "screens/admin/admin_glyphs.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/paths.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/audio_editor_block.h"
#include "screens/admin/hero_skill_catalog.h"
#include "screens/admin/user_art_file.h"
#include "screens/admin/vfx_editor_block.h"
#include "screens/theme/wrap_flow_layout.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/ui_asset_manager.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string upper(std::string s) {
  for (char& c : s) c = text::ascii_upper(c);
  return s;
}

std::vector<std::string> words(const std::vector<const char*>& list) { return {list.begin(), list.end()}; }

std::vector<std::string> keys(const HeroSkillCatalog::Described& table) {
  std::vector<std::string> out;
  for (const auto& [key, description] : table) out.emplace_back(key);
  return out;
}

constexpr int MIN_LIST_CHARS = 10;

QComboBox* make_list(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(MIN_LIST_CHARS);
  // As wide as the chosen entry, so its word is never cut short; measuring
  // only that entry (not every card of a long list) keeps filling cheap.
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] {
    // Ten characters is the floor: a 4-letter word asks for 10, a 17-letter one for 17. A cleared
    // box has no current text and goes back to 10.
    box->setMinimumContentsLength(std::max(MIN_LIST_CHARS, static_cast<int>(box->currentText().size())));
  });
  return box;
}

// A number, or the text of a stored string value; absent counts as 0.
const Dict* first_present(const Dict& d, std::initializer_list<const char*> names) {
  // Names are tried in order and a null counts as absent, so {"cost": null, "sp_cost": 3} gives
  // the 3. The pointer refers into d and must not outlive that entry.
  for (const char* n : names) {
    auto it = d.find(n);
    if (it != d.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

}  // namespace

HeroSkillEditorRow::HeroSkillEditorRow(const I18nManager* i18n, std::string content_root, QWidget* parent)
    : QWidget(parent), _i18n(i18n), _content_root(std::move(content_root)) {
  setObjectName("HeroSkillEditorRow");
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  auto* header = new QHBoxLayout;
  _icon = new QLabel(this);
  _icon->setObjectName("SkillIcon");
  _icon->setFixedSize(48, 48);
  _icon->setAlignment(Qt::AlignCenter);
  header->addWidget(_icon);
  auto* labels = new QVBoxLayout;
  _type_label = new QLabel("PASSIVE", this);
  _type_label->setObjectName("SkillTypeLabel");
  _cost_label = new QLabel("Cost: 1", this);
  _cost_label->setObjectName("SkillCostLabel");
  labels->addWidget(_type_label);
  labels->addWidget(_cost_label);
  header->addLayout(labels);
  header->addStretch(1);
  _icon_button = new QPushButton(this);
  AdminGlyphs::dress(_icon_button, AdminGlyphs::Kind::Sparkle, "AI Icon");
  _icon_button->setObjectName("SkillIconButton");
  _icon_button->hide();
  header->addWidget(_icon_button);
  connect(_icon_button, &QPushButton::clicked, this, &HeroSkillEditorRow::_on_generate_icon);
  root->addLayout(header);

  // The controls side by side, wrapping where the editor's column is narrow.
  auto* line_box = new QWidget(this);
  line_box->setObjectName("SkillControls");
  auto* line = new WrapFlowLayout(line_box, 4);
  _trigger = make_list(this, "SkillTrigger");
  _cooldown = make_list(this, "SkillCooldown");
  _phase = make_list(this, "SkillPhase");
  _effect = make_list(this, "SkillEffect");
  fill_list(_trigger, words(HeroSkillCatalog::TRIGGERS()));
  fill_list(_cooldown, words(HeroSkillCatalog::COOLDOWNS()));
  fill_list(_phase, words(HeroSkillCatalog::USABLE_PHASES()));
  fill_list(_effect, keys(HeroSkillCatalog::ACTIVE_EFFECTS()));
  _value = new QSpinBox(this);
  _value->setObjectName("SkillValue");
  // Beyond the usual ±9999 on purpose: some effects take large thresholds.
  _value->setRange(INT_MIN / 2, INT_MAX / 2);
  _value2 = new QSpinBox(this);
  _value2->setObjectName("SkillValue2");
  _value2->setRange(-9999, 9999);
  _value2->setPrefix("v2:");
  _string = new QLineEdit(this);
  _string->setObjectName("SkillStringValue");
  _string->setPlaceholderText("Status name");
  _string->hide();
  _card = make_list(this, "SkillCard");
  _card->hide();
  _target = make_list(this, "SkillTarget");
  fill_list(_target, words(HeroSkillCatalog::TARGETS()));
  for (QWidget* w : std::initializer_list<QWidget*>{_trigger, _cooldown, _phase, _effect, _value, _value2, _string,
                                                   _card, _target})
    line->addWidget(w);
  root->addWidget(line_box);

  _audio_block = new AudioEditorBlock(this);
  root->addWidget(_audio_block);
  _vfx_block = new VFXEditorBlock(this);
  root->addWidget(_vfx_block);

  _text = new QPlainTextEdit(this);
  _text->setObjectName("SkillTextField");
  _text->setWordWrapMode(QTextOption::WordWrap);
  _text->setMinimumHeight(48);
  _text->setMaximumHeight(64);
  _text->setPlaceholderText("Skill text (skill.<id>.text, saved to data/locale)");
  root->addWidget(_text);

  for (QComboBox* box : {_trigger, _cooldown, _phase, _card, _target})
    connect(box, &QComboBox::currentIndexChanged, this, &HeroSkillEditorRow::changed);
  // The effect also decides which parameter input shows, so it needs more than changed(). During a
  // fill the rule is skipped here because setup() applies it once at the end.
  connect(_effect, &QComboBox::currentIndexChanged, this, [this] {
    if (_filling) return;
    apply_effect_rule();
    changed();
  });
  connect(_value, &QSpinBox::valueChanged, this, &HeroSkillEditorRow::changed);
  connect(_value2, &QSpinBox::valueChanged, this, &HeroSkillEditorRow::changed);
  connect(_string, &QLineEdit::textChanged, this, &HeroSkillEditorRow::changed);
  connect(_text, &QPlainTextEdit::textChanged, this, &HeroSkillEditorRow::changed);
  connect(_audio_block, &AudioEditorBlock::path_changed, this, &HeroSkillEditorRow::changed);
  connect(_vfx_block, &VFXEditorBlock::data_changed, this, &HeroSkillEditorRow::changed);
  refill_cards();
  apply_visibility();
  apply_effect_rule();
}

// The edit signals connected in the constructor pass through this gate; without it, setup() would
// report its own filling as user edits.
void HeroSkillEditorRow::changed() {
  if (!_filling) Q_EMIT data_changed();
}

// The former flag is put back rather than cleared: setup() calls this with _filling already true,
// and clearing it would let the rest of the fill emit data_changed. Words are stored as item data
// too, because chosen() reads the data.
void HeroSkillEditorRow::fill_list(QComboBox* box, const std::vector<std::string>& entries) {
  const bool was = _filling;
  _filling = true;
  box->clear();
  for (const std::string& e : entries) box->addItem(q(e), q(e));
  box->setCurrentIndex(0);
  _filling = was;
}

// The stored word is trimmed and compared in upper case, so " attack " finds an entry ATTACK, and
// chosen() then returns the list's spelling. This does not set _filling itself; setup() holds the
// flag around its calls.
void HeroSkillEditorRow::set_by_value(QComboBox* box, const std::string& raw) {
  const std::string wanted = upper(text::trim(raw));
  if (wanted.empty()) {
    box->setCurrentIndex(0);
    return;
  }
  for (int i = 0; i < box->count(); ++i) {
    if (upper(box->itemData(i).toString().toStdString()) == wanted) {
      box->setCurrentIndex(i);
      return;
    }
  }
  // A word this editor does not know (a newer build's, or one added by hand)
  // is kept as stored rather than replaced by the first entry.
  const std::string kept = text::trim(raw);
  // Only the label carries the mark; the item data is the bare word, so "foo" shows as "foo
  // [unlisted]" and get_data() writes "foo".
  box->addItem(QString("%1 [unlisted]").arg(q(kept)), q(kept));
  box->setCurrentIndex(box->count() - 1);
}

std::string HeroSkillEditorRow::chosen(const QComboBox* box) { return box->currentData().toString().toStdString(); }

void HeroSkillEditorRow::set_effect_list(std::shared_ptr<const std::vector<std::string>> effects) {
  _vfx_block->set_effects(std::move(effects));
}

void HeroSkillEditorRow::set_card_options(const std::vector<Dict>& cards) { set_card_choices(CardChoices::make(_i18n, cards)); }

void HeroSkillEditorRow::set_card_choices(std::vector<CardChoice> choices) {
  _cards = std::move(choices);
  refill_cards();
}

// The chosen id is read before the box is cleared, then looked up in the new list. An id "c1" set
// up before its card arrived stands as "c1 [missing]"; the refill drops that entry and finds the
// real one.
void HeroSkillEditorRow::refill_cards() {
  const std::string kept = _card->count() > 0 ? chosen(_card) : "";
  const bool was = _filling;
  _filling = true;
  _card->clear();
  if (_cards.empty()) _card->addItem("(no cards)", QString());
  for (const CardChoice& c : _cards) _card->addItem(q(c.label), q(c.id));
  _filling = was;
  choose_card(kept);
}

// An empty id takes entry 0. Unlike in set_by_value(), the match is case-sensitive, and an id not
// in the list is added with its bare value as data, so get_data() can return it unchanged.
void HeroSkillEditorRow::choose_card(const std::string& raw) {
  const std::string id = text::trim(raw);
  const bool was = _filling;
  _filling = true;
  int index = id.empty() ? 0 : _card->findData(q(id));
  if (index < 0) {
    _card->addItem(QString("%1 [missing]").arg(q(id)), q(id));
    index = _card->count() - 1;
  }
  _card->setCurrentIndex(index);
  _filling = was;
}

// Passive skills have a trigger; active ones have cooldown, phase and target. get_data() writes
// keys by the same split, so the two must change together.
void HeroSkillEditorRow::apply_visibility() {
  _trigger->setVisible(!_active);
  _cooldown->setVisible(_active);
  _phase->setVisible(_active);
  _target->setVisible(_active);
}

// Depends on the chosen effect and on _active, so it has to run after both are set. An effect
// without a description shows its own key as the tooltip. get_data() uses the same
// is_card_effect() test to pick which parameter input it reads.
void HeroSkillEditorRow::apply_effect_rule() {
  const std::string key = chosen(_effect);
  const std::string description = HeroSkillCatalog::describe(key, _active);
  _effect->setToolTip(q(description.empty() ? key : description));
  const bool card = HeroSkillCatalog::is_card_effect(key);
  _card->setVisible(card);
  _string->setVisible(!card);
}

// Order matters: the type is read first because it picks the effect table, and the lists are
// refilled before set_by_value() searches them. _filling stays true until the last line, so
// loading emits no data_changed.
void HeroSkillEditorRow::setup(const Dict& skill) {
  _filling = true;
  _loaded = skill.is_object() ? skill : Dict::object();
  _skill_id = text::trim(dict_str(_loaded, "id", ""));
  _active = text::lower(text::trim(dict_str(_loaded, "type", ""))) == "active";
  fill_list(_effect, keys(_active ? HeroSkillCatalog::ACTIVE_EFFECTS() : HeroSkillCatalog::PASSIVE_EFFECTS()));
  // Lists may hold an extra entry from the previous skill.
  fill_list(_trigger, words(HeroSkillCatalog::TRIGGERS()));
  fill_list(_cooldown, words(HeroSkillCatalog::COOLDOWNS()));
  fill_list(_phase, words(HeroSkillCatalog::USABLE_PHASES()));
  fill_list(_target, words(HeroSkillCatalog::TARGETS()));
  const Dict* cost = first_present(_loaded, {"cost", "sp_cost"});
  // A missing cost and one that whole_in() yields nothing for both become 1. The row has no
  // control for it; get_data() writes _cost back under "cost".
  _cost = cost ? static_cast<int>(dict::whole_in(*cost, -sat::LIMIT, sat::LIMIT).value_or(1)) : 1;
  _icon_path = text::trim(dict_str(_loaded, "icon_path", ""));
  _type_label->setText(_active ? "ACTIVE" : "PASSIVE");
  _cost_label->setText(QString("Cost: %1").arg(_cost));
  set_by_value(_trigger, dict_str(_loaded, "trigger", ""));
  set_by_value(_cooldown, dict_str(_loaded, "cooldown_type", ""));
  set_by_value(_phase, dict_str(_loaded, "usable_phase", ""));
  set_by_value(_effect, dict_str(_loaded, "effect", ""));

  // The text parameter comes from string_value, then status, then a string found in the number
  // field. With only {"value": "Poison"}, param becomes "Poison" and value stays 0, and get_data()
  // writes both under their own keys.
  std::string param = text::trim(dict_str(_loaded, "string_value", ""));
  if (param.empty()) param = text::trim(dict_str(_loaded, "status", ""));
  int value = 0;
  if (const Dict* source = first_present(_loaded, {"value", "effect_value"})) {
    // A status written into the number field by older content.
    if (source->is_string()) {
      if (param.empty()) param = text::trim(source->get<std::string>());
    } else {
      value = static_cast<int>(dict::whole_in(*source, -sat::LIMIT, sat::LIMIT).value_or(0));
    }
  }
  _value->setValue(value);
  _string->setText(q(param));
  // The parameter goes into both inputs, since the user may still switch between a card effect and
  // another kind. A word that is no card id becomes a "[missing]" entry here.
  choose_card(param);
  const Dict* value2 = first_present(_loaded, {"value2"});
  _value2->setValue(value2 ? static_cast<int>(dict::whole_in(*value2, -sat::LIMIT, sat::LIMIT).value_or(0)) : 0);
  const Dict* target = first_present(_loaded, {"target", "target_type"});
  set_by_value(_target, target && target->is_string() ? target->get<std::string>() : "");
  _text->setPlainText(_i18n && !_skill_id.empty() ? q(_i18n->get_text_in(text_language, "skill." + _skill_id + ".text"))
                                                  : "");
  _audio_block->setup("Skill Sound Effect", dict_str(_loaded, "sound_effect", ""));
  auto vfx = _loaded.find("vfx");
  _vfx_block->setup(vfx != _loaded.end() && vfx->is_object() ? *vfx : Dict::object());
  show_icon();
  apply_visibility();
  apply_effect_rule();
  _filling = false;
}

void HeroSkillEditorRow::set_generator(AIGenerator* generator) {
  _generator = generator;
  _icon_button->setVisible(generator != nullptr);
  // Both service setters store their share and pass all three again, so they may be called in
  // either order without one wiping out what the other gave.
  _audio_block->set_services(_audio, _generator, _clock);
}

void HeroSkillEditorRow::set_sound_services(AudioManager* audio, const Clock* clock) {
  _audio = audio;
  _clock = clock;
  _audio_block->set_services(_audio, _generator, _clock);
}

// Works byte by byte: "fire ball" becomes "fire_ball", and a letter of two UTF-8 bytes becomes two
// underscores. Slashes go too, which keeps the stem a single path component. Different ids can
// give the same stem, as "a.b" and "a b" do.
std::string HeroSkillEditorRow::icon_file_stem(const std::string& skill_id) {
  std::string stem = skill_id;
  for (char& c : stem) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!keep) c = '_';
  }
  return stem;
}

// Asks for one image at a time; _generating blocks a second request until the callback runs. The
// prompt is the skill text, else the id, else the type label.
void HeroSkillEditorRow::_on_generate_icon() {
  if (_generating || !_generator) return;
  std::string prompt = get_skill_text();
  if (prompt.empty()) prompt = _skill_id;
  if (prompt.empty()) prompt = _type_label->text().toStdString();
  if (prompt.empty()) {
    Log::warning("HeroSkillEditorRow: No skill text available for AI icon generation.");
    return;
  }
  // A skill without an id gets one from the current time in milliseconds, because the file name is
  // built from it. It stays in _skill_id, so get_data() writes it out too.
  if (_skill_id.empty()) _skill_id = "skill_" + std::to_string(QDateTime::currentMSecsSinceEpoch());
  // A new file each time: an icon already on disk (another skill's, or an
  // earlier one of this skill) is never written over.
  const std::string relative = UserArtFile::free_path(SKILL_ICON_DIR, icon_file_stem(_skill_id), "png");
  _generating = true;
  _icon_button->setEnabled(false);
  _icon_button->setText("…");
  QPointer<HeroSkillEditorRow> self(this);
  const std::string target = Paths::user_path(relative);
  _generator->generate_image(q(prompt), q(target), [self, relative](std::optional<QImage> image) {
    // The hero editor was refilled meanwhile: the file stays, the row is gone.
    if (!self) return;
    self->_generating = false;
    self->_icon_button->setEnabled(true);
    self->_icon_button->setText("AI Icon");
    if (!image) return;
    self->_icon_path = UserArtFile::url(relative);
    self->show_icon();
    // show_icon() leaves a null pixmap when the file cannot be read or decoded; the image still in
    // memory is drawn instead.
    if (self->_icon->pixmap().isNull())
      self->_icon->setPixmap(QPixmap::fromImage(image->scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Q_EMIT self->data_changed();
  });
}

void HeroSkillEditorRow::show_icon() {
  QPixmap pixmap;
  if (!_icon_path.empty()) {
    const std::string file = text::starts_with(_icon_path, "user://") ? UIAssetManager::resolve_path(_icon_path).toStdString()
                             : _icon_path[0] == '/'                   ? _icon_path
                                                                      : Paths::join(_content_root, _icon_path);
    // Read afresh, so a file written a moment ago shows.
    const FileReadResult read = FileIO::read(file);
    QImage image;
    if (read.ok && image.loadFromData(reinterpret_cast<const uchar*>(read.data.data()), static_cast<int>(read.data.size())))
      pixmap = QPixmap::fromImage(image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  _icon->setPixmap(pixmap);
}

Dict HeroSkillEditorRow::get_data() const {
  Dict out = _loaded;
  out.erase("raw_text");
  const std::string effect = chosen(_effect);
  out["id"] = _skill_id;
  out["type"] = _active ? "active" : "passive";
  out["cost"] = _cost;
  out["effect"] = effect;
  out["value"] = _value->value();
  out["value2"] = _value2->value();
  out["string_value"] = HeroSkillCatalog::is_card_effect(effect) ? chosen(_card) : text::trim(_string->text().toStdString());
  // Optional fields the entry never had stay out while they are empty, so
  // looking at a skill leaves its file as it was.
  const auto optional = [this, &out](const char* key, const Dict& value) {
    const bool empty = value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
                       ((value.is_object() || value.is_array()) && value.empty());
    // A key the entry had is written even when now empty, so clearing takes effect: a loaded
    // sound_effect "a.ogg" that was emptied is saved as "".
    if (empty && !_loaded.contains(key)) out.erase(key);
    else out[key] = value;
  };
  optional("icon_path", _icon_path);
  optional("sound_effect", _audio_block->get_audio_path());
  optional("vfx", _vfx_block->get_data());
  // Keys belonging to the other type are removed, so an entry loaded with stray ones comes out
  // with just its own set.
  if (_active) {
    out["target"] = chosen(_target);
    out["cooldown_type"] = chosen(_cooldown);
    out["usable_phase"] = chosen(_phase);
    out.erase("trigger");
  } else {
    out["trigger"] = chosen(_trigger);
    for (const char* k : {"target", "cooldown_type", "usable_phase"}) out.erase(k);
  }
  return out;
}

std::string HeroSkillEditorRow::get_skill_text() const { return text::trim(_text->toPlainText().toStdString()); }
