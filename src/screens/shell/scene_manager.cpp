/*
 * Swaps whole screens inside one host widget. A switch lets the current screen go, drops the start
 * screen, builds the next widget through its registered factory, mounts it in the host and emits
 * scene_changed. start_game also settles the match configuration and starts the match once its
 * board is mounted, while match_ended leads to the world map, a story node or the main menu.
 */
#include "screens/shell/scene_manager.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/text.h"
#include "screens/shell/safe_area.h"

namespace {
constexpr const char* DEFAULT_FACTION = "Humans";  // CardData::FACTION_HUMANS
}  // namespace

SceneManager::SceneManager(QObject* parent) : QObject(parent) {
  setObjectName("SceneManager");
  _safe_area = new SafeArea(this);
  connect(_safe_area, &SafeArea::changed, this, &SceneManager::apply_host_margins);
  connect(this, &SceneManager::match_ended, this, &SceneManager::on_match_ended);
}

SceneManager::~SceneManager() {
  // Deferred deletions may still be pending here. Screens already gone have null pointers, and
  // deleting null does nothing.
  for (const QPointer<QWidget>& screen : _leaving) delete screen.data();
}

void SceneManager::let_go(QWidget* screen) {
  screen->hide();
  // A switch may be called from a handler of this very screen, so deletion waits for the event
  // loop and lets that handler return.
  screen->deleteLater();
  std::erase_if(_leaving, [](const QPointer<QWidget>& w) { return w.isNull(); });
  _leaving.emplace_back(screen);
}

void SceneManager::set_root(QWidget* root) {
  if (_root) _root->removeEventFilter(this);
  _root = root;
  if (root) root->installEventFilter(this);
}

void SceneManager::set_start_screen(QWidget* s) { _start_screen = s; }

void SceneManager::register_screen(const std::string& name, Factory factory) { _factories[name] = std::move(factory); }

bool SceneManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _root && event->type() == QEvent::Resize) apply_host_margins();
  return QObject::eventFilter(watched, event);
}

void SceneManager::start() {
  _safe_area->start(_root);
  // Every global service finishes its own start before the first screen.
  QTimer::singleShot(0, this, [this] { show_main_menu(); });
}

void SceneManager::clear_current() {
  if (_current) {
    QWidget* old = _current;
    old->hide();
    // Leaving the parent takes the old screen out of the host's layout at once, so it does not
    // share the space with the next one. It then has no parent to delete it, which is why let_go
    // keeps track of it.
    old->setParent(nullptr);
    let_go(old);  // neither draws nor takes input after the switch
  }
  _current = nullptr;
}

void SceneManager::free_start_screen() {
  if (_start_screen && _start_screen != _current) {
    let_go(_start_screen);
  }
  _start_screen = nullptr;
}

QWidget* SceneManager::create(const std::string& name) {
  auto it = _factories.find(name);
  QWidget* w = (it != _factories.end() && it->second) ? it->second() : nullptr;
  // Callers rely on getting a widget: an unknown name, an empty factory and a factory that returns
  // null all end in the placeholder. build_screen returns null in those cases.
  if (!w) w = new QWidget();
  w->setObjectName(QString::fromStdString(name));
  return w;
}

QWidget* SceneManager::build_screen(const std::string& name) {
  const auto it = _factories.find(name);
  if (it == _factories.end() || !it->second) return nullptr;
  QWidget* w = it->second();
  if (w) w->setObjectName(QString::fromStdString(name));
  return w;
}

void SceneManager::ensure_host() {
  if (_safe_host || !_root) return;
  auto* host = new QWidget(_root);
  host->setObjectName("SafeAreaHost");
  auto* lay = new QVBoxLayout(host);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  host->show();
  _safe_host = host;
  apply_host_margins();
}

void SceneManager::apply_host_margins() {
  if (!_safe_host || !_root) return;
  Insets in = _safe_area ? _safe_area->get_insets() : Insets{};
  QRect full = _root->rect();
  _safe_host->setGeometry(full.adjusted(int(in.left), int(in.top), -int(in.right), -int(in.bottom)));
}

// Overwrites _current without letting the old screen go, so callers run clear_current first. With
// no root there is no host, and the screen becomes current but is neither parented nor shown here.
void SceneManager::mount(QWidget* screen) {
  ensure_host();
  if (_safe_host) {
    screen->setParent(_safe_host);
    _safe_host->layout()->addWidget(screen);
    screen->show();
  }
  _current = screen;
  apply_host_margins();
  Q_EMIT scene_changed(screen);
}

void SceneManager::open_simple(const std::string& name, const char* field, const std::string& value) {
  clear_current();
  free_start_screen();
  QWidget* w = create(name);
  // The factory has already run, so the widget's constructor cannot see this property; it is in
  // place before the screen is shown.
  if (field) w->setProperty(field, QString::fromStdString(value));
  mount(w);
}

void SceneManager::open_world_map() { open_simple("WorldMapUI"); }

void SceneManager::open_story_scene(const std::string& node_id) {
  open_simple("StorySceneUI", "start_node_id", node_id.empty() ? "prologue_start" : node_id);
}

void SceneManager::open_story_flowchart(const std::string& chapter_id) {
  open_simple("StoryFlowchartUI", "chapter_id", chapter_id.empty() ? "prologue" : chapter_id);
}

void SceneManager::open_main_menu() { show_main_menu(); }

QWidget* SceneManager::open_profile() {
  open_simple("ProfileUI");
  return _current;
}

QWidget* SceneManager::open_tournaments() { return open_screen("TournamentsUI"); }

QWidget* SceneManager::open_screen(const std::string& node_name) {
  // Tested before open_simple, which would clear the current screen and mount a placeholder for an
  // unknown name.
  if (_factories.find(node_name) == _factories.end()) return nullptr;
  open_simple(node_name);
  return _current;
}

void SceneManager::open_admin_panel() {
  if (!admin_allowed()) return;
  open_simple("AdminPanel");
}

void SceneManager::show_main_menu() {
  clear_current();
  free_start_screen();
  mount(create("MainMenuUI"));
}

void SceneManager::start_game(const Dict& match_config) {
  Dict config = match_config.is_object() ? match_config : Dict::object();  // a copy: the caller's stays
  // The guide runs first, so the faction and tournament below are read from the configuration it
  // returns.
  if (_first_match) config = _first_match->prepare_first_match(config);
  std::string faction = dict_str(config, "player_faction", "");
  // A blank player_faction gives way to faction: "  " with " Elves " ends as "Elves", and two
  // blanks end as DEFAULT_FACTION.
  if (text::trim(faction).empty()) faction = dict_str(config, "faction", "");
  faction = text::trim(faction);
  if (faction.empty()) faction = DEFAULT_FACTION;
  config["player_faction"] = faction;
  if (const std::string t = text::trim(dict_str(config, "tournament_id", "")); !t.empty()) _return_tournament = t;
  clear_current();
  free_start_screen();
  QWidget* board = create("GameBoard");
  board->setProperty("player_faction", QString::fromStdString(faction));
  mount(board);
  if (_match_starter) _match_starter->start_match(config);
}

void SceneManager::return_to_main_menu() {
  Q_EMIT match_ended();
}

void SceneManager::on_match_ended() {
  clear_current();
  if (_campaign) {
    // The map is asked about first; when it opens, the pending node is not consumed by this call.
    if (_campaign->take_open_map_after_match()) {
      open_world_map();
      return;
    }
    const std::string node = _campaign->consume_pending_return_node();
    if (!node.empty()) {
      open_story_scene(node);
      return;
    }
  }
  show_main_menu();
}
