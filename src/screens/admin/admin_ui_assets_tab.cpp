// The admin panel's UI Assets tab: the card-face display flags and the
// feedback link of data/ui_settings.json, then one editor row per interface
// asset key, by category.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "model/data/status_catalog.h"
#include "screens/admin/admin_ui_assets_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/ui_asset_editor_row.h"
#include "services/app/content_scope.h"
#include "services/app/ui_settings.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Plain text format stops Qt from guessing at rich text, so quotes, slashes and angle brackets in
// a hint appear as typed. Word wrap lets the long hints grow in height instead of forcing the page
// wider.
QLabel* wrapping_label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QLabel* category_title(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  title->setObjectName("UIAssetCategoryTitle");
  // font() gives a read-only value, so the size and weight are changed on a copy and set back. The
  // colour goes through a style sheet, for which name() yields the "#rrggbb" form.
  QFont f = title->font();
  f.setPixelSize(18);
  f.setBold(true);
  title->setFont(f);
  title->setStyleSheet(QString("color: %1;").arg(QColor::fromRgbF(0.9f, 0.78f, 0.45f, 1.0f).name()));
  return title;
}

// Turns a literal table into the shape _add_ui_asset_category reads: an array of objects with
// "key" and "label". The pair {"icon_xp", "XP Icon"} becomes {"key": "icon_xp", "label": "XP
// Icon"}, and the order of the rows is kept.
Dict entries_of(std::initializer_list<std::pair<const char*, const char*>> rows) {
  Dict list = Dict::array();
  for (const auto& [key, label] : rows) list.push_back(Dict{{"key", key}, {"label", label}});
  return list;
}

// The categories after the card-face section, in order; the badge rows come from the status catalogue.
struct Category {
  // Borrowed, not copied: it must point at a string literal or something else that outlives the
  // category.
  const char* title;
  Dict entries;
};

// Built afresh on each call, so the badge labels follow whatever i18n returns at that moment. The
// order of the returned vector is the order on the page, and the order inside a category is the
// order of its rows.
std::vector<Category> asset_categories(const I18nManager* i18n) {
  Dict badges = Dict::array();
  // The label ends with the raw badge id in parentheses, so badges whose display names match can
  // still be told apart.
  for (const std::string& badge : StatusCatalog::ORDER)
    badges.push_back(Dict{{"key", StatusCatalog::asset_key(badge)},
                          {"label", StatusCatalog::display_name(i18n, badge) + " (" + badge + ")"}});
  return {
      {"Backgrounds",
       entries_of({{"bg_main_menu", "Main Menu Background"},
                   {"bg_tavern", "Tavern Background"},
                   {"bg_combat", "Combat Background"},
                   {"bg_world_map", "Campaign World Map"}})},
      {"Icons",
       entries_of({{"icon_gold", "Gold Icon"},
                   {"icon_income", "Income Icon"},
                   {"icon_xp", "XP Icon"},
                   {"icon_hp", "HP Icon"},
                   {"icon_sp", "SP Icon"},
                   {"defender_shield", "Defender Shield (half shown beyond the card)"}})},
      {"Faction Emblems",
       entries_of({{"faction_humans", "Faction — Humans"},
                   {"faction_evolphs", "Faction — Evolphs"},
                   {"faction_undeads", "Faction — Undead"},
                   {"faction_elementals", "Faction — Elementals"},
                   {"faction_demons", "Faction — Demons"},
                   {"faction_elves", "Faction — Elves"},
                   {"faction_dwarves", "Faction — Dwarves"},
                   {"faction_underwater", "Faction — Underwater"},
                   {"faction_abyssal", "Faction — Abyssal"}})},
      {"League Icons",
       entries_of({{"icon_league_bronze", "League — Bronze"},
                   {"icon_league_silver", "League — Silver"},
                   {"icon_league_gold", "League — Gold"},
                   {"icon_league_diamond", "League — Diamond"},
                   {"icon_league_master", "League — Master"}})},
      {"Card Ability Icons", badges},
      {"Card Stat Badges",
       entries_of({{"icon_card_cost", "Card Cost Background"},
                   {"icon_card_attack", "Card Attack Background"},
                   {"icon_card_health", "Card Health Background"}})},
      {"Buttons",
       entries_of({{"btn_reroll", "Reroll Button"},
                   {"btn_upgrade", "Upgrade Button"},
                   {"btn_end_turn", "End Turn Button"},
                   {"btn_freeze", "Freeze Button"}})},
      {"Play Mode Cards",
       entries_of({{"ui_mode_1v1", "Mode Card — 1v1 vs AI"},
                   {"ui_mode_br", "Mode Card — Battle Royale"},
                   {"ui_mode_ranked", "Mode Card — Ranked 1v1"},
                   {"ui_mode_casual", "Mode Card — Casual"}})},
      {"Music (BGM)",
       entries_of({{"bgm_main_menu", "Main Menu BGM"},
                   {"bgm_main_menu_2", "Main Menu BGM 2 (random each visit)"},
                   {"bgm_main_menu_3", "Main Menu BGM 3 (random each visit)"},
                   {"bgm_main_menu_4", "Main Menu BGM 4 (random each visit)"},
                   {"bgm_tavern", "Tavern BGM"},
                   {"bgm_tavern_2", "Tavern BGM 2 (random each round)"},
                   {"bgm_tavern_3", "Tavern BGM 3 (random each round)"},
                   {"bgm_tavern_4", "Tavern BGM 4 (random each round)"},
                   {"bgm_combat", "Combat BGM"},
                   {"bgm_combat_2", "Combat BGM 2 (random each round)"},
                   {"bgm_combat_3", "Combat BGM 3 (random each round)"},
                   {"bgm_combat_4", "Combat BGM 4 (random each round)"},
                   {"bgm_story", "Campaign story BGM"}})},
      {"System SFX",
       entries_of({{"sfx_ui_hover", "UI Hover"},
                   {"sfx_ui_click", "UI Click"},
                   {"sfx_buy_card", "Buy Card"},
                   {"sfx_upgrade_tavern", "Upgrade Tavern"},
                   {"sfx_phase_buy", "Buy phase starts"},
                   {"sfx_phase_combat", "Combat phase starts"},
                   {"sfx_error", "Error / Deny"},
                   {"sfx_victory", "Match won"},
                   {"sfx_defeat", "Match lost"}})},
  };
}

}  // namespace

