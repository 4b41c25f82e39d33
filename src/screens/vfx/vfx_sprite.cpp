/*
 * Computes the look of a sprite from the time since start(), less its delay. step() only adds
 * time; size, opacity, rotation and offset are worked out afresh on request, and paint() combines
 * them. The tinted image is the one thing kept between paints.
 */
#include "screens/vfx/vfx_sprite.h"

#include <algorithm>
#include <cmath>

#include "screens/vfx/vfx_textures.h"

void VFXSprite::start(std::optional<QPointF> travel_heading) {
  _started = true;
  _elapsed = 0;
  _rotation = start_rotation;
  // The 90 degrees make the image's upper edge lead: a heading to the right, angle 0, turns it a
  // quarter clockwise. A zero heading has no angle and keeps the start rotation.
  if (turn_along_travel && travel_heading && (travel_heading->x() != 0 || travel_heading->y() != 0))
    _rotation = std::atan2(travel_heading->y(), travel_heading->x()) * 180.0 / M_PI + 90.0;
}

void VFXSprite::step(double dt) {
  if (_started) _elapsed += dt;
}

// Fading out does not begin before the fade-in is complete.
double VFXSprite::fade_from() const { return std::max(fade_in, (hold ? 0.85 : 0.35) * duration); }

bool VFXSprite::finished() const {
  if (!_started) return false;
  // A fade-in longer than the duration extends the life: 0.5 against 0.3 ends at 0.51.
  const double end = std::max({duration, fade_from() + std::max(0.01, duration - fade_from()), std::max(fade_in, 0.001)});
  return local() >= end - 1e-9;
}

double VFXSprite::width_px() const {
  const double k = duration <= 0 ? 1.0 : std::clamp(local() / duration, 0.0, 1.0);
  // Fast at first, then easing out: from 40 to 80, half the time already gives 75.
  return from_px + (to_px - from_px) * (1 - std::pow(1 - k, 3));
}

double VFXSprite::opacity() const {
  const double t = local();
  if (!_started || t < 0) return 0.0;
  const double peak = color.alphaF();
  double a = fade_in <= 0 ? peak : peak * std::min(1.0, t / fade_in);  // a fade-in of 0: at once
  const double from = fade_from();
  if (t >= from) a = std::min(a, peak * (1.0 - std::min(1.0, (t - from) / std::max(0.01, duration - from))));
  return std::max(0.0, a);
}

double VFXSprite::rotation() const {
  const double t = std::clamp(local(), 0.0, std::max(0.0, duration));
  return _rotation + spin * t;
}

QPointF VFXSprite::drawn_offset() const {
  const double k = duration <= 0 ? 1.0 : std::clamp(local() / duration, 0.0, 1.0);
  return offset - QPointF(0, rise * k);
}

void VFXSprite::paint(QPainter& p, QPointF node_pos) const {
  const double alpha = opacity();
  if (alpha <= 0.003) return;
  const QImage& white = texture ? *texture : VFXTextures::texture(VFXTextures::SOFT_DISC);
  // Tinted once, so later changes of colour or texture do not show. The tint is opaque because the
  // alpha already comes in through setOpacity.
  if (!_tinted) {
    QColor opaque = color;
    opaque.setAlphaF(1.0f);
    const_cast<VFXSprite*>(this)->_tinted = &VFXTextures::tinted(white, opaque);
  }
  const double w = width_px();
  const double h = white.width() > 0 ? w * white.height() / white.width() : w;
  p.save();
  p.setCompositionMode(blend);
  p.translate(node_pos + drawn_offset());
  p.rotate(rotation());
  p.setOpacity(alpha);
  p.drawImage(QRectF(-w * squash / 2, -h / 2, w * squash, h), *_tinted);
  p.restore();
}
