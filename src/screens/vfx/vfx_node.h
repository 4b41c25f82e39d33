#pragma once
// One effect instance as the effect player places it: a point on the effect
// overlay holding particle emitters and sprites, with the optional answers
// total_life() and arrive(). Its flight belongs to it, so a flight ends with
// the effect. Plain C++: the overlay owns the nodes and steps them each frame.
#include <QPainter>
#include <QPointF>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "screens/vfx/particle_emitter.h"
#include "screens/vfx/vfx_sprite.h"

class VFXNode {
 public:
  VFXNode();
  virtual ~VFXNode();
  VFXNode(const VFXNode&) = delete;
  VFXNode& operator=(const VFXNode&) = delete;

  std::string name;  // the scene's file name
  QPointF position;  // overlay coordinates
  double rotation = 0;  // degrees; drawn only when turns_with_flight
  bool turns_with_flight = true;
  int z_index = 0;
  // Unit direction of a flight whose ends differ, set before the node enters the tree.
  std::optional<QPointF> travel_heading;
  std::vector<std::unique_ptr<ParticleEmitter>> emitters;
  std::vector<std::unique_ptr<VFXSprite>> sprites;
  std::mt19937 rng;

  virtual std::optional<double> total_life() const { return std::nullopt; }
  virtual bool can_arrive() const { return false; }
  virtual void arrive() {}
  // Called once when the overlay takes the node.
  virtual void entered_tree() { _in_tree = true; }
  bool in_tree() const { return _in_tree; }

  // A straight flight with quadratic ease-out; arrive() at its end.
  void fly_to(QPointF end, double seconds);
  // The gathering flight: to the gathering point g in first_sec (quadratic
  // ease-out), then along the arc g-control-end in arc_sec (sine in-out).
  void fly_gathering(QPointF g, QPointF control, QPointF end, double first_sec, double arc_sec);
  bool flying() const { return _flight.kind != Flight::NONE; }

  virtual void step(double dt);
  virtual void paint(QPainter& p) const;
  // The drawn area in overlay coordinates, loosely (for repaint areas and tests).
  virtual bool has_visible_content() const;

 private:
  struct Flight {
    enum Kind { NONE, STRAIGHT, GATHER } kind = NONE;
    QPointF from, g, control, to;
    double first = 0, arc = 0, elapsed = 0;
  };
  void step_flight(double dt);
  void end_flight();
  Flight _flight;
  bool _in_tree = false;
};
