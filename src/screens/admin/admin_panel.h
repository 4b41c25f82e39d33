#pragma once
// The content editor: one full-screen screen, built only into editor builds
// and opened only in an editor run. It hosts one page per tab, holds the
// working copies of the cards, factions and heroes the tabs share, the top
// bar (generation and translation settings, text language, Back), the one
// upload dialog and the status line. Its tabs write the packaged files of the
// content root it was given on explicit saves (then reload the running
// catalogues and forget the content version), edit the display texts one
// language at a time into the locale tables; the panel runs the translation
// tool. Every operation reports in the one status line and in the log.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_services.h"

class AdminCardArtTab;
class AdminCardsTab;
class AdminFactionsTab;
class AdminHeroesTab;
class AdminRulesTab;
class AdminUIAssetsTab;
class BalanceTableTab;
class QBoxLayout;
class QComboBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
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

  // The tabs, each building its page and keeping its widgets.
  AdminCardsTab* cards_tab() const { return _cards; }
  AdminCardArtTab* card_art_tab() const { return _art; }
  AdminFactionsTab* factions_tab() const { return _factions; }
  AdminHeroesTab* heroes_tab() const { return _heroes; }
  AdminUIAssetsTab* ui_assets_tab() const { return _ui_assets; }
  AdminRulesTab* rules_tab() const { return _rules; }
  BalanceTableTab* balance_tab() const { return _balance; }

  // Status line and log ("AdminPanel: %s").
  void _set_status(const QString& message);
  QString status_text() const;
  // A Save / Cancel question over the panel; true for Save.
  bool confirm(const QString& question);

  // Texts.
  const std::string& text_language() const { return _text_language; }
  const std::set<std::string>& changed_languages() const { return _changed_languages; }
  void _loc_set(const std::string& key, const std::string& value);
  // A text of some language changed outside _loc_set (an id's texts moved).
  void mark_language_changed(const std::string& code) { _changed_languages.insert(code); }
  void _save_locales();
  void _on_text_language_selected(int index);
  void _on_translate_missing();
  bool translation_running() const;
  // The run of the translation tool; its finished signal reaches the panel first.
  TranslationRun* translation_run() const { return _run; }

  // The top bar's generation settings.
  void _on_global_api_key_changed(const QString& text);
  void _on_image_backend_selected(int index);
  void _select_image_backend_option(const QString& backend_id);

  // The one image-upload dialog of the card, art-list and hero columns.
  void _open_upload_dialog(const std::string& id);
  void _on_upload_file_selected(const QString& path);
  QFileDialog* upload_dialog() const { return _upload; }

  // "Back to Menu": saves what changed, then hands over to the main menu;
  // a failed card save keeps the panel open with the error shown.
  void go_back();

  // Where the packaged file of a relative path lies.
  std::string content_file(const std::string& relative) const;

  // Lays a page's list and editor out this way and keeps it so as the window changes.
  QBoxLayout* stacking_layout(QWidget* page);
  QBoxLayout* stacking_sides();

  QTabWidget* tabs() const { return _tabs; }
  const AdminServices& services() const { return _services; }
  QPushButton* back_button() const { return _back; }
  QPushButton* translate_button() const { return _translate; }
  QComboBox* language_box() const { return _language_box; }
  QComboBox* backend_box() const { return _backend_box; }
  QLineEdit* api_key_field() const { return _api_key; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_layout();
  void place_settings(bool narrow);
  void on_tab_changed(int index);
  void on_translation_finished(int exit_code, const QString& output);
  void set_texts_locked(bool locked);
  void store_translation_key();

  AdminServices _services;
  std::string _text_language;
  std::set<std::string> _changed_languages;
  bool _entered = false;

  static constexpr int NARROW_WIDTH = 900;
  // Pages whose list goes above the editor in a narrow window, and editors
  // whose image column goes above their fields there.
  std::vector<QBoxLayout*> _narrow_stacks;
  std::vector<QBoxLayout*> _narrow_sides;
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
  TranslationRun* _run = nullptr;

  AdminCardsTab* _cards = nullptr;
  BalanceTableTab* _balance = nullptr;
  AdminCardArtTab* _art = nullptr;
  AdminFactionsTab* _factions = nullptr;
  AdminHeroesTab* _heroes = nullptr;
  AdminUIAssetsTab* _ui_assets = nullptr;
  AdminRulesTab* _rules = nullptr;
};
