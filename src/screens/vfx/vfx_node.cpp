/*
 * Moves one effect along its flight, then advances and paints its particles and sprites. A flight
 * is set up by fly_to or fly_gathering, and step carries the position along it each frame before
 * the emitters and sprites get their time, so the emitters work from the new place. At the end of
 * a flight arrive() runs inside that same step, but only for nodes whose can_arrive() says yes.
 */
#include "screens/vfx/vfx_node.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "screens/vfx/vfx_manager.h"

VFXNode::VFXNode() : rng(QRandomGenerator::global()->generate()) {}
VFXNode::~VFXNode() = default;

void VFXNode::fly_to(QPointF end, double seconds) {
  _flight = Flight{};
  _flight.kind = Flight::STRAIGHT;
  _flight.from = position;
  _flight.to = end;
  _flight.first = seconds;
}

void VFXNode::fly_gathering(QPointF g, QPointF control, QPointF end, double first_sec, double arc_sec) {
  _flight = Flight{};
  _flight.kind = Flight::GATHER;
  _flight.from = position;
  _flight.g = g;
  _flight.control = control;
  _flight.to = end;
  _flight.first = first_sec;
  _flight.arc = arc_sec;
  const QPointF d = g - position;
  rotation = std::atan2(d.y(), d.x()) * 180.0 / M_PI;
}

void VFXNode::end_flight() {
  // The flight is cleared before arrive(), so an arrive() that starts a new flight keeps it.
  _flight.kind = Flight::NONE;
  if (can_arrive()) arrive();
}

void VFXNode::step_flight(double dt) {
  Flight& f = _flight;
  f.elapsed += dt;
  // Quadratic ease-out: half the time covers 1 - 0.5 * 0.5 = 0.75 of the way.
  const auto quad_out = [](double k) { return 1 - (1 - k) * (1 - k); };
  if (f.kind == Flight::STRAIGHT) {
    const double k = f.first <= 0 ? 1.0 : std::min(1.0, f.elapsed / f.first);
    position = f.from + (f.to - f.from) * quad_out(k);
    if (k >= 1.0) end_flight();
    return;
  }
  if (f.elapsed < f.first) {
    position = f.from + (f.g - f.from) * quad_out(f.elapsed / f.first);
    return;
  }
  // Time left over from the first leg counts for the arc: with first 0.2 and arc 0.4, elapsed 0.4
  // gives k = 0.5.
  const double k = f.arc <= 0 ? 1.0 : std::min(1.0, (f.elapsed - f.first) / f.arc);
  const double t = 0.5 - 0.5 * std::cos(M_PI * k);  // sine ease-in-out
  position = VFXManager::quadratic_arc_point(f.g, f.control, f.to, t);
  const QPointF tangent = 2 * (1 - t) * (f.control - f.g) + 2 * t * (f.to - f.control);
  const double len2 = tangent.x() * tangent.x() + tangent.y() * tangent.y();
  // A tangent of almost zero length gives no usable direction and would be divided by nearly zero,
  // so the last rotation and heading stay.
  if (len2 > 0.001) {
    rotation = std::atan2(tangent.y(), tangent.x()) * 180.0 / M_PI;
    travel_heading = tangent / std::sqrt(len2);
  }
  if (k >= 1.0) end_flight();
}

void VFXNode::step(double dt) {
  if (flying()) step_flight(dt);
  for (auto& e : emitters) e->step(dt, position, rng);
  for (auto& s : sprites) s->step(dt);
  sprites.erase(std::remove_if(sprites.begin(), sprites.end(), [](const auto& s) { return s->finished(); }),
                sprites.end());
}

bool VFXNode::has_visible_content() const {
  for (const auto& e : emitters)
    if (!e->particles().empty()) return true;
  for (const auto& s : sprites)
    if (s->opacity() > 0) return true;
  return false;
}

void VFXNode::paint(QPainter& p) const {
  p.save();
  const QTransform base = p.worldTransform();
  QPointF origin = position;
  if (turns_with_flight && rotation != 0) {
    p.translate(position);
    p.rotate(rotation);
    origin = QPointF(0, 0);
  }
  // Bursts lie below the sprites of the same effect; left-behind particles keep overlay coordinates.
  for (const auto& e : emitters) {
    if (e->local_coords || origin == position) {
      e->paint(p, origin);
    } else {
      p.save();
      p.setWorldTransform(base);
      e->paint(p, position);
      p.restore();
    }
  }
  for (const auto& s : sprites) s->paint(p, origin);
  p.restore();
}
