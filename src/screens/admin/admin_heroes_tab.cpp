// The Heroes page: the hero list, each hero's id, texts, starting health and
// three skill tiers of at least three skills (slot 0 active, the others
// passive, each costing the tier's number of skill points).
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QImage>
#include <QPixmap>
#include <QPointer>

#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_glyphs.h"
#include "screens/admin/admin_heroes_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "screens/admin/hero_skill_editor_row.h"
#include "screens/admin/user_art_file.h"
#include "screens/admin/vfx_editor_block.h"
#include "screens/admin/wheel_guard.h"
#include "screens/card/card_art_manager.h"
#include "services/app/content_scope.h"
#include "services/app/game_version.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_prompt_wording.h"
#include "services/app/ui_asset_manager.h"

namespace {

// Patterns of the keys under which texts are kept apart from the hero entries; key_of() puts the
// hero or skill id in place of %s. A changed id therefore needs its texts moved, see
// commit_hero_id().
const char* const NAME_KEY = "hero.%s.name";
const char* const DESCRIPTION_KEY = "hero.%s.description";
const char* const SKILL_TEXT_KEY = "skill.%s.text";
const char* const TIER_KEYS[] = {"tier_1", "tier_2", "tier_3"};
constexpr int DEFAULT_HEALTH = 40;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string key_of(const char* pattern, const std::string& id) { return text::fmt(pattern, {id}); }
std::string trimmed(const QString& s) { return text::trim(s.toStdString()); }
// Builds the id a skill gets when it has none of its own: hero "knight", "tier_2" and slot 1 give
// "knight_tier_2_1".
std::string slot_id(const std::string& hero, const std::string& tier, size_t slot) {
  return text::fmt("%s_%s_%s", {hero, tier, std::to_string(slot)});
}

}  // namespace

AdminHeroesTab::AdminHeroesTab(AdminPanel& panel) : AdminTab(panel) {}

// Starts from the fields both kinds share, then adds those of the kind: an active skill gets a
// target, a cooldown and a usable phase, any other type gets a trigger instead.
Dict AdminHeroesTab::_make_default_skill(const std::string& skill_type, int cost, const std::string& skill_id) {
  Dict skill{{"id", skill_id},          {"type", skill_type}, {"cost", cost},       {"value", 0},
             {"value2", 0},             {"string_value", ""}, {"icon_path", ""},    {"sound_effect", ""},
             {"vfx", Dict{{"path", ""}, {"position", "TARGET"}}}};
  if (skill_type == "active") {
    skill["effect"] = "DEAL_DAMAGE";
    skill["target"] = "ENEMY_UNIT";
    skill["cooldown_type"] = "ONCE_PER_BUY_PHASE";
    skill["usable_phase"] = "BUY_PHASE";
  } else {
    skill["trigger"] = "AURA";
    skill["effect"] = "ADD_STATS";
  }
  return skill;
}

Dict AdminHeroesTab::_normalize_tier_skills(const Dict& raw_tier, int tier_cost, const std::string& hero_id,
                                       const std::string& tier_key) {
  // Works on a copy, so the caller's entry stays as it was. Input that is no array counts as an
  // empty tier, and elements that are no objects are dropped, which moves later skills to lower
  // slots.
  Dict tier = Dict::array();
  if (raw_tier.is_array())
    for (const Dict& skill : raw_tier)
      if (skill.is_object()) tier.push_back(skill);
  // The size grows with each push, so it serves as the slot number too: an empty tier gets one
  // active skill and then two passive ones, while a tier with two skills gets only slot 2.
  while (tier.size() < 3)
    tier.push_back(_make_default_skill(tier.empty() ? "active" : "passive", tier_cost, slot_id(hero_id, tier_key, tier.size())));
  // Only the first three slots are forced to the tier's type and cost and given a missing id or
  // icon_path. Skills from slot 3 on pass through unchanged.
  for (size_t slot = 0; slot < 3; ++slot) {
    Dict& skill = tier[slot];
    skill["type"] = slot == 0 ? "active" : "passive";
    skill["cost"] = tier_cost;
    if (text::trim(dict_str(skill, "id", "")).empty()) skill["id"] = slot_id(hero_id, tier_key, slot);
    if (!skill.contains("icon_path")) skill["icon_path"] = "";
  }
  return tier;
}

