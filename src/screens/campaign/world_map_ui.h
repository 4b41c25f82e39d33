#pragma once
// The campaign's map screen: a pannable, zoomable map of the world with a pin
// for every location of the campaign index, region captions, landmarks and,
// once zoomed in, the creatures of each faction scattered in its home area.
// A pin opens the place's card, which lists its chapters and enters one; a
// faction caption opens the faction's card with its creatures. The screen
// keeps the view, the input and its buttons; the markers are WorldMapMarkers'
// (each a MapMarker, its size kept on screen at every zoom) and the cards
// WorldMapCard's. The view's focus animation and the pin pulses run on the
// frame clock.
#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/campaign/campaign_screen_services.h"
#include "screens/campaign/map_marker.h"

#include <QFrame>
class QLabel;
class QPushButton;
class QTouchEvent;
class WorldMapCard;
class WorldMapMarkers;

class WorldMapUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr double ZOOM_MIN = 1.0;
  static constexpr double ZOOM_MAX_PLAIN = 2.4;
  static constexpr double ZOOM_MAX_HD = 4.0;
  static constexpr double ZOOM_STEP = 1.15;
  static constexpr double DOUBLE_CLICK_ZOOM = 1.6;
  static constexpr double HD_ZOOM = 1.25, HD_FADE = 0.3;
  static constexpr double DWELLER_ZOOM = 1.6, DWELLER_FADE = 0.25;
  static constexpr int PIN_SIZE = 66;
  static constexpr int LANDMARK_SIZE = 50;
  static constexpr int DWELLER_SIZE = 46;
  static constexpr int CREATURE_SIZE = 64;
  static constexpr double DWELLER_GAP = 0.045;
  static constexpr double MAP_ASPECT = 1.5;
  static constexpr double DRAG_LIMIT_PX = 12.0;
  static constexpr double FOCUS_SEC = 0.6;
  static constexpr double PULSE_HALF_SEC = 0.7;
  static constexpr const char* MAP_ASSET_KEY = "bg_world_map";
  static constexpr const char* HD_DIR = "assets/images/ui/map_hd";

  // tiles_dir: the folder of the high-detail tiles (empty: the packaged one).
  explicit WorldMapUI(const CampaignScreenServices& services, const std::string& tiles_dir = "",
                      QWidget* parent = nullptr);
  ~WorldMapUI() override;

  // Static queries.
  static QPointF map_point(const Dict& entry);
  static std::vector<std::string> visible_location_ids(const StoryEngine& engine);
  // Columns and rows of consecutive tile_<c>_<r>.png files in the folder.
  static QSize hd_grid(const std::string& dir);
  static QRectF home_rect(const Dict& raw);
  static double halton(int k, int base);
  static std::vector<QPointF> dweller_points(const QRectF& box, int count, const std::vector<QPointF>& taken);
  static std::vector<std::string> faction_creatures(const CardDatabase* cards, const FactionDatabase* factions,
                                                    const std::string& faction);
  // The zoom a double-click leads to.
  static double double_click_zoom(double zoom, double zoom_max);

  double zoom() const { return _zoom; }
  double zoom_max() const;
  QPointF world_pos() const { return _pos; }
  QSizeF world_size() const { return _size; }
  QSize tile_grid() const { return _grid; }
  double tile_opacity() const;
  double dweller_opacity() const;
  // The screen point of a map position, and the map position at the view's centre.
  QPointF screen_of(QPointF point) const;
  QPointF centre_fraction() const;
  void focus_on(QPointF point, double zoom);
  bool focusing() const { return _focus.active; }
  void apply_view(double zoom, QPointF anchor, bool keep_anchor = true);
  double drag_moved() const { return _drag_moved; }

  // The markers by kind, in drawing order.
  const std::vector<QPointer<MapMarker>>& pins() const;
  const std::vector<QPointer<MapMarker>>& landmarks() const;
  const std::vector<QPointer<MapMarker>>& dwellers() const;
  const std::vector<QPointer<QAbstractButton>>& faction_captions() const;
  MapMarker* pin_for(const std::string& location_id) const;
  bool pulses(const std::string& location_id) const;
  QFrame* card() const;
  QPushButton* back_button() const { return _back; }
  QPushButton* flowchart_button() const { return _flowchart; }
  QPushButton* heroes_button() const { return _heroes; }
  int rebuilds() const { return _rebuilds; }

  void rebuild_markers();
  void open_location_card(const std::string& location_id);
  void show_faction_card(const std::string& faction);
  void open_landmark_card(const QString& title, const std::string& desc_key, const std::string& art);
  void close_card();
  void enter_chapter(const std::string& chapter_id, const std::string& location_id);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Touch drags and pinches, and the trackpad's magnify and pan gestures.
  bool event(QEvent* event) override;

 private:
  struct Tile {
    QRectF span;  // fractions of the world
    std::string path;
    QImage image;
    bool tried = false;
  };
  struct Focus {
    bool active = false;
    double t = 0.0;
    double from_zoom = 1.0, to_zoom = 1.0;
    QPointF from_centre, to_point;
  };

  void _enter();
  void _listen_unlocks();
  void _drop_unlocks();
  void _relayout();
  void _build_chrome();
  void _layout_world();
  void _clamp_world();
  void _place_markers();
  void _on_frame(double delta);
  bool _touch(QTouchEvent* event);
  void _pan_by(QPointF delta);
  QString t(const std::string& key, const std::string& fallback = "", const Dict& values = Dict::object()) const;

  CampaignScreenServices _s;
  std::string _tiles_dir;
  bool _entered = false;
  QImage _image;
  double _zoom = 1.0;
  QPointF _pos;
  QSizeF _size;
  QSize _last_view;
  bool _dragging = false;
  double _drag_moved = 0.0;
  QPoint _last_mouse;
  bool _touching = false;
  Focus _focus;
  QSize _grid;
  std::vector<Tile> _tiles;
  std::unique_ptr<WorldMapCard> _card;  // the open card's place, made with the map
  std::unique_ptr<WorldMapMarkers> _markers;
  QLabel* _title = nullptr;
  QLabel* _hint = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _flowchart = nullptr;
  QPushButton* _heroes = nullptr;
  uint64_t _unlock_conn = 0;
  QMetaObject::Connection _tick;
  int _rebuilds = 0;
};
