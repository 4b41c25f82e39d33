/*
 * Fills a panel with text lines about one card and stands it beside that card. Showing a card
 * throws away the old rows, adds new ones in reading order and then defers the placing by one
 * event loop turn, when the layout can tell its size. A generation counter, raised by each show
 * and hide, makes outdated deferred calls do nothing. Every line is kept twice, as rich text in a
 * label and as plain text in a list.
 */
#include "screens/card/card_hover_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "model/data/status_catalog.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/status_badge_bar.h"
#include "screens/card/status_icon.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"

namespace {

QColor hint_tier_color(const std::string& tier) {
  if (tier == "S") return QColor::fromRgbF(1.0f, 0.82f, 0.35f);
  if (tier == "A") return QColor::fromRgbF(0.62f, 0.86f, 0.5f);
  if (tier == "B") return QColor::fromRgbF(0.55f, 0.75f, 0.95f);
  if (tier == "C") return QColor::fromRgbF(0.72f, 0.7f, 0.68f);
  return UITokens::TEXT_SECONDARY;
}

}  // namespace

CardHoverTooltip::CardHoverTooltip(QWidget* root) : QWidget(root), _root(root) {
  setObjectName(NODE_NAME);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  _column = new QWidget(this);
  _column->setAttribute(Qt::WA_TransparentForMouseEvents);
  _layout = new QVBoxLayout(_column);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(8);
  outer->addWidget(_column);
  hide();
}

// Adds one row at the bottom of the column. The label reads its text as rich text, so callers must
// escape plain strings or convert their markup first. Without a badge the label goes straight into
// the column; with one, a row widget holds the status icon and the label side by side.
void CardHoverTooltip::add_line(const QString& html, int px, const QColor& colour, const std::string& plain,
                                const std::string& badge) {
  auto* label = new QLabel(_column);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(px);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  label->setText(html);
  _plain.push_back(plain);
  if (badge.empty()) {
    label->setMinimumWidth(TEXT_WIDTH);
    _layout->addWidget(label);
    return;
  }
  auto* row = new QWidget(_column);
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* icon = new StatusIcon(row);
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon->setFixedSize(24, 24);
  icon->setup(badge, false, true, QString(), QString());
  h->addWidget(icon, 0, Qt::AlignTop);
  label->setParent(row);
  // With the 24 px icon and the 8 px gap this makes 304, just within the 306 of a line without a
  // badge.
  label->setMinimumWidth(272);
  h->addWidget(label, 1);
  _layout->addWidget(row);
}

// A null card, a card without data or a touch layout returns before anything changes, so whatever
// was shown before stays as it is.
void CardHoverTooltip::show_card(CardUI* card) {
  if (!card || !card->card_data) return;
  if (_touch && _touch->is_touch_ui()) return;
  _card = card;
  // takeAt gives up ownership of the layout item, and deleting the item does not delete its
  // widget, so both are freed here. Deleting a badge row also frees the icon and label it owns.
  while (QLayoutItem* item = _layout->takeAt(0)) {
    if (item->widget()) delete item->widget();
    delete item;
  }
  _plain.clear();

  const CardData& data = *card->card_data;
  // The card is worded in the texts of the window it sits in.
  const ContentRefs content = ContentScope::of(card);
  const I18nManager* i18n = content.i18n;
  const QString name = QString::fromStdString(data.get_display_name(i18n));
  add_line(name.toHtmlEscaped(), 20, UITokens::GOLD, name.toStdString());

  int shown = 0;
  for (const StatusBadgeEntry& e :
       StatusBadgeBar::collect(i18n, card->tags, card->statuses, data.tags, card->poison_stacks)) {
    // Entries without a key are skipped and do not use up one of the keyword places.
    if (e.key.empty() || shown >= MAX_KEYWORDS) continue;
    ++shown;
    const QColor c(QString::fromStdString(StatusCatalog::color_of(e.key)));
    QString html = "<b><span style=\"color:" + c.name() + "\">" + e.title.toHtmlEscaped() + "</span></b>";
    std::string plain = e.title.toStdString();
    const std::string desc = StatusCatalog::description(i18n, e.key);
    if (!desc.empty()) {
      html += " — <span style=\"font-size:11px; color:" + UITokens::TEXT_SECONDARY.name() + "\">" +
              CardPreviewContent::bbcode_to_html(desc) + "</span>";
      plain += " — " + CardPreviewContent::strip_bbcode(desc);
    }
    add_line(html, 13, UITokens::TEXT_PRIMARY, plain, e.key);
  }

  const std::vector<std::string> lines = CardPreviewContent::ability_lines(&data, i18n, content.cards);
  for (size_t i = 0; i < lines.size() && i < size_t(MAX_ABILITIES); ++i) {
    // Keywords are marked while the line is still BBCode; the HTML and the plain text are then
    // both made from that marked line, so they carry the same words.
    const std::string bb = StatusCatalog::highlight_keywords(i18n, lines[i]);
    add_line(CardPreviewContent::bbcode_to_html(bb), 12, UITokens::TEXT_PRIMARY, CardPreviewContent::strip_bbcode(bb));
  }
  // The full count decides: with three lines nothing is added, with four the first three are
  // followed by the ellipsis.
  if (lines.size() > size_t(MAX_ABILITIES)) add_line("…", 12, UITokens::TEXT_MUTED, "…");

  if (_hints && _hints->hints_enabled()) {
    const std::vector<StrategyHintRow> rows = _hints->hints_for(data.id);
    if (!rows.empty()) {
      const QString caption = card_t(i18n, "ui.card_preview.strategies", "Strategies");
      add_line(caption.toHtmlEscaped(), 12, UITokens::GOLD, caption.toStdString());
      for (size_t i = 0; i < rows.size() && i < size_t(MAX_STRATEGIES); ++i) {
        const std::string bb = CardPreviewContent::hint_line(rows[i], i18n);
        add_line(CardPreviewContent::bbcode_to_html(bb), 12, hint_tier_color(rows[i].tier),
                 CardPreviewContent::strip_bbcode(bb));
      }
    }
  }
  const QString footer = card_t(this, "ui.card_hover.details", "Right-click or hold for details");
  add_line(footer.toHtmlEscaped(), 11, UITokens::TEXT_MUTED, footer.toStdString());

  show();
  raise();
  // If a second card is shown before the first deferred call runs, the counter has moved from,
  // say, 1 to 2; the first call finds 1 outdated and only the second one places the panel.
  const int generation = ++_generation;
  QPointer<CardHoverTooltip> self(this);
  // The content's size is known one deferred call later.
  QTimer::singleShot(0, this, [self, generation] {
    if (self && self->_generation == generation) self->place_now();
  });
}