Dict AdminHeroesTab::_make_default_hero_skills(const std::string& hero_id) {
  Dict skills = Dict::object();
  // Normalising an empty array yields three default skills, so a new hero and a padded old one get
  // the same form. Tier i costs i + 1 points: tier_1 costs 1, tier_3 costs 3.
  for (int i = 0; i < 3; ++i) skills[TIER_KEYS[i]] = _normalize_tier_skills(Dict::array(), i + 1, hero_id, TIER_KEYS[i]);
  return skills;
}

// ---- page ----

QWidget* AdminHeroesTab::build_heroes_page() {
  auto* page = new QWidget;
  page->setObjectName("HeroesPage");
  // Like the Cards page: in a narrow window the list goes above the editor.
  QBoxLayout* lay = stacking_layout(page);
  auto* left_box = new QWidget(page);
  left_box->setMinimumWidth(220);
  auto* left = new QVBoxLayout(left_box);
  left->setContentsMargins(0, 0, 0, 0);
  auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(text, left_box);
    b->setObjectName(name);
    left->addWidget(b);
    return b;
  };
  QPushButton* load = button("Load Heroes from JSON", "LoadHeroesButton");
  QPushButton* save = button("Save Heroes to JSON", "SaveHeroesButton");
  QPushButton* create = button("Create New Hero", "CreateHeroButton");
  _hero_list = new QListWidget(left_box);
  _hero_list->setObjectName("HeroList");
  _hero_list->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(_hero_list, 1);
  lay->addWidget(left_box, 1);
  connect(load, &QPushButton::clicked, this, &AdminHeroesTab::_load_heroes_from_json);
  connect(save, &QPushButton::clicked, this, [this] { _save_heroes_to_json(); });
  connect(create, &QPushButton::clicked, this, &AdminHeroesTab::_on_create_new_hero);
  // Filling the list also changes the current row. The flag keeps _refresh_hero_list() from being
  // taken for a choice by the user, which would store and refill the editor in mid-refresh.
  connect(_hero_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!_filling_heroes) _on_hero_selected(row);
  });

  auto* right = new QVBoxLayout;
  auto* caption = new QLabel("Hero Editor", page);
  QFont f = caption->font();
  f.setBold(true);
  f.setPixelSize(16);
  caption->setFont(f);
  right->addWidget(caption);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("HeroEditorScroll");
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* editor = new QWidget;
  editor->setObjectName("HeroEditorColumn");
  _hero_wheel_guard = new WheelGuard(editor);
  auto* column = new QVBoxLayout(editor);
  _hero_id = _add_line_field(column, "id", "HeroIdField");
  _hero_name = _add_line_field(column, "Hero name (hero.<id>.name)", "HeroNameField");
  auto* health_row = new QHBoxLayout;
  auto* health_label = new QLabel("starting_health");
  health_label->setMinimumWidth(88);
  health_row->addWidget(health_label);
  _hero_health = new QSpinBox;
  _hero_health->setObjectName("HeroHealthField");
  _hero_health->setRange(1, 999);
  _hero_health->setValue(DEFAULT_HEALTH);
  health_row->addWidget(_hero_health, 1);
  column->addLayout(health_row);
  _hero_description = _add_text_field(column, "Description (hero.<id>.description)", "HeroDescriptionField");
  _hero_description->setMinimumHeight(72);
  // A few lines, so a tall window shows the skill tiers rather than an empty box.
  _hero_description->setMaximumHeight(120);
  _hero_description->setPlaceholderText("Short flavour text used for art generation…");
  for (int i = 0; i < 3; ++i) {
    auto* box = new QGroupBox(QString("Tier %1 - SP Cost: %1").arg(i + 1));
    box->setObjectName(QString("HeroTier%1").arg(i + 1));
    auto* rows = new QVBoxLayout(box);
    column->addWidget(box);
    // Pairs each tier key with the layout of its box; add_skill_row() looks the box up here. The
    // boxes stay for the life of the page, while the rows in them are replaced with each hero.
    _hero_tier_containers.emplace_back(TIER_KEYS[i], rows);
  }
  column->addStretch(1);
  scroll->setWidget(editor);
  // Covers the fields that exist by now; skill rows come later, so add_skill_row() hands each of
  // them to the guard itself.
  _hero_wheel_guard->guard(editor);
  QBoxLayout* sides = stacking_sides();
  sides->addWidget(scroll, 1);
  sides->addWidget(build_hero_image_column());
  right->addLayout(sides, 1);
  lay->addLayout(right, 4);

  // The id is committed when editing ends rather than at each key, so half-typed ids do not rename
  // the hero by themselves. A refused id is replaced in the field by the one the entry still has.
  connect(_hero_id, &QLineEdit::editingFinished, this, [this] {
    if (selected_hero_index < 0) return;
    if (!commit_hero_id(selected_hero_index, trimmed(_hero_id->text())))
      _hero_id->setText(q(hero_id_at(selected_hero_index)));
  });
  // textEdited fires only for typing, but the textChanged and valueChanged signals below also fire
  // when code fills the fields. That is why filling and clearing the editor must run with
  // _suspend_hero_preview set.
  connect(_hero_name, &QLineEdit::textEdited, this, &AdminHeroesTab::_refresh_hero_art_preview);
  connect(_hero_description, &QPlainTextEdit::textChanged, this, &AdminHeroesTab::_refresh_hero_art_preview);
  connect(_hero_health, &QSpinBox::valueChanged, this, [this] { store_shown_hero(); });
  return page;
}

