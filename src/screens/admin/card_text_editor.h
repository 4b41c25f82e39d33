#pragma once
// The card editor's three texts in the panel's text language (name, lore and
// rules-text override), with the lore counter against the inspection popup's
// lore limit and the rules text composed from the card's keywords and
// abilities beside the override.
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CardTextEditor : public QWidget {
  Q_OBJECT
 public:
  static inline const QColor COUNTER_OVER = QColor::fromRgbF(0.95f, 0.4f, 0.35f);
  static inline const QColor COUNTER_OK = QColor::fromRgbF(0.7f, 0.75f, 0.7f);

  explicit CardTextEditor(QWidget* parent = nullptr);

  // Fills the fields without raising edited().
  void set_texts(const QString& name, const QString& lore, const QString& rules_override);
  QString name() const;
  QString lore() const;
  QString rules_override() const;
  void set_generated_rules(const QString& text);
  void set_locked(bool locked);

  // "%d / %d characters" for the trimmed lore, counted in characters.
  static QString lore_count_text(const QString& lore);
  static bool lore_over_limit(const QString& lore);

  QLineEdit* name_field() const { return _name; }
  QPlainTextEdit* lore_field() const { return _lore; }
  QPlainTextEdit* override_field() const { return _override; }
  QLabel* lore_counter() const { return _counter; }
  QLabel* generated_rules() const { return _rules; }

 Q_SIGNALS:
  // A field was changed by the admin.
  void edited();

 private:
  void refresh_counter();

  QLineEdit* _name = nullptr;
  QPlainTextEdit* _lore = nullptr;
  QPlainTextEdit* _override = nullptr;
  QLabel* _counter = nullptr;
  QLabel* _rules = nullptr;
  bool _filling = false;
};
