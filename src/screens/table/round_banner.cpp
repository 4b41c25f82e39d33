/*
 * Draws a row of up to three outlined texts with diamonds between them. The constructor builds all
 * five widgets once; show_state then only changes the texts and decides which widgets are visible.
 * Mouse events pass through to whatever lies beneath.
 */
#include "screens/table/round_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "screens/table/rail_style.h"
#include "screens/theme/ui_tokens.h"

namespace {

// A label drawn with a dark outline under its text.
class OutlinedLabel : public QLabel {
 public:
  OutlinedLabel(const char* name, const QColor& color) : _color(color) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = RailStyle::font("body", 700, 3);
    f.setPixelSize(RoundBanner::FONT_PX);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
  }
  // The extra 6 pixels each way leave room for the outline, whose 3 pixel pen reaches 1.5 pixels
  // beyond the glyphs.
  QSize sizeHint() const override { return QLabel::sizeHint() + QSize(6, 6); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFontMetricsF fm(font());
    QPainterPath path;
    // addText wants the baseline, not the top: height 20 with ascent 10 and descent 4 gives 13, so
    // the text spans 3 to 17.
    path.addText(QPointF((width() - fm.horizontalAdvance(text())) / 2, (height() + fm.ascent() - fm.descent()) / 2),
                 font(), text());
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.85f), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    // Filled after the stroke, so the colour covers the inner half of the outline and the letters
    // keep their weight.
    p.fillPath(path, _color);
  }

 private:
  QColor _color;
};

class Diamond : public QWidget {
 public:
  Diamond() {
    setObjectName("Diamond");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A 5 pixel square turned by 45 degrees is about 7.1 pixels wide, which fits into these 8.
    setFixedSize(RoundBanner::DIAMOND_PX + 3, RoundBanner::DIAMOND_PX + 3);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre first, so the rotation turns the square in place.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(45);
    const double s = RoundBanner::DIAMOND_PX;
    p.fillRect(QRectF(-s / 2, -s / 2, s, s), UITokens::GOLD_DIM);
  }
};

}  // namespace

RoundBanner::RoundBanner(QWidget* parent) : QWidget(parent) {
  setObjectName("RoundBanner");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(PART_GAP);
  _round = new OutlinedLabel("RoundLabel", UITokens::TEXT_PRIMARY);
  _d1 = new Diamond();
  _phase = new OutlinedLabel("PhaseLabel", UITokens::TEXT_SECONDARY);
  _d2 = new Diamond();
  _next = new OutlinedLabel("NextLabel", UITokens::TEXT_MUTED);
  // Equal stretches at both ends keep the visible parts centred.
  row->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(_round), _d1, static_cast<QWidget*>(_phase), _d2,
                     static_cast<QWidget*>(_next)})
    row->addWidget(w, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // Starts with every part hidden until the first real state arrives.
  show_state({}, {}, {});
}

void RoundBanner::show_state(const QString& round_text, const QString& phase_text, const QString& next_text) {
  _round->setText(round_text);
  _phase->setText(phase_text);
  _next->setText(next_text);
  const bool r = !round_text.isEmpty(), ph = !phase_text.isEmpty(), nx = !next_text.isEmpty();
  _round->setVisible(r);
  _phase->setVisible(ph);
  _next->setVisible(nx);
  // Without a phase text this diamond separates round and next step, and the second one stays
  // hidden, so two diamonds do not meet.
  _d1->setVisible(r && (ph || nx));
  _d2->setVisible(ph && nx);
  // Comes last because hidden widgets do not count towards the layout's size.
  adjustSize();
}
