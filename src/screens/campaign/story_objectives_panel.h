#pragma once
// The objectives of a story battle on the match screen: a title and one
// marked, coloured row per line it is given. It decides nothing itself and
// lets every pointer event through to the board.
#include <QMargins>
#include <QWidget>
#include <string>
#include <vector>

#include "services/match/story_objective_lines.h"

class GlassPanel;
class QVBoxLayout;

class StoryObjectivesPanel : public QWidget {
  Q_OBJECT
 public:
  // The rows' margins inside the glass face.
  static const QMargins INNER;
  explicit StoryObjectivesPanel(const QString& title, QWidget* parent = nullptr);
  void show_lines(const std::vector<ObjectiveLine>& lines);
  // The mark and colour of a state.
  static QString mark_of(const std::string& state);
  static QColor color_of(const std::string& state);
  // What the glass keeps around its visible face for its shadow; the rows'
  // margins are counted from the face.
  QMargins face_margins() const;
  // Sizes the panel to its rows inside the face it has now.
  void fit();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _title;
  QVBoxLayout* _rows = nullptr;
  GlassPanel* _glass = nullptr;
};
