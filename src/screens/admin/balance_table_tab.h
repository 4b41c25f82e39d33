#pragma once
// The Balance tab of the admin panel: every card of the panel's working copy
// as one row of a sortable, filterable table beside the balance simulation
// report (docs/balance_report.json, made by quorval-balance). The economy
// columns and the keywords are edited in place straight into the panel's
// cards; the tab keeps only its baseline (the cards as they stood at the last
// reload), marks each cell that differs from it, counts the changed cards,
// saves through the panel's card writer and can put the cards back.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "core/dict.h"

class AdminPanel;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class BalanceTableTab : public QWidget {
  Q_OBJECT
 public:
  struct Column {
    const char* field;
    const char* title;
    int min_width;
  };
  enum Col { ID, NAME, FACTION, TIER, COST, BLOOD, ATK, HP, KEYWORDS, ABILITIES, XP, COPIES, SOLD, TOTAL, SPG, WIN, PICK, SAMPLE };
  static inline const Column COLUMNS[] = {
      {"id", "Id", 96},           {"name", "Name", 140},           {"faction", "Faction", 80},
      {"tier", "Tier", 44},       {"cost", "Cost", 44},            {"blood_cost", "Blood", 48},
      {"attack", "Atk", 44},      {"health", "HP", 44},            {"keywords", "Keywords", 110},
      {"abilities", "Abilities", 180}, {"xp_bounty", "XP", 44},    {"copies_per_player", "Copies", 52},
      {"sold", "Sold", 48},       {"stat_total", "Total", 48},     {"stats_per_gold", "Stats/g", 56},
      {"win_rate", "Win%", 52},   {"pick_rate", "Pick%", 52},      {"sample", "N", 44}};
  static constexpr int COLUMN_COUNT = sizeof(COLUMNS) / sizeof(COLUMNS[0]);

  static constexpr int ABILITY_SHORT_LIMIT = 56;
  static constexpr int FONT_SIZE = 13;
  static constexpr int ROW_HEIGHT = 22;
  static constexpr int DEFAULT_MAX_TIER = 6;
  static constexpr int NARROW_WIDTH = 900;
  static constexpr const char* REPORT_PATH = "docs/balance_report.json";
  static constexpr const char* NO_REPORT_HINT = "no simulation report yet — run quorval-balance";
  static constexpr const char* SAVED_HINT =
      "Data version changed — rebuild the client and deploy the server from the same commit; "
      "bump Balance Version (Game Rules tab) for a balance change.";
  static QColor dirty_bg() { return QColor::fromRgbF(0.42f, 0.34f, 0.12f, 0.55f); }
  static QColor muted() { return QColor::fromRgbF(0.55f, 0.58f, 0.62f, 1.0f); }
  static QColor hint_colour() { return QColor::fromRgbF(0.85f, 0.75f, 0.35f, 1.0f); }

  // The balance-relevant part of one card, for the baseline and change marks.
  struct Snapshot {
    int tier = 1;
    int cost = 0;
    int blood_cost = 0;
    int attack = 0;
    int health = 1;
    int xp_bounty = 10;
    int copies_per_player = 5;
    bool not_sold_in_tavern = false;
    std::vector<std::string> tags;
    bool operator==(const Snapshot&) const = default;
    int value_of(int column) const;
  };
  static Snapshot snapshot_of(const Dict& card);

  explicit BalanceTableTab(QWidget* parent = nullptr);
  ~BalanceTableTab() override;

  // Once, when every tab page exists: takes the panel, reads the max tier
  // and the report, builds the controls and reloads.
  void setup(AdminPanel* panel);
  // A new baseline from the panel's cards, the faction list refilled, the table redrawn.
  void reload_from_host();
  // Cards with an id and a baseline whose balance part differs from it.
  int unsaved_count() const;
  // Names and rules texts again, after the editor's text language changed.
  void texts_changed() { rebuild_table(); }
  void save();
  void revert();

  int max_tier() const { return _max_tier; }
  bool report_stale() const { return _stale; }
  QTreeWidget* table() const { return _table; }
  QComboBox* faction_box() const { return _faction_box; }
  QComboBox* tier_box() const { return _tier_box; }
  QLineEdit* search_field() const { return _search; }
  QCheckBox* consumables_box() const { return _consumables; }
  QLabel* counter_label() const { return _counter; }
  QLabel* report_line() const { return _report_line; }
  QLabel* hint_line() const { return _hint_line; }
  QPushButton* save_button() const { return _save; }
  QPushButton* revert_button() const { return _revert; }
  QFrame* keyword_popup() const { return _popup; }
  QCheckBox* keyword_box(const std::string& key) const;
  // The row of a card id; nullptr when it is not shown.
  QTreeWidgetItem* row_of(const std::string& id) const;
  // The ids of the rows shown, top to bottom.
  std::vector<std::string> shown_ids() const;
  void open_keyword_popup(int card_index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct RowFacts;
  void build_controls();
  int read_max_tier() const;
  void load_report();
  void take_baseline();
  void refill_factions();
  void rebuild_table();
  void update_chrome();
  void set_titles();
  void fit_columns();
  RowFacts facts_of(const Dict& card) const;
  std::vector<int> sorted_indices() const;
  void fill_cell(QTreeWidgetItem* item, int column, const Dict& card, const RowFacts& facts);
  void fill_row(QTreeWidgetItem* item, const Dict& card);
  void write_field(int card_index, const std::string& field, const Dict& value);
  void refresh_derived_cells(const std::string& card_id);
  void apply_row_dirty_style(const std::string& card_id);
  void on_item_edited(QTreeWidgetItem* item, int column);
  void on_header_clicked(int column);
  void on_keyword_toggled();
  int first_index_of(const std::string& id) const;
  const Dict* report_row(const std::string& id) const;

  QPointer<AdminPanel> _host;
  bool _built = false;
  std::map<std::string, Snapshot> _baseline;
  std::map<std::string, Dict> _report_rows;
  std::string _report_date;
  int _report_matches = 0;
  std::string _report_label;
  std::string _report_content_version;
  bool _stale = false;
  std::string _sort_field = "id";
  bool _ascending = true;
  std::string _faction_filter;
  int _tier_filter = -1;
  QString _search_text;
  bool _show_consumables = false;
  int _max_tier = DEFAULT_MAX_TIER;
  std::map<std::string, QTreeWidgetItem*> _rows;
  int _popup_card = -1;
  bool _muted = false;

  QBoxLayout* _bar = nullptr;
  QComboBox* _faction_box = nullptr;
  QComboBox* _tier_box = nullptr;
  QLineEdit* _search = nullptr;
  QCheckBox* _consumables = nullptr;
  QLabel* _counter = nullptr;
  QPushButton* _save = nullptr;
  QPushButton* _revert = nullptr;
  QLabel* _report_line = nullptr;
  QLabel* _hint_line = nullptr;
  QTreeWidget* _table = nullptr;
  QFrame* _popup = nullptr;
  std::vector<QCheckBox*> _keyword_boxes;
};
