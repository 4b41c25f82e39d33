/*
 * Plays living art over a card, either as cells of an atlas or as an overlay of light reckoned
 * from a reduced copy of the art. The clock's tick compares picture_step with the step last
 * painted, asks for a repaint when it differs, and books the next tick through next_picture_at.
 * Painting goes through paint_frame, called by paintEvent or by the owner, and reads the clock
 * again for the time. The procedural look needs set_art_image first, and set_frame_clock books a
 * first tick only when a material is already set.
 */
#include "screens/card/living_art_layer.h"

#include "screens/theme/frame_pacer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "services/app/frame_clock.h"

LivingArtLayer::LivingArtLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName("LivingArt");
}

void LivingArtLayer::set_art(QSize art_size, bool cover) {
  _art_size = art_size;
  _cover = cover;
}

// At 8 fps and 40 cells, t = 5.3 gives step 42 and so cell 2. A negative time counts back from the
// end: step -1 is cell 39.
int LivingArtLayer::flipbook_cell(double t, double fps, int count) {
  if (count <= 0) return 0;
  const auto step = static_cast<int64_t>(std::floor(t * fps));
  const int64_t cell = step % count;
  return static_cast<int>(cell < 0 ? cell + count : cell);
}

// In an 800 x 500 atlas of 8 x 5 cells, cell 10 lies in column 2, row 1, at (200, 100). Pixels
// left over by the division belong to no cell.
QRect LivingArtLayer::cell_rect(QSize atlas, int cols, int rows, int cell) {
  if (cols <= 0 || rows <= 0) return QRect();
  const int w = atlas.width() / cols, h = atlas.height() / rows;
  return QRect((cell % cols) * w, (cell / cols) * h, w, h);
}

// The old connection goes first, or two clocks would drive the layer. A null clock just ends the
// playing.
void LivingArtLayer::set_frame_clock(FrameClock* frames) {
  if (_frames == frames) return;
  disconnect(_tick);
  _frames = frames;
  if (frames) _tick = connect(frames, &FrameClock::ticked, this, [this](double) {
    // Returning here books no further tick, so the layer resumes only with a tick that something
    // else brings about.
    if (_material.kind == LivingArtMaterial::NONE || !FramePacer::seen(this)) return;
    // Repainted only when the picture changes (a flipbook's cell, a
    // procedural step), and the clock asked for the tick of the next one:
    // the pictures come at their own rate without sixty frames a second.
    const double t = _frames->elapsed();
    const int64_t step = picture_step(t);
    if (step != _painted_step) {
      _painted_step = step;
      _frames->mark_paced_repaint();
      // With the owner painting, the layer's own paintEvent draws nothing, so the parent must
      // repaint the area; geometry() is already in the parent's coordinates.
      if (_by_owner && parentWidget()) {
        parentWidget()->update(geometry());
      } else {
        update();
      }
    }
    const double next = next_picture_at(t);
    // The test also drops the -1 that stands for nothing to play.
    if (next > t) _frames->wake_at(next);
  });
  // The first picture: from here on each tick asks for the next.
  if (frames && _material.kind != LivingArtMaterial::NONE) frames->wake_at(frames->elapsed());
}

// Inverts picture_step: the start of the following step, turned back into clock time. With a
// time_offset of 0.4, t = 1.23 is step 32, and step 33 begins at 33 / 20 - 0.4 = 1.25.
double LivingArtLayer::next_picture_at(double t) const {
  const auto& u = _material.uniforms;
  auto num = [&u](const char* key, double def) { return u.count(key) ? u.at(key).toDouble() : def; };
  if (_material.kind == LivingArtMaterial::PROCEDURAL) {
    const double offset = num("time_offset", 0.0);
    return double(picture_step(t) + 1) / STEPS_PER_SECOND - offset;
  }
  if (_material.kind == LivingArtMaterial::FRAMES) {
    const double fps = num("fps", 8.0);
    // Written as a negation so that a NaN rate is turned away along with zero and negative ones.
    if (!(fps > 0.0)) return -1.0;
    return double(picture_step(t) + 1) / fps;
  }
  return -1.0;
}

