#pragma once
// The elements of an elemental card as a row of small round chips, each in
// the element's colour with its art or glyph. Static functions only.
#include <QColor>
#include <QString>
#include <QWidget>
#include <string>

class I18nManager;

// A row made by make_row: its elements and whether it is detailed.
class SigilRow : public QWidget {
  Q_OBJECT
 public:
  explicit SigilRow(QWidget* parent = nullptr) : QWidget(parent) {}
  std::vector<std::string> elements;
  bool detailed = false;
  int chip_side = 0;
};

class ElementalSigils {
 public:
  ElementalSigils() = delete;
  static std::string base_card(const std::string& element);  // "" outside the table
  static QColor color_of(const std::string& element);         // white outside the table
  static QString glyph_of(const std::string& element);        // "?" outside the table
  // Names read from the texts given ("" without them).
  static QString element_name(const std::string& element, const I18nManager* i18n);
  static QString names_text(const std::string& card_id, const I18nManager* i18n);
  static SigilRow* make_row(const std::string& card_id, bool detailed = false, QWidget* parent = nullptr);
  static void fit_row(SigilRow* row, int card_width);
};
