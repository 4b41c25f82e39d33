#pragma once
// The Cards tab: the card file (read, written, whether it changed), the card
// list grouped by faction, the card editor with its texts in the text
// language and its faction picker, and the image column with the live preview.
#include <QString>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_tab.h"

class CardEditor;
class CardTextEditor;
class CardUI;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class AdminCardsTab : public AdminTab {
  Q_OBJECT
 public:
  explicit AdminCardsTab(AdminPanel& panel);

  QWidget* build_cards_page();

  // Where save_cards_json writes; "" means CARDS_PATH of the content root.
  std::string cards_json_path;

  // The card file.
  void load_cards_json();
  // Stores the edited card and writes the card file; true when it wrote.
  // Over a card file that exists but could not be read, it asks first.
  bool save_cards_json();
  // Whether the working copy differs from what was last read or written.
  bool cards_changed() const;
  bool cards_file_unreadable() const { return _cards_unreadable; }
  static Dict _normalize_card_dict(const Dict& raw);
  static Dict _normalize_tags_array(const Dict& raw);
  void select_card(int index);
  // After the Balance tab changed entries of current_cards: the card list
  // is rebuilt and the editor filled again from the working copy.
  void notify_balance_cards_reverted();
  // Stores every field of the card editor into the selected entry, its texts
  // into the locale tables.
  void store_edited_card();
  // Renames the card at index; its texts of every language move along.
  // Refused (false, nothing changed) for an empty id or one another card uses.
  bool commit_card_id(int index, const std::string& new_id);
  // The rest of the Cards tab: the grouped list, the editor's fields, the
  // live preview and the image column.
  void _on_create_new_card();
  void _on_delete_card();
  void _clear_card_editor();
  void _refresh_card_preview();
  void rebuild_card_list();
  void fill_card_editor();
  // The list row of the card at index (-1: not listed), and the card of a row (-1: a header).
  int card_row_of(int index) const;
  int card_index_of_row(int row) const;
  // The name the list shows: the text language's, else the interface's, else card_name.
  QString card_display_name(const Dict& card) const;
  std::string card_id_at(int index) const;

  // The edited card's texts in the text language.
  const std::string& text_owner() const { return _text_owner; }
  void _load_card_texts(const std::string& id);
  void _store_card_texts();
  void _refresh_text_helpers();
  // While the translation tool runs, the texts and the card file stay as they are.
  void set_texts_locked(bool locked);

  // The card editor's faction picker.
  void _refresh_faction_option();
  std::string _get_selected_faction_id() const;
  void _select_faction_option(const std::string& raw);
  QComboBox* faction_option() const { return _faction_option; }

  CardEditor* card_editor() const { return _card_editor; }
  CardUI* card_preview() const { return _card_preview; }
  QLabel* card_art_status() const { return _card_art_status; }
  QPushButton* card_upload_button() const { return _card_upload; }
  QPushButton* card_generate_button() const { return _card_generate; }
  QListWidget* card_list() const { return _card_list; }
  QLineEdit* card_id_field() const { return _id_field; }
  CardTextEditor* text_editor() const { return _texts; }
  QPushButton* load_cards_button() const { return _load_cards; }
  QPushButton* save_cards_button() const { return _save_cards; }

 private:
  QWidget* build_card_image_column();
  QString card_row_text(const Dict& card) const;

  std::string _text_owner;
  std::string _saved_cards_text;
  bool _cards_unreadable = false;
  bool _filling_list = false;
  QListWidget* _card_list = nullptr;
  QLineEdit* _id_field = nullptr;
  CardTextEditor* _texts = nullptr;
  QPushButton* _load_cards = nullptr;
  QPushButton* _save_cards = nullptr;
  CardEditor* _card_editor = nullptr;
  CardUI* _card_preview = nullptr;
  QLabel* _card_art_status = nullptr;
  QPushButton* _card_upload = nullptr;
  QPushButton* _card_generate = nullptr;
  QComboBox* _faction_option = nullptr;
  std::vector<int> _card_row_index;  // per list row: its card's index, -1 for a faction header
  bool _suspend_card_preview = false;
};
