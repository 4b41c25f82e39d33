#pragma once
// The Factions / Races tab: the faction list and the editor of one faction's
// id, texts in the text language and whether players may pick it; writes the
// faction file.
#include <QString>
#include <string>

#include "core/dict.h"
#include "screens/admin/admin_tab.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

class AdminFactionsTab : public AdminTab {
  Q_OBJECT
 public:
  explicit AdminFactionsTab(AdminPanel& panel);

  QWidget* build_factions_page();

  void _load_factions_into_editor();
  // Stores the shown faction and writes the faction file; true when it wrote.
  bool _save_factions_to_json();
  void _on_create_new_faction();
  void _on_delete_faction();
  void _on_faction_selected(int index);
  void _populate_faction_editor(const Dict& faction);
  Dict _collect_faction_from_ui();
  void _clear_faction_editor();
  void _refresh_faction_list();
  void store_shown_faction();
  // Renames the faction at index, moving its texts of every language;
  // refused (false, nothing changed) for an empty id or one in use.
  bool commit_faction_id(int index, const std::string& new_id);
  QListWidget* faction_list() const { return _faction_list; }
  QLineEdit* faction_id_field() const { return _faction_id; }
  QLineEdit* faction_name_field() const { return _faction_name; }
  QPlainTextEdit* faction_lore_field() const { return _faction_lore; }
  QCheckBox* faction_selectable_box() const { return _faction_selectable; }

 private:
  std::string faction_id_at(int index) const;

  QListWidget* _faction_list = nullptr;
  QLineEdit* _faction_id = nullptr;
  QLineEdit* _faction_name = nullptr;
  QPlainTextEdit* _faction_lore = nullptr;
  QCheckBox* _faction_selectable = nullptr;
  bool _filling_factions = false;
};
