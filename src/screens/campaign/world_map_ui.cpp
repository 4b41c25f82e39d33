/*
 * Draws the campaign's world map and turns wheel, mouse, touch and gesture input into its view.
 * The view is made of _size, the picture's size when it just covers the widget, _zoom on top of
 * it, and _pos, the world's top left corner in widget pixels. Pans, zooms and focus steps all end
 * in _clamp_world(), which limits the position, loads the detail tiles in sight, moves the markers
 * and asks for a repaint. The first show loads the picture, builds the markers and joins the frame
 * clock, while showing and hiding connect and drop the unlock signal. Markers and card live in two
 * helpers owned by the map, which call back into it for positions and clicks.
 */
#include "screens/campaign/world_map_ui.h"

#include "screens/campaign/campaign_hero_panel.h"
#include "screens/campaign/world_map_card.h"
#include "screens/campaign/world_map_markers.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"

namespace {

constexpr int CARD_WIDTH = 380;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Eases in and out, slow at both ends: 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives 0.9375.
double cubic_in_out(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

}  // namespace

// ---------------------------------------------------------------- statics

QPointF WorldMapUI::map_point(const Dict& entry) {
  const Dict& pos = dict::get(entry, "position");
  // A missing or malformed position puts the entry in the middle of the map instead of dropping
  // it.
  if (!pos.is_array() || pos.size() < 2 || !pos[0].is_number() || !pos[1].is_number()) return {0.5, 0.5};
  // Kept a little inside the edges: an x of 1.2 becomes 0.98.
  return {std::clamp(pos[0].get<double>(), 0.02, 0.98), std::clamp(pos[1].get<double>(), 0.02, 0.98)};
}

// Locations come in the order of their chapters, and one shared by several playable chapters is
// listed once, at its first. Chapters without a location, or with one the engine has no entry for,
// add nothing.
std::vector<std::string> WorldMapUI::visible_location_ids(const StoryEngine& engine) {
  std::vector<std::string> out;
  for (const std::string& chapter : engine.get_chapter_ids()) {
    if (!engine.is_chapter_playable(chapter)) continue;
    const std::string loc = engine.get_chapter_location(chapter);
    if (loc.empty() || engine.get_location(loc).empty()) continue;
    if (std::find(out.begin(), out.end(), loc) == out.end()) out.push_back(loc);
  }
  return out;
}

// Measures the grid along the first row and the first column only, up to the first missing file
// and at most 64 each way. Files tile_0_0 to tile_7_0 and tile_0_0 to tile_0_4 give 8 by 5. A hole
// further inside is not noticed here; paintEvent() passes over tiles without an image.
QSize WorldMapUI::hd_grid(const std::string& dir) {
  auto exists = [&dir](int c, int r) {
    return FileIO::is_readable_file(Paths::join(dir, "tile_" + std::to_string(c) + "_" + std::to_string(r) + ".png"));
  };
  int cols = 0;
  while (cols < 64 && exists(cols, 0)) ++cols;
  if (cols == 0) return {0, 0};
  int rows = 0;
  while (rows < 64 && exists(0, rows)) ++rows;
  return rows == 0 ? QSize(0, 0) : QSize(cols, rows);
}

QRectF WorldMapUI::home_rect(const Dict& raw) {
  if (!raw.is_array() || raw.size() < 4) return {0.4, 0.4, 0.2, 0.2};
  double v[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!raw[i].is_number()) return {0.4, 0.4, 0.2, 0.2};
    v[i] = raw[i].get<double>();
  }
  return QRectF(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])), QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
}

// The Halton sequence: the digits of k in the given base are mirrored behind the point. In base 2,
// 6 is 110 and gives 0.25 + 0.125 = 0.375; in base 3, 5 is 12 and gives 2/3 + 1/9, about 0.78. The
// values spread evenly and are the same on each run, unlike random ones.
double WorldMapUI::halton(int k, int base) {
  double result = 0.0, f = 1.0;
  while (k > 0) {
    f /= base;
    result += f * (k % base);
    k /= base;
  }
  return result;
}

