#pragma once
// The narrow ribbon beside a tavern row: the player's faction for the faction
// row, "general" for the shared row, blank in a story tavern.
#include <QColor>
#include <QWidget>
#include <string>

class TavernRowHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MIN_WIDTH = 24;
  explicit TavernRowHeader(QWidget* parent = nullptr);
  void set_width(int px);
  void show_faction(const std::string& faction_id);
  void show_general();
  void set_visible_content(bool visible);
  bool visible_content() const { return _content; }
  QString label() const { return _label; }
  QColor colour() const { return _colour; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QColor _colour;
  bool _content = true;
};
