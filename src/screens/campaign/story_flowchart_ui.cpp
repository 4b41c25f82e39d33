/*
 * Lays a chapter's story nodes out as buttons over a canvas that paints the links between them.
 * The static functions work out the graph from the engine and the progress alone; _rebuild calls
 * them in order, nodes first, then positions, then the player's path, and turns the results into
 * edges and buttons. The first show triggers _rebuild, and after that setup does. A click on a
 * replayable node goes through replay_from, which moves the progress, saves it and opens the story
 * scene.
 */
#include "screens/campaign/story_flowchart_ui.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <deque>

#include "core/paths.h"
#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"
#include "screens/theme/clear_scroll.h"

// The scrolled surface the links are painted on, beneath the node boxes.
class FlowchartCanvas : public QWidget {
 public:
  explicit FlowchartCanvas(QWidget* parent) : QWidget(parent) { setObjectName("FlowchartCanvas"); }
  std::vector<StoryFlowchartUI::Edge> edges;

 protected:
  // The node buttons are children of this widget, so Qt paints them after the links and they cover
  // whatever runs beneath them.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(UITokens::FONT_CAPTION);
    p.setFont(f);
    for (const StoryFlowchartUI::Edge& e : edges) {
      p.setPen(QPen(e.colour, e.width, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(e.from, e.to);
      if (e.tag.isEmpty()) continue;
      const QPointF at = (e.from + e.to) / 2 + QPointF(6, -10);
      QPainterPath text;
      text.addText(at, f, e.tag);
      // The dark outline goes first; the fill then covers its inner half, so the letters keep
      // their full shape and stay readable across a line.
      p.strokePath(text, QPen(QColor(0, 0, 0, 220), 3));
      p.fillPath(text, e.tag_colour);
    }
  }
};

namespace {

// Values of next_node that lead to no box: an empty one and the engine's two markers for leaving
// the story scene.
bool is_special(const std::string& id) {
  return id.empty() || id == StoryEngine::RETURN_TO_MAP_NODE || id == StoryEngine::FLOWCHART_NODE;
}

// Drops the link kinds for the graph walks. A target may appear twice when two choices lead to it,
// so each walk keeps its own record of the nodes it has seen.
std::vector<std::string> linked_ids(const StoryEngine& engine, const std::string& id) {
  std::vector<std::string> out;
  for (const StoryFlowchartUI::Link& l : StoryFlowchartUI::links_of(engine, engine.get_story_node(id))) out.push_back(l.first);
  return out;
}

}  // namespace

StoryFlowchartUI::StoryFlowchartUI(const CampaignScreenServices& services, QWidget* parent)
    : QWidget(parent), _s(services) {
  setObjectName("StoryFlowchartUI");
  _title = new QLabel(this);
  _title->setObjectName("FlowchartTitle");
  _title->setAlignment(Qt::AlignCenter);
  QFont tf = font();
  tf.setPixelSize(UITokens::FONT_TITLE + 4);
  tf.setBold(true);
  _title->setFont(tf);
  _title->setStyleSheet(QString("color: %1;").arg(UITokens::GOLD.name()));
  _back = new QPushButton(t("ui.campaign.back", "Back"), this);
  _back->setObjectName("FlowchartBack");
  connect(_back, &QPushButton::clicked, this, &StoryFlowchartUI::go_back);
  _hint = new QLabel(t("ui.campaign.flowchart_hint", "Gold = your path. Dim = discovered. Dark = locked. Click a checkpoint to replay."), this);
  _hint->setObjectName("FlowchartHint");
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setStyleSheet(QString("color: %1;").arg(UITokens::TEXT_MUTED.name()));
  _scroll = ClearScroll::make(this, "FlowchartScroll", ClearScroll::Axis::Both, false);
  _canvas = new FlowchartCanvas(_scroll);
  _canvas->resize(1200, 800);
  ClearScroll::hold(_scroll, _canvas);
}

QString StoryFlowchartUI::t(const std::string& key, const std::string& fallback, const Dict& values) const {
  // Without a fallback the key itself is shown.
  return QString::fromStdString(_s.t(key, fallback.empty() ? key : fallback, values));
}

QWidget* StoryFlowchartUI::canvas() const { return _canvas; }

QPushButton* StoryFlowchartUI::node_button(const std::string& node_id) const {
  auto it = _buttons.find(node_id);
  // Null for an id that was not drawn, and also when the button has been destroyed, since the map
  // holds guarded pointers.
  return it == _buttons.end() ? nullptr : it->second.data();
}

void StoryFlowchartUI::setup(const std::string& chapter_id) {
  _chapter_id = text::trim(chapter_id);
  // Before the first show only the id is kept, because showEvent will build the graph then.
  if (_entered) _rebuild();
}

void StoryFlowchartUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows keep the graph as it was drawn; setup is the way to draw it anew.
  if (_entered) return;
  _entered = true;
  // The id begins as "prologue", so this applies only after a blank one was set.
  if (_chapter_id.empty() && _s.state) _chapter_id = _s.state->current_chapter_id;
  _rebuild();
}

void StoryFlowchartUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _title->setGeometry(120, 14, std::max(0, width() - 240), 44);
  _back->adjustSize();
  _back->move(20, 18);
  _hint->setGeometry(20, height() - 40, std::max(0, width() - 40), 28);
  // At a height of 720 the scroll area ends at 672, just above the hint that begins at 680. The
  // lower bounds keep a tiny window from giving negative sizes.
  _scroll->setGeometry(20, 70, std::max(0, width() - 40), std::max(0, height() - 70 - 48));
}

void StoryFlowchartUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), UITokens::BG_DEEP);
  if (_backdrop.isNull()) return;
  const QSizeF img = _backdrop.size();
  // The larger ratio makes the picture cover the whole screen and overflow on one axis. An 800x600
  // picture on 1600x900 is scaled by 2 to 1600x1200 and starts at y = -150.
  const double k = std::max(width() / img.width(), height() / img.height());
  const QSizeF drawn = img * k;
  p.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), _backdrop);
  p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.35)));
}

// ---------------------------------------------------------------- graph

std::vector<StoryFlowchartUI::Link> StoryFlowchartUI::links_of(const StoryEngine& engine, const Dict& node) {
  std::vector<Link> out;
  for (const Dict& choice : dict_arr(node, "choices")) {
    if (!choice.is_object()) continue;
    const Dict& combat = dict::get(choice, "combat_config");
    if (combat.is_object()) {
      // A battle can give up to three links, one per outcome and one without a kind. Targets the
      // engine does not know are dropped here.
      for (const auto& [key, kind] : {std::pair{"return_node_win", "win"}, {"return_node_lose", "lose"}, {"return_node", ""}}) {
        const std::string target = text::trim(dict_str(combat, key));
        if (!target.empty() && engine.has_story_node(target)) out.push_back({target, kind});
      }
      // A battle choice's own next_node is not read.
      continue;
    }
    const std::string next = text::trim(dict_str(choice, "next_node"));
    // The target is not checked for existence here, so callers filter it against the nodes or
    // positions they hold.
    if (!is_special(next)) out.push_back({next, ""});
  }
  return out;
}

std::vector<std::string> StoryFlowchartUI::listed_nodes(const StoryEngine& engine, const std::string& chapter) {
  const std::vector<std::string> ids = engine.get_chapter_node_ids(chapter);
  const std::string start = engine.get_chapter_start_node(chapter);
  // Without a start inside the chapter there is nothing to walk from, so all its nodes are listed.
  if (start.empty() || std::find(ids.begin(), ids.end(), start) == ids.end()) return ids;
  std::set<std::string> reached = {start};
  std::deque<std::string> queue = {start};
  while (!queue.empty()) {
    const std::string id = queue.front();
    queue.pop_front();
    // Links out of the chapter are not followed. A node is queued only when first reached, so
    // loops in the story come to an end.
    for (const std::string& next : linked_ids(engine, id))
      if (std::find(ids.begin(), ids.end(), next) != ids.end() && reached.insert(next).second) queue.push_back(next);
  }
  std::vector<std::string> out;
  // The result keeps the chapter's own order, not the order of the walk; layout_positions places
  // the boxes of a row in this order.
  for (const std::string& id : ids)
    if (reached.count(id)) out.push_back(id);
  return out;
}

