#pragma once
// One layer of a code-built effect recipe: a sprite that grows and fades, or
// one burst of particles. Defaults are those a missing key takes; the short
// setters read like the recipe table (times in s, lengths in px, degrees).
#include <QColor>
#include <QPointF>
#include <optional>
#include <string>

struct RecipeLayer {
  enum Kind { SPRITE, BURST, OTHER };
  static constexpr double MAX_LIFE = 0.85;

  Kind kind = OTHER;
  std::string tex;
  QColor color = QColor::fromRgbF(1.0f, 0.97f, 0.92f);
  QPointF offset;
  bool additive = true;
  bool on_arrive = false;
  double delay_sec = 0;
  // sprite
  double from_px = 40, to_px = 80, duration = 0.3;
  std::optional<double> fade_in;  // 15 % of the duration when unset
  bool holds = false;
  std::string rot_mode;  // "", "random", "travel"
  double spin_deg = 0, rise_px = 0, squash_x = 1;
  // burst
  int amount = 8;
  double lifetime = 0.5, explosive = 0.92;
  bool world = false;
  double radius_px = 6;
  QPointF dir{0, -1};
  double spread_deg = 180;
  double speed_lo = 40, speed_hi = 120, gravity = 0, drag_px = 0, size_lo = 10, size_hi = 20;
  bool aligned = false;

  static RecipeLayer sprite(const std::string& tex, const QColor& color, double from, double to, double duration);
  static RecipeLayer burst(const std::string& tex, const QColor& color, int amount, double lifetime);

  // The time the layer adds to its effect's life.
  double span() const;
  double fade_in_sec() const { return fade_in ? *fade_in : 0.15 * duration; }

  RecipeLayer& v(double lo, double hi) { speed_lo = lo, speed_hi = hi; return *this; }
  RecipeLayer& size(double lo, double hi) { size_lo = lo, size_hi = hi; return *this; }
  RecipeLayer& g(double px) { gravity = px; return *this; }
  RecipeLayer& drag(double px) { drag_px = px; return *this; }
  RecipeLayer& spin(double deg) { spin_deg = deg; return *this; }
  RecipeLayer& r(double px) { radius_px = px; return *this; }
  RecipeLayer& up() { dir = {0, -1}; return *this; }
  RecipeLayer& down() { dir = {0, 1}; return *this; }
  RecipeLayer& right() { dir = {1, 0}; return *this; }
  RecipeLayer& spread(double deg) { spread_deg = deg; return *this; }
  RecipeLayer& trail() { explosive = 0, world = true; return *this; }
  RecipeLayer& mix() { additive = false; return *this; }
  RecipeLayer& align() { aligned = true; return *this; }
  RecipeLayer& hold() { holds = true; return *this; }
  RecipeLayer& rot_random() { rot_mode = "random"; return *this; }
  RecipeLayer& rot_travel() { rot_mode = "travel"; return *this; }
  RecipeLayer& in(double sec) { fade_in = sec; return *this; }
  RecipeLayer& delay(double sec) { delay_sec = sec; return *this; }
  RecipeLayer& squash(double f) { squash_x = f; return *this; }
  RecipeLayer& rise(double px) { rise_px = px; return *this; }
  RecipeLayer& at(double x, double y) { offset = {x, y}; return *this; }
  RecipeLayer& arrival() { on_arrive = true; return *this; }
};