// Returns exactly count points inside the box. Candidates are tried in a fixed order and kept if
// they lie at least gap away from the taken points and from those already chosen, so equal input
// gives equal positions.
std::vector<QPointF> WorldMapUI::dweller_points(const QRectF& box, int count, const std::vector<QPointF>& taken) {
  std::vector<QPointF> out;
  double gap = DWELLER_GAP;
  int k = 1;
  auto clear = [&](const QPointF& c) {
    // Fractions of the width and of the height are different lengths on the map; the aspect factor
    // brings x to the scale of y before measuring.
    auto far = [&](const QPointF& o) { return std::hypot(MAP_ASPECT * (c.x() - o.x()), c.y() - o.y()) >= gap; };
    return std::all_of(taken.begin(), taken.end(), far) && std::all_of(out.begin(), out.end(), far);
  };
  while (int(out.size()) < count) {
    // After 600 candidates the box counts as full for this gap, so the gap shrinks to 70 percent
    // and the candidates are tried again from the first.
    if (k > 600) {
      gap *= 0.7;
      k = 1;
      // Guarantees an end even for a box without any area, where all candidates coincide: once the
      // gap is tiny, a creature goes to the centre, on top of whatever is there.
      if (gap < 0.005) {
        out.push_back(box.center());
        continue;
      }
    }
    // Different prime bases for x and y keep the points from lining up along a diagonal.
    const QPointF c(box.x() + halton(k, 2) * box.width(), box.y() + halton(k, 3) * box.height());
    ++k;
    if (clear(c)) out.push_back(c);
  }
  return out;
}

// Keeps the shoppable cards that are not consumables and whose faction resolves to the given one.
// Without a card database the list is empty.
std::vector<std::string> WorldMapUI::faction_creatures(const CardDatabase* cards, const FactionDatabase* factions,
                                                       const std::string& faction) {
  std::vector<CardPtr> found;
  if (!cards) return {};
  for (const CardPtr& card : cards->get_all_cards()) {
    if (!card || card->is_consumable || !CardDatabase::is_shoppable(card.get())) continue;
    if (FactionDatabase::resolve_in(factions, card->faction) != faction) continue;
    found.push_back(card);
  }
  // Ordered by tier, then id, so the result doesn't depend on the order in which the database
  // returns its cards.
  std::stable_sort(found.begin(), found.end(), [](const CardPtr& a, const CardPtr& b) {
    return a->tier != b->tier ? a->tier < b->tier : a->id < b->id;
  });
  std::vector<std::string> out;
  for (const CardPtr& c : found) out.push_back(c->id);
  return out;
}

// Steps in until 80 percent of the maximum is reached, then jumps back out to the minimum. With a
// maximum of 5, a zoom of 3.9 still steps in, while 4.0 returns to ZOOM_MIN.
double WorldMapUI::double_click_zoom(double zoom, double zoom_max) {
  const double next = zoom < 0.8 * zoom_max ? zoom * DOUBLE_CLICK_ZOOM : ZOOM_MIN;
  return std::clamp(next, ZOOM_MIN, zoom_max);
}

// ---------------------------------------------------------------- screen

WorldMapUI::WorldMapUI(const CampaignScreenServices& services, const std::string& tiles_dir, QWidget* parent)
    : QWidget(parent), _s(services), _tiles_dir(tiles_dir.empty() ? Paths::content_path(HD_DIR) : tiles_dir) {
  setObjectName("WorldMapUI");
  // Qt no longer clears the background before painting, so paintEvent() has to fill the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, move events come only while a button is held.
  setMouseTracking(false);
  setAttribute(Qt::WA_AcceptTouchEvents);
  // An empty grid leaves _tiles empty, and zoom_max() then falls back to the lower plain limit's
  // constant, ZOOM_MAX_PLAIN.
  _grid = hd_grid(_tiles_dir);
  for (int r = 0; r < _grid.height(); ++r)
    for (int c = 0; c < _grid.width(); ++c) {
      Tile tile;
      // The tile's share of the whole map, as fractions: in a grid of 8 by 5 the tile in column 2,
      // row 1 starts at 0.25, 0.2 and measures 0.125 by 0.2. Its image is not read yet.
      tile.span = QRectF(double(c) / _grid.width(), double(r) / _grid.height(), 1.0 / _grid.width(), 1.0 / _grid.height());
      tile.path = Paths::join(_tiles_dir, "tile_" + std::to_string(c) + "_" + std::to_string(r) + ".png");
      _tiles.push_back(std::move(tile));
    }
  // Card, markers and controls must exist before the first resize or show, whose handlers use them
  // without checking for null.
  _card = std::make_unique<WorldMapCard>(_s, *this);
  _markers = std::make_unique<WorldMapMarkers>(_s, *this);
  _build_chrome();
}