std::map<std::string, QPointF> StoryFlowchartUI::layout_positions(const StoryEngine& engine, const std::string& chapter,
                                                                  const std::vector<std::string>& listed) {
  std::map<std::string, QPointF> out;
  const Dict flow = dict_obj(engine.get_chapter(chapter), "flowchart");
  // Positions may sit under "nodes" or directly in the flowchart object.
  const Dict authored = flow.contains("nodes") && flow["nodes"].is_object() ? flow["nodes"] : flow;
  for (const std::string& id : listed) {
    const Dict& entry = dict::get(authored, id);
    if (entry.is_object()) {
      // Authored units are stretched to the screen's spacing: a step of 170 by 90 becomes 236 by
      // 104, wide enough for a box of 210 by 58.
      out[id] = QPointF(dict_double(entry, "x", 0) * AUTHORED_X, dict_double(entry, "y", 0) * AUTHORED_Y);
    } else if (entry.is_array() && entry.size() >= 2 && entry[0].is_number() && entry[1].is_number()) {
      // An entry may also be a pair of numbers. Anything else leaves the node to the automatic
      // rows below.
      out[id] = QPointF(entry[0].get<double>() * AUTHORED_X, entry[1].get<double>() * AUTHORED_Y);
    }
  }
  // Depths by a breadth-first walk from the start.
  std::map<std::string, int> depth;
  const std::string start = engine.get_chapter_start_node(chapter);
  if (!start.empty() && engine.has_story_node(start)) {
    depth[start] = 0;
    std::deque<std::string> queue = {start};
    int taken = 0;
    // This walk may pass through nodes of other chapters, so the cap bounds its work. The first
    // visit sets the depth, which makes it the smallest number of steps from the start.
    while (!queue.empty() && taken < WALK_CAP) {
      const std::string id = queue.front();
      queue.pop_front();
      ++taken;
      for (const std::string& next : linked_ids(engine, id))
        if (engine.has_story_node(next) && !depth.count(next)) {
          depth[next] = depth[id] + 1;
          queue.push_back(next);
        }
    }
  }
  std::map<int, std::vector<std::string>> groups;
  for (const std::string& id : listed) {
    if (out.count(id)) continue;
    auto it = depth.find(id);
    // Nodes the walk gave no depth share group 99, which sorts after the shallower rows.
    groups[it == depth.end() ? 99 : it->second].push_back(id);
  }
  size_t widest = 1;
  for (const auto& [d, g] : groups) widest = std::max(widest, g.size());
  int row = 0;
  // Rows are counted rather than taken from the depth, so depths without a box leave no gap:
  // depths 0 and 2 land at y = 40 and 144. Shorter rows are centred: beside a widest row of 3, a
  // lone box gets x = 40 + 2 * 236 / 2 = 276, the middle of 40, 276 and 512.
  for (const auto& [d, g] : groups) {
    for (size_t i = 0; i < g.size(); ++i)
      out[g[i]] = QPointF(40 + double(widest - g.size()) * LAYER_GAP_X / 2 + double(i) * LAYER_GAP_X, 40 + row * LAYER_GAP_Y);
    ++row;
  }
  return out;
}

// Finds the shortest discovered route from the start to the current node, which need not be the
// one played. With s to a to c and s to b to d to c all discovered and the player at c, the path
// is s, a and c.
std::set<std::string> StoryFlowchartUI::taken_path(const StoryEngine& engine, const CampaignState& state,
                                                   const std::string& chapter) {
  const std::vector<std::string> discovered = state.get_discovered_nodes(chapter);
  // The progress has one current node, so another chapter has no end to trace back from and all
  // its discovered nodes count as the path.
  if (chapter != state.current_chapter_id) return {discovered.begin(), discovered.end()};
  const std::string start = engine.get_chapter_start_node(chapter);
  const std::string current = state.current_node_id;
  std::set<std::string> path;
  if (start.empty()) return path;
  auto allowed = [&](const std::string& id) {
    // The current node is let in even if it is not yet marked as discovered.
    return engine.has_story_node(id) &&
           (id == current || std::find(discovered.begin(), discovered.end(), id) != discovered.end());
  };
  std::map<std::string, std::string> parent;
  std::set<std::string> seen = {start};
  std::deque<std::string> queue = {start};
  int taken = 0;
  while (!queue.empty() && taken < WALK_CAP) {
    const std::string id = queue.front();
    queue.pop_front();
    ++taken;
    for (const std::string& next : linked_ids(engine, id))
      if (allowed(next) && seen.insert(next).second) {
        // Set once per node, on its first visit, so following parents leads back to the start
        // without circling.
        parent[next] = id;
        queue.push_back(next);
      }
  }
  path.insert(start);
  // The current node is on the path even when no discovered route reaches it.
  if (!current.empty()) {
    std::string at = current;
    path.insert(at);
    // The start has no parent, which ends the loop. On a longer route only the last PARENT_CAP
    // steps are marked, besides the start.
    for (int i = 0; i < PARENT_CAP && parent.count(at); ++i) {
      at = parent[at];
      path.insert(at);
    }
  }
  return path;
}

