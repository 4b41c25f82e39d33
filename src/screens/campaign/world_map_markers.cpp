/*
 * Builds the clickable pictures and captions of the world map as child widgets of the map, each
 * tied to a point given as fractions of the map picture. A rebuild deletes the old widgets, reads
 * regions, landmarks, locations and faction homes from the story engine, and records a new widget
 * both in one placement list and in the list of its kind. Placement turns the fractions into
 * pixels through the map's current view, so it has to run again after a rebuild, a pan or a zoom.
 * Clicks go back to the map, or for a creature to the inspect service, unless the map counts the
 * press as a drag.
 */
#include "screens/campaign/world_map_markers.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "model/data/card_database.h"
#include "screens/campaign/world_map_ui.h"
#include "screens/theme/ui_tokens.h"

WorldMapMarkers::WorldMapMarkers(const CampaignScreenServices& services, WorldMapUI& map) : _s(services), _map(map) {}

// The entry holds a QPointer, so a widget destroyed elsewhere reads as null here and place() skips
// it.
void WorldMapMarkers::add(QWidget* marker, QPointF point) { _placed.push_back({marker, point}); }

// Finds the pin by the location_id property that add_pin() sets; null when no living pin carries
// that id.
MapMarker* WorldMapMarkers::pin_for(const std::string& location_id) const {
  for (const QPointer<MapMarker>& pin : _pins)
    if (pin && pin->property("location_id").toString().toStdString() == location_id) return pin;
  return nullptr;
}

// The widgets are deleted at once, which turns the QPointers handed out earlier to null; a raw
// pointer from pin_for() must not be kept across a rebuild.
void WorldMapMarkers::rebuild() {
  for (Placed& p : _placed) delete p.widget.data();
  _placed.clear();
  _pins.clear();
  _landmarks.clear();
  _dwellers.clear();
  _captions.clear();
  _pulsing.clear();
  // Creation order is stacking order among sibling widgets: captions lie lowest, then landmarks,
  // pins and creatures. Without an engine the map simply has no markers.
  if (_s.engine) {
    const Dict regions = _s.engine->get_map_regions();
    for (const Dict& region : regions)
      if (region.is_object()) add_region_caption(region);
    const Dict marks = _s.engine->get_map_landmarks();
    for (const Dict& mark : marks)
      if (mark.is_object()) add_landmark(mark);
    // Worked out once for the whole rebuild, since it walks through the chapters; add_pin() only
    // searches the result.
    const std::vector<std::string> open = WorldMapUI::visible_location_ids(*_s.engine);
    for (const std::string& id : _s.engine->get_all_location_ids()) add_pin(id, _s.engine->get_location(id), open);
    add_dwellers();
  }
  // Children added to a parent that is already visible stay hidden until shown. The creatures are
  // left out: they start at fade 0.0 and get their opacity from place().
  for (const Placed& p : _placed)
    if (p.widget && !qobject_cast<MapMarker*>(p.widget.data()) ) p.widget->show();
  for (const QPointer<MapMarker>& m : _pins)
    if (m) m->show();
  for (const QPointer<MapMarker>& m : _landmarks)
    if (m) m->show();
}

void WorldMapMarkers::add_region_caption(const Dict& region) {
  // Trimmed, so a faction made only of spaces counts as none and yields a plain label instead of a
  // button.
  const std::string faction = text::trim(dict_str(region, "faction"));
  const std::string key = dict_str(region, "name_key");
  const QString text = QString::fromStdString(_s.t(key, dict_str(region, "name", key)));
  QWidget* caption = nullptr;
  QFont f = _map.font();
  f.setPixelSize(UITokens::FONT_TITLE);
  f.setBold(true);
  // The alpha of 217 out of 255 makes the text about 85 percent opaque.
  const QString style = "color: rgba(%1, %2, %3, 217); background: transparent; border: none;";
  const QColor c = UITokens::TEXT_PRIMARY;
  if (!faction.empty()) {
    auto* button = new QPushButton(text, &_map);
    button->setObjectName("RegionCaption");
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("no_press_juice", true);
    button->setToolTip(t("ui.world_map.faction_hint", "Show this faction"));
    button->setStyleSheet(QString("QPushButton { %1 } QPushButton:hover { color: %2; } QPushButton:pressed { color: %3; }")
                              .arg(style.arg(c.red()).arg(c.green()).arg(c.blue()), UITokens::GOLD_HOVER.name(),
                                   UITokens::GOLD.name()));
    button->setFont(f);
    button->setProperty("faction", QString::fromStdString(faction));
    // The faction is captured by value, because the region entry is gone once rebuild() returns.
    QObject::connect(button, &QPushButton::clicked, &_map, [this, faction] {
      if (!press_ignored()) _map.show_faction_card(faction);
    });
    _captions.push_back(button);
    caption = button;
  } else {
    auto* label = new QLabel(text, &_map);
    label->setObjectName("RegionLabel");
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);  // a drag may start on it
    label->setStyleSheet(style.arg(c.red()).arg(c.green()).arg(c.blue()));
    label->setFont(f);
    caption = label;
  }
  // place() puts the middle of this fixed box on the region's point, so the centred text sits
  // there whatever its length.
  caption->resize(280, 36);
  add(caption, WorldMapUI::map_point(region));
}