// No widget is made here. Until _build_ui_assets_tab has run, the list pointer is null,
// _populate_ui_asset_rows does nothing and ui_asset_rows returns an empty vector.
AdminUIAssetsTab::AdminUIAssetsTab(AdminPanel& panel) : AdminTab(panel) {}

// Returns a page without a parent, so the caller has to place it in a parent widget or delete it.
// The layout and list members are set before the rows are filled, because _populate_ui_asset_rows
// gives up when there is no list.
QWidget* AdminUIAssetsTab::_build_ui_assets_tab() {
  auto* page = new QWidget;
  page->setObjectName("UIAssetsPage");
  auto* lay = new QVBoxLayout(page);
  lay->setSpacing(10);
  auto* title = new QLabel("UI Assets", page);
  QFont f = title->font();
  f.setPixelSize(22);
  f.setBold(true);
  title->setFont(f);
  lay->addWidget(title);
  lay->addWidget(wrapping_label("Generate or load textures and audio for HUD icons, buttons, backgrounds, BGM, and SFX. "
                                "Mappings are saved to data/ui_assets.json and applied live via UIAssetManager. "
                                "Card face display flags are saved to data/ui_settings.json.",
                                page));
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("UIAssetsScroll");
  // The list follows the width of the viewport. With the horizontal bar switched off, this is what
  // makes the wrapping labels wrap instead of running out of sight.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
  auto* list = new QWidget;
  list->setObjectName("UIAssetList");
  // The selector names this one object, so the dark background is not inherited by the rows and
  // fields inside the list.
  list->setStyleSheet("#UIAssetList { background: #15131b; }");
  _ui_asset_layout = new QVBoxLayout(list);
  _ui_asset_layout->setSpacing(12);
  _ui_asset_list = list;
  scroll->setWidget(list);
  lay->addWidget(scroll, 1);
  _populate_ui_asset_rows();
  return page;
}

void AdminUIAssetsTab::_populate_ui_asset_rows() {
  // The list is held by a QPointer, which is null before the page is built and turns null again
  // when the page is destroyed. The layout belongs to the list and dies with it, so this test has
  // to come before the layout is touched.
  if (!_ui_asset_list) return;
  // Every entry goes at once, so no old row outlives the list it was in.
  while (QLayoutItem* item = _ui_asset_layout->takeAt(0)) {
    // takeAt hands over the layout item but leaves its widget a child of the list, so both are
    // deleted. The closing stretch has no widget, and deleting null does nothing. Since the
    // widgets die at once, this method must not be called from a signal of one of them: the sender
    // would be destroyed while its own code is still running.
    delete item->widget();
    delete item;
  }
  _add_card_face_settings_section();
  for (const Category& category : asset_categories(_services.i18n)) _add_ui_asset_category(category.title, category.entries);
  // The stretch takes up the spare height, so a short list stays packed at the top.
  _ui_asset_layout->addStretch(1);
}

