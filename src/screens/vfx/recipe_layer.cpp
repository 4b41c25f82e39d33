/*
 * Builds sprite and burst layers with capped lengths and computes how long a layer lasts.
 */
#include "screens/vfx/recipe_layer.h"

#include <algorithm>

RecipeLayer RecipeLayer::sprite(const std::string& tex, const QColor& color, double from, double to,
                                double duration) {
  RecipeLayer l;
  l.kind = SPRITE;
  l.tex = tex;
  l.color = color;
  l.from_px = from;
  l.to_px = to;
  l.duration = std::min(duration, MAX_LIFE);
  return l;
}

RecipeLayer RecipeLayer::burst(const std::string& tex, const QColor& color, int amount, double lifetime) {
  RecipeLayer l;
  l.kind = BURST;
  l.tex = tex;
  l.color = color;
  l.amount = amount;
  l.lifetime = std::min(lifetime, MAX_LIFE);
  return l;
}

// A burst of 0.5 s, delayed by 0.1 s and waiting for arrival, spans 0.9 s; the cap covers only its
// own length.
double RecipeLayer::span() const {
  const double own = kind == BURST ? lifetime : kind == SPRITE ? duration : 0.3;
  return own + delay_sec + (on_arrive ? 0.3 : 0.0);
}
