// The Factions page.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <set>

#include "core/log.h"
#include "core/text.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_factions_tab.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_panel.h"
#include "services/app/game_version.h"

namespace {

// Patterns for the locale keys of a faction's texts; %s takes the faction id, so id "elves" gives
// "faction.elves.name". The texts hang on the id alone, which is why a rename has to move them.
const char* const NAME_KEY = "faction.%s.name";
const char* const LORE_KEY = "faction.%s.lore";

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string key_of(const char* pattern, const std::string& id) { return text::fmt(pattern, {id}); }
std::string trimmed(const QString& s) { return text::trim(s.toStdString()); }

}  // namespace

AdminFactionsTab::AdminFactionsTab(AdminPanel& panel) : AdminTab(panel) {}

// ---- Factions page ----

QWidget* AdminFactionsTab::build_factions_page() {
  auto* page = new QWidget;
  page->setObjectName("FactionsPage");
  auto* lay = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  // Appends to the left column, so the order of the calls below is the order on screen.
  auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(text, page);
    b->setObjectName(name);
    left->addWidget(b);
    return b;
  };
  QPushButton* reload = button("Reload Factions", "ReloadFactionsButton");
  QPushButton* save = button("Save Factions to JSON", "SaveFactionsButton");
  QPushButton* create = button("Create New Faction", "CreateFactionButton");
  QPushButton* remove = button("Delete Selected Faction", "DeleteFactionButton");
  _faction_list = new QListWidget(page);
  _faction_list->setObjectName("FactionList");
  _faction_list->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(_faction_list, 1);
  // The column gets its own widget because a minimum width can be set on a widget but not on a
  // bare box layout. setLayout also reparents the buttons and the list to this box.
  auto* left_box = new QWidget(page);
  left_box->setLayout(left);
  left_box->setMinimumWidth(320);
  lay->addWidget(left_box, 2);
  connect(reload, &QPushButton::clicked, this, &AdminFactionsTab::_load_factions_into_editor);
  connect(save, &QPushButton::clicked, this, [this] { _save_factions_to_json(); });
  connect(create, &QPushButton::clicked, this, &AdminFactionsTab::_on_create_new_faction);
  connect(remove, &QPushButton::clicked, this, &AdminFactionsTab::_on_delete_faction);
  connect(_faction_list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Rebuilding the list also changes the current row; the flag keeps those changes from being
    // taken for a click, which would store and refill the editor midway.
    if (!_filling_factions) _on_faction_selected(row);
  });

  auto* right = new QVBoxLayout;
  auto* caption = new QLabel("Faction Editor", page);
  QFont f = caption->font();
  f.setBold(true);
  f.setPixelSize(16);
  caption->setFont(f);
  right->addWidget(caption);
  _faction_id = _add_line_field(right, "id", "FactionIdField");
  _faction_name = _add_line_field(right, "Name (faction.<id>.name)", "FactionNameField");
  _faction_lore = _add_text_field(right, "Lore (faction.<id>.lore)", "FactionLoreField");
  _faction_selectable = new QCheckBox("Selectable in Main Menu", page);
  _faction_selectable->setObjectName("FactionSelectableBox");
  _faction_selectable->setChecked(true);
  right->addWidget(_faction_selectable);
  auto* note = new QLabel(
      "Faction id is the stable key stored on cards. Names / lore are saved to data/locale (text language above).", page);
  note->setWordWrap(true);
  right->addWidget(note);
  right->addStretch(1);
  lay->addLayout(right, 3);
  // The id is taken on Enter or when the field is left, so the texts move
  // once to the finished id rather than through every id typed on the way.
  connect(_faction_id, &QLineEdit::editingFinished, this, [this] {
    // With nothing selected there is no entry to rename, so typed text is ignored.
    if (selected_faction_index < 0) return;
    if (!commit_faction_id(selected_faction_index, trimmed(_faction_id->text())))
      _faction_id->setText(q(faction_id_at(selected_faction_index)));
  });
  return page;
}

std::string AdminFactionsTab::faction_id_at(int index) const {
  // An index outside the list, -1 included, gives the same empty string as an entry without an id.
  if (index < 0 || index >= static_cast<int>(current_factions.size())) return "";
  return text::trim(dict_str(current_factions[static_cast<size_t>(index)], "id", ""));
}

