#pragma once
// The small white particle images of the effects, drawn in code on first
// request and kept for the whole run, with the shared size curves and blend
// modes. The particle colour tints them (tinted copies are cached too).
// Effect images the recipes name by file ("star_04", "slash_02" ...) get a
// drawn stand-in of their family when the packaged image is missing, so that
// every effect shows its shape without packaged pictures.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <string>

#include "screens/vfx/size_curve.h"

class ParticleEmitter;
class VFXShader;

class VFXTextures {
 public:
  enum Kind { SOFT_DISC, STREAK, SHARD, DROPLET, CHEVRON, COIN, ASH };

  // The image of a kind; a value outside the enumeration gets a soft disc
  // cached under that value. The reference stays valid for the whole run.
  static const QImage& texture(int kind);
  // A drawn stand-in for a named effect image ("star_04" ...): its family's
  // shape, or nullptr when the name belongs to no family.
  static const QImage* stand_in(const std::string& name);
  // The image multiplied by an opaque colour (alpha untouched), cached per image and colour.
  static const QImage& tinted(const QImage& image, const QColor& color);

  static const SizeCurve& scale_grow_fade();
  static const SizeCurve& scale_fade();
  static QPainter::CompositionMode material_add() { return QPainter::CompositionMode_Plus; }
  static QPainter::CompositionMode material_premult() { return QPainter::CompositionMode_SourceOver; }

  // The shape programs of authored effects, loaded from their packaged files
  // (assets/vfx/library/vfx_slash, vfx_ring, vfx_portal) on the first request
  // and kept; while a file is missing every request tries again and yields nullptr.
  static const VFXShader* slash_shader();
  static const VFXShader* ring_shader();
  static const VFXShader* portal_shader();

  // Restyles one emitter: texture, blend, size curve, alignment, start angle
  // (-25..25 degrees when its range is empty or inverted) and spin (-90..90 deg/s).
  static void polish_particles(ParticleEmitter* particles, int kind = SOFT_DISC, bool additive = true,
                               const SizeCurve* scale_curve = nullptr, bool align_velocity = false);

  static double smoothstep(double edge0, double edge1, double x);

  // The drawing of each kind (exposed for tests of the pixels).
  static QImage draw(int kind);
};
