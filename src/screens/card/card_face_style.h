#pragma once
// What every part of a card's face draws with: its three fonts, its colours
// from fractions, its outlined texts and glyphs. The layout, the painter and
// the squad badge share them so the face reads as one.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <string>

class QObject;
class QPainter;

namespace CardFaceStyle {

QColor rgba(double r, double g, double b, double a);

// The face fonts by kind ("numeral", "name", anything else is the cost
// font), made once and shared by all cards, at a pixel size.
QFont font(const QString& kind, int px);

// The rim colour of a trigger mark by its icon stem.
QColor outer_rim(const std::string& stem);

void draw_outlined_text(QPainter& p, const QPointF& baseline, const QFont& f, const QString& text, const QColor& fill,
                        double outline, double outline_alpha, bool shadow);
// A face glyph ("atk", "hp", "coin", "drop", "plus") of that colour in a square.
void draw_glyph(QPainter& p, const QString& kind, const QColor& c, double px, const QRectF& square, double alpha = 1.0);

// The display options of the tree the object is in name the mobile build.
bool is_mobile_build(const QObject* from);

}  // namespace CardFaceStyle