QWidget* AdminHeroesTab::build_hero_image_column() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName("HeroImageColumn");
  scroll->setWidgetResizable(true);
  scroll->setMinimumWidth(248);
  scroll->setMaximumWidth(300);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  column->setObjectName("HeroEditorColumn");
  auto* lay = new QVBoxLayout(column);
  lay->addWidget(new QLabel("Hero Image"));
  _hero_preview = new QLabel;
  _hero_preview->setObjectName("HeroPortraitPreview");
  _hero_preview->setFixedSize(150, 200);
  _hero_preview->setStyleSheet("background: #0c0b10; border: 1px solid #3a3446;");
  lay->addWidget(_hero_preview);
  _hero_art_note = new QLabel("Required: 832 x 1216 PNG");
  _hero_art_note->setWordWrap(true);
  lay->addWidget(_hero_art_note);
  auto* upload = new QPushButton("Upload Image");
  upload->setObjectName("HeroUploadButton");
  lay->addWidget(upload);
  _hero_generate = new QPushButton;
  AdminGlyphs::dress(_hero_generate, AdminGlyphs::Kind::Sparkle, "Generate Portrait");
  _hero_generate->setObjectName("HeroGenerateButton");
  lay->addWidget(_hero_generate);
  _hero_art_status = new QLabel("Select a hero to edit its image.");
  _hero_art_status->setObjectName("HeroArtStatus");
  _hero_art_status->setWordWrap(true);
  lay->addWidget(_hero_art_status);
  auto* hint = new QLabel(
      "Portrait generation uses the Image backend selector in the top bar (Auto = OpenRouter then local SD on "
      "refusal). Cloud API key required only for Cloud / Auto with a key set.");
  hint->setWordWrap(true);
  lay->addWidget(hint);
  lay->addStretch(1);
  scroll->setWidget(column);
  connect(upload, &QPushButton::clicked, this, [this] {
    // The upload is filed under the id in the field, so an empty one is refused before the dialog
    // opens.
    const std::string id = trimmed(_hero_id->text());
    if (id.empty()) {
      _set_status("Set a hero id before uploading an image.");
      return;
    }
    _panel._open_upload_dialog(id);
  });
  connect(_hero_generate, &QPushButton::clicked, this, &AdminHeroesTab::_on_hero_generate_image);
  return scroll;
}

