#pragma once
// The shape programs of authored effects (slash, ring, spinning disc),
// computed on the CPU with the painter instead of a GPU shader. Each is a
// packaged program file (a small JSON of its look settings) loaded on first
// use; the shape it draws is given by its colour, its shape parameters and
// "progress", which the user animates from 0 to 1 over the shape's life.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <map>
#include <memory>
#include <string>

class VFXShader {
 public:
  enum Program { SLASH, RING, PORTAL };
  using Params = std::map<std::string, double>;

  // The program of a packaged file, or nullptr when the file is missing,
  // unreadable or names no program.
  static std::unique_ptr<VFXShader> load(const std::string& packaged_path);

  Program program() const { return _program; }
  // The colour parameter this program reads ("slash_color", "ring_color", "portal_color").
  const char* colour_parameter() const;
  // Paints the shape over the quad (its rectangle on the painter), blending additively.
  void paint(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const;

  // Look settings of the file (exposed for tests).
  double glow = 2.0;     // width of the soft glow under the core, times the core's
  double core = 0.45;    // share of the core drawn white-hot
  int segments = 40;     // steps along a stroke or spiral
  int arms = 4;          // spiral arms of the disc

 private:
  explicit VFXShader(Program program) : _program(program) {}
  void paint_slash(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const;
  void paint_ring(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const;
  void paint_portal(QPainter& p, const QRectF& quad, const QColor& colour, const Params& params) const;
  Program _program;
};
