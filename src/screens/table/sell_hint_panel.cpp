/*
 * Builds a mouse-transparent row of icon and price, held in the middle by a stretch at either end,
 * and paints its own rounded backdrop behind them. The icon is settled once in the constructor,
 * while the price can be replaced at any time; the panel starts hidden.
 */
#include "screens/table/sell_hint_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "screens/card/card_glyphs.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"

SellHintPanel::SellHintPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("SellHint");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(ROW_GAP);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  _icon = new QLabel(this);
  _icon->setObjectName("SellHintIcon");
  _icon->setFixedSize(ICON_PX, ICON_PX);
  UIAssetManager::Texture tex;
  // Without an asset manager tex stays empty, which leads to the same fallback as a null texture.
  if (auto* assets = UIAssetManager::of(this)) tex = assets->get_crisp_texture("icon_gold", ICON_PX);
  if (tex && !tex->isNull()) {
    _icon->setPixmap(QPixmap::fromImage(tex->scaled(ICON_PX, ICON_PX, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  } else {
    // No asset: the card face's own coin glyph.
    CardGlyphs::Glyph coin = CardGlyphs::glyph_texture("coin", UITokens::GOLD, ICON_PX);
    if (coin) _icon->setPixmap(QPixmap::fromImage(coin->scaled(ICON_PX, ICON_PX, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }
  row->addWidget(_icon);
  _price = new QLabel(this);
  _price->setObjectName("SellHintPrice");
  QFont f = font();
  f.setPixelSize(PRICE_FONT_PX);
  f.setBold(true);
  _price->setFont(f);
  QPalette pal = _price->palette();
  pal.setColor(QPalette::WindowText, UITokens::GOLD_HOVER);
  _price->setPalette(pal);
  row->addWidget(_price);
  row->addStretch(1);
  hide();
}

void SellHintPanel::set_price_text(const QString& text) {
  _price->setText(text);
  setToolTip(text);
}

QString SellHintPanel::price_text() const { return _price->text(); }

void SellHintPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 6 px inset leaves room for the glow: its widest pen is 9 px, so it reaches 4.5 px beyond
  // the outline and is not cut off at the widget's edge.
  QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
  QPainterPath shape;
  shape.addRoundedRect(r, UITokens::RADIUS_MD, UITokens::RADIUS_MD);
  // Soft orange glow, then the nearly opaque panel with its gold border.
  for (int i = 3; i >= 1; --i) {
    QColor glow = UITokens::EMBER;
    // The wide strokes come first and are the faintest: 9 px at 0.08, 6 px at 0.16, 3 px at 0.24.
    // Overlapping, they grow stronger towards the outline.
    glow.setAlphaF(0.08f * float(4 - i));
    p.setPen(QPen(glow, i * 3.0));
    p.drawPath(shape);
  }
  p.fillPath(shape, QColor::fromRgbF(0.05f, 0.04f, 0.035f, 0.92f));
  p.setPen(QPen(UITokens::GOLD_HOVER, 2));
  p.drawPath(shape);
}