void AdminHeroesTab::_refresh_hero_art_preview() {
  if (_suspend_hero_preview) return;
  // Storing comes first because it may commit a typed id or put a refused one back; the id read on
  // the next line is then the one the entry holds. The signals of the name and description fields
  // rely on this call to store their edits.
  store_shown_hero();
  const std::string id = trimmed(_hero_id->text());
  if (id.empty() || selected_hero_index < 0) {
    _hero_preview->setPixmap(QPixmap());
    _hero_art_status->setText("Select a hero to edit its image.");
    return;
  }
  _hero_art_note->setText(QString("Required: 832 x 1216\nPNG → arts/%1.png").arg(q(id)));
  std::string portrait = dict_str(current_heroes[static_cast<size_t>(selected_hero_index)], "portrait_path", "");
  if (portrait.empty()) portrait = std::string(HERO_PORTRAIT_DIR) + id + ".png";
  const std::string file = text::starts_with(portrait, "user://") ? UIAssetManager::resolve_path(portrait).toStdString()
                                                                  : content_file(portrait);
  // Read afresh, so a file written a moment ago shows.
  QImage image;
  const bool on_disk = FileIO::is_readable_file(file);
  const bool shown = on_disk && image.load(q(file));
  // Without a portrait the hero shows the card art of its id: an uploaded
  // picture, the packaged card art, or the placeholder.
  ArtManager* art = _services.card_art;
  // A placeholder texture is not taken, so in that case the preview stays empty.
  if (!shown && art) {
    const ArtTexture texture = art->peek_card_art(id);
    if (texture && !texture->placeholder) image = texture->image;
  }
  // Scales until the 150 x 200 frame is covered, then cuts from the top left corner. A picture of
  // 832 x 1216 becomes about 150 x 219 and loses its lowest 19 rows; a wider one loses its right
  // side.
  _hero_preview->setPixmap(image.isNull() ? QPixmap()
                                          : QPixmap::fromImage(image.scaled(150, 200, Qt::KeepAspectRatioByExpanding,
                                                                            Qt::SmoothTransformation)
                                                                   .copy(0, 0, 150, 200)));
  if (on_disk)
    _hero_art_status->setText(QString("Portrait on disk: %1").arg(q(portrait)));
  else if (art && art->has_local_art(id))
    _hero_art_status->setText(QString("Art on disk: %1").arg(q(ArtManager::get_art_path(id))));
  else
    _hero_art_status->setText("No image yet. Generate via AIGenerator or upload.");
}

// Builds the prompt from the id, the English texts and up to three skill texts, joined by full
// stops. It reads current_heroes and the text store, not the fields, so the caller must store the
// shown hero first.
QString AdminHeroesTab::hero_portrait_prompt(const std::string& hero_id) const {
  const QString h = q(hero_id);
  const QString subject = ArtPromptWording::english_subject_from_id(h);
  // Asks for English whatever language the editor shows; without a text service it gives an empty
  // string, and the fallbacks below take over.
  auto en = [this](const std::string& key) {
    return _services.i18n ? q(_services.i18n->get_text_in("en", key)).trimmed() : QString();
  };
  QString name = en(key_of(NAME_KEY, hero_id));
  // A missing or mostly Cyrillic name is replaced by the English subject drawn from the id, or by
  // the bare id if that gives nothing.
  if (name.isEmpty() || ArtPromptWording::is_mostly_cyrillic(name)) name = subject.isEmpty() ? h : subject;
  QString description = en(key_of(DESCRIPTION_KEY, hero_id));
  if (description.isEmpty()) description = q(HeroDatabase::hero_description(_services.i18n, hero_id)).trimmed();
  QStringList skills;
  for (const Dict& hero : current_heroes) {
    if (text::trim(dict_str(hero, "id", "")) != hero_id || !hero.contains("skills")) continue;
    for (const char* tier : TIER_KEYS) {
      if (!hero["skills"].contains(tier) || !hero["skills"][tier].is_array()) continue;
      for (const Dict& skill : hero["skills"][tier]) {
        const QString text = en(key_of(SKILL_TEXT_KEY, dict_str(skill, "id", "")));
        // The limit of three counts over all tiers together, and skills without an English text
        // use up none of it. If tier_1 has three texts, the later tiers add nothing.
        if (text.isEmpty() || skills.size() >= 3) continue;
        QString type = q(dict_str(skill, "type", "")).trimmed().toUpper();
        skills << QString("%1: %2").arg(type.isEmpty() ? "SKILL" : type, text);
      }
    }
    break;
  }
  QStringList parts;
  if (!subject.isEmpty()) parts << QString("Subject (EN): %1").arg(subject);
  parts << QString("Card id: %1").arg(h) << QString("%1 — hero portrait").arg(name);
  if (!description.isEmpty())
    parts << (ArtPromptWording::is_mostly_cyrillic(description)
                  ? QString("Lore description RU (mood only): %1").arg(description)
                  : description);
  if (!skills.isEmpty()) parts << skills.join(" | ");
  return parts.join(". ");
}

