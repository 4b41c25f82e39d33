#pragma once
// The markers on the world map: a pin for every location of the campaign
// index (greyed while closed, pulsing while new or current), the region
// captions (a faction's opens its card), the landmarks and, once zoomed in,
// the creatures of each faction scattered in its home area. Each keeps its
// point of the map; the map asks them to follow its view.
#include <QAbstractButton>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/campaign/campaign_screen_services.h"
#include "screens/campaign/map_marker.h"

class WorldMapUI;

class WorldMapMarkers {
 public:
  // services: the map's own, which outlive the markers.
  WorldMapMarkers(const CampaignScreenServices& services, WorldMapUI& map);

  // Every marker anew from the story engine and the progress.
  void rebuild();
  // Moves every marker to its point in the map's view; the creatures fade in with the zoom.
  void place();
  // The pulsing pins' glow, a frame later.
  void pulse(double delta);

  // The markers by kind, in drawing order.
  const std::vector<QPointer<MapMarker>>& pins() const { return _pins; }
  const std::vector<QPointer<MapMarker>>& landmarks() const { return _landmarks; }
  const std::vector<QPointer<MapMarker>>& dwellers() const { return _dwellers; }
  const std::vector<QPointer<QAbstractButton>>& captions() const { return _captions; }
  MapMarker* pin_for(const std::string& location_id) const;
  bool pulses(const std::string& location_id) const { return _pulsing.count(location_id) > 0; }

 private:
  struct Placed {
    QPointer<QWidget> widget;
    QPointF point;
  };

  void add(QWidget* marker, QPointF point);
  void add_pin(const std::string& location_id, const Dict& location, const std::vector<std::string>& open);
  void add_region_caption(const Dict& region);
  void add_landmark(const Dict& mark);
  void add_dwellers();
  // A press that ends a drag of the map opens nothing.
  bool press_ignored() const;
  QString t(const std::string& key, const std::string& fallback = "") const;

  const CampaignScreenServices& _s;
  WorldMapUI& _map;
  std::vector<Placed> _placed;
  std::vector<QPointer<MapMarker>> _pins, _landmarks, _dwellers;
  std::vector<QPointer<QAbstractButton>> _captions;
  std::set<std::string> _pulsing;
  double _pulse_time = 0.0;
};
