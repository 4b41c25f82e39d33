// Model headers first: their Signal has a member named like Qt's Q_EMIT macro.
#include "model/data/i18n_manager.h"
#include "services/app/content_scope.h"
// (the Qt side)
#include "screens/shell/language_picker.h"

#include <QPointer>

// Fills a combo box with the languages of the localisation service and keeps it in step with that
// service. A locale reload rebuilds the entries, while a language change only moves the selection.
// The player's choice goes through on_pick to switch_language. Without a service the box stays
// empty.
LanguagePicker::LanguagePicker(QWidget* parent, I18nManager* i18n)
    : QComboBox(parent), _i18n(i18n ? i18n : ContentScope::of(parent).i18n) {
  setObjectName("LanguagePicker");
  // activated fires only for a choice by the user, so setCurrentIndex in select_current does not
  // come back here as a pick.
  connect(this, QOverload<int>::of(&QComboBox::activated), this, &LanguagePicker::on_pick);
  if (_i18n) {
    QPointer<LanguagePicker> self = this;
    _reload_id = _i18n->locale_reloaded.connect([self] {
      if (self) self->refresh();
    });
    _language_id = _i18n->language_changed.connect([self](const std::string&) {
      if (self) self->select_current();
    });
  }
  refresh();
}

LanguagePicker::~LanguagePicker() {
  // The localisation service outlives screens; leave no listener behind.
  if (_i18n) {
    _i18n->locale_reloaded.disconnect(_reload_id);
    _i18n->language_changed.disconnect(_language_id);
  }
}

void LanguagePicker::refresh() {
  clear();
  if (!_i18n) return;
  int position = 0;
  for (const auto& info : _i18n->languages()) {
    addItem(QString::fromStdString(info.name), QString::fromStdString(info.code));
    setItemData(position, position, Qt::UserRole + 1);  // the entry's id is its position
    ++position;
  }
  select_current();
}

QString LanguagePicker::code_at(int index) const { return itemData(index).toString(); }

void LanguagePicker::select_current() {
  if (!_i18n) return;
  // An unlisted code gives -1, and the selection then stays as it was.
  int i = findData(QString::fromStdString(_i18n->current_language()));
  if (i >= 0) setCurrentIndex(i);
}

void LanguagePicker::on_pick(int index) {
  if (!_i18n || index < 0) return;
  std::string code = code_at(index).toStdString();
  // Picking the language already in force switches nothing.
  if (code != _i18n->current_language()) _i18n->switch_language(code);
}
