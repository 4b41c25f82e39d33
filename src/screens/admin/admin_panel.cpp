/*
 * Builds the content editor's screen and ties its tabs together. The constructor lays out top bar,
 * tabs and status line first, then lets the tabs fill themselves from their files, since loading
 * writes into those widgets. Tabs edit the working copies and selected indexes held by the panel;
 * display texts go through _loc_set into the locale tables in memory, and _changed_languages
 * remembers which tables _save_locales must write. An open editor holds edits of its own, so a
 * language change, a move to the balance table and leaving each store the affected forms first.
 * go_back saves cards, then heroes, then texts, and opens the main menu only if the first two
 * succeed.
 */
#include "screens/admin/admin_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/card_file_form.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_card_art_tab.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_factions_tab.h"
#include "screens/admin/admin_heroes_tab.h"
#include "screens/admin/admin_rules_tab.h"
#include "screens/admin/admin_ui_assets_tab.h"
#include "screens/admin/balance_table_tab.h"
#include "screens/admin/card_text_editor.h"
#include "screens/admin/translation_run.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "screens/admin/admin_card_art_entry.h"
#include "screens/admin/text_language_scope.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"
#include "services/app/gen/art_generation.h"
#include "services/app/secret_store.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

AdminPanel::AdminPanel(const AdminServices& services, QWidget* parent)
    : QWidget(parent), _services(services), _text_language(I18nManager::PRIMARY_LANGUAGE) {
  setObjectName("AdminPanel");
  // An empty root means the default content directory; content_file joins relative paths to this
  // value, so it has to be set before any tab loads.
  if (_services.content_root.empty()) _services.content_root = Paths::content();
  // Fills its host, and nothing below it takes the pointer.
  setAttribute(Qt::WA_NoMousePropagation);
  // A plain widget paints its palette's Window colour only with this switched on; without it the
  // screen behind would show through.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, UITokens::BG_DEEP);
  pal.setColor(QPalette::WindowText, QColor(226, 220, 206));
  setPalette(pal);
  // An editor's plain dark surfaces: light text on dark fields everywhere in
  // the panel, whatever the game's skin draws elsewhere.
  setStyleSheet(
      "QTabWidget::pane { background: #15131b; border: 1px solid #3a3446; }"
      "QTabBar::tab { background: #221e2b; color: #cfc6b4; padding: 6px 14px; border: 1px solid #3a3446; }"
      "QTabBar::tab:selected { background: #3a3144; color: #fff4dc; }"
      "QWidget#HeroEditorColumn, QWidget#CardArtList, QWidget#CardArtPage, QScrollArea { background: #15131b; }"
      // The game's skinned drop-downs are sized for the menus and clip an
      // editor's longer entries; the panel draws plain ones.
      "QComboBox { background: #1d1a24; color: #ece4d2; border: 1px solid #3a3446; padding: 3px 8px; }"
      "QComboBox QAbstractItemView { background: #1d1a24; color: #ece4d2; selection-background-color: #70501c;"
      " selection-color: #fffaec; }"
      "QGroupBox { color: #e2dcce; border: 1px solid #3a3446; margin-top: 14px; padding-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; }"
      "QCheckBox { color: #e2dcce; }"
      "QListWidget, QPlainTextEdit, QLineEdit, QSpinBox { background: #1d1a24; color: #ece4d2; border: 1px solid #3a3446;"
      " selection-background-color: #70501c; selection-color: #fffaec; }"
      "QListWidget::item:selected { background: #70501c; color: #fffaec; }"
      "QLabel { color: #e2dcce; }");
  build_layout();
  // The run needs both the clock and the frame clock. Without either, _run stays null,
  // translation_running() is false and the translate button only reports that the tool cannot run.
  if (_services.clock && _services.frames) {
    _run = new TranslationRun(*_services.clock, *_services.frames, this);
    connect(_run, &TranslationRun::progress, this, [this](int done, int total) {
      // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 is shown as 0
      // of 1.
      _progress->setRange(0, std::max(1, total));
      _progress->setValue(done);
      _set_status(QString("Translating missing keys… (%1) %2/%3").arg(TranslationSettings::TOOL_NAME).arg(done).arg(total));
    });
    connect(_run, &TranslationRun::finished, this, &AdminPanel::on_translation_finished);
  }
  _art->connect_generation();
  // The cards load last, so the status line shows their outcome (an
  // unreadable card file must not be hidden by the hero count).
  _factions->_load_factions_into_editor();
  _heroes->_load_heroes_from_json();
  _cards->load_cards_json();
  _rules->_load_rules_from_json(true);
}

AdminPanel::~AdminPanel() = default;

