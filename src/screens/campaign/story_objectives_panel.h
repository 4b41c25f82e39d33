#pragma once
// The objectives of a story battle on the match screen: a title and one
// marked, coloured row per line it is given. It decides nothing itself and
// lets every pointer event through to the board.
#include <QWidget>
#include <string>
#include <vector>

class QVBoxLayout;

struct ObjectiveLine {
  std::string kind;   // "goal", "protect", "skill" or "round"
  std::string text;   // already localised
  std::string state;  // "pending", "done", "failed" or "info"
};

class StoryObjectivesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StoryObjectivesPanel(const QString& title, QWidget* parent = nullptr);
  void show_lines(const std::vector<ObjectiveLine>& lines);
  // The mark and colour of a state.
  static QString mark_of(const std::string& state);
  static QColor color_of(const std::string& state);

 private:
  QString _title;
  QVBoxLayout* _rows = nullptr;
};