// The progress may go before the screens at the program's end: the map lets
// go of its signal only while the progress is known to live; a listener left
// behind checks that the map still exists.
WorldMapUI::~WorldMapUI() { _drop_unlocks(); }

// A hidden map doesn't listen for unlocks; showEvent() connects again.
void WorldMapUI::hideEvent(QHideEvent* event) {
  _drop_unlocks();
  QWidget::hideEvent(event);
}

void WorldMapUI::_drop_unlocks() {
  if (_s.state && _unlock_conn && !_s.progress_alive.expired()) _s.state->location_unlocked.disconnect(_unlock_conn);
  // Zero stands for no connection. It is set even if the progress is gone, so that a second call
  // does nothing.
  _unlock_conn = 0;
}

void WorldMapUI::_listen_unlocks() {
  // Repeated show events must not add a second listener, which would rebuild the markers twice for
  // one unlock.
  if (!_s.state || _unlock_conn) return;
  QPointer<WorldMapUI> self(this);
  _unlock_conn = _s.state->location_unlocked.connect([self](const std::string&) {
    if (self) self->rebuild_markers();
  });
}

QString WorldMapUI::t(const std::string& key, const std::string& fallback, const Dict& values) const {
  return QString::fromStdString(_s.t(key, fallback.empty() ? key : fallback, values));
}

double WorldMapUI::zoom_max() const { return _tiles.empty() ? ZOOM_MAX_PLAIN : ZOOM_MAX_HD; }
// Zero up to HD_ZOOM, then rising evenly to full over the next HD_FADE of zoom. The creatures'
// opacity works the same way with its own limits.
double WorldMapUI::tile_opacity() const { return clamp01((_zoom - HD_ZOOM) / HD_FADE); }
double WorldMapUI::dweller_opacity() const { return clamp01((_zoom - DWELLER_ZOOM) / DWELLER_FADE); }

// Only creates the controls and connects their clicks; _relayout() gives them their places.
void WorldMapUI::_build_chrome() {
  _title = new QLabel(t("ui.world_map.title", "World Map"), this);
  _title->setObjectName("WorldMapTitle");
  // Mouse events pass through the title and the hint, so a drag of the map may begin on them.
  _title->setAttribute(Qt::WA_TransparentForMouseEvents);
  _title->setAlignment(Qt::AlignCenter);
  QFont tf = font();
  tf.setPixelSize(UITokens::FONT_TITLE);
  tf.setBold(true);
  _title->setFont(tf);
  _title->setStyleSheet(QString("color: %1;").arg(UITokens::GOLD.name()));
  _hint = new QLabel(t("ui.world_map.hint2", "Drag to pan, scroll to zoom, click a place."), this);
  _hint->setObjectName("WorldMapHint");
  _hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setStyleSheet(QString("color: %1; background: rgba(8,8,10,150); border-radius: 8px; padding: 4px 10px;")
                           .arg(UITokens::TEXT_MUTED.name()));
  _back = new QPushButton(t("ui.menu.back_to_menu", "Main Menu"), this);
  _back->setObjectName("WorldMapBack");
  _flowchart = new QPushButton(t("ui.campaign.flowchart", "Flowchart"), this);
  _flowchart->setObjectName("WorldMapFlowchart");
  _heroes = new QPushButton(t("ui.campaign.hero.button", "Heroes"), this);
  _heroes->setObjectName("WorldMapHeroes");
  // A new panel over the map each time; it closes itself.
  connect(_heroes, &QPushButton::clicked, this, [this] {
    // Being a direct child of the map, the panel is found by _place_markers(), which keeps it on
    // top when the markers move.
    auto* panel = new CampaignHeroPanel(_s, this);
    panel->show();
    panel->raise();
  });
  SceneManager* scenes = _s.scenes;
  CampaignState* state = _s.state;
  connect(_back, &QPushButton::clicked, this, [scenes] {
    if (scenes) scenes->open_main_menu();
  });
  connect(_flowchart, &QPushButton::clicked, this, [scenes, state] {
    // Without progress the flowchart opens with an empty chapter id.
    if (scenes) scenes->open_story_flowchart(state ? state->current_chapter_id : "");
  });
}

void WorldMapUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The loading happens on the first show only; later shows just listen for unlocks again.
  if (!_entered) _enter();
  _listen_unlocks();
}

void WorldMapUI::_enter() {
  _entered = true;
  UIAssetManager* assets = UIAssetManager::of(this);
  // If the asset is missing or has no texture, the image stays null and the pattern below takes
  // its place.
  if (assets && assets->has_asset(MAP_ASSET_KEY))
    if (UIAssetManager::Texture tex = assets->get_texture(MAP_ASSET_KEY)) _image = *tex;
  if (_image.isNull()) {
    // The generated stand-in: land where a soft wave pattern rises.
    _image = QImage(64, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        // The value runs from -0.5 to 1.5, and only the part above 0.42 becomes land, which keeps
        // the colour channels within their range. At x 0, y 0 it is 1.0, giving 0.20, 0.24, 0.16.
        const double n = (std::sin(0.35 * x) + std::cos(0.28 * y)) * 0.5 + 0.5;
        _image.setPixelColor(x, y, n > 0.42 ? QColor::fromRgbF(float(0.12 + 0.08 * n), float(0.18 + 0.06 * n), float(0.12 + 0.04 * n))
                                            : UITokens::BG_DEEP);
      }
  }
  // The markers have to exist before the layout, whose last step moves them to their points.
  rebuild_markers();
  _layout_world();
  if (_s.play_music) _s.play_music(CampaignScreenServices::STORY_MUSIC);
  FrameClock* frames = _s.frames ? _s.frames : FrameClock::of(this);
  // The connection is kept so that the clock is joined once; a second one would run focus and
  // pulse at double speed.
  if (frames && !_tick) _tick = connect(frames, &FrameClock::ticked, this, &WorldMapUI::_on_frame);
}

void WorldMapUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _relayout();
}

// Sizes are adjusted before the moves because the positions depend on them, and Flowchart comes
// before Heroes, which sits to its left. With a width of 1200, a Flowchart button 120 wide lands
// at 1064 and a Heroes button 90 wide at 964.
void WorldMapUI::_relayout() {
  const int w = width();
  _title->setGeometry(0, 14, w, 44);
  _hint->adjustSize();
  _hint->move((w - _hint->width()) / 2, height() - _hint->height() - 14);
  _back->adjustSize();
  _back->move(16, 16);
  _flowchart->adjustSize();
  _flowchart->move(w - _flowchart->width() - 16, 16);
  _heroes->adjustSize();
  _heroes->move(_flowchart->x() - _heroes->width() - 10, 16);
  if (_entered) _layout_world();
  // Comes after the layout, which raises the title and the buttons, so the card ends up above
  // them.
  _card->place();
}

// Fits the picture to the widget's size while the same map point stays in the middle of the view.
void WorldMapUI::_layout_world() {
  const QSize view = size();
  // With nothing to scale, the world is taken to be the widget itself, so the markers still get
  // positions.
  if (_image.isNull() || _image.width() <= 0 || _image.height() <= 0 || view.isEmpty()) {
    _pos = QPointF(0, 0);
    _size = QSizeF(view);
    _place_markers();
    return;
  }
  // The larger ratio covers the view without gaps: a picture of 1000 by 500 in a view of 800 by
  // 600 has ratios 0.8 and 1.2 and is drawn at 1200 by 600.
  const double cover = std::max(double(view.width()) / _image.width(), double(view.height()) / _image.height());
  const QSizeF drawn(_image.width() * cover, _image.height() * cover);
  QPointF centre(0.5, 0.5);
  if (!_size.isEmpty() && !_last_view.isEmpty()) {
    // Uses the size of the last layout, not centre_fraction(): during a resize width() and
    // height() are already the new ones, while _pos still belongs to the old view.
    centre = QPointF((_last_view.width() / 2.0 - _pos.x()) / _zoom / _size.width(),
                     (_last_view.height() / 2.0 - _pos.y()) / _zoom / _size.height());
  }
  _size = drawn;
  _pos = QPointF(view.width() / 2.0 - centre.x() * drawn.width() * _zoom, view.height() / 2.0 - centre.y() * drawn.height() * _zoom);
  _last_view = view;
  // The zoom stays as it is; the call is there to clamp the new position and move the markers.
  apply_view(_zoom, QPointF(), false);
}