// One row of label-control pairs, or two rows of two pairs in a narrow window.
void AdminPanel::place_settings(bool narrow) {
  // removeWidget only takes a cell out of the grid; the panel still owns it, so it can be placed
  // again. On the first call the grid is empty and this does nothing.
  for (QWidget* w : _settings_cells) _settings_grid->removeWidget(w);
  // Cells run in label-control order. Cell 5, the translation key field, lands in row 0, column 5
  // when wide (5 / 8, 5 % 8) and in row 1, column 1 when narrow (5 / 4, 5 % 4), right under the
  // API key field.
  const int per_row = narrow ? 4 : 8;
  for (int i = 0; i < static_cast<int>(_settings_cells.size()); ++i)
    _settings_grid->addWidget(_settings_cells[static_cast<size_t>(i)], i / per_row, i % per_row);
  // Stretch factors outlive the cells, so column 5 would keep its share of the width after a
  // change from wide to narrow.
  for (int column = 0; column < 8; ++column) _settings_grid->setColumnStretch(column, 0);
  // The key fields take the spare width.
  for (int column = 1; column < per_row; column += 4) _settings_grid->setColumnStretch(column, 1);
  _settings_narrow = narrow;
}

void AdminPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid is rebuilt only when the width crosses the limit: 899 is narrow, 900 is wide.
  if ((width() < NARROW_WIDTH) != _settings_narrow) place_settings(width() < NARROW_WIDTH);
  place_for_width();
}

// The layout is installed on the page and also kept as a raw pointer that every resize uses, so it
// must live as long as the panel does.
QBoxLayout* AdminPanel::stacking_layout(QWidget* page) {
  auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, page);
  _narrow_stacks.push_back(layout);
  // Sets the direction at once, because the next resize may come much later.
  place_for_width();
  return layout;
}

// Created without a parent: the caller must add it to another layout, which then owns it. The same
// lifetime rule holds as for stacking_layout.
QBoxLayout* AdminPanel::stacking_sides() {
  auto* layout = new QBoxLayout(QBoxLayout::LeftToRight);
  _narrow_sides.push_back(layout);
  place_for_width();
  return layout;
}

// A narrow (portrait) window puts each list above its editor and each image
// column above its fields; a wide one puts them side by side.
void AdminPanel::place_for_width() {
  const bool narrow = width() < NARROW_WIDTH;
  for (QBoxLayout* l : _narrow_stacks) l->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // BottomToTop puts the item added last on top, so an editor must add its fields first and its
  // image column last: right of the fields when wide, above them when narrow.
  for (QBoxLayout* l : _narrow_sides) l->setDirection(narrow ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
}

void AdminPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it is shown again; the flag limits the entrance motion to
  // the first one.
  if (_entered) return;
  _entered = true;
  QPointer<AdminPanel> self(this);
  // After the first layout, so the motion starts from the laid-out place.
  QTimer::singleShot(0, this, [self] {
    if (self) UIEffects::slide_up_in(self);
  });
}

// A path with a leading slash is returned as it is; "data/heroes.json" is looked up under the
// content root.
std::string AdminPanel::content_file(const std::string& relative) const {
  if (!relative.empty() && relative[0] == '/') return relative;
  return Paths::join(_services.content_root, relative);
}

// ---- layout ----