void AdminHeroesTab::_on_hero_generate_image() {
  // Puts typed texts and a changed id into the store before the prompt is built from them.
  store_shown_hero();
  const std::string id = trimmed(_hero_id->text());
  if (id.empty()) {
    _set_status("Set a hero id before generating an image.");
    return;
  }
  // One portrait at a time: the flag is set when a request starts and cleared in its callback.
  if (_generating_hero_portrait || !_services.generator) return;
  AIGenerator& gen = *_services.generator;
  // Passes on what the key field holds now, so the check below judges the current key and not an
  // earlier one.
  _panel._on_global_api_key_changed(_panel.api_key_field()->text());
  if (gen.requires_api_key() && gen.api_key.key.trimmed().isEmpty()) {
    _set_status("Set an API key in the top bar before generating.");
    return;
  }
  // Into the user art folder under a name no file has yet: a packaged
  // portrait, or an earlier generated one, is never written over.
  const std::string relative = UserArtFile::free_path(USER_PORTRAIT_DIR, HeroSkillEditorRow::icon_file_stem(id), "png");
  const std::string stored = UserArtFile::url(relative);
  _hero_art_status->setText(QString("Generating portrait via %1...").arg(gen.backend_label()));
  _hero_generate->setEnabled(false);
  _generating_hero_portrait = true;
  // The answer may come after the tab is gone; the guarded pointer turns null then, and the
  // callback returns before touching any member.
  QPointer<AdminHeroesTab> self(this);
  gen.generate_image(hero_portrait_prompt(id), q(Paths::user_path(relative)), [self, id, stored](std::optional<QImage> image) {
    if (!self) return;
    self->_generating_hero_portrait = false;
    self->_hero_generate->setEnabled(true);
    // The id is compared, not the index, since the user may have chosen or renamed a hero
    // meanwhile. If it differs, the file path is reported but no entry is changed.
    const bool shows = self->selected_hero_index >= 0 && self->hero_id_at(self->selected_hero_index) == id;
    if (!image) {
      self->_set_status(QString("Hero portrait generation failed for '%1'.").arg(q(id)));
      if (shows) self->_refresh_hero_art_preview();
      return;
    }
    // Applied only to the hero it was made for, if the editor still shows it.
    if (shows) {
      // Set before the refresh: that call collects the form on top of this entry, so the new path
      // is carried along and the preview loads the new picture.
      self->current_heroes[static_cast<size_t>(self->selected_hero_index)]["portrait_path"] = stored;
      self->_refresh_hero_art_preview();
    }
    self->_set_status(QString("Generated portrait for '%1' → %2").arg(q(id), q(stored)));
  });
}

// Gives an empty string for an index out of range, the same as for an entry without an id. Ids are
// trimmed here, so comparisons made through this method ignore surrounding spaces.
std::string AdminHeroesTab::hero_id_at(int index) const {
  if (index < 0 || index >= static_cast<int>(current_heroes.size())) return "";
  return text::trim(dict_str(current_heroes[static_cast<size_t>(index)], "id", ""));
}

// ---- loading, list, selection ----

void AdminHeroesTab::_load_heroes_from_json() {
  // The file is read twice: by the hero database for its own use, and here to get the entries just
  // as written. Only if this yields no entry does the editor take the database's heroes.
  const std::string path = content_file(AdminPanel::HEROES_PATH);
  if (_services.heroes) _services.heroes->load_database_from_json(path);
  current_heroes.clear();
  Dict root;
  const FileReadResult file = FileIO::read(path);
  if (file.ok && parse_dict(file.data, root) && root.is_array())
    for (const Dict& hero : root)
      if (hero.is_object()) current_heroes.push_back(hero);
  if (current_heroes.empty() && _services.heroes) current_heroes = _services.heroes->get_all_heroes();
  // The copy is what heroes_changed() compares with, so a fresh load counts as unchanged.
  _saved_heroes = current_heroes;
  // Must come before the editor is cleared: clearing ends in a preview refresh that stores the
  // form, and with an index still set the emptied fields would go into that hero.
  selected_hero_index = -1;
  _refresh_hero_list();
  _clear_hero_editor();
  _set_status(QString("Loaded %1 heroes from JSON.").arg(current_heroes.size()));
}

