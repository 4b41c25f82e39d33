#pragma once
// One chapter of the campaign drawn as a graph: a box per story node that can
// be reached from the chapter's start, straight links for the choices, the
// player's path in gold, discovered nodes dim and undiscovered ones dark and
// nameless. A discovered node with a checkpoint replays the story from there.
// Everything drawn is rebuilt from the story data and the progress.
#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screens/campaign/campaign_screen_services.h"

class QLabel;
class QPushButton;
class QScrollArea;

class FlowchartCanvas;

class StoryFlowchartUI : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString chapter_id READ chapter_id_text WRITE set_chapter_id_text)
 public:
  static constexpr int NODE_W = 210, NODE_H = 58;
  static constexpr double LAYER_GAP_X = 236, LAYER_GAP_Y = 104;
  static constexpr double AUTHORED_X = 236.0 / 170.0, AUTHORED_Y = 104.0 / 90.0;
  static constexpr int WALK_CAP = 500, PARENT_CAP = 200;
  static inline const QColor COLOR_WIN = QColor::fromRgbF(0.45f, 0.85f, 0.5f);
  static inline const QColor COLOR_LOSE = QColor::fromRgbF(1.0f, 0.5f, 0.42f);

  // A choice's link: the target node and its kind ("win", "lose" or "").
  using Link = std::pair<std::string, std::string>;
  struct Edge {
    QPointF from, to;
    QColor colour;
    double width = 2;
    QString tag;  // "" for none
    QColor tag_colour;
  };

  explicit StoryFlowchartUI(const CampaignScreenServices& services, QWidget* parent = nullptr);

  QString chapter_id_text() const { return QString::fromStdString(_chapter_id); }
  void set_chapter_id_text(const QString& id) { _chapter_id = id.trimmed().toStdString(); }
  const std::string& chapter_id() const { return _chapter_id; }
  // Sets the chapter and draws it anew when the screen is already shown.
  void setup(const std::string& chapter_id);

  // The graph, as the screen draws it.
  static std::vector<Link> links_of(const StoryEngine& engine, const Dict& node);
  static std::vector<std::string> listed_nodes(const StoryEngine& engine, const std::string& chapter);
  static std::map<std::string, QPointF> layout_positions(const StoryEngine& engine, const std::string& chapter,
                                                         const std::vector<std::string>& listed);
  static std::set<std::string> taken_path(const StoryEngine& engine, const CampaignState& state, const std::string& chapter);
  static QSize canvas_size(const std::map<std::string, QPointF>& positions);
  static QString node_mark(const Dict& node);

  // What was drawn last.
  const std::map<std::string, QPointF>& positions() const { return _positions; }
  const std::set<std::string>& path() const { return _path; }
  const std::vector<Edge>& edges() const { return _edges; }
  QPushButton* node_button(const std::string& node_id) const;
  QWidget* canvas() const;
  QPushButton* back_button() const { return _back; }
  QLabel* title_label() const { return _title; }

  void replay_from(const std::string& node_id);
  void go_back();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _rebuild();
  void _add_node_button(const std::string& id, QPointF at, bool discovered, bool on_path);
  QString t(const std::string& key, const std::string& fallback = "", const Dict& values = Dict::object()) const;

  CampaignScreenServices _s;
  std::string _chapter_id = "prologue";
  bool _entered = false;
  QImage _backdrop;
  QLabel* _title = nullptr;
  QLabel* _hint = nullptr;
  QPushButton* _back = nullptr;
  QScrollArea* _scroll = nullptr;
  FlowchartCanvas* _canvas = nullptr;
  std::map<std::string, QPointF> _positions;
  std::set<std::string> _path;
  std::vector<Edge> _edges;
  std::map<std::string, QPointer<QPushButton>> _buttons;
};