QSize StoryFlowchartUI::canvas_size(const std::map<std::string, QPointF>& positions) {
  double x = 0, y = 0;
  for (const auto& [id, at] : positions) {
    x = std::max(x, at.x());
    y = std::max(y, at.y());
  }
  // Leaves 80 pixels past the outermost boxes. A single box at (40, 40) would need 330 by 178 and
  // gets the minimum of 400 by 300.
  return {int(std::max(400.0, x + NODE_W + 80)), int(std::max(300.0, y + NODE_H + 80))};
}

QString StoryFlowchartUI::node_mark(const Dict& node) {
  // The first match wins: an ending before a battle, a battle before a fork of two or more
  // choices.
  if (dict_bool(node, "end")) return QString::fromUtf8("★ ");
  const Dict choices = dict_arr(node, "choices");
  for (const Dict& c : choices)
    if (c.is_object() && dict::get(c, "combat_config").is_object()) return QString::fromUtf8("⚔ ");
  return choices.size() >= 2 ? QString::fromUtf8("◆ ") : QString();
}

// ---------------------------------------------------------------- drawing

void StoryFlowchartUI::_rebuild() {
  // Deleting through the guarded pointer does nothing for a button that is already gone.
  for (auto& [id, b] : _buttons) delete b.data();
  _buttons.clear();
  _edges.clear();
  _positions.clear();
  _path.clear();
  _canvas->edges.clear();
  const Dict chapter = _s.engine ? _s.engine->get_chapter(_chapter_id) : Dict::object();
  std::string title_key = dict_str(chapter, "title_key");
  if (title_key.empty()) title_key = "ui.menu.campaign." + _chapter_id + ".title";
  _title->setText(t(title_key, _chapter_id));
  // Cleared before the early return, so the previous chapter's picture is not kept under the new
  // title.
  _backdrop = QImage();
  if (!_s.engine || !_s.state) return;
  const Dict start = _s.engine->get_story_node(_s.engine->get_chapter_start_node(_chapter_id));
  const std::string visual = dict_str(start, "visual");
  if (!visual.empty() && Paths::is_safe_relative(visual)) {
    QImage img = UIAssetManager::load_image_from_path(visual);
    if (!img.isNull()) {
      // Its colour scaled to (0.32, 0.3, 0.3): dark, a little warm.
      img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QPainter p(&img);
      p.setCompositionMode(QPainter::CompositionMode_Multiply);
      p.fillRect(img.rect(), QColor::fromRgbF(0.32f, 0.3f, 0.3f));
      // Painting must end before the copy below; Qt deep-copies an image that still has an active
      // painter.
      p.end();
      _backdrop = img;
    }
  }
  update();
  const std::vector<std::string> listed = listed_nodes(*_s.engine, _chapter_id);
  if (listed.empty()) return;
  _positions = layout_positions(*_s.engine, _chapter_id, listed);
  _path = taken_path(*_s.engine, *_s.state, _chapter_id);
  auto discovered = [this](const std::string& id) { return _s.state->is_node_discovered(_chapter_id, id); };
  QColor locked = UITokens::SURFACE_SOLID;
  locked.setAlphaF(0.55f);
  for (const std::string& id : listed) {
    for (const auto& [target, kind] : links_of(*_s.engine, _s.engine->get_story_node(id))) {
      auto to = _positions.find(target);
      // Targets without a box, such as nodes of another chapter, get no line.
      if (to == _positions.end()) continue;
      // Both ends must be discovered, so a link to an unknown node stays dark and its outcome is
      // not given away.
      const bool known = discovered(id) && discovered(target);
      const bool on_path = _path.count(id) && _path.count(target);
      Edge e;
      // Lines run from the bottom middle of one box to the top middle of the next: a box at (40,
      // 40) sends its line from (145, 98).
      e.from = _positions[id] + QPointF(NODE_W / 2.0, NODE_H);
      e.to = to->second + QPointF(NODE_W / 2.0, 0);
      e.width = on_path ? 3 : 2;
      e.colour = on_path ? UITokens::GOLD_HOVER : known ? UITokens::TEXT_MUTED : locked;
      // Gold takes precedence over the outcome colours, but a discovered link on the path still
      // gets its Victory or Defeat tag.
      if (known && !on_path && kind == "win") e.colour = COLOR_WIN;
      if (known && !on_path && kind == "lose") e.colour = COLOR_LOSE;
      if (known && !kind.empty()) {
        e.tag = kind == "win" ? t("ui.campaign.flow_win", "Victory") : t("ui.campaign.flow_lose", "Defeat");
        e.tag_colour = kind == "win" ? COLOR_WIN : COLOR_LOSE;
      }
      _edges.push_back(e);
    }
  }
  _canvas->edges = _edges;
  for (const std::string& id : listed) _add_node_button(id, _positions[id], discovered(id), _path.count(id) > 0);
  _canvas->resize(canvas_size(_positions));
  _canvas->update();
}

