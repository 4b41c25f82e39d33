#pragma once
// Qt's raster engine hands every blend of 96 spans or more to its thread
// pool and waits for it; a plain fill has a span a row of each clip part.
// For the small repaints of a screen at rest (a few embers, a card that
// bobs) waking the pool costs more than the painting it shares out, so a
// drawing over a region of many parts, or over many rows, goes part by part
// and in bands lower than that. Each pixel is drawn once, as by the drawing
// made whole: the pixels are the same.
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <vector>

class QPainter;

namespace DeviceBands {

// Device rows of a part drawn at once: below 96, with room for an
// antialiased edge's extra spans in a plain fill.
constexpr int ROWS = 90;
// For an antialiased shape: each of its edges adds spans to a row (a partly
// covered pixel or two each side), and its spans go to the blend many rows at once.
constexpr int EDGED_ROWS = 22;

// A region's parts cut into bands of at most `rows` rows, in the region's order.
std::vector<QRect> cut(const QRegion& region, int rows = ROWS);

// The world transform under which p's device transform is the identity:
// what is drawn or clipped there is in the device's pixels.
QTransform pixel_world(const QPainter& p);

// What the painter's device is drawn in: the paint event's clip (the system
// clip) in device pixels, else the whole device.
QRegion device_region(const QPainter& p);

// Calls draw once for each band of the painter's device region, the painter
// clipped to that band (in device pixels, on top of its own clip) with its
// transform as it was.
void paint(QPainter& p, const std::function<void()>& draw, int rows = ROWS);

// Calls draw once for each of these parts (device pixels), clipped to it as paint does.
void paint_parts(QPainter& p, const std::vector<QRect>& parts, const std::function<void()>& draw);

}  // namespace DeviceBands