// Renames one entry of the working copy and moves its texts to the new keys. False means nothing
// was changed and a status says why; the caller then puts the old id back into the field.
bool AdminFactionsTab::commit_faction_id(int index, const std::string& new_id_raw) {
  if (index < 0 || index >= static_cast<int>(current_factions.size())) return false;
  const std::string old_id = faction_id_at(index);
  const std::string new_id = text::trim(new_id_raw);
  // An unchanged id counts as success. This comes before the empty check, so an entry that has no
  // id yet passes quietly when the field is left blank.
  if (new_id == old_id) return true;
  if (new_id.empty()) {
    _set_status(QString("A faction id cannot be empty; '%1' keeps its id.").arg(q(old_id)));
    return false;
  }
  for (int i = 0; i < static_cast<int>(current_factions.size()); ++i) {
    // Ids are compared trimmed, and the entry itself is skipped. Two factions with one id would
    // share the same name and lore keys.
    if (i != index && faction_id_at(i) == new_id) {
      _set_status(QString("The id '%1' is already used by another faction; '%2' keeps its id and texts.")
                      .arg(q(new_id), q(old_id)));
      return false;
    }
  }
  // What is typed in the name and lore fields belongs to the old id until now.
  if (index == selected_faction_index) current_factions[static_cast<size_t>(index)] = _collect_faction_from_ui();
  move_texts({NAME_KEY, LORE_KEY}, old_id, new_id);
  current_factions[static_cast<size_t>(index)]["id"] = new_id;
  if (index == selected_faction_index) _faction_id->setText(q(new_id));
  _refresh_faction_list();
  _set_status(QString("Faction '%1' is now '%2'; its texts moved along.").arg(q(old_id), q(new_id)));
  return true;
}

void AdminFactionsTab::_load_factions_into_editor() {
  // Reads the file again into the shared catalogue and copies its list. The editor's fields are
  // not stored first, so entry edits made since the last save are dropped. Without a catalogue the
  // list is simply empty.
  if (_services.factions) _services.factions->load_from_json(content_file(AdminPanel::FACTIONS_PATH));
  current_factions = _services.factions ? _services.factions->all_factions() : std::vector<Dict>{};
  // Cleared before the list is rebuilt, since the old index may point to another faction or past
  // the end of the new list.
  selected_faction_index = -1;
  _refresh_faction_list();
  _panel.cards_tab()->_refresh_faction_option();
  _clear_faction_editor();
  _set_status(QString("Loaded %1 factions.").arg(current_factions.size()));
}

void AdminFactionsTab::_refresh_faction_list() {
  _filling_factions = true;
  _faction_list->clear();
  for (size_t i = 0; i < current_factions.size(); ++i) {
    const std::string id = faction_id_at(static_cast<int>(i));
    // Names come from the catalogue, not from the name field; an empty one falls back to the id,
    // so a row reads "elves (elves)".
    const std::string name = _services.factions ? _services.factions->get_display_name(id) : id;
    _faction_list->addItem(QString("%1 (%2)").arg(q(name.empty() ? id : name), q(id)));
  }
  // The rebuilt list gets its selection back from the index; -1 leaves no row current.
  _faction_list->setCurrentRow(selected_faction_index);
  _filling_factions = false;
}

void AdminFactionsTab::_on_faction_selected(int index) {
  if (index < 0 || index >= static_cast<int>(current_factions.size())) return;
  if (index != selected_faction_index && selected_faction_index >= 0) {
    // The fields still show the previous faction, so they are stored while the index points to it.
    // Moving the index first would write them over the newly chosen entry.
    store_shown_faction();
    selected_faction_index = index;
    // Storing may have renamed the previous faction and rebuilt the list with its row current;
    // this rebuild shows the new row as the selected one.
    _refresh_faction_list();
    _panel.cards_tab()->_refresh_faction_option();
  }
  selected_faction_index = index;
  _populate_faction_editor(current_factions[static_cast<size_t>(index)]);
}

void AdminFactionsTab::_populate_faction_editor(const Dict& faction) {
  const std::string id = text::trim(dict_str(faction, "id", ""));
  _faction_id->setText(q(id));
  const I18nManager* i18n = _services.i18n;
  // Without a locale manager or an id there is no key to look up, and the field is left empty.
  _faction_name->setText(i18n && !id.empty() ? q(i18n->get_text_in(_text_language, key_of(NAME_KEY, id))) : "");
  _faction_lore->setPlainText(i18n && !id.empty() ? q(i18n->get_text_in(_text_language, key_of(LORE_KEY, id))) : "");
  // An entry without the key counts as selectable; collecting it from the editor writes the key
  // out.
  _faction_selectable->setChecked(dict_bool(faction, "selectable", true));
}