void StoryFlowchartUI::_add_node_button(const std::string& id, QPointF at, bool discovered, bool on_path) {
  auto* b = new QPushButton(_canvas);
  b->setObjectName("FlowNode");
  b->setProperty("node_id", QString::fromStdString(id));
  b->setGeometry(int(at.x()), int(at.y()), NODE_W, NODE_H);
  QFont f = b->font();
  f.setPixelSize(UITokens::FONT_CAPTION + 2);
  b->setFont(f);
  const Dict node = _s.engine->get_story_node(id);
  QString rim = "rgba(255,255,255,31)", colour = "rgba(243,234,217,90)";
  int rim_px = 1;
  if (!discovered) {
    b->setText(t("ui.campaign.flowchart_unknown", "…"));
    // An undiscovered node shows neither name, mark nor tip, and cannot be clicked.
    b->setEnabled(false);
  } else {
    QString label;
    const std::string title_key = dict_str(node, "title_key");
    // A lookup that returns the key itself means there is no translation. The label then falls
    // back to the location name, and last to the node id.
    if (!title_key.empty() && _s.t(title_key, title_key) != title_key) label = t(title_key);
    if (label.isEmpty()) label = QString::fromStdString(_s.engine->resolve_location_name(node));
    if (label.isEmpty()) label = QString::fromStdString(id);
    const QString mark = node_mark(node);
    b->setText(mark + label);
    QString tip = QString::fromStdString(_s.engine->resolve_node_text(node)).left(160);
    const bool replayable = _s.state->has_checkpoint(_chapter_id, id);
    if (replayable) tip += "\n\n" + t("ui.campaign.replay_from", "Replay from this point");
    b->setToolTip(tip);
    // A discovered node without a checkpoint is disabled too; the style below gives disabled text
    // the same colour, so it does not look locked.
    b->setEnabled(replayable);
    // The id is captured by value, as the reference points into a list that is gone once _rebuild
    // returns.
    if (replayable) connect(b, &QPushButton::clicked, this, [this, id] { replay_from(id); });
    if (on_path) {
      rim = UITokens::GOLD_HOVER.name();
      rim_px = 2;
      colour = UITokens::GOLD_HOVER.name();
    } else {
      rim = mark == QString::fromUtf8("⚔ ") ? "rgba(255,115,89,230)" : "rgba(255,255,255,77)";
      colour = UITokens::TEXT_PRIMARY.name();
    }
  }
  b->setStyleSheet(QString("QPushButton { background: rgba(13,13,18,219); border: %1px solid %2; border-radius: 10px;"
                           " color: %3; padding: 4px 8px; text-align: center; }"
                           "QPushButton:hover { background: rgba(30,28,36,230); }"
                           "QPushButton:disabled { color: %3; }")
                       .arg(rim_px)
                       .arg(rim, colour));
  // Qt leaves a child hidden when it is added to a parent that is already visible, so it has to be
  // shown explicitly.
  b->show();
  _buttons[id] = b;
}

void StoryFlowchartUI::replay_from(const std::string& node_id) {
  if (!_s.state) return;
  // When no checkpoint could be restored, only the chapter and node are moved and the rest of the
  // progress stays as it is.
  if (!_s.state->restore_checkpoint(_chapter_id, node_id)) {
    _s.state->current_chapter_id = _chapter_id;
    _s.state->current_node_id = node_id;
  }
  // Saved before the scene opens, so the stored progress already stands at the replayed node.
  _s.state->save_progress();
  if (_s.scenes) _s.scenes->open_story_scene(node_id);
}

void StoryFlowchartUI::go_back() {
  if (!_s.scenes) return;
  // Returns to the story only when this is the chapter being played and it has a current node. A
  // flowchart opened for another chapter leads back to the world map.
  if (_s.state && _chapter_id == _s.state->current_chapter_id && !_s.state->current_node_id.empty())
    _s.scenes->open_story_scene(_s.state->current_node_id);
  else
    _s.scenes->open_world_map();
}
