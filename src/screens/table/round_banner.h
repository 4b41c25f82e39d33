#pragma once
// The one-line banner at the top centre of the table: round, phase and next
// step, with a small gold diamond between each two shown parts.
#include <QWidget>

class QLabel;

class RoundBanner : public QWidget {
  Q_OBJECT
 public:
  static constexpr int FONT_PX = 11;
  static constexpr int PART_GAP = 12;
  static constexpr int DIAMOND_PX = 5;

  explicit RoundBanner(QWidget* parent = nullptr);
  void show_state(const QString& round_text, const QString& phase_text, const QString& next_text);

  QLabel* round_label() const { return _round; }
  QLabel* phase_label() const { return _phase; }
  QLabel* next_label() const { return _next; }
  QWidget* first_diamond() const { return _d1; }
  QWidget* second_diamond() const { return _d2; }

 private:
  QLabel* _round = nullptr;
  QLabel* _phase = nullptr;
  QLabel* _next = nullptr;
  QWidget* _d1 = nullptr;
  QWidget* _d2 = nullptr;
};
