#pragma once
// The content editor: one full-screen screen, built only into editor builds
// and opened only in an editor run. It holds working copies of the cards,
// factions and heroes for all its tabs, writes the packaged files of the
// content root it was given on explicit saves (then reloads the running
// catalogues and forgets the content version), edits the display texts one
// language at a time into the locale tables, and runs the translation tool.
// Every operation reports in the one status line and in the log.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"
#include "ui/admin/admin_services.h"
#include "ui/card/card_art_manager.h"

class AdminCardArtEntry;
class CardTextEditor;
class QBoxLayout;
class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QComboBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTabWidget;
class TranslationRun;

class AdminPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* CARDS_PATH = "data/cards.json";
  static constexpr const char* FACTIONS_PATH = "data/factions.json";
  static constexpr const char* HEROES_PATH = "data/heroes.json";
  static constexpr const char* RULES_PATH = "data/rules.json";
  static constexpr const char* TOURNAMENTS_PATH = "data/tournaments.json";
  static inline const char* const TAB_TITLES[] = {"Cards",  "Balance",   "Card Art", "Factions / Races",
                                                 "Heroes", "UI Assets", "Game Rules"};
  static inline const char* const BACKEND_LABELS[] = {"Auto (cloud→local)", "Cloud only", "Local SD only"};
  static inline const char* const BACKEND_IDS[] = {"auto", "cloud", "local"};
  static constexpr const char* TRANSLATE_TOOLTIP =
      "Runs quorval-translate through the translation service of art_settings.cfg [translation] "
      "(its key, stored for that host, goes only into the tool's environment): fills missing / "
      "outdated keys of every language.";

  explicit AdminPanel(const AdminServices& services, QWidget* parent = nullptr);
  ~AdminPanel() override;

  // Working copies shared by the tabs.
  std::vector<Dict> current_cards;
  int selected_card_index = -1;
  std::vector<Dict> current_factions;
  int selected_faction_index = -1;
  std::vector<Dict> current_heroes;
  int selected_hero_index = -1;
  // Where save_cards_json writes; "" means CARDS_PATH of the content root.
  std::string cards_json_path;

  // Status line and log ("AdminPanel: %s").
  void _set_status(const QString& message);
  QString status_text() const;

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
  // Stores the card editor into its entry (here: its texts).
  void store_edited_card();
  // Renames the card at index; its texts of every language move along.
  // Refused (false, nothing changed) for an empty id or one another card uses.
  bool commit_card_id(int index, const std::string& new_id);

  // Texts.
  const std::string& text_language() const { return _text_language; }
  const std::set<std::string>& changed_languages() const { return _changed_languages; }
  const std::string& text_owner() const { return _text_owner; }
  void _loc_set(const std::string& key, const std::string& value);
  void _save_locales();
  void _load_card_texts(const std::string& id);
  void _store_card_texts();
  void _refresh_text_helpers();
  void _on_text_language_selected(int index);
  void _on_translate_missing();
  bool translation_running() const;

  // The top bar's generation settings.
  void _on_global_api_key_changed(const QString& text);
  void _on_image_backend_selected(int index);
  void _select_image_backend_option(const QString& backend_id);

  // The rules files. merge_rules: a deep copy of existing with each edit in
  // place, objects merged key by key, arrays and plain values replaced.
  static Dict merge_rules(const Dict& existing, const Dict& edits);
  static std::string tournaments_json_text(const Dict& existing, int delay_sec, int max_per_match);
  static Dict _whole_numbers(const Dict& value);
  // The object the file holds; an empty object when it is missing, unreadable or no object.
  static Dict _read_json_dict(const std::string& path);
  // The five tavern cost rows (tiers 1->2 .. 5->6) of a stored cost list, and
  // the six-entry list saved from the rows.
  static std::vector<int> _cost_rows_of(const Dict& stored);
  static std::vector<int> _costs_of_rows(const std::vector<int>& rows);

  // The Game Rules tab over data/rules.json and the tournaments file.
  std::string tournaments_json_path = TOURNAMENTS_PATH;
  // quietly: at the panel's opening, where the card load's status stays.
  void _load_rules_from_json(bool quietly = false);
  // True when the rules file was written.
  bool _save_rules_to_json();
  QSpinBox* rules_spin(const QString& name) const;
  QLineEdit* balance_version_field() const { return _balance_version; }
  QCheckBox* mirror_heroes_check() const { return _mirror_heroes; }
  QCheckBox* rate_vs_bots_check() const { return _rate_vs_bots; }
  QPushButton* load_rules_button() const { return _load_rules; }
  QPushButton* save_rules_button() const { return _save_rules; }

  // The Card Art tab: its generation settings, one card's art and bulk runs.
  void _on_api_key_changed(const QString& text);
  void _on_model_selected(int index);
  void _on_custom_model_changed(const QString& text);
  void _on_sd_api_url_changed(const QString& text);
  void _on_sd_checkpoint_changed(const QString& text);
  void _select_model_option(const QString& model_id);
  void _sync_api_keys_to_generators();
  void _apply_openrouter_settings();
  void _generate_card_image(const QString& card_id);
  void _start_bulk(bool overwrite);
  void _on_cancel_bulk();
  void _on_art_generated(const QString& card_id, const ArtTexture& texture);
  void _on_generation_failed(const QString& card_id, const QString& message);
  void _on_ai_generator_failed(const QString& message);
  void _on_ai_generator_fallback(const QString& message);
  void _on_bulk_progress(int current, int total, const QString& card_id, const QString& message);
  void _on_bulk_finished(int success_count, int fail_count);

  // The card art list, built a few rows per frame.
  static constexpr int _ART_ENTRIES_PER_FRAME = 8;
  void _request_art_entries_rebuild();
  void _rebuild_art_entries();
  void _cancel_art_entries_rebuild();
  void _sync_art_entry(const Dict& card);
  void _refresh_art_entry(const QString& card_id);
  void _set_art_entry_status(const QString& card_id, const QString& message);
  void _set_art_entry_busy(const QString& card_id, bool is_busy);
  bool art_entries_stale() const { return _art_entries_stale; }
  std::vector<AdminCardArtEntry*> art_entries() const;
  AdminCardArtEntry* art_entry(const QString& card_id) const;

  QLineEdit* art_key_field() const { return _art_key; }
  QComboBox* model_box() const { return _model_box; }
  QLineEdit* custom_model_field() const { return _custom_model; }
  QLineEdit* sd_url_field() const { return _sd_url; }
  QLineEdit* sd_checkpoint_field() const { return _sd_checkpoint; }
  QLabel* art_progress_label() const { return _art_progress; }
  QPushButton* generate_missing_button() const { return _bulk_missing; }
  QPushButton* generate_all_button() const { return _bulk_all; }
  QPushButton* cancel_bulk_button() const { return _bulk_cancel; }

  // The one image-upload dialog of the card, art-list and hero columns.
  void _open_upload_dialog(const std::string& id);
  void _on_upload_file_selected(const QString& path);
  QFileDialog* upload_dialog() const { return _upload; }

  // "Back to Menu": saves what changed, then hands over to the main menu;
  // a failed card save keeps the panel open with the error shown.
  void go_back();

  // Where the packaged file of a relative path lies.
  std::string content_file(const std::string& relative) const;

  QTabWidget* tabs() const { return _tabs; }
  QPushButton* back_button() const { return _back; }
  QPushButton* translate_button() const { return _translate; }
  QComboBox* language_box() const { return _language_box; }
  QComboBox* backend_box() const { return _backend_box; }
  QLineEdit* api_key_field() const { return _api_key; }
  QListWidget* card_list() const { return _card_list; }
  QLineEdit* card_id_field() const { return _id_field; }
  CardTextEditor* text_editor() const { return _texts; }
  QPushButton* load_cards_button() const { return _load_cards; }
  QPushButton* save_cards_button() const { return _save_cards; }

 Q_SIGNALS:
  void translation_finished(int exit_code);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_layout();
  void connect_generation();
  void place_settings(bool narrow);
  QWidget* build_cards_page();
  QWidget* placeholder_page(const QString& text);
  QWidget* _build_art_tab();
  QWidget* _build_game_rules_tab();
  QSpinBox* _add_rules_spin_row(QBoxLayout* parent, const QString& label, const QString& name, int min, int max, int value);
  Dict _rules_edits() const;
  bool _save_tournament_spectators();
  void _build_art_batch(int token, size_t from);
  bool art_tab_showing() const;
  void load_factions_and_heroes();
  void rebuild_card_list();
  void fill_card_editor();
  void on_tab_changed(int index);
  void on_translation_finished(int exit_code, const QString& output);
  void set_texts_locked(bool locked);
  void store_translation_key();
  bool confirm(const QString& question);
  std::string card_id_at(int index) const;
  QString card_row_text(const Dict& card) const;

  AdminServices _services;
  std::string _text_language;
  std::set<std::string> _changed_languages;
  std::string _text_owner;
  std::string _saved_cards_text;
  bool _cards_unreadable = false;
  bool _entered = false;
  bool _filling_list = false;

  static constexpr int NARROW_WIDTH = 900;
  QBoxLayout* _cards_layout = nullptr;
  QGridLayout* _settings_grid = nullptr;
  std::vector<QWidget*> _settings_cells;
  bool _settings_narrow = false;
  QTabWidget* _tabs = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _translate = nullptr;
  QPushButton* _back = nullptr;
  QComboBox* _language_box = nullptr;
  QLineEdit* _translation_key = nullptr;
  QLineEdit* _api_key = nullptr;
  QComboBox* _backend_box = nullptr;
  QFileDialog* _upload = nullptr;
  std::string _pending_upload_id;
  QProgressBar* _progress = nullptr;
  QListWidget* _card_list = nullptr;
  QLineEdit* _id_field = nullptr;
  CardTextEditor* _texts = nullptr;
  QPushButton* _load_cards = nullptr;
  QPushButton* _save_cards = nullptr;
  TranslationRun* _run = nullptr;

  // The Card Art tab.
  QLineEdit* _art_key = nullptr;
  QComboBox* _model_box = nullptr;
  QLineEdit* _custom_model = nullptr;
  QLineEdit* _sd_url = nullptr;
  QLineEdit* _sd_checkpoint = nullptr;
  QPushButton* _bulk_missing = nullptr;
  QPushButton* _bulk_all = nullptr;
  QPushButton* _bulk_cancel = nullptr;
  QLabel* _art_progress = nullptr;
  QPointer<QWidget> _art_list;
  std::map<QString, QPointer<AdminCardArtEntry>> _art_entries;
  bool _art_entries_stale = true;
  int _art_rebuild_token = 0;

  // The Game Rules tab.
  std::map<QString, QSpinBox*> _rules_spins;
  QLineEdit* _balance_version = nullptr;
  QCheckBox* _mirror_heroes = nullptr;
  QCheckBox* _rate_vs_bots = nullptr;
  QDoubleSpinBox* _bot_weight = nullptr;
  QDoubleSpinBox* _humans_share = nullptr;
  QPushButton* _load_rules = nullptr;
  QPushButton* _save_rules = nullptr;
};
