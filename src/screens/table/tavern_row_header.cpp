/*
 * Keeps a title, a caption and an emblem image ready and paints them as a turned ribbon at the
 * widget's right edge. show_faction and show_general pick the mode and then run refresh_texts,
 * which fills the stored texts and image; a language change runs it again. Painting reads that
 * stored state, but asks for the accent colour anew. shown_title and paintEvent work out the
 * title's room with the same sums, so the two must change together.
 */
#include "screens/table/tavern_row_header.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_text.h"
#include "screens/table/pointer_passthrough.h"
#include "screens/table/rail_style.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"

namespace {

// A null image stands for "no emblem", whether the manager, the key or the texture is lacking; the
// title then moves up into the free space.
QImage crisp(const QObject* owner, const std::string& key, int px) {
  UIAssetManager* assets = UIAssetManager::of(owner);
  if (!assets || !assets->has_asset(key)) return {};
  auto tex = assets->get_crisp_texture(key, px);
  return tex ? *tex : QImage();
}

// "sea_folk" -> "Sea Folk".
QString capitalised_words(const std::string& id) {
  QStringList words = QString::fromStdString(id).replace('_', ' ').split(' ', Qt::SkipEmptyParts);
  // SkipEmptyParts leaves no empty word, so w[0] exists even for doubled underscores.
  for (QString& w : words) w[0] = w[0].toUpper();
  return words.join(' ');
}

// Measuring in shown_title and drawing in paintEvent share this font; with two different ones the
// shortened title could overrun its room.
QFont title_font() {
  QFont f = RailStyle::font("body", 700, 2);
  f.setPixelSize(TavernRowHeader::TEXT_PX);
  return f;
}

}  // namespace

TavernRowHeader::TavernRowHeader(QWidget* parent) : QWidget(parent) {
  setMinimumWidth(MIN_WIDTH);
  set_width(MIN_WIDTH);
  if (I18nManager* i18n = ContentScope::of(parent).i18n) {
    // The listener is a plain lambda that is not tied to the widget's life, so the guarded pointer
    // turns a late language change into a no-op.
    QPointer<TavernRowHeader> self(this);
    i18n->language_changed.connect([self](const std::string&) {
      if (self) self->refresh_texts();
    });
  }
}

TavernRowHeader::~TavernRowHeader() = default;

bool TavernRowHeader::event(QEvent* e) {
  // Pointer events only show the tooltip and go on to the parent.
  if (pass_pointer_event(e)) return false;
  return QWidget::event(e);
}

void TavernRowHeader::set_width(int width) {
  setFixedWidth(std::max(MIN_WIDTH, width));
  update();
}

// Mode and faction must both be set before refresh_texts, which reads them to choose texts and
// emblem.
void TavernRowHeader::show_faction(const std::string& faction_id) {
  faction = FactionDatabase::resolve_in(ContentScope::of(this).factions, faction_id);
  is_general = false;
  refresh_texts();
}

void TavernRowHeader::show_general() {
  faction.clear();
  is_general = true;
  refresh_texts();
}

// Hides the drawing alone: the widget keeps its width and its tooltip.
void TavernRowHeader::set_visible_content(bool visible) {
  _content = visible;
  update();
}

void TavernRowHeader::refresh_texts() {
  if (is_general) {
    _title = card_t(this, "ui.tavern.row_general", "Tavern");
    _caption = card_t(this, "ui.tavern.row_general_caption", "");
    _emblem = crisp(this, GENERAL_ICON_KEY, 36);
  } else {
    // has_key is asked first so that a faction without a translated name shows its id in words
    // instead.
    const std::string key = "faction." + faction + ".name";
    const I18nManager* i18n = ContentScope::of(this).i18n;
    _title = i18n && i18n->has_key(key) ? QString::fromStdString(i18n->t(key)) : capitalised_words(faction);
    _caption = card_t(this, "ui.tavern.row_faction_caption", "");
    _emblem = faction.empty() ? QImage() : crisp(this, "faction_" + faction, 36);
  }
  // The tooltip carries the full title, also when the ribbon shows a shortened one.
  setToolTip(_caption.isEmpty() ? _title : _title + QString::fromUtf8(" — ") + _caption);
  update();
}

// The general tint also serves a faction whose colour is absent, unreadable or fully transparent.
QColor TavernRowHeader::accent() const {
  if (is_general) return GENERAL_TINT;
  QColor c;
  if (FactionDatabase* f = ContentScope::of(this).factions)
    c = QColor(QString::fromStdString(dict_str(f->get_faction(faction), "color", "")));
  return c.isValid() && c.alpha() > 0 ? c : GENERAL_TINT;
}

// The text is turned, so its length is limited by the height. With an emblem and h = 120, y is 7 +
// 18 + 7 = 32 and the room is 120 - 32 - 8 = 80; below a height of 64 the room falls under 24 and
// no title is shown.
QString TavernRowHeader::shown_title(int h) const {
  double y = 7 + (_emblem.isNull() ? 0 : EMBLEM_PX + 7);
  double room = h - y - 8;
  QString title = _title.toUpper();
  if (room < 24 || title.isEmpty()) return {};
  QFontMetricsF fm(title_font());
  if (fm.horizontalAdvance(title) <= room) return title;
  const QString dots = QString::fromUtf8("…");
  QString cut = title;
  while (!cut.isEmpty() && fm.horizontalAdvance(cut + dots) > room) cut.chop(1);
  return cut + dots;
}

void TavernRowHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

void TavernRowHeader::paintEvent(QPaintEvent*) {
  if (!_content || height() < 8) return;
  QPainter p(this);
  p.setClipRect(rect());
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QColor acc = accent();
  QRectF ribbon(width() - RIBBON_W, 0, RIBBON_W, height());
  QColor border = acc;
  border.setAlphaF(0.34f);
  p.setBrush(QColor::fromRgbF(0.03f, 0.025f, 0.03f, 0.62f));
  p.setPen(QPen(border, 1));
  p.drawRoundedRect(ribbon.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  double y = 7;
  if (!_emblem.isNull()) {
    p.drawImage(QRectF(ribbon.center().x() - EMBLEM_PX / 2, y, EMBLEM_PX, EMBLEM_PX), _emblem);
    y += EMBLEM_PX + 7;
  }
  QString shown = shown_title(height());
  if (shown.isEmpty()) return;
  double room = height() - y - 8;
  // Each channel goes halfway to white, so 0.32 becomes 0.66 and the text stays readable on the
  // dark ribbon.
  QColor ink = QColor::fromRgbF(float((acc.redF() + 1) / 2), float((acc.greenF() + 1) / 2), float((acc.blueF() + 1) / 2),
                                0.92f);
  p.setFont(title_font());
  p.setPen(ink);
  p.save();
  // A quarter turn counter-clockwise: the title reads from bottom to top.
  p.translate(ribbon.center().x(), y + room / 2);
  p.rotate(-90);
  // In the turned system x runs up the ribbon, so the rectangle is as wide as the room and as high
  // as the ribbon is wide, centred on the new origin.
  p.drawText(QRectF(-room / 2, -RIBBON_W / 2, room, RIBBON_W), Qt::AlignCenter, shown);
  p.restore();
}
