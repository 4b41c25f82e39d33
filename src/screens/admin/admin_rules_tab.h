#pragma once
// The Game Rules tab over data/rules.json and the tournaments file: the
// numbers, the balance version and the flags, merged into what the files hold.
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/admin_tab.h"

class QBoxLayout;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class AdminRulesTab : public AdminTab {
  Q_OBJECT
 public:
  explicit AdminRulesTab(AdminPanel& panel);

  QWidget* _build_game_rules_tab();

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

  std::string tournaments_json_path = AdminPanel::TOURNAMENTS_PATH;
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

 private:
  QSpinBox* _add_rules_spin_row(QBoxLayout* parent, const QString& label, const QString& name, int min, int max, int value);
  Dict _rules_edits() const;
  bool _save_tournament_spectators();

  std::map<QString, QSpinBox*> _rules_spins;
  QLineEdit* _balance_version = nullptr;
  QCheckBox* _mirror_heroes = nullptr;
  QCheckBox* _rate_vs_bots = nullptr;
  QDoubleSpinBox* _bot_weight = nullptr;
  QDoubleSpinBox* _humans_share = nullptr;
  QPushButton* _load_rules = nullptr;
  QPushButton* _save_rules = nullptr;
  QPushButton* _apply_rules = nullptr;
};