void AdminUIAssetsTab::_add_ui_asset_category(const QString& title_text, const Dict& entries) {
  _ui_asset_layout->addWidget(category_title(title_text, _ui_asset_list));
  // The heading is already in place here, so entries of another kind leave a heading with no rows;
  // an entry that is no object is skipped on its own.
  if (!entries.is_array()) return;
  // One bundle serves the whole category. The values are matched by position, so they must stay in
  // the order in which Services declares its fields.
  const UIAssetEditorRow::Services row_services{_services.generator, _services.ui_assets, _services.i18n,
                                                _services.audio};
  for (const Dict& entry : entries) {
    if (!entry.is_object()) continue;
    // The list must be the direct parent: ui_asset_rows searches its direct children and would
    // miss a row nested any deeper.
    auto* row = new UIAssetEditorRow(row_services, _ui_asset_list);
    _ui_asset_layout->addWidget(row);
    row->setup(q(dict_str(entry, "key", "")), q(dict_str(entry, "label", "")));
    // Connected after setup, so a message the row might emit while being filled does not reach the
    // status line.
    connect(row, &UIAssetEditorRow::reported, this, &AdminUIAssetsTab::_set_status);
  }
}

void AdminUIAssetsTab::_add_card_face_settings_section() {
  UISettings* settings = _services.ui_settings;
  if (!settings) return;  // a panel built without the display options has no such block
  QWidget* list = _ui_asset_list;
  _ui_asset_layout->addWidget(category_title("Card face", list));
  _ui_asset_layout->addWidget(
      wrapping_label("Display-only flags (data/ui_settings.json). They do not change content_version. "
                     "Face chips apply to cards on screen immediately; preview chips apply the next time a card is "
                     "inspected.",
                     list));
  // Read again before the values are shown, so the ticks and the link start from the file and not
  // from an older copy in memory. It has to precede the getters below.
  settings->reload_from_disk();
  const QString unsaved = QString("UISettings: %1 could not be written; the change holds for this run only.")
                              .arg(UISettings::CONFIG_PATH);
  // The setter is passed as a pointer to member, which lets one lambda serve the three flags. A
  // setter that returns false puts the unsaved message in the status line, while the box keeps its
  // new tick.
  auto tick = [&](const char* name, const QString& text, bool value, bool (UISettings::*setter)(bool, bool)) {
    auto* box = new QCheckBox(text, list);
    box->setObjectName(name);
    box->setChecked(value);  // before the connection: showing the value is no toggle
    // The slot runs long after this function has returned, so settings, setter and message are
    // captured by value. With the tab as context, the connection ends when either the box or the
    // tab goes.
    connect(box, &QCheckBox::toggled, this, [this, settings, setter, unsaved](bool on) {
      if (!(settings->*setter)(on, true)) _set_status(unsaved);
    });
    _ui_asset_layout->addWidget(box);
  };
  tick("CardFaceAbilityChips", "Show ability chips on the card face (left-edge column)",
       settings->card_face_ability_chips(), &UISettings::set_card_face_ability_chips);
  tick("CardPreviewAbilityChips", "Show ability chips in the card hover / inspect description",
       settings->card_preview_ability_chips(), &UISettings::set_card_preview_ability_chips);
  tick("StoryVoice",
       QString("Campaign voice-over (assets/audio/story; exported builds leave the files out — see %1)")
           .arg(STORY_EXPORT_SETTINGS),
       settings->story_voice(), &UISettings::set_story_voice);
  _ui_asset_layout->addWidget(wrapping_label(
      "Feedback link (main menu and match result: \"Feedback / report a problem\"). "
      "http(s) only; empty hides the button. Saved on Enter or when the field loses focus.",
      list));
  // Points at the field of the latest fill. _populate_ui_asset_rows deletes the previous one, so a
  // pointer taken from feedback_url_field() is good only until the next fill.
  _feedback_url = new QLineEdit(list);
  _feedback_url->setObjectName("FeedbackUrl");
  _feedback_url->setPlaceholderText("https://vk.com/your_game_group");
  _feedback_url->setText(q(settings->feedback_url()));
  // editingFinished also comes when the field loses focus with its text unchanged, so the setter
  // can be called again with the same link. The setText in the slot does not raise it, so there is
  // no loop.
  connect(_feedback_url, &QLineEdit::editingFinished, this, [this, settings, unsaved] {
    const bool written = settings->set_feedback_url(_feedback_url->text().toStdString());
    // A rejected link empties the field.
    _feedback_url->setText(q(settings->feedback_url()));
    if (!written) _set_status(unsaved);
  });
  _ui_asset_layout->addWidget(_feedback_url);
}

// The type filter leaves out headings, hints and tick boxes. The rows come in the order they were
// created, which is their order on the page. The pointers are good until the next
// _populate_ui_asset_rows.
std::vector<UIAssetEditorRow*> AdminUIAssetsTab::ui_asset_rows() const {
  if (!_ui_asset_list) return {};
  const QList<UIAssetEditorRow*> rows = _ui_asset_list->findChildren<UIAssetEditorRow*>(Qt::FindDirectChildrenOnly);
  return {rows.begin(), rows.end()};
}

// An exact, case-sensitive search through the rows. The first match wins, and an unknown key or a
// page not yet built gives null.
UIAssetEditorRow* AdminUIAssetsTab::ui_asset_row(const QString& key) const {
  for (UIAssetEditorRow* row : ui_asset_rows())
    if (row->asset_key() == key) return row;
  return nullptr;
}