void AdminHeroesTab::_refresh_hero_list() {
  _filling_heroes = true;
  _hero_list->clear();
  for (size_t i = 0; i < current_heroes.size(); ++i) {
    const std::string id = hero_id_at(static_cast<int>(i));
    // The list shows the hero's name as the database gives it for the id; an entry with a blank id
    // appears as "unnamed".
    _hero_list->addItem(id.empty() ? QString("unnamed") : q(HeroDatabase::hero_name(_services.i18n, id)));
  }
  _hero_list->setCurrentRow(selected_hero_index);
  _filling_heroes = false;
}

void AdminHeroesTab::_on_hero_selected(int index) {
  if (index < 0 || index >= static_cast<int>(current_heroes.size())) return;
  // The old hero is stored while the index still points at it; after the next line the form would
  // be written into the wrong entry. Choosing the same hero again skips this and refills the form
  // from the entry.
  if (index != selected_hero_index) store_shown_hero();
  selected_hero_index = index;
  _populate_hero_editor(current_heroes[static_cast<size_t>(index)]);
  // Shown is normalised: the entry takes the editor's form at once.
  _refresh_hero_art_preview();
}

// Creates one skill row in the tier's box and records it in _hero_skill_rows, from which the form
// is collected. An unknown tier key adds nothing.
void AdminHeroesTab::add_skill_row(const std::string& tier_key, const Dict& skill, const std::vector<CardChoice>& cards) {
  QBoxLayout* container = nullptr;
  for (const auto& [key, layout] : _hero_tier_containers)
    if (key == tier_key) container = layout;
  if (!container) return;
  auto* row = new HeroSkillEditorRow(_services.i18n, _services.content_root);
  row->set_card_choices(cards);
  row->set_effect_list(_hero_effects);
  row->text_language = _text_language;
  row->set_generator(_services.generator);
  row->set_sound_services(_services.audio, _services.clock);
  container->addWidget(row);
  // Added to a page already on screen: shown by hand.
  row->show();
  // The row has its choices, effects, language and services before setup() fills it, and is
  // connected only afterwards, so nothing setup() might emit reaches the store.
  row->setup(skill);
  // _collect_hero_from_ui() sorts the rows back into tiers by this key, so it must be one of
  // TIER_KEYS.
  row->tier_key = tier_key;
  _hero_wheel_guard->guard(row);
  connect(row, &HeroSkillEditorRow::data_changed, this, [this] {
    if (!_suspend_hero_preview) store_shown_hero();
  });
  _hero_skill_rows.push_back(row);
}

void AdminHeroesTab::_populate_hero_editor(const Dict& hero) {
  // Held while fields and rows are half filled; without it the first setter that fires a signal
  // would store a mix of two heroes. Callers must have set selected_hero_index to this hero,
  // because the collection at the end starts from that entry.
  _suspend_hero_preview = true;
  const std::string id = text::trim(dict_str(hero, "id", ""));
  const I18nManager* i18n = _services.i18n;
  _hero_id->setText(q(id));
  _hero_name->setText(i18n && !id.empty() ? q(i18n->get_text_in(_text_language, key_of(NAME_KEY, id))) : "");
  _hero_description->setPlainText(
      i18n && !id.empty() ? q(i18n->get_text_in(_text_language, key_of(DESCRIPTION_KEY, id))) : "");
  // An entry without starting_health falls back to its max_health, then to 40. The spin box keeps
  // the result within 1 to 999.
  _hero_health->setValue(dict_int(hero, "starting_health", dict_int(hero, "max_health", DEFAULT_HEALTH)));
  for (HeroSkillEditorRow* row : _hero_skill_rows) delete row;
  // One reading of the effect scenes serves every row of this hero.
  _hero_effects = std::make_shared<const std::vector<std::string>>(VFXEditorBlock::packaged_effects());
  _hero_skill_rows.clear();
  const Dict skills = hero.contains("skills") && hero["skills"].is_object() ? hero["skills"] : Dict::object();
  // Only used to name skills that have no id, so even an entry without an id gets names such as
  // "hero_tier_1_0".
  const std::string norm_id = hero.contains("id") ? dict_str(hero, "id", "") : "hero";
  // Like the effect scenes, the card choices are made once for all the rows.
  const std::vector<CardChoice> cards = CardChoices::make(_services.i18n, current_cards);
  for (int i = 0; i < 3; ++i) {
    const Dict raw = skills.contains(TIER_KEYS[i]) ? skills[TIER_KEYS[i]] : Dict::array();
    for (const Dict& skill : _normalize_tier_skills(raw, i + 1, norm_id, TIER_KEYS[i]))
      add_skill_row(TIER_KEYS[i], skill, cards);
  }
  _suspend_hero_preview = false;
  // The baseline for store_shown_hero(). It is read back from the widgets, not copied from the
  // entry, so padding and defaults added by the editor do not count as an edit.
  _shown_hero_form = _collect_hero_from_ui();
}

