#pragma once
// The objectives of a story battle on the match screen: a title and one
// marked, coloured row per line it is given. It decides nothing itself and
// lets every pointer event through to the board.
#include <QWidget>
#include <string>
#include <vector>

#include "services/match/story_objective_lines.h"

class QVBoxLayout;

class StoryObjectivesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StoryObjectivesPanel(const QString& title, QWidget* parent = nullptr);
  void show_lines(const std::vector<ObjectiveLine>& lines);
  // The mark and colour of a state.
  static QString mark_of(const std::string& state);
  static QColor color_of(const std::string& state);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _title;
  QVBoxLayout* _rows = nullptr;
  QWidget* _glass = nullptr;
};
