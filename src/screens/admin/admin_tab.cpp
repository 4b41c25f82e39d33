/*
 * Gives the editor's tabs a common base that works on the panel's own state instead of copies. The
 * constructor binds references to the panel's card, faction and hero lists, their selected indexes
 * and the text language, so a change made through one tab is at once seen by the panel and the
 * others. Status, locale, path and layout calls are passed straight on to the panel. The rest
 * builds labelled form rows and keeps entry ids usable: finding a free one, checking a list before
 * it is saved and moving the texts when an id changes.
 */
#include "screens/admin/admin_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <set>

#include "core/text.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_panel.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string key_of(const char* pattern, const std::string& id) { return text::fmt(pattern, {id}); }

}  // namespace

// The panel becomes the QObject parent and deletes the tab with itself. The bound references hold
// only while the panel lives, so a tab must not be used after it.
AdminTab::AdminTab(AdminPanel& panel)
    : QObject(&panel),
      _panel(panel),
      _services(panel.services()),
      current_cards(panel.current_cards),
      selected_card_index(panel.selected_card_index),
      current_factions(panel.current_factions),
      selected_faction_index(panel.selected_faction_index),
      current_heroes(panel.current_heroes),
      selected_hero_index(panel.selected_hero_index),
      _text_language(panel.text_language()) {}

void AdminTab::_set_status(const QString& message) { _panel._set_status(message); }
QString AdminTab::status_text() const { return _panel.status_text(); }
void AdminTab::_loc_set(const std::string& key, const std::string& value) { _panel._loc_set(key, value); }
void AdminTab::_save_locales() { _panel._save_locales(); }
bool AdminTab::confirm(const QString& question) { return _panel.confirm(question); }
std::string AdminTab::content_file(const std::string& relative) const { return _panel.content_file(relative); }
QBoxLayout* AdminTab::stacking_layout(QWidget* page) { return _panel.stacking_layout(page); }
QBoxLayout* AdminTab::stacking_sides() { return _panel.stacking_sides(); }

// ---- field builders ----

QLineEdit* AdminTab::_add_line_field(QBoxLayout* parent, const QString& label, const QString& name) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(label);
  // At least 88 px; a long label is clipped rather than squeezing the edit.
  caption->setMinimumWidth(88);
  caption->setMaximumWidth(220);
  row->addWidget(caption);
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  row->addWidget(edit, 1);
  // The caption and the edit have no parent until their row sits under a layout installed on a
  // widget, which then takes them over.
  parent->addLayout(row);
  return edit;
}

QPlainTextEdit* AdminTab::_add_text_field(QBoxLayout* parent, const QString& label, const QString& name) {
  parent->addWidget(new QLabel(label));
  auto* edit = new QPlainTextEdit;
  edit->setObjectName(name);
  edit->setWordWrapMode(QTextOption::WordWrap);
  edit->setMinimumHeight(88);
  parent->addWidget(edit);
  return edit;
}

QComboBox* AdminTab::_add_option_field(QBoxLayout* parent, const QString& label, const QString& name) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(label);
  caption->setMinimumWidth(100);
  caption->setMaximumWidth(220);
  row->addWidget(caption);
  auto* box = new QComboBox;
  box->setObjectName(name);
  // The width follows the minimum of 8 characters set below rather than the longest item, so one
  // long entry can't push the form wider.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(8);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->addWidget(box, 1);
  parent->addLayout(row);
  return box;
}

// ---- id rules shared by the edited lists ----

void AdminTab::move_texts(const std::vector<const char*>& patterns, const std::string& from, const std::string& to) {
  // The check for equal ids protects the texts: old and new key would be the same, and clearing
  // the old one would wipe what was just set.
  if (!_services.i18n || from.empty() || from == to) return;
  for (const LanguageInfo& lang : _services.i18n->languages()) {
    for (const char* pattern : patterns) {
      const std::string old_key = key_of(pattern, from);
      const std::string text = _services.i18n->get_text_in(lang.code, old_key);
      // An empty text counts as none. Skipping it keeps a text already stored under the new key
      // from being blanked, and leaves the language unmarked when nothing moves.
      if (text.empty()) continue;
      _services.i18n->set_text(lang.code, key_of(pattern, to), text);
      _services.i18n->set_text(lang.code, old_key, "");
      _panel.mark_language_changed(lang.code);
    }
  }
}

// Reports the first fault in list order, counting entries from 1: with what as "Card", an empty id
// at index 2 gives "Card 3 of the list has an empty id". Ids are compared trimmed, so "fire" and "
// fire " clash.
QString AdminTab::id_fault(const std::vector<Dict>& entries, const QString& what) {
  std::set<std::string> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string id = text::trim(dict_str(entries[i], "id", ""));
    if (id.empty()) return QString("%1 %2 of the list has an empty id").arg(what).arg(i + 1);
    if (!seen.insert(id).second) return QString("the id '%1' is used by more than one %2").arg(q(id), what.toLower());
  }
  return "";
}

// Gaps are filled first: with card_1 and card_3 taken, the pattern card_%s from 1 gives card_2.
// The pattern needs a place for the number, as a fixed text already taken would keep the loop
// running for ever.
std::string AdminTab::first_free_id(const std::vector<Dict>& entries, const char* pattern, size_t from) {
  std::set<std::string> taken;
  for (const Dict& e : entries) taken.insert(text::trim(dict_str(e, "id", "")));
  for (size_t n = from;; ++n) {
    std::string id = text::fmt(pattern, {std::to_string(n)});
    if (!taken.count(id)) return id;
  }
}
