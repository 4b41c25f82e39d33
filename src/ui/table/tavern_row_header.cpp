/*
 * Paints a narrow vertical ribbon that names a tavern row. The show methods choose colour and
 * label and request a repaint; paintEvent draws them with the text turned to read upwards.
 */
#include "ui/table/tavern_row_header.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "data/content.h"
#include "data/faction_database.h"
#include "ui/card/card_text.h"
#include "ui/theme/ui_tokens.h"

TavernRowHeader::TavernRowHeader(QWidget* parent) : QWidget(parent), _colour(UITokens::GOLD_DIM) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  set_width(MIN_WIDTH);
}

void TavernRowHeader::set_width(int px) {
  setFixedWidth(std::max(MIN_WIDTH, px));
}

void TavernRowHeader::show_faction(const std::string& faction_id) {
  std::string id = FactionDatabase::resolve_global(faction_id);
  // Dim gold and the resolved id remain in use when there is no faction database; an entry whose
  // colour is not valid also keeps the gold.
  QColor colour = UITokens::GOLD_DIM;
  std::string name = id;
  if (FactionDatabase* f = Content::factions()) {
    Dict entry = f->get_faction(id);
    QColor c(QString::fromStdString(dict_str(entry, "color", "")));
    if (c.isValid()) colour = c;
    name = f->get_display_name(id);
  }
  _colour = colour;
  _label = QString::fromStdString(name).toUpper();
  update();
}

void TavernRowHeader::show_general() {
  _colour = UITokens::GOLD_DIM;
  _label = card_t("ui.table.general_row", "Tavern").toUpper();
  update();
}

// Only the painting stops; the widget keeps its place and width, so the layout does not shift.
void TavernRowHeader::set_visible_content(bool visible) {
  _content = visible;
  update();
}

void TavernRowHeader::paintEvent(QPaintEvent*) {
  if (!_content) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = QRectF(rect()).adjusted(2, 4, -2, -4);
  QPainterPath ribbon;
  ribbon.addRoundedRect(r, 5, 5);
  QColor fill = _colour;
  fill.setAlphaF(0.55f);
  p.fillPath(ribbon, fill);
  p.setPen(QPen(_colour.lighter(140), 1));
  p.drawPath(ribbon);
  QFont f = font();
  // Half the width, held between 10 and 14 pixels: a width of 24 gives 12.
  f.setPixelSize(std::clamp(width() / 2, 10, 14));
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  p.setFont(f);
  p.setPen(UITokens::TEXT_PRIMARY);
  p.translate(r.center());
  p.rotate(-90);
  // After the turn the ribbon's height is the text's line length, so the sides are swapped: a 24
  // by 192 ribbon gives a text box 192 wide and 24 high, centred on the origin.
  QRectF text(-r.height() / 2, -r.width() / 2, r.height(), r.width());
  p.drawText(text, Qt::AlignCenter, QFontMetrics(f).elidedText(_label, Qt::ElideRight, int(r.height())));
}
