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
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_services.h"
#include "screens/admin/card_choices.h"
#include "screens/card/card_art_manager.h"

class AdminCardArtEntry;
class BalanceTableTab;
class CardEditor;
class CardUI;
class CardTextEditor;
class QBoxLayout;
class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QComboBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class HeroSkillEditorRow;
class WheelGuard;
class QListWidget;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTabWidget;
class TranslationRun;
class UIAssetEditorRow;
class QVBoxLayout;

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
  bool heroes_changed() const;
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
  // The list row of the card at index (-1: not listed), and the card of a row (-1: a header).
  int card_row_of(int index) const;
  int card_index_of_row(int row) const;
  // The name the list shows: the text language's, else the interface's, else card_name.
  QString card_display_name(const Dict& card) const;
  CardEditor* card_editor() const { return _card_editor; }
  CardUI* card_preview() const { return _card_preview; }
  QLabel* card_art_status() const { return _card_art_status; }
  QPushButton* card_upload_button() const { return _card_upload; }
  QPushButton* card_generate_button() const { return _card_generate; }

  // Shared labelled-field builders: each adds its row to the column and names the control.
  QLineEdit* _add_line_field(QBoxLayout* parent, const QString& label, const QString& name);
  QPlainTextEdit* _add_text_field(QBoxLayout* parent, const QString& label, const QString& name);
  QComboBox* _add_option_field(QBoxLayout* parent, const QString& label, const QString& name);

  // Factions.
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
  // Renames the faction at index, moving its texts of every language;
  // refused (false, nothing changed) for an empty id or one in use.
  bool commit_faction_id(int index, const std::string& new_id);
  // The card editor's faction picker.
  void _refresh_faction_option();
  std::string _get_selected_faction_id() const;
  void _select_faction_option(const std::string& raw);
  QComboBox* faction_option() const { return _faction_option; }
  QListWidget* faction_list() const { return _faction_list; }
  QLineEdit* faction_id_field() const { return _faction_id; }
  QLineEdit* faction_name_field() const { return _faction_name; }
  QPlainTextEdit* faction_lore_field() const { return _faction_lore; }
  QCheckBox* faction_selectable_box() const { return _faction_selectable; }

  // Heroes.
  void _load_heroes_from_json();
  // Stores the shown hero and writes the hero file; true when it wrote.
  bool _save_heroes_to_json();
  void _on_create_new_hero();
  void _on_hero_selected(int index);
  void _populate_hero_editor(const Dict& hero);
  Dict _collect_hero_from_ui();
  void _clear_hero_editor();
  void _refresh_hero_list();
  bool commit_hero_id(int index, const std::string& new_id);
  static Dict _normalize_tier_skills(const Dict& raw_tier, int tier_cost, const std::string& hero_id,
                                     const std::string& tier_key);
  static Dict _make_default_hero_skills(const std::string& hero_id);
  static Dict _make_default_skill(const std::string& skill_type, int cost, const std::string& skill_id);
  // Portraits: the preview, and generation into the user art folder.
  static constexpr const char* HERO_PORTRAIT_DIR = "assets/images/heroes/";
  static constexpr const char* USER_PORTRAIT_DIR = "arts/heroes/";
  void _refresh_hero_art_preview();
  void _on_hero_generate_image();
  QString hero_portrait_prompt(const std::string& hero_id) const;
  bool generating_hero_portrait() const { return _generating_hero_portrait; }
  QLabel* hero_art_status() const { return _hero_art_status; }
  QPushButton* hero_generate_button() const { return _hero_generate; }
  QListWidget* hero_list() const { return _hero_list; }
  QLineEdit* hero_id_field() const { return _hero_id; }
  QLineEdit* hero_name_field() const { return _hero_name; }
  QPlainTextEdit* hero_description_field() const { return _hero_description; }
  QSpinBox* hero_health_field() const { return _hero_health; }
  const std::vector<HeroSkillEditorRow*>& hero_skill_rows() const { return _hero_skill_rows; }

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
  // The run of the translation tool; its finished signal reaches the panel first.
  TranslationRun* translation_run() const { return _run; }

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
  static constexpr const char* APPLY_RULES_TOOLTIP =
      "No match runs while the editor is open: the next match reads the saved rules (Save Rules to JSON).";
  QPushButton* apply_rules_button() const { return _apply_rules; }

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

  // The UI Assets tab: the card-face flags and feedback link, then one row per asset key.
  static constexpr const char* STORY_EXPORT_SETTINGS = "CMakeLists.txt";
  QWidget* _build_ui_assets_tab();
  void _populate_ui_asset_rows();
  void _add_card_face_settings_section();
  void _add_ui_asset_category(const QString& title_text, const Dict& entries);
  std::vector<UIAssetEditorRow*> ui_asset_rows() const;
  UIAssetEditorRow* ui_asset_row(const QString& key) const;
  QLineEdit* feedback_url_field() const { return _feedback_url; }

  // "Back to Menu": saves what changed, then hands over to the main menu;
  // a failed card save keeps the panel open with the error shown.
  void go_back();

  // Where the packaged file of a relative path lies.
  std::string content_file(const std::string& relative) const;

  QTabWidget* tabs() const { return _tabs; }
  BalanceTableTab* balance_tab() const { return _balance; }
  const AdminServices& services() const { return _services; }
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

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_layout();
  void connect_generation();
  void place_settings(bool narrow);
  QWidget* build_cards_page();
  QWidget* _build_art_tab();
  QWidget* _build_game_rules_tab();
  QSpinBox* _add_rules_spin_row(QBoxLayout* parent, const QString& label, const QString& name, int min, int max, int value);
  Dict _rules_edits() const;
  bool _save_tournament_spectators();
  void _build_art_batch(int token, size_t from);
  bool art_tab_showing() const;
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
  std::vector<Dict> _saved_heroes;  // the heroes as the file holds them
  Dict _shown_hero_form;            // the shown hero as the editor first read it
  bool _cards_unreadable = false;
  bool _entered = false;
  bool _filling_list = false;

  static constexpr int NARROW_WIDTH = 900;
  // Pages whose list goes above the editor in a narrow window, and editors
  // whose image column goes above their fields there.
  std::vector<QBoxLayout*> _narrow_stacks;
  std::vector<QBoxLayout*> _narrow_sides;
  // Lays a page's list and editor out this way and keeps it so as the window changes.
  QBoxLayout* stacking_layout(QWidget* page);
  QBoxLayout* stacking_sides();
  void place_for_width();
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
  CardEditor* _card_editor = nullptr;
  CardUI* _card_preview = nullptr;
  QLabel* _card_art_status = nullptr;
  QPushButton* _card_upload = nullptr;
  QPushButton* _card_generate = nullptr;
  std::vector<int> _card_row_index;  // per list row: its card's index, -1 for a faction header
  bool _suspend_card_preview = false;
  QWidget* build_card_image_column();
  TranslationRun* _run = nullptr;
  BalanceTableTab* _balance = nullptr;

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

  // The UI Assets tab.
  QPointer<QWidget> _ui_asset_list;
  QVBoxLayout* _ui_asset_layout = nullptr;
  QLineEdit* _feedback_url = nullptr;

  // The Game Rules tab.
  std::map<QString, QSpinBox*> _rules_spins;
  QLineEdit* _balance_version = nullptr;
  QCheckBox* _mirror_heroes = nullptr;
  QCheckBox* _rate_vs_bots = nullptr;
  QDoubleSpinBox* _bot_weight = nullptr;
  QDoubleSpinBox* _humans_share = nullptr;
  QPushButton* _load_rules = nullptr;
  QPushButton* _save_rules = nullptr;
  QPushButton* _apply_rules = nullptr;
  QWidget* build_factions_page();
  QWidget* build_heroes_page();
  void store_shown_faction();
  // force: the editor's form even when nothing was edited (Save).
  void store_shown_hero(bool force = false);
  std::string faction_id_at(int index) const;
  std::string hero_id_at(int index) const;
  // Moves the texts of every language from one id's keys to another's.
  void move_texts(const std::vector<const char*>& patterns, const std::string& from, const std::string& to);
  // Why a list cannot be saved (an empty or repeated id, naming the entry); "" when it can.
  static QString id_fault(const std::vector<Dict>& entries, const QString& what);
  // pattern with the first number from `from` on that no entry uses as id.
  static std::string first_free_id(const std::vector<Dict>& entries, const char* pattern, size_t from);
  void add_skill_row(const std::string& tier_key, const Dict& skill, const std::vector<CardChoice>& cards);

  QComboBox* _faction_option = nullptr;
  QListWidget* _faction_list = nullptr;
  QLineEdit* _faction_id = nullptr;
  QLineEdit* _faction_name = nullptr;
  QPlainTextEdit* _faction_lore = nullptr;
  QCheckBox* _faction_selectable = nullptr;
  bool _filling_factions = false;

  QListWidget* _hero_list = nullptr;
  QLineEdit* _hero_id = nullptr;
  QLineEdit* _hero_name = nullptr;
  QPlainTextEdit* _hero_description = nullptr;
  QSpinBox* _hero_health = nullptr;
  std::vector<std::pair<std::string, QBoxLayout*>> _hero_tier_containers;
  std::vector<HeroSkillEditorRow*> _hero_skill_rows;
  bool _suspend_hero_preview = false;
  bool _generating_hero_portrait = false;
  QLabel* _hero_preview = nullptr;
  QLabel* _hero_art_status = nullptr;
  QLabel* _hero_art_note = nullptr;
  QPushButton* _hero_generate = nullptr;
  QWidget* build_hero_image_column();
  bool _filling_heroes = false;
  // Keeps the wheel that scrolls the hero editor from changing its fields.
  WheelGuard* _hero_wheel_guard = nullptr;
  // The effect scenes offered by the skill rows, read once per hero shown.
  std::shared_ptr<const std::vector<std::string>> _hero_effects;
};
