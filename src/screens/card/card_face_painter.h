#pragma once
// Paints a card's face: the plate, the squad's edges, the art with its
// living picture, the shade, the finish, the badges, the name, the stats,
// the trigger marks, the frames and the tint, from the state its card holds.
//
// A living picture changes many times a second while the rest of the face
// stands still, so the face is kept as two pictures, the layers under the
// art's living picture and the layers over it, made again only when
// something they show changes (the key below holds all they read); a new
// living picture is then drawn between the two. A face drawn turned,
// translucent, tinted or under a moving aura is painted as it is.
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "screens/card/card_ui.h"

class QPainter;
struct PixelPlacement;

class CardFacePainter {
 public:
  explicit CardFacePainter(const CardUI& card) : _card(card) {}
  CardFacePainter(const CardFacePainter&) = delete;
  CardFacePainter& operator=(const CardFacePainter&) = delete;

  void paint(QPainter& p);
  // Drops the kept layers: for a change the key cannot see (new UI assets).
  void invalidate();
  // How many times the kept layers were made (tests count these, not time).
  int layer_builds() const { return _layer_builds; }
  // Off: every paint draws the face anew (to compare the kept face with the drawn one).
  void keep_layers(bool on) { _keep = on; }
  // Off: the living picture goes on in one piece (to compare the bands with it).
  void band_living(bool on) { _band_living = on; }

  // Qt's raster engine hands a fill of FILL_SPANS spans or more to its
  // thread pool and waits for it: for a card's box that costs more than the
  // fill. The living picture, clipped to the rounded art, goes on in bands
  // of device rows that stay below it: a row across a rounded corner holds
  // a span for each partly covered pixel of the arc on both sides, a row
  // between the corners a few. The bands of these rows, top to bottom, each
  // row in one band.
  static constexpr int FILL_SPANS = 96;
  static constexpr int MIDDLE_ROW_SPANS = 5;
  static std::vector<QRect> living_bands(const QRect& pixels, int corner_px);

 private:
  struct Key {
    QSize size;
    double scale = 0;
    QPointF fraction;
    CardUI::FaceMetrics metrics;
    std::array<QRectF, 6> rects;
    int stack_count = 0;
    qint64 art = 0;
    bool art_placeholder = true;
    bool has_data = false;
    int tier = 0;
    bool not_sold = false;
    std::string faction;
    QRgb faction_color = 0;
    double shine = 0;
    std::vector<std::string> tags;
    bool carapace_up = false;
    double carapace_flash = 0;
    bool dying = false;
    bool cost_visible = false, tier_visible = false;
    std::array<QString, 4> texts;
    int name_px = 0;
    double second_mark_alpha = 1;
    double pulse_scale = 1;
    QRgb pulse_tint = 0;
    std::vector<std::string> outer_stems;
    int chrome_zone_type = -1;
    bool ready = false;
    QRgb ready_color = 0;
    bool highlight = false;
    QRgb highlight_color = 0;
    double highlight_alpha = 1;
    bool operator==(const Key&) const = default;
  };
  bool cacheable(const QPainter& p, PixelPlacement* at) const;
  Key key_now(const PixelPlacement& at) const;
  QPainterPath shape() const;
  // The plate, the squad's edges and the art, with its living picture or without.
  void paint_under(QPainter& p, bool with_living) const;
  // The living picture alone, in the art's shape.
  void paint_living(QPainter& p) const;
  // The shade, the shine, the aura, the finish and all above them.
  void paint_over(QPainter& p) const;

  const CardUI& _card;
  QImage _under, _over;
  Key _key;
  bool _cached = false;
  bool _keep = true;
  bool _band_living = true;
  int _layer_builds = 0;
};
