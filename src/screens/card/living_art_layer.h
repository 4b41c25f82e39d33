#pragma once
// The art rectangle of living card art: a layer over a card's art that shows
// the living-art material put on it (CardCosmetics::apply). The frame-atlas
// material plays cell floor(t * fps) mod count of its atlas, cells counted
// row by row from the top left (as tools/art-gen paints the atlases).
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <map>
#include <vector>

#include "screens/card/atlas_cache.h"
#include "screens/card/living_art_item.h"

class FrameClock;

// What the shader of a living-art material would read: its kind (the recipe
// it runs), its uniforms and the atlas it holds.
struct LivingArtMaterial {
  enum Kind { NONE, PROCEDURAL, FRAMES };
  Kind kind = NONE;
  std::map<QString, QVariant> uniforms;
  AtlasTexture atlas;  // FRAMES only: holding it keeps the atlas "in use"
};

class LivingArtLayer : public QWidget {
  Q_OBJECT
 public:
  explicit LivingArtLayer(QWidget* parent = nullptr);

  // The art under the layer: its size and whether it is drawn scaled to
  // cover the layer keeping its aspect ratio (the way card art is shown).
  void set_art(QSize art_size, bool cover = true);
  QSize art_size() const { return _art_size; }
  bool covers() const { return _cover; }

  const LivingArtMaterial& material() const { return _material; }
  LivingArtMaterial& material() { return _material; }
  // The item whose frame atlas this layer asked for, so the cache can apply it again.
  const LivingArtItem& remembered() const { return _remembered; }
  void remember(const LivingArtItem& item) { _remembered = item; }

  // The atlas cell shown t seconds in: floor(t * fps) mod count.
  static int flipbook_cell(double t, double fps, int count);
  // That cell's rectangle in an atlas of this size on a cols x rows grid.
  static QRect cell_rect(QSize atlas, int cols, int rows, int cell);

  // The card's own art, which the procedural look works on: a reduced copy
  // (REDUCED_WIDTH px wide) is kept, and one overlay per time step.
  void set_art_image(const QImage& art);
  // The procedural overlay t seconds in, over the visible window of the art
  // (uv_origin, uv_size): null without art. Effects, from the material's uniforms:
  //   glow (colour)   a tint added to the art, pulsing between 0 and strength
  //   shimmer (real)  a diagonal band of light sweeping across, 0 = none
  //   speed (real)    cycles per second of the pulse and the sweep (1)
  //   strength (real) the pulse's peak, 0 to 1 (0.35)
  // The art's own brightness scales both, so dark parts stay dark.
  QImage procedural_frame(double t) const;
  // What the layer shows t seconds in, as a step number: the flipbook's
  // floor(t * fps), the procedural look's 1/20 s step; -1 without a material.
  // The layer repaints only when it changes.
  int64_t picture_step(double t) const;
  // The frame time the picture after the one shown at t begins; -1 when
  // nothing plays.
  double next_picture_at(double t) const;
  // The uniforms the procedural look reads: the only keys an item's params may hold.
  static inline const char* const PARAMS[] = {"glow", "shimmer", "speed", "strength"};
  static constexpr int REDUCED_WIDTH = 96;
  static constexpr int STEPS_PER_SECOND = 20;
  static constexpr double BAND_REACH = 14.0;  // exp(-14): the shimmer's edge

  // Draws the current frame (flipbook cell or procedural overlay) into
  // target; false when nothing plays. A card draws it under its face (the
  // layer then paints nothing).
  bool paint_frame(class QPainter& p, const QRectF& target) const;
  void set_painted_by_owner(bool on) { _by_owner = on; }

  // Repaints on the frame clock while a flipbook plays, asking it for the
  // tick of each next picture only (no full-rate frames for it).
  void set_frame_clock(FrameClock* frames);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LivingArtMaterial _material;
  LivingArtItem _remembered;
  QSize _art_size{512, 768};
  bool _cover = true;
  bool _by_owner = false;
  QImage _reduced;
  std::vector<double> _lum;  // the reduced art's brightness, 0 to 1, row by row
  mutable QImage _overlay;  // the overlay of one time step, kept for its frames
  mutable int64_t _overlay_step = -1;
  int64_t _painted_step = -1;  // the picture step last asked to be painted
  QPointer<FrameClock> _frames;
  QMetaObject::Connection _tick;
};