void AdminPanel::build_layout() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 16, 16, 16);
  root->setSpacing(10);

  auto* title_row = new QHBoxLayout;
  auto* title = new QLabel("Super Admin Panel", this);
  title->setObjectName("AdminTitle");
  QFont font = title->font();
  font.setPixelSize(22);
  font.setBold(true);
  title->setFont(font);
  title_row->addWidget(title, 1);
  _progress = new QProgressBar(this);
  _progress->setObjectName("TranslationProgress");
  _progress->setRange(0, 0);
  _progress->setFixedWidth(180);
  _progress->hide();
  title_row->addWidget(_progress);
  _translate = new QPushButton("Translate missing", this);
  _translate->setObjectName("TranslateButton");
  _translate->setToolTip(TRANSLATE_TOOLTIP);
  title_row->addWidget(_translate);
  _back = new QPushButton("Back to Menu", this);
  _back->setObjectName("BackButton");
  title_row->addWidget(_back);
  root->addLayout(title_row);
  connect(_translate, &QPushButton::clicked, this, &AdminPanel::_on_translate_missing);
  connect(_back, &QPushButton::clicked, this, &AdminPanel::go_back);

  _settings_grid = new QGridLayout;
  _settings_grid->setHorizontalSpacing(8);
  _settings_grid->setVerticalSpacing(6);
  auto small_label = [this](const QString& text, const char* name) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    return l;
  };
  QLabel* api_label = small_label("API Key (OpenRouter/OpenAI)", "ApiKeyLabel");
  _api_key = new QLineEdit(this);
  _api_key->setObjectName("ApiKeyField");
  _api_key->setEchoMode(QLineEdit::Password);
  _api_key->setPlaceholderText("sk-or-v1-… / sk-…");
  _api_key->setMinimumWidth(140);
  if (_services.art) _api_key->setText(_services.art->settings.openrouter_api_key.key);
  // textEdited fires for typing only, so filling the field from the settings above does not save
  // them again.
  connect(_api_key, &QLineEdit::textEdited, this, &AdminPanel::_on_global_api_key_changed);
  QLabel* backend_label = small_label("Image backend", "ImageBackendLabel");
  _backend_box = new QComboBox(this);
  _backend_box->setObjectName("ImageBackendBox");
  // The label is what the user sees; the id travels as item data, which both the preselection and
  // the selection handler work with. Labels and ids must therefore keep the same order.
  for (int i = 0; i < 3; ++i) _backend_box->addItem(BACKEND_LABELS[i], BACKEND_IDS[i]);
  if (_services.art) _select_image_backend_option(_services.art->settings.image_backend);
  // activated reports the user's choice only, so the preselection does not write the settings
  // file.
  connect(_backend_box, &QComboBox::activated, this, &AdminPanel::_on_image_backend_selected);
  QLabel* translation_label = small_label("Translation key", "TranslationKeyLabel");
  _translation_key = new QLineEdit(this);
  _translation_key->setObjectName("TranslationKeyField");
  _translation_key->setEchoMode(QLineEdit::Password);
  _translation_key->setMinimumWidth(160);
  const QString key_name = TranslationSettings::key_name(_services.translation.api_url);
  // The null and empty-name checks come first, so the store is read only when there is a name to
  // look up.
  const bool stored = _services.secrets && !key_name.isEmpty() && _services.secrets->read(key_name).has_value();
  // The stored key itself is never put back on screen.
  _translation_key->setPlaceholderText(stored ? "(stored)" : "key of the translation service");
  // Fires on Enter and also when the field loses focus; store_translation_key ignores an empty
  // field, so tabbing through leaves the stored key alone.
  connect(_translation_key, &QLineEdit::editingFinished, this, &AdminPanel::store_translation_key);
  QLabel* language_label = small_label("Text language", "TextLanguageLabel");
  _language_box = new QComboBox(this);
  _language_box->setObjectName("TextLanguageBox");
  if (_services.i18n)
    for (const LanguageInfo& lang : _services.i18n->languages())
      _language_box->addItem(QString("%1 (%2)").arg(q(lang.name), q(lang.code)), q(lang.code));
  // This does not touch _text_language, which starts as the primary language; box and texts agree
  // as long as languages() lists that one first.
  _language_box->setCurrentIndex(_language_box->count() > 0 ? 0 : -1);
  connect(_language_box, &QComboBox::activated, this, &AdminPanel::_on_text_language_selected);
  // place_settings relies on this order: labels in even places, controls in odd ones, and the two
  // key fields at 1 and 5, the columns it stretches.
  _settings_cells = {api_label, _api_key, backend_label, _backend_box,
                     translation_label, _translation_key, language_label, _language_box};
  place_settings(false);
  root->addLayout(_settings_grid);

  _tabs = new QTabWidget(this);
  _tabs->setObjectName("AdminTabs");
  // These tab objects all exist before the first page is built, so a page's build method can reach
  // the other ones through the panel.
  _cards = new AdminCardsTab(*this);
  _art = new AdminCardArtTab(*this);
  _factions = new AdminFactionsTab(*this);
  _heroes = new AdminHeroesTab(*this);
  _ui_assets = new AdminUIAssetsTab(*this);
  _rules = new AdminRulesTab(*this);
  // The order of the addTab calls must match TAB_TITLES, and on_tab_changed counts on Cards being
  // page 0 and Card Art page 2.
  _tabs->addTab(_cards->build_cards_page(), TAB_TITLES[0]);
  _balance = new BalanceTableTab;
  _tabs->addTab(_balance, TAB_TITLES[1]);
  _tabs->addTab(_art->_build_art_tab(), TAB_TITLES[2]);
  _tabs->addTab(_factions->build_factions_page(), TAB_TITLES[3]);
  _tabs->addTab(_heroes->build_heroes_page(), TAB_TITLES[4]);
  _tabs->addTab(_ui_assets->_build_ui_assets_tab(), TAB_TITLES[5]);
  _tabs->addTab(_rules->_build_game_rules_tab(), TAB_TITLES[6]);
  _balance->setup(this);
  // Connected after the pages are in, because adding the first one makes it current and would call
  // on_tab_changed in the middle of the build.
  connect(_tabs, &QTabWidget::currentChanged, this, &AdminPanel::on_tab_changed);
  root->addWidget(_tabs, 1);

  // Created last, and _set_status uses it without a null check, so nothing that runs while the
  // pages are built may report a status.
  _status = new QLabel("Ready.", this);
  _status->setObjectName("AdminStatus");
  _status->setWordWrap(true);
  // Messages carry ids and tool output; as plain text a "<" in them is shown and not read as
  // markup.
  _status->setTextFormat(Qt::PlainText);
  root->addWidget(_status);
}

