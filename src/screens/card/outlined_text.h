#pragma once
// A card's outlined text (its name, price and stats): the glyphs' outline
// stroked round them, filled, with a drop shadow when asked. Stroking text
// is the dearest thing a card face draws, and a face is repainted whenever
// anything over it moves (living art, a hover), so each text is drawn once
// at the pixels it lands on and copied after that.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace OutlinedText {

void draw(QPainter& p, const QPointF& baseline, const QFont& f, const QString& text, const QColor& fill,
          double outline, double outline_alpha, bool shadow);
// The same, drawn straight on the painter (what each kept picture is made of).
void draw_direct(QPainter& p, const QPointF& baseline, const QFont& f, const QString& text, const QColor& fill,
                 double outline, double outline_alpha, bool shadow);
// How many pictures were made, and forgets them (tests).
int made();
void forget();

}  // namespace OutlinedText