void WorldMapMarkers::add_landmark(const Dict& mark) {
  const std::string art = dict_str(mark, "art");
  const std::string name_key = dict_str(mark, "name_key");
  const std::string desc_key = dict_str(mark, "desc_key");
  auto* m = new MapMarker(MapMarker::picture_face(art), WorldMapUI::LANDMARK_SIZE, &_map);
  m->setObjectName("Landmark");
  // The landmark's id is the fallback for its name; the same title serves the tooltip and the
  // card.
  const QString title = t(name_key, dict_str(mark, "id"));
  m->setToolTip(title);
  m->setProperty("landmark_id", QString::fromStdString(dict_str(mark, "id")));
  QObject::connect(m, &QAbstractButton::clicked, &_map, [this, title, desc_key, art] {
    if (!press_ignored()) _map.open_landmark_card(title, desc_key, art);
  });
  _landmarks.push_back(m);
  add(m, WorldMapUI::map_point(mark));
}

// A closed location gets a pin with a working click too; only the tint and the flag given to the
// plate set it apart.
void WorldMapMarkers::add_pin(const std::string& location_id, const Dict& location, const std::vector<std::string>& open_ids) {
  const bool open = std::find(open_ids.begin(), open_ids.end(), location_id) != open_ids.end();
  auto* pin = new MapMarker(MapMarker::picture_face(dict_str(location, "pin_image")), WorldMapUI::PIN_SIZE, &_map);
  pin->setObjectName("LocationPin");
  pin->setProperty("location_id", QString::fromStdString(location_id));
  if (!open) pin->set_tint(QColor::fromRgbF(0.55f, 0.55f, 0.6f, 0.85f));
  // The name comes from the engine, else from the entry's own name, else it is the bare id, so a
  // pin is not left without a label.
  std::string name = _s.engine ? _s.engine->resolve_location_name(location) : "";
  if (name.empty()) name = dict_str(location, "name", location_id);
  QString tip = QString::fromStdString(name);
  if (_s.engine) {
    const std::string chapter = _s.engine->chapter_for_location(location_id);
    const std::string title_key = dict_str(_s.engine->get_chapter(chapter), "title_key");
    // The second tooltip line appears only if the location has a chapter and that chapter has a
    // title key.
    if (!chapter.empty() && !title_key.empty()) tip += "\n" + t(title_key, chapter);
  }
  pin->setToolTip(tip);
  pin->set_plate(QString::fromStdString(name), open);
  QObject::connect(pin, &QAbstractButton::clicked, &_map, [this, location_id] {
    if (!press_ignored()) _map.open_location_card(location_id);
  });
  // Two reasons make a pin pulse: its location is among the newly unlocked ones, or it is where
  // the current chapter takes place.
  const bool fresh = _s.state && std::find(_s.state->newly_unlocked_locations.begin(), _s.state->newly_unlocked_locations.end(),
                                           location_id) != _s.state->newly_unlocked_locations.end();
  const bool current = _s.state && _s.engine && !_s.state->current_chapter_id.empty() &&
                       _s.engine->get_chapter_location(_s.state->current_chapter_id) == location_id;
  if (fresh || current) {
    _pulsing.insert(location_id);
    // Full glow until the next frame; the pulse time is not reset by a rebuild, so pulse() then
    // brings the new pin into step.
    pin->set_glow(1.0);
  }
  _pins.push_back(pin);
  add(pin, WorldMapUI::map_point(location));
}

