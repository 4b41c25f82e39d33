/*
 * Keeps one overlay per window, built on first use and reused afterwards. show_text() finds or
 * creates it, fills in the texts, stretches it over the window and then centres the panel, which
 * must come last because it measures both. A press on the dimmed area or the panel, or a click on
 * the close button, hides it without deleting it. An event filter on the window keeps a visible
 * overlay covering it when the window is resized.
 */
#include "screens/theme/touch_tooltip.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/touch_helpers.h"
#include "screens/theme/ui_tokens.h"

namespace {

// The panel keeps every press: a tap on it closes the tooltip and goes no further.
class TooltipPanel : public ThemedPanel {
 public:
  explicit TooltipPanel(QWidget* parent) : ThemedPanel(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (parentWidget()) parentWidget()->hide();
  }
};

}  // namespace

TouchTooltip* TouchTooltip::of(QWidget* host) {
  QWidget* root = host ? host->window() : nullptr;
  // Only direct children are searched, because the tooltip of a dialog owned by this window sits
  // deeper and belongs to the dialog.
  return root ? root->findChild<TouchTooltip*>("TouchTooltip", Qt::FindDirectChildrenOnly) : nullptr;
}

TouchTooltip* TouchTooltip::show_text(QWidget* host, const QString& text, const I18nManager* i18n, QPoint) {
  QWidget* root = host ? host->window() : nullptr;
  if (!root) return nullptr;
  TouchTooltip* tip = of(root);
  // The window becomes the parent and deletes the tooltip with itself, so callers must not keep
  // the pointer longer than the window.
  if (!tip) tip = new TouchTooltip(root);
  const QString trimmed = text.trimmed();
  // Text of nothing but spaces counts as empty. The hidden tooltip is still returned; null means
  // only that there was no host.
  if (trimmed.isEmpty()) {
    tip->hide();
    return tip;
  }
  tip->_body->setText(trimmed);
  tip->_close->setText(QString::fromStdString(i18n ? i18n->t("ui.common.close", Dict::object(), "Close") : "Close"));
  tip->setGeometry(root->rect());
  tip->show();
  tip->raise();
  tip->place();
  return tip;
}

TouchTooltip::TouchTooltip(QWidget* root) : QWidget(root) {
  setObjectName("TouchTooltip");
  hide();
  auto* panel = new TooltipPanel(this);
  panel->setObjectName("Panel");
  // The layout before the style: the style sets the margins when it comes.
  auto* col = new QVBoxLayout(panel);
  col->setSpacing(UITokens::SPACE_SM + 2);
  GlassPanel::apply_to(panel, false);
  panel->set_style_override(UITokens::make_flat(UITokens::SURFACE_SOLID, UITokens::BORDER_STRONG, UITokens::RADIUS_SM,
                                                1, UITokens::SPACE_MD + 2, UITokens::SHADOW_SIZE, UITokens::SHADOW));
  _panel = panel;
  _body = new QLabel(panel);
  _body->setObjectName("Body");
  _body->setWordWrap(true);
  // With the width fixed, long text wraps and the panel grows in height only.
  _body->setFixedWidth(MAX_WIDTH);
  QFont f = _body->font();
  if (auto face = UITokens::make_body_font()) f = face->to_qfont(UITokens::FONT_BODY + 1);
  else f.setPixelSize(UITokens::FONT_BODY + 1);
  _body->setFont(f);
  QPalette pal = _body->palette();
  pal.setColor(QPalette::WindowText, UITokens::TEXT_PRIMARY);
  _body->setPalette(pal);
  col->addWidget(_body);
  _close = new QPushButton(panel);
  _close->setObjectName("CloseButton");
  _close->setMinimumSize(2 * TouchHelpers::MIN_TOUCH_PX, TouchHelpers::MIN_TOUCH_PX);
  col->addWidget(_close, 0, Qt::AlignHCenter);
  connect(_close, &QPushButton::clicked, this, [this] { hide(); });
  root->installEventFilter(this);
}

// Needs the overlay's final size and text: in an 800 px wide overlay a 360 px panel lands at x
// 220.
void TouchTooltip::place() {
  _panel->adjustSize();
  _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
}

void TouchTooltip::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35)); }

void TouchTooltip::mousePressEvent(QMouseEvent* event) {
  // The tap that closes the tooltip does nothing else.
  event->accept();
  hide();
}

bool TouchTooltip::eventFilter(QObject* watched, QEvent* event) {
  // A hidden tooltip can ignore resizes, since show_text() sets the geometry again before showing
  // it.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
    setGeometry(parentWidget()->rect());
    place();
  }
  return QWidget::eventFilter(watched, event);
}
