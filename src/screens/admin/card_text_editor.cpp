/*
 * Builds the form for a card's texts and reports typing in it through one shared handler, which
 * refreshes the lore counter and then raises edited(). Filling from code goes through set_texts,
 * which holds _filling so the handler stays quiet. The getters trim on reading and leave the
 * fields as typed.
 */
#include "screens/admin/card_text_editor.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "screens/card/card_preview_popup.h"

namespace {

// Counts code points, not UTF-16 units: an emoji that QString::size() counts as 2 is 1 here.
// Trimming matches what lore() returns.
int characters(const QString& text) { return static_cast<int>(text.trimmed().toUcs4().size()); }

}  // namespace

CardTextEditor::CardTextEditor(QWidget* parent) : QWidget(parent) {
  setObjectName("CardTextEditor");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  // Long labels take a line of their own in a narrow editor.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  _name = new QLineEdit(this);
  _name->setObjectName("CardNameField");
  form->addRow("name", _name);
  _lore = new QPlainTextEdit(this);
  _lore->setObjectName("CardLoreField");
  _lore->setTabChangesFocus(true);
  _lore->setMinimumHeight(70);
  form->addRow("Lore (key card.<id>.lore)", _lore);
  _counter = new QLabel(this);
  _counter->setObjectName("LoreCounter");
  form->addRow("", _counter);
  _override = new QPlainTextEdit(this);
  _override->setObjectName("CardOverrideField");
  _override->setTabChangesFocus(true);
  _override->setMinimumHeight(56);
  form->addRow("Rules text override (empty = generated)", _override);
  _rules = new QLabel(this);
  _rules->setObjectName("GeneratedRules");
  _rules->setWordWrap(true);
  // Keeps markup-like characters in the rules visible instead of letting the label detect rich
  // text.
  _rules->setTextFormat(Qt::PlainText);
  form->addRow("Generated rules text", _rules);

  auto changed = [this] {
    if (_filling) return;
    refresh_counter();
    Q_EMIT edited();
  };
  // textEdited ignores setText, but the textChanged of the two boxes below also fires on
  // setPlainText, hence the _filling check.
  connect(_name, &QLineEdit::textEdited, this, changed);
  connect(_lore, &QPlainTextEdit::textChanged, this, changed);
  connect(_override, &QPlainTextEdit::textChanged, this, changed);
  refresh_counter();
}

void CardTextEditor::set_texts(const QString& name, const QString& lore, const QString& rules_override) {
  _filling = true;
  _name->setText(name);
  _lore->setPlainText(lore);
  _override->setPlainText(rules_override);
  _filling = false;
  // The handler returned early during the fill, so the counter is brought up to date here.
  refresh_counter();
}

QString CardTextEditor::name() const { return _name->text().trimmed(); }
QString CardTextEditor::lore() const { return _lore->toPlainText().trimmed(); }
QString CardTextEditor::rules_override() const { return _override->toPlainText().trimmed(); }

// The label is not wired to the handler, so setting it raises no edited().
void CardTextEditor::set_generated_rules(const QString& text) { _rules->setText(text); }

// Read-only stops typing only; set_texts still replaces the contents.
void CardTextEditor::set_locked(bool locked) {
  _name->setReadOnly(locked);
  _lore->setReadOnly(locked);
  _override->setReadOnly(locked);
}

QString CardTextEditor::lore_count_text(const QString& lore) {
  return QString("%1 / %2 characters").arg(characters(lore)).arg(CardPreviewPopup::LORE_CHAR_LIMIT);
}

// A lore of exactly the limit is not over it.
bool CardTextEditor::lore_over_limit(const QString& lore) { return characters(lore) > CardPreviewPopup::LORE_CHAR_LIMIT; }

void CardTextEditor::refresh_counter() {
  const QString lore = _lore->toPlainText();
  _counter->setText(lore_count_text(lore));
  // A longer lore is still accepted; the colour only warns.
  // (a style sheet, so the theme's own sheet cannot paint over it).
  const QColor colour = lore_over_limit(lore) ? COUNTER_OVER : COUNTER_OK;
  _counter->setStyleSheet(QString("color: %1;").arg(colour.name()));
}