// The taken list starts with the points of regions, landmarks and locations and grows by each
// faction's creatures, so a later faction also keeps its distance from the earlier ones.
void WorldMapMarkers::add_dwellers() {
  const Dict homes = _s.engine ? dict_obj(_s.engine->index_meta(), "homes") : Dict::object();
  std::vector<QPointF> taken;
  for (const Dict& r : _s.engine->get_map_regions()) taken.push_back(WorldMapUI::map_point(r));
  for (const Dict& m : _s.engine->get_map_landmarks()) taken.push_back(WorldMapUI::map_point(m));
  for (const std::string& id : _s.engine->get_all_location_ids()) taken.push_back(WorldMapUI::map_point(_s.engine->get_location(id)));
  std::vector<std::string> factions;
  for (auto it = homes.begin(); it != homes.end(); ++it) factions.push_back(it.key());
  // Earlier factions get first choice of the points, so a fixed order gives the same layout on
  // each rebuild of the same data.
  std::sort(factions.begin(), factions.end());
  for (const std::string& faction : factions) {
    const QRectF box = WorldMapUI::home_rect(homes[faction]);
    const std::vector<std::string> creatures = WorldMapUI::faction_creatures(_s.cards, _s.factions, faction);
    // Returns exactly as many points as creatures, which the indexing by i below relies on.
    const std::vector<QPointF> points = WorldMapUI::dweller_points(box, int(creatures.size()), taken);
    for (size_t i = 0; i < creatures.size(); ++i) {
      const std::string card_id = creatures[i];
      const QImage art = MapMarker::card_face(_s.card_art ? _s.card_art(card_id) : QImage(), card_id);
      auto* m = new MapMarker(art, WorldMapUI::DWELLER_SIZE, &_map);
      m->setObjectName("Dweller");
      m->setProperty("card_id", QString::fromStdString(card_id));
      CardPtr card = _s.cards ? _s.cards->get_card(card_id) : nullptr;
      m->setToolTip(QString::fromStdString(card ? card->get_display_name(_s.i18n) : card_id));
      m->set_fade(0.0);
      QObject::connect(m, &QAbstractButton::clicked, &_map, [this, card_id] {
        if (!press_ignored() && _s.inspect_card) _s.inspect_card(card_id);
      });
      _dwellers.push_back(m);
      add(m, points[i]);
    }
    taken.insert(taken.end(), points.begin(), points.end());
  }
}

// Creatures take their opacity from the zoom first; then each living widget is moved so that its
// centre lies on its map point.
void WorldMapMarkers::place() {
  const double d = _map.dweller_opacity();
  for (const QPointer<MapMarker>& m : _dwellers)
    if (m) m->set_fade(d);
  for (const Placed& p : _placed) {
    if (!p.widget) continue;
    const QPointF at = _map.screen_of(p.point);
    QPoint centre(p.widget->width() / 2, p.widget->height() / 2);
    // A marker is anchored by its face, which need not be the middle of the whole widget.
    if (auto* marker = qobject_cast<MapMarker*>(p.widget.data())) centre = marker->face_centre();
    p.widget->move(int(std::lround(at.x())) - centre.x(), int(std::lround(at.y())) - centre.y());
  }
}

// The glow follows a triangle wave: it falls from 1.0 to 0.2 during the first half and climbs back
// during the second. A quarter of the way through the cycle the phase is 0.5 and the glow 0.6.
void WorldMapMarkers::pulse(double delta) {
  if (_pulsing.empty()) return;
  // The remainder keeps the time within one cycle, so it doesn't grow with the length of the
  // session.
  _pulse_time = std::fmod(_pulse_time + delta, 2 * WorldMapUI::PULSE_HALF_SEC);
  const double half = WorldMapUI::PULSE_HALF_SEC;
  const double phase = _pulse_time < half ? _pulse_time / half : 2.0 - _pulse_time / half;
  const double glow = 1.0 - 0.8 * phase;
  for (const QPointer<MapMarker>& pin : _pins)
    if (pin && _pulsing.count(pin->property("location_id").toString().toStdString())) pin->set_glow(glow);
}

// A movement of exactly the limit still counts as a click.
bool WorldMapMarkers::press_ignored() const { return _map.drag_moved() > WorldMapUI::DRAG_LIMIT_PX; }

// Without a fallback the key itself is passed as one.
QString WorldMapMarkers::t(const std::string& key, const std::string& fallback) const {
  return QString::fromStdString(_s.t(key, fallback.empty() ? key : fallback, Dict::object()));
}
