/*
 * Plays an animated card picture by cutting one cell at a time out of an atlas image. The frame
 * clock's tick only requests a repaint; the cell is worked out from the clock's elapsed time while
 * painting, so late or dropped ticks skip cells and do not slow the animation.
 */
#include "ui/card/living_art_layer.h"

#include <QPainter>
#include <cmath>

#include "app/frame_clock.h"

LivingArtLayer::LivingArtLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName("LivingArt");
}

void LivingArtLayer::set_art(QSize art_size, bool cover) {
  _art_size = art_size;
  _cover = cover;
}

int LivingArtLayer::flipbook_cell(double t, double fps, int count) {
  if (count <= 0) return 0;
  const auto step = static_cast<int64_t>(std::floor(t * fps));
  // At 8 fps and 40 cells, 5.5 s is step 44, so cell 4. A negative time leaves a negative
  // remainder: step -1 becomes cell 39.
  const int64_t cell = step % count;
  return static_cast<int>(cell < 0 ? cell + count : cell);
}

QRect LivingArtLayer::cell_rect(QSize atlas, int cols, int rows, int cell) {
  if (cols <= 0 || rows <= 0) return QRect();
  // Cells run row by row: with 8 columns, cell 10 is column 2, row 1. Division drops leftover
  // pixels at the right and bottom edges.
  const int w = atlas.width() / cols, h = atlas.height() / rows;
  return QRect((cell % cols) * w, (cell / cols) * h, w, h);
}

void LivingArtLayer::set_frame_clock(FrameClock* frames) {
  if (_frames == frames) return;
  disconnect(_tick);
  _frames = frames;
  if (frames) _tick = connect(frames, &FrameClock::ticked, this, [this](double) {
    if (_material.kind != LivingArtMaterial::FRAMES || !isVisible()) return;
    // In this mode paintEvent draws nothing, so the parent must repaint the area the layer covers.
    if (_by_owner && parentWidget()) {
      parentWidget()->update(geometry());
    } else {
      update();
    }
  });
}

void LivingArtLayer::paintEvent(QPaintEvent*) {
  if (_by_owner) return;
  QPainter p(this);
  paint_frame(p, rect());
}

bool LivingArtLayer::paint_frame(QPainter& p, const QRectF& target) const {
  if (_material.kind != LivingArtMaterial::FRAMES || !_material.atlas || !_frames) return false;
  const auto& u = _material.uniforms;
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