// Builds the entry from the fields but takes the id from the stored entry, never from the id
// field; a typed id gets in only through commit_faction_id. As a side effect the name and lore go
// into the locale tables. Callers make sure the index is -1 or inside the list.
Dict AdminFactionsTab::_collect_faction_from_ui() {
  // Keys the editor has no field for (the colour the art tools read) stay.
  Dict entry = selected_faction_index >= 0 ? current_factions[static_cast<size_t>(selected_faction_index)]
                                           : Dict::object();
  const std::string id = text::trim(dict_str(entry, "id", ""));
  // Without an id the keys would belong to no faction, so the texts are not written.
  if (!id.empty()) {
    _loc_set(key_of(NAME_KEY, id), trimmed(_faction_name->text()));
    _loc_set(key_of(LORE_KEY, id), trimmed(_faction_lore->toPlainText()));
  }
  entry["id"] = id;
  entry["selectable"] = _faction_selectable->isChecked();
  return entry;
}

// Brings the working copy up to date with the editor; it runs before the selection moves, before a
// new entry is added and before saving. With nothing selected it does nothing.
void AdminFactionsTab::store_shown_faction() {
  if (selected_faction_index < 0 || selected_faction_index >= static_cast<int>(current_factions.size())) return;
  // An id typed but not yet committed is committed first (or put back).
  const std::string typed = trimmed(_faction_id->text());
  if (typed != faction_id_at(selected_faction_index) && !commit_faction_id(selected_faction_index, typed))
    _faction_id->setText(q(faction_id_at(selected_faction_index)));
  // After a rename the entry already holds the new id, so this second collection writes the texts
  // under the new keys.
  current_factions[static_cast<size_t>(selected_faction_index)] = _collect_faction_from_ui();
}

void AdminFactionsTab::_clear_faction_editor() {
  _faction_id->clear();
  _faction_name->clear();
  _faction_lore->clear();
  _faction_selectable->setChecked(true);
}

void AdminFactionsTab::_on_create_new_faction() {
  // Must run before the index moves to the new entry, or the old faction's fields would be lost
  // when the editor is filled.
  store_shown_faction();
  Dict entry = Dict::object();
  // The number handed over is one past the current count: with three factions it is 4, and the new
  // entry then sits at index 3.
  entry["id"] = first_free_id(current_factions, "new_faction_%s", current_factions.size() + 1);
  entry["selectable"] = true;
  current_factions.push_back(entry);
  selected_faction_index = static_cast<int>(current_factions.size()) - 1;
  _refresh_faction_list();
  _panel.cards_tab()->_refresh_faction_option();
  _populate_faction_editor(entry);
  _set_status(QString("Created new faction at index %1.").arg(selected_faction_index));
}

void AdminFactionsTab::_on_delete_faction() {
  if (selected_faction_index < 0 || selected_faction_index >= static_cast<int>(current_factions.size())) {
    _set_status("No faction selected to delete.");
    return;
  }
  // Only the working copy loses the entry here; the file follows at the next save.
  current_factions.erase(current_factions.begin() + selected_faction_index);
  // Reset before anything is refreshed: the index now belongs to the following faction, or to
  // none, and storing the leftover fields would overwrite that one.
  selected_faction_index = -1;
  _refresh_faction_list();
  _panel.cards_tab()->_refresh_faction_option();
  _clear_faction_editor();
  _set_status("Deleted faction.");
}

bool AdminFactionsTab::_save_factions_to_json() {
  // Takes in what is still in the fields, including an id not yet committed, so that the id check
  // sees the final list.
  store_shown_faction();
  const QString fault = id_fault(current_factions, "Faction");
  if (!fault.isEmpty()) {
    _set_status(QString("Factions not saved: %1.").arg(fault));
    return false;
  }
  // Written from a staged copy: the running catalogue takes the list only
  // once it is on disk, so a failed write leaves the game as it was.
  FactionDatabase staged = _services.factions ? *_services.factions : FactionDatabase{};
  staged.set_factions(current_factions);
  if (!staged.save_to_json(content_file(AdminPanel::FACTIONS_PATH))) {
    _set_status(QString("Failed to save factions (editor-only for %1/).").arg(q(_services.content_root)));
    return false;
  }
  if (_services.factions) _services.factions->set_factions(current_factions);
  if (_services.version) _services.version->clear_cache();
  // Reached only when the faction file was written; after a failed write the edited texts stay in
  // memory.
  _save_locales();
  _panel.cards_tab()->_refresh_faction_option();
  // Rows take their names from the catalogue, which has just received the new list.
  _refresh_faction_list();
  _set_status(QString("Saved %1 factions to JSON.").arg(staged.all_factions().size()));
  return true;
}