// Turns the form into an entry and, on the way, writes the skill, name and description texts to
// the text store, so calling it is not free of effects. It starts from the stored entry, so fields
// the editor does not show survive.
Dict AdminHeroesTab::_collect_hero_from_ui() {
  Dict entry = selected_hero_index >= 0 ? current_heroes[static_cast<size_t>(selected_hero_index)] : Dict::object();
  // The id comes from the entry, not from the field; a typed id must go through commit_hero_id()
  // first.
  const std::string id = text::trim(dict_str(entry, "id", ""));
  Dict tiers = Dict::object();
  for (const char* tier : TIER_KEYS) tiers[tier] = Dict::array();
  for (HeroSkillEditorRow* row : _hero_skill_rows) {
    const Dict skill = row->get_data();
    tiers[row->tier_key].push_back(skill);
    const std::string skill_id = dict_str(skill, "id", "");
    if (!skill_id.empty()) _loc_set(key_of(SKILL_TEXT_KEY, skill_id), row->get_skill_text());
  }
  for (int i = 0; i < 3; ++i) {
    Dict& tier = tiers[TIER_KEYS[i]];
    // Keeps every tier at three skills or more, even when rows are missing; with no rows at all
    // the result is the default set.
    while (tier.size() < 3)
      tier.push_back(_make_default_skill(tier.empty() ? "active" : "passive", i + 1, slot_id(id, TIER_KEYS[i], tier.size())));
  }
  if (!id.empty()) {
    _loc_set(key_of(NAME_KEY, id), trimmed(_hero_name->text()));
    _loc_set(key_of(DESCRIPTION_KEY, id), trimmed(_hero_description->toPlainText()));
  }
  // An entry without portrait_path takes its icon_path instead. The key is written only if there
  // is a path or the key was there before, so an entry with neither does not gain an empty one.
  std::string portrait = text::trim(dict_str(entry, "portrait_path", ""));
  if (portrait.empty()) portrait = text::trim(dict_str(entry, "icon_path", ""));
  entry["id"] = id;
  entry["starting_health"] = _hero_health->value();
  if (!portrait.empty() || entry.contains("portrait_path")) entry["portrait_path"] = portrait;
  entry["skills"] = tiers;
  return entry;
}

// Writes the form into the selected entry. It does nothing while the editor is being filled or
// when no hero is selected, so it can be called before any step that leaves the hero.
void AdminHeroesTab::store_shown_hero(bool force) {
  if (_suspend_hero_preview) return;
  if (selected_hero_index < 0 || selected_hero_index >= static_cast<int>(current_heroes.size())) return;
  const std::string typed = trimmed(_hero_id->text());
  // Runs before the collection, which takes the id from the entry. A refused id is put back in the
  // field, and the other edits are still stored.
  if (typed != hero_id_at(selected_hero_index) && !commit_hero_id(selected_hero_index, typed))
    _hero_id->setText(q(hero_id_at(selected_hero_index)));
  // A hero only looked at keeps its entry as the file holds it; Save writes the editor's form.
  const Dict collected = _collect_hero_from_ui();
  // A changed name alone leaves the entry as it was: names are not part of it, and the collection
  // has already handed the text to the store. With force the entry takes the editor's form even
  // without an edit.
  if (force || collected != _shown_hero_form) current_heroes[static_cast<size_t>(selected_hero_index)] = collected;
}