void AdminPanel::_set_status(const QString& message) {
  _status->setText(message);
  Log::info(text::fmt("AdminPanel: %s", {message.toStdString()}));
}

QString AdminPanel::status_text() const { return _status->text(); }

// Blocks in its own event loop until answered. Cancel is the default button, so Enter or Escape
// gives false.
bool AdminPanel::confirm(const QString& question) {
  QMessageBox box(QMessageBox::Warning, "Super Admin Panel", question, QMessageBox::Save | QMessageBox::Cancel, this);
  box.setObjectName("AdminConfirm");
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Save;
}

// ---- data ----

// ---- texts ----

void AdminPanel::_loc_set(const std::string& key, const std::string& value) {
  if (!_services.i18n) return;
  // An equal text is dropped here, so storing an untouched editor marks no language and
  // _save_locales leaves its table alone.
  if (_services.i18n->get_text_in(_text_language, key) == value) return;
  _services.i18n->set_text(_text_language, key, value);
  _changed_languages.insert(_text_language);
}

void AdminPanel::_save_locales() {
  if (!_services.i18n) return;
  // A table that cannot be written is logged by the locale service.
  for (const std::string& lang : _changed_languages) _services.i18n->save_language(lang);
  _changed_languages.clear();
}

void AdminPanel::_on_text_language_selected(int index) {
  const std::string code = _language_box->itemData(index).toString().toStdString();
  if (code.empty()) return;
  // The editors are stored before _text_language changes, because _loc_set files texts under the
  // current language; afterwards the old language's texts would land in the new one's table.
  _cards->store_edited_card();
  _factions->store_shown_faction();
  _heroes->store_shown_hero();
  _text_language = code;
  // An index of -1 means nothing is selected, and such an editor has no texts to refill.
  if (selected_card_index >= 0) _cards->_load_card_texts(_cards->card_id_at(selected_card_index));
  if (selected_faction_index >= 0)
    _factions->_populate_faction_editor(current_factions[static_cast<size_t>(selected_faction_index)]);
  if (selected_hero_index >= 0) _heroes->_populate_hero_editor(current_heroes[static_cast<size_t>(selected_hero_index)]);
  _cards->rebuild_card_list();
  _art->texts_changed();
  _cards->_refresh_card_preview();
  if (_balance) _balance->texts_changed();
  _set_status(QString("Editing texts in '%1'.").arg(q(code)));
}

// ---- tabs and leaving ----

void AdminPanel::on_tab_changed(int index) {
  // The art entries are rebuilt only when their page is opened and they are out of date, not on
  // every change made elsewhere.
  if (index == 2 && _art->art_entries_stale()) _art->_rebuild_art_entries();
  if (_tabs->widget(index) == _balance) {
    // The table reads from the panel, so the open card's edits must reach the working copies
    // before it reloads.
    _cards->store_edited_card();
    _balance->reload_from_host();
    return;
  }
  // Back on the Cards page, the editor shows the entry as the other pages left it.
  if (index == 0 && selected_card_index >= 0) _cards->fill_card_editor();
}

void AdminPanel::go_back() {
  _cards->store_edited_card();
  // An unreadable card file is never replaced on the way out, and an
  // unchanged one is left alone.
  if (!_cards->cards_file_unreadable() && _cards->cards_changed() && !_cards->save_cards_json()) {
    // The status line still holds what the failed save reported, so the reason stays in front of
    // the added sentence.
    _set_status(status_text() + " The panel stays open so the cards are not lost.");
    return;
  }
  // Changed heroes are saved on the way out (an unchanged file, the content
  // version the server compares, is left alone); a refused or failed save
  // keeps the panel open with the reason shown.
  _heroes->store_shown_hero();
  // heroes_changed() has to be asked first: the save returns true only when it wrote, so unchanged
  // heroes would otherwise count as a failure and keep the panel open.
  if (_heroes->heroes_changed() && !_heroes->_save_heroes_to_json()) {
    _set_status(status_text() + " The panel stays open so the heroes are not lost.");
    return;
  }
  // Comes after the stores above, which can mark more languages. If one of the early returns is
  // taken, the marks stay for the next attempt.
  _save_locales();
  if (_services.scenes) _services.scenes->open_main_menu();
}
