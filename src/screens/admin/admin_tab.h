#pragma once
// What every tab of the content editor shares through its panel: the working
// copies of the cards, factions and heroes, the status line, the text
// language and its locale edits, the file paths of the content root, the
// window-width stacking and the labelled-field builders. A tab builds its
// page and keeps its own widgets; the panel hosts the pages.
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_services.h"

class AdminPanel;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class AdminTab : public QObject {
  Q_OBJECT
 public:
  explicit AdminTab(AdminPanel& panel);

  // Shared labelled-field builders: each adds its row to the column and names the control.
  static QLineEdit* _add_line_field(QBoxLayout* parent, const QString& label, const QString& name);
  static QPlainTextEdit* _add_text_field(QBoxLayout* parent, const QString& label, const QString& name);
  static QComboBox* _add_option_field(QBoxLayout* parent, const QString& label, const QString& name);

 protected:
  AdminPanel& _panel;
  const AdminServices& _services;
  std::vector<Dict>& current_cards;
  int& selected_card_index;
  std::vector<Dict>& current_factions;
  int& selected_faction_index;
  std::vector<Dict>& current_heroes;
  int& selected_hero_index;
  const std::string& _text_language;

  void _set_status(const QString& message);
  QString status_text() const;
  void _loc_set(const std::string& key, const std::string& value);
  void _save_locales();
  bool confirm(const QString& question);
  std::string content_file(const std::string& relative) const;
  QBoxLayout* stacking_layout(QWidget* page);
  QBoxLayout* stacking_sides();
  // Moves the texts of every language from one id's keys to another's.
  void move_texts(const std::vector<const char*>& patterns, const std::string& from, const std::string& to);
  // Why a list cannot be saved (an empty or repeated id, naming the entry); "" when it can.
  static QString id_fault(const std::vector<Dict>& entries, const QString& what);
  // pattern with the first number from `from` on that no entry uses as id.
  static std::string first_free_id(const std::vector<Dict>& entries, const char* pattern, size_t from);
};