// Renames a hero together with its name and description texts. An unchanged id counts as success;
// a bad index, an empty id or one in use by another hero gives false and leaves the entry alone.
bool AdminHeroesTab::commit_hero_id(int index, const std::string& new_id_raw) {
  if (index < 0 || index >= static_cast<int>(current_heroes.size())) return false;
  const std::string old_id = hero_id_at(index);
  const std::string new_id = text::trim(new_id_raw);
  if (new_id == old_id) return true;
  if (new_id.empty()) {
    _set_status(QString("A hero id cannot be empty; '%1' keeps its id.").arg(q(old_id)));
    return false;
  }
  for (int i = 0; i < static_cast<int>(current_heroes.size()); ++i) {
    if (i != index && hero_id_at(i) == new_id) {
      _set_status(QString("The id '%1' is already used by another hero; '%2' keeps its id and texts.")
                      .arg(q(new_id), q(old_id)));
      return false;
    }
  }
  // Collected while the entry still has the old id, so texts just typed are written under the old
  // keys and then moved with the rest. After the move they would end up under keys no hero uses.
  if (index == selected_hero_index && !_suspend_hero_preview)
    current_heroes[static_cast<size_t>(index)] = _collect_hero_from_ui();
  // Skill texts are not moved, because skills keep their ids: after "knight" becomes "paladin", a
  // skill "knight_tier_1_0" still finds its text.
  move_texts({NAME_KEY, DESCRIPTION_KEY}, old_id, new_id);
  current_heroes[static_cast<size_t>(index)]["id"] = new_id;
  if (index == selected_hero_index) _hero_id->setText(q(new_id));
  _set_status(QString("Hero '%1' is now '%2'; its texts moved along.").arg(q(old_id), q(new_id)));
  return true;
}

void AdminHeroesTab::_clear_hero_editor() {
  // Emptying the description and resetting the health fire signals; the flag keeps those from
  // storing blank values. It is lifted before the final refresh, which would otherwise return at
  // once.
  _suspend_hero_preview = true;
  _hero_id->clear();
  _hero_name->clear();
  _hero_description->clear();
  _hero_health->setValue(DEFAULT_HEALTH);
  for (HeroSkillEditorRow* row : _hero_skill_rows) delete row;
  // One reading of the effect scenes serves every row of this hero.
  _hero_effects = std::make_shared<const std::vector<std::string>>(VFXEditorBlock::packaged_effects());
  _hero_skill_rows.clear();
  _suspend_hero_preview = false;
  _refresh_hero_art_preview();
}

// ---- create, save ----

void AdminHeroesTab::_on_create_new_hero() {
  // Saves the edits of the hero shown so far, before the index moves to the new one.
  store_shown_hero();
  // The count plus one is passed as the starting number, 6 with five heroes. The id has to be
  // free, since it is also the key of the hero's texts.
  const std::string id = first_free_id(current_heroes, "hero_new_%s", current_heroes.size() + 1);
  current_heroes.push_back(
      Dict{{"id", id}, {"starting_health", DEFAULT_HEALTH}, {"portrait_path", ""}, {"skills", _make_default_hero_skills(id)}});
  selected_hero_index = static_cast<int>(current_heroes.size()) - 1;
  // The refresh selects the new row with _filling_heroes set, so _on_hero_selected() does not run
  // and the editor has to be filled by the next call.
  _refresh_hero_list();
  _populate_hero_editor(current_heroes.back());
  _set_status(QString("Created new hero at index %1.").arg(selected_hero_index));
}

bool AdminHeroesTab::_save_heroes_to_json() {
  // Forced, so the shown hero is written in the editor's normalised form even if nothing was
  // edited; the other heroes keep the entries they have.
  store_shown_hero(true);
  // Checked over all heroes before anything is written, so a bad id leaves both the hero file and
  // the text files as they were.
  const QString fault = id_fault(current_heroes, "Hero");
  if (!fault.isEmpty()) {
    _set_status(QString("Heroes not saved: %1.").arg(fault));
    return false;
  }
  if (!_services.heroes || !_services.heroes->save_heroes_array(current_heroes, content_file(AdminPanel::HEROES_PATH))) {
    _set_status(QString("Failed to save heroes (editor-only for %1/).").arg(q(_services.content_root)));
    return false;
  }
  // Taken only after the file was written: after a failed save heroes_changed() still reports the
  // edits. The text files follow for the same reason, and the list is rebuilt because names may
  // have changed.
  _saved_heroes = current_heroes;
  if (_services.version) _services.version->clear_cache();
  _save_locales();
  _refresh_hero_list();
  _set_status(QString("Saved %1 heroes to JSON.").arg(current_heroes.size()));
  return true;
}

// Compares whole entries by value, so an edit that is undone counts as no change. Hero names and
// descriptions lie outside the entries and do not show up here.
bool AdminHeroesTab::heroes_changed() const { return current_heroes != _saved_heroes; }