// Raising the counter also cancels a pending placement. The rows and plain lines stay until the
// next card replaces them.
void CardHoverTooltip::hide_tooltip() {
  _card = nullptr;
  ++_generation;
  hide();
}

// Prefers the right side and turns to the left when the panel would pass the screen's margin. On a
// 1000 x 800 screen, a 350 x 200 panel for a 120 x 160 card at (800, 300) would start at 932 and
// end past 992, so it goes to 800 - 350 - 12 = 438, with y = 300 + 80 - 100 = 280.
QRect CardHoverTooltip::place(const QRect& card, const QSize& panel_in, const QSize& screen) {
  QSize panel = panel_in;
  panel.setHeight(std::min(panel.height(), screen.height() - 2 * EDGE));
  int x = card.right() + 1 + GAP;
  if (x + panel.width() > screen.width() - EDGE) x = card.left() - panel.width() - GAP;
  // The inner max keeps the upper bound from falling below EDGE, which std::clamp requires; a
  // panel too wide for the screen then starts at the left margin.
  x = std::clamp(x, EDGE, std::max(EDGE, screen.width() - panel.width() - EDGE));
  int y = card.y() + card.height() / 2 - panel.height() / 2;
  y = std::clamp(y, EDGE, std::max(EDGE, screen.height() - panel.height() - EDGE));
  return QRect(QPoint(x, y), panel);
}

// The card may have been hidden, deleted or taken out of the tree since the call was deferred; the
// tooltip then hides instead of standing beside nothing.
void CardHoverTooltip::place_now() {
  if (!_card || !_root || !_card->isVisible() || !_card->in_tree()) {
    hide_tooltip();
    return;
  }
  // Applies the pending layout changes now, so the size hints below count the new rows.
  layout()->activate();
  QSize want = minimumSizeHint().expandedTo(QSize(PANEL_WIDTH, 0));
  // Wrapped lines need the height of their text at the panel's width, which
  // the minimum size does not give.
  if (hasHeightForWidth()) want.setHeight(std::max(want.height(), heightForWidth(want.width())));
  // Going through global coordinates gives the card's place in the root however deeply the card is
  // nested.
  const QRect card(_root->mapFromGlobal(_card->mapToGlobal(QPoint(0, 0))), _card->size());
  setGeometry(place(card, want, _root->size()));
  raise();
}

void CardHoverTooltip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(UITokens::SURFACE_SOLID);
  p.setPen(QPen(UITokens::BORDER_STRONG, 1));
  // The half-pixel inset centres the 1 px border on pixel centres, which keeps its straight edges
  // sharp under antialiasing.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