// Must use the same offset and rates as the painting, or repaints would miss the moment the
// picture changes. The flipbook's step isn't wrapped by the cell count.
int64_t LivingArtLayer::picture_step(double t) const {
  const auto& u = _material.uniforms;
  auto num = [&u](const char* key, double def) { return u.count(key) ? u.at(key).toDouble() : def; };
  if (_material.kind == LivingArtMaterial::PROCEDURAL)
    return static_cast<int64_t>(std::floor((t + num("time_offset", 0.0)) * STEPS_PER_SECOND));
  if (_material.kind == LivingArtMaterial::FRAMES) return static_cast<int64_t>(std::floor(t * num("fps", 8.0)));
  return -1;
}

void LivingArtLayer::paintEvent(QPaintEvent*) {
  // Drawing here as well would add the procedural light a second time.
  if (_by_owner) return;
  QPainter p(this);
  paint_frame(p, rect());
}

// Keeps _lum in step with _reduced, one entry per pixel, since procedural_frame indexes one by the
// other's size. The source's cacheKey is stored in the reduced image, so handing in the same art
// again skips the scaling. Art narrower than 96 px isn't enlarged.
void LivingArtLayer::set_art_image(const QImage& art) {
  if (art.isNull()) {
    _reduced = QImage();
    _lum.clear();
  } else if (art.cacheKey() != _reduced.text("source").toLongLong()) {
    _reduced = art.scaledToWidth(std::min(REDUCED_WIDTH, art.width()), Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
    _reduced.setText("source", QString::number(art.cacheKey()));
    // The art's brightness, reckoned once: each of the twenty steps a second reads it.
    _lum.assign(size_t(_reduced.width()) * _reduced.height(), 0.0);
    for (int y = 0; y < _reduced.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(_reduced.constScanLine(y));
      for (int x = 0; x < _reduced.width(); ++x) {
        const QRgb s = row[x];
        _lum[size_t(y) * _reduced.width() + x] = (qRed(s) * 0.299 + qGreen(s) * 0.587 + qBlue(s) * 0.114) / 255.0;
      }
    }
  }
  // No longer matches a kept step, so the overlay is reckoned anew from the current art.
  _overlay_step = -1;
}

QImage LivingArtLayer::procedural_frame(double t) const {
  if (_reduced.isNull() || _material.kind != LivingArtMaterial::PROCEDURAL) return QImage();
  const auto& u = _material.uniforms;
  auto num = [&u](const char* key, double def) { return u.count(key) ? u.at(key).toDouble() : def; };
  const double time = t + num("time_offset", 0.0);
  const auto step = static_cast<int64_t>(std::floor(time * STEPS_PER_SECOND));
  // Within one step the kept overlay is returned even if the uniforms have changed; a change shows
  // from the next step.
  if (step == _overlay_step) return _overlay;
  const double ts = double(step) / STEPS_PER_SECOND;
  const double speed = num("speed", 1.0), strength = std::clamp(num("strength", 0.35), 0.0, 1.0);
  const double shimmer = std::clamp(num("shimmer", 0.0), 0.0, 1.0);
  const QColor glow = u.count("glow") ? u.at("glow").value<QColor>() : QColor();
  const QPointF origin = u.count("uv_origin") ? u.at("uv_origin").toPointF() : QPointF(0, 0);
  const QPointF size = u.count("uv_size") ? u.at("uv_size").toPointF() : QPointF(1, 1);
  // The part of the reduced art that is visible: on 96 x 144 with uv_origin (0.125, 0) and uv_size
  // (0.75, 1) it starts at x = 12 and is 72 wide. If it runs past the edge, the last column or row
  // is repeated below.
  const QRect window(int(origin.x() * _reduced.width()), int(origin.y() * _reduced.height()),
                     std::max(1, int(size.x() * _reduced.width())), std::max(1, int(size.y() * _reduced.height())));
  // The last step's picture is written over: no picture is made and freed
  // for each of the twenty steps a second.
  if (_overlay.size() != window.size()) _overlay = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
  QImage& out = _overlay;
  const double pulse = strength * (0.5 + 0.5 * std::sin(2 * M_PI * speed * ts));
  // The sweep runs at half the pulse's rate: at speed 1 the pulse takes one second, the band two.
  // The phase goes from -0.3 to 1.3, past both corners.
  const double phase = std::fmod(speed * ts * 0.5, 1.0) * 1.6 - 0.3;  // the band enters and leaves
  const double glow_r = glow.isValid() ? glow.redF() * pulse : 0.0, glow_g = glow.isValid() ? glow.greenF() * pulse : 0.0,
               glow_b = glow.isValid() ? glow.blueF() * pulse : 0.0;
  const double glow_top = std::max({glow_r, glow_g, glow_b});
  // Each column's place across the picture and its column of the art, once.
  std::vector<double> across(size_t(out.width()));
  std::vector<int> column(size_t(out.width()));
  for (int x = 0; x < out.width(); ++x) {
    across[size_t(x)] = double(x) / out.width();
    column[size_t(x)] = std::min(window.x() + x, _reduced.width() - 1);
  }
  for (int y = 0; y < out.height(); ++y) {
    const double* lums = _lum.data() + size_t(std::min(window.y() + y, _reduced.height() - 1)) * _reduced.width();
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    const double v = double(y) / out.height();
    for (int x = 0; x < out.width(); ++x) {
      const double lum = lums[column[size_t(x)]];
      if (lum == 0.0) {  // black art takes no light
        dst[x] = 0;
        continue;
      }
      double band = 0.0;
      if (shimmer > 0.0) {
        // Distance from the band's middle along the diagonal, 0 at the top left and nearly 1 at
        // the bottom right. At a distance of 0.1 the light is exp(-1.2), about 0.3 of shimmer.
        const double d = (across[size_t(x)] + v) * 0.5 - phase;
        // Beyond BAND_REACH the band's light is below a millionth: none.
        const double spread = d * d * 120.0;
        if (spread < BAND_REACH) band = shimmer * std::exp(-spread);
      }
      const double r = glow_r + band, g = glow_g + band, b = glow_b + band;
      // Alpha is the strongest channel, since a premultiplied pixel may hold no channel above its
      // alpha. A glow of 0.2 plus a band of 0.3 over brightness 0.5 gives 0.25, stored as 63.
      const double a = std::clamp((band == 0.0 ? glow_top : std::max({r, g, b})) * lum, 0.0, 1.0);
      auto c = [&](double ch) { return int(std::clamp(ch * lum, 0.0, a) * 255.0); };
      dst[x] = qRgba(c(r), c(g), c(b), int(a * 255.0));
    }
  }
  _overlay_step = step;
  return _overlay;
}

bool LivingArtLayer::paint_frame(QPainter& p, const QRectF& target) const {
  if (_material.kind == LivingArtMaterial::PROCEDURAL && _frames) {
    const QImage overlay = procedural_frame(_frames->elapsed());
    if (overlay.isNull()) return false;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Plus adds the overlay to what is already painted, so the art under it can only get lighter
    // and empty pixels leave it unchanged.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawImage(target, overlay);
    p.restore();
    return true;
  }
  if (_material.kind != LivingArtMaterial::FRAMES || !_material.atlas || !_frames) return false;
  const auto& u = _material.uniforms;
  // The fallbacks for grid, count and fps equal the defaults of FrameAtlasSpec.
  const QSizeF grid = u.count("grid") ? u.at("grid").toSizeF() : QSizeF(8, 5);
  const int count = u.count("count") ? u.at("count").toInt() : 40;
  const double fps = u.count("fps") ? u.at("fps").toDouble() : 8.0;
  const int cell = flipbook_cell(_frames->elapsed(), fps, count);
  const QRect src = cell_rect(_material.atlas->size(), int(grid.width()), int(grid.height()), cell);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, *_material.atlas, src);
  p.restore();
  return true;
}