void WorldMapUI::apply_view(double zoom, QPointF anchor, bool keep_anchor) {
  const double z = std::clamp(zoom, ZOOM_MIN, zoom_max());
  if (keep_anchor && _zoom > 0.0) {
    // The point under the anchor stays put: with _pos at 0, zoom 1 and the anchor at 300, going to
    // zoom 2 gives 300 - 600 = -300, and the point is drawn at 300 again. Near an edge the
    // clamping may still shift it.
    const QPointF local = (anchor - _pos) / _zoom;
    _pos = anchor - local * z;
  }
  _zoom = z;
  _clamp_world();
}

void WorldMapUI::_clamp_world() {
  const QSizeF drawn = _size * _zoom;
  auto axis = [](double pos, double view, double length) {
    // A world longer than the view may slide only until its edge meets the view's: 1200 in 800
    // allows -400 to 0. A shorter one is centred.
    return length >= view ? std::clamp(pos, view - length, 0.0) : (view - length) / 2.0;
  };
  _pos.setX(axis(_pos.x(), width(), drawn.width()));
  _pos.setY(axis(_pos.y(), height(), drawn.height()));
  // Tiles about to be shown load once and are held from then on.
  const double a = tile_opacity();
  if (a > 0.0)
    for (Tile& tile : _tiles) {
      const QRectF on_screen(_pos.x() + tile.span.x() * drawn.width(), _pos.y() + tile.span.y() * drawn.height(),
                             tile.span.width() * drawn.width(), tile.span.height() * drawn.height());
      if (!tile.tried && on_screen.intersects(QRectF(rect()))) {
        // Marked before loading, so a file that can't be read is not tried again on each pan.
        tile.tried = true;
        tile.image = UIAssetManager::load_image_from_path(tile.path);
      }
    }
  _place_markers();
  update();
}

// Turns map fractions into widget pixels: with _pos.x at -200, a width of 1200 and zoom 1, an x of
// 0.5 lands at 400.
QPointF WorldMapUI::screen_of(QPointF point) const {
  return {_pos.x() + point.x() * _size.width() * _zoom, _pos.y() + point.y() * _size.height() * _zoom};
}

// The reverse of screen_of() for the middle of the widget; the check avoids dividing by zero
// before the first layout.
QPointF WorldMapUI::centre_fraction() const {
  if (_size.isEmpty() || _zoom <= 0.0) return {0.5, 0.5};
  return {(width() / 2.0 - _pos.x()) / _zoom / _size.width(), (height() / 2.0 - _pos.y()) / _zoom / _size.height()};
}

void WorldMapUI::_place_markers() {
  _markers->place();
  // Freshly rebuilt markers are the newest children and would cover the controls, so these are
  // raised again, then the card, then the hero panel.
  for (QWidget* w : {static_cast<QWidget*>(_title), static_cast<QWidget*>(_hint), static_cast<QWidget*>(_back),
                     static_cast<QWidget*>(_flowchart), static_cast<QWidget*>(_heroes)})
    w->raise();
  if (QFrame* card = _card->frame()) card->raise();
  // The hero panel, while open, lies over the map and its controls.
  for (CampaignHeroPanel* panel : findChildren<CampaignHeroPanel*>(QString(), Qt::FindDirectChildrenOnly)) panel->raise();
}

void WorldMapUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), UITokens::BG_DEEP);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF world(_pos, _size * _zoom);
  // The plain picture is always drawn beneath the tiles, so it shows through while they fade in
  // and wherever a tile has no image.
  if (!_image.isNull()) p.drawImage(world, _image);
  const double a = tile_opacity();
  if (a <= 0.0) return;
  p.setOpacity(a);
  for (const Tile& tile : _tiles) {
    if (tile.image.isNull()) continue;
    const QRectF on_screen(world.x() + tile.span.x() * world.width(), world.y() + tile.span.y() * world.height(),
                           tile.span.width() * world.width(), tile.span.height() * world.height());
    if (on_screen.intersects(QRectF(rect()))) p.drawImage(on_screen, tile.image);
  }
}

// ---------------------------------------------------------------- input

void WorldMapUI::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  // A purely sideways scroll is no zoom and goes to the base class.
  if (dy == 0) return QWidget::wheelEvent(event);
  // Input by hand ends a running focus move; otherwise the next frame would overwrite the new
  // view.
  _focus.active = false;
  // One event is one step, whatever the size of its delta, and the map point under the cursor
  // stays in place.
  apply_view(dy > 0 ? _zoom * ZOOM_STEP : _zoom / ZOOM_STEP, event->position());
  event->accept();
}

void WorldMapUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _dragging = true;
  _drag_moved = 0.0;
  _last_mouse = event->position().toPoint();
  event->accept();
}

void WorldMapUI::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // Qt sends the second press of a double click as this event, not as a press, so a drag has to be
  // started here as well.
  _dragging = true;
  _drag_moved = 0.0;
  _last_mouse = event->position().toPoint();
  _focus.active = false;
  apply_view(double_click_zoom(_zoom, zoom_max()), event->position());
  event->accept();
}

void WorldMapUI::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) return QWidget::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  const QPoint delta = at - _last_mouse;
  _last_mouse = at;
  // Adds up the path, not the distance from the start: 30 pixels right and 30 back count as 60, so
  // the press is still seen as a drag.
  _drag_moved += std::hypot(delta.x(), delta.y());
  _pan_by(QPointF(delta));
  event->accept();
}

void WorldMapUI::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The distance counts from the last press or release: after a pan the
  // markers answer the next click again.
  _dragging = false;
  _drag_moved = 0.0;
  event->accept();
}

void WorldMapUI::_pan_by(QPointF delta) {
  _pos += delta;
  _focus.active = false;
  _clamp_world();
}

bool WorldMapUI::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return _touch(static_cast<QTouchEvent*>(event));
    case QEvent::NativeGesture: {
      auto* g = static_cast<QNativeGestureEvent*>(event);
      if (g->gestureType() == Qt::ZoomNativeGesture) {
        _focus.active = false;
        // The gesture's value is a relative change: 0.1 enlarges the map by a tenth.
        apply_view(_zoom * (1.0 + g->value()), g->position());
        return true;
      }
      if (g->gestureType() == Qt::PanNativeGesture) {
        _pan_by(-8.0 * g->delta());
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

bool WorldMapUI::_touch(QTouchEvent* event) {
  const QList<QEventPoint>& points = event->points();
  if (event->type() == QEvent::TouchBegin) {
    // A touch that lands on a marker, a button or the card is theirs: it
    // reaches them as a click.
    QWidget* under = points.isEmpty() ? nullptr : childAt(points.front().position().toPoint());
    // Decided when the touch begins and kept until it ends, so a finger that slides over a marker
    // goes on moving the map.
    _touching = under == nullptr;
    if (!_touching) {
      event->ignore();
      return false;
    }
  }
  if (!_touching) return false;
  if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
    _touching = false;
    event->accept();
    return true;
  }
  if (points.size() == 1) {
    // A touch drag moves the map; it is no mouse drag, so no marker is barred by it.
    _pan_by(points.front().position() - points.front().lastPosition());
  } else if (points.size() >= 2) {
    const QEventPoint& a = points[0];
    const QEventPoint& b = points[1];
    const double before = QLineF(a.lastPosition(), b.lastPosition()).length();
    const double now = QLineF(a.position(), b.position()).length();
    // Fingers almost on one spot would give a zero or wildly jumping ratio.
    if (before > 1.0 && now > 1.0) {
      _focus.active = false;
      // The zoom follows the ratio of the finger distances around their midpoint: from 100 to 120
      // pixels, zoom 2 becomes 2.4.
      apply_view(_zoom * now / before, (a.position() + b.position()) / 2.0);
    }
  }
  event->accept();
  return true;
}

// Only records the journey; _on_frame() carries it out. It starts from the current view, so a call
// during another move continues from there without a jump.
void WorldMapUI::focus_on(QPointF point, double zoom) {
  _focus.active = true;
  _focus.t = 0.0;
  _focus.from_zoom = _zoom;
  // Clamped here, so the easing runs towards a zoom that can be reached instead of stopping early
  // at the limit.
  _focus.to_zoom = std::clamp(zoom, ZOOM_MIN, zoom_max());
  _focus.from_centre = centre_fraction();
  _focus.to_point = point;
}

void WorldMapUI::_on_frame(double delta) {
  if (_focus.active) {
    // Capped at 1.0, so a long frame ends exactly on the target instead of passing it.
    _focus.t = std::min(1.0, _focus.t + delta / FOCUS_SEC);
    const double e = cubic_in_out(_focus.t);
    const double z = _focus.from_zoom + (_focus.to_zoom - _focus.from_zoom) * e;
    const QPointF c = _focus.from_centre + (_focus.to_point - _focus.from_centre) * e;
    // Places the eased centre in the middle of the widget for the new zoom. apply_view() then gets
    // no anchor, as the position already fits that zoom, and only clamps it.
    _pos = QPointF(width() / 2.0 - c.x() * _size.width() * z, height() / 2.0 - c.y() * _size.height() * z);
    apply_view(z, QPointF(), false);
    if (_focus.t >= 1.0) _focus.active = false;
  }
  _markers->pulse(delta);
}

// ---------------------------------------------------------------- markers

// ---------------------------------------------------------------- markers and cards

const std::vector<QPointer<MapMarker>>& WorldMapUI::pins() const { return _markers->pins(); }
const std::vector<QPointer<MapMarker>>& WorldMapUI::landmarks() const { return _markers->landmarks(); }
const std::vector<QPointer<MapMarker>>& WorldMapUI::dwellers() const { return _markers->dwellers(); }
const std::vector<QPointer<QAbstractButton>>& WorldMapUI::faction_captions() const { return _markers->captions(); }
bool WorldMapUI::pulses(const std::string& location_id) const { return _markers->pulses(location_id); }
MapMarker* WorldMapUI::pin_for(const std::string& location_id) const { return _markers->pin_for(location_id); }

void WorldMapUI::rebuild_markers() {
  ++_rebuilds;
  _markers->rebuild();
  // The zoom is unchanged; this gives the new widgets their positions and puts the controls back
  // above them.
  apply_view(_zoom, QPointF(), false);
}

void WorldMapUI::open_landmark_card(const QString& title, const std::string& desc_key, const std::string& art) {
  _card->open_landmark(title, desc_key, art);
  // The card is only filled so far; _relayout() ends with its place(), which sizes and shows it.
  _relayout();
}

void WorldMapUI::close_card() { _card->close(); }

QFrame* WorldMapUI::card() const { return _card->frame(); }

void WorldMapUI::open_location_card(const std::string& location_id) {
  // Nothing is laid out if the card did not open.
  if (_card->open_location(location_id)) _relayout();
}

void WorldMapUI::show_faction_card(const std::string& faction) {
  _card->open_faction(faction);
  _relayout();
}

// Starts the chapter before anything else changes: if there is no engine or no first node, a
// warning appears, the location is not marked as visited and no scene opens.
void WorldMapUI::enter_chapter(const std::string& chapter_id, const std::string& location_id) {
  const std::string node = _s.engine ? _s.engine->begin_chapter(chapter_id) : "";
  if (node.empty()) {
    if (_s.notices) _s.notices->show_warning(t("ui.campaign.missing_chapter", "Chapter data missing."), 3.0);
    return;
  }
  if (_s.state) _s.state->mark_location_visited(location_id);
  if (_s.scenes) _s.scenes->open_story_scene(node);
}
