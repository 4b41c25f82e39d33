/*
 * Shows a dimmed page with a glass panel over the home screen, and fades it in when it opens. The
 * page counts as open whenever it is not hidden, so open and close work through show and hide and
 * keep no separate flag. Both first stop any animation still running and then set the opacities
 * and scale they need, because a stopped animation leaves its values where they were. A small
 * event filter lays the page out again whenever the screen it follows changes size.
 */
#include "screens/home/menu_section_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "screens/theme/glass_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"
#include "services/app/display_settings.h"

namespace {
const QColor DIM = QColor::fromRgbF(0.02f, 0.018f, 0.024f, 0.66f);
const QColor HAIRLINE = QColor::fromRgbF(1.0f, 0.94f, 0.86f, 0.14f);

QString css_colour(const QColor& c) {
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}
}  // namespace

MenuSectionPage::MenuSectionPage(HomeTexts texts, QWidget* parent) : QWidget(parent), _texts(texts) {
  setObjectName("MenuSectionPage");
  _panel = new GlassPanel(this);
  _panel->setObjectName("SectionPanel");
  _panel->set_fill_alpha(PANEL_FILL);
  _column = new QVBoxLayout(_panel);
  _header = new QHBoxLayout;
  _header->setSpacing(UITokens::SPACE_LG);
  _back = new QPushButton(_panel);
  _back->setObjectName("SectionBack");
  _back->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _back->setCursor(Qt::PointingHandCursor);
  _title = new QLabel(_panel);
  _title->setObjectName("SectionTitle");
  _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The title takes no mouse events, so a press on it goes to the panel beneath.
  _title->setAttribute(Qt::WA_TransparentForMouseEvents);
  _header->addWidget(_back);
  _header->addWidget(_title, 1);
  _hairline = new QFrame(_panel);
  _hairline->setObjectName("SectionHairline");
  _hairline->setFixedHeight(1);
  _hairline->setStyleSheet("background: " + css_colour(HAIRLINE) + "; border: none;");
  _host = new QWidget(_panel);
  _host->setObjectName("SectionHost");
  _column->addLayout(_header);
  _column->addWidget(_hairline);
  _column->addWidget(_host, 1);
  connect(_back, &QPushButton::clicked, this, &MenuSectionPage::back_pressed);
  retranslate();
  // Gives the page a usable size and fonts before it follows any screen.
  layout(QSize(1600, 900), 1.0);
  // The page must start hidden, as is_open reads only that state.
  hide();
}

void MenuSectionPage::retranslate() { _back->setText(QStringLiteral("‹  ") + _texts.text("ui.home.back")); }

void MenuSectionPage::set_title(const QString& title) { _title->setText(title); }

void MenuSectionPage::open(const QString& title) {
  set_title(title);
  retranslate();
  // A page that is already open just changes its title and back text, and its fade is not started
  // again.
  if (is_open()) return;
  stop_fade();
  show();
  raise();
  // With simplified effects the end values are set at once. They must be set here too, since the
  // page may still hold values from a stopped animation.
  if (DisplaySettings::vfx_simplified_for(this)) {
    UIEffects::set_opacity(this, 1.0);
    UIEffects::set_scale(_panel, 1.0);
    UIEffects::set_opacity(_panel, 1.0);
    return;
  }
  // Set before control returns to the event loop, so the page is not painted at full opacity ahead
  // of the fade.
  UIEffects::set_opacity(this, 0.0);
  auto* fade = new Tween(this);
  // The tween's callbacks hold a guarded pointer, so a step that comes after the page is gone does
  // nothing.
  QPointer<MenuSectionPage> self = this;
  fade->track([self] { return self ? UIEffects::opacity_of(self) : 1.0; },
              [self](double v) { if (self) UIEffects::set_opacity(self, v); }, 1.0, FADE_SECONDS);
  connect(fade, &Tween::finished, fade, &QObject::deleteLater);
  _fade = fade;
  fade->start();
  UIEffects::popup_in(_panel);
}

// Ends both the page's fade and the panel's pop-in without restoring opacity or scale; each caller
// sets those afterwards.
void MenuSectionPage::stop_fade() {
  if (_fade) {
    _fade->kill();
    _fade->deleteLater();
  }
  _fade = nullptr;
  UIEffects::_kill(_panel);
}

void MenuSectionPage::close() {
  stop_fade();
  // Puts back full opacity and scale, so that a page closed halfway through its fade does not keep
  // a half-faded look.
  UIEffects::set_opacity(this, 1.0);
  UIEffects::set_scale(_panel, 1.0);
  UIEffects::set_opacity(_panel, 1.0);
  hide();
}

void MenuSectionPage::layout(QSize view, double k) {
  setGeometry(0, 0, view.width(), view.height());
  // Views lower than 620 pixels get fixed small margins in place of scaled ones. At 1280 by 600
  // the panel starts at y 6 and is 588 high.
  const bool compact = view.height() < 620;
  const int side = int(MenuStyle::px(64, k, 16));
  const int top = compact ? 6 : int(MenuStyle::px(30, k, 6));
  _panel->setGeometry(side, top, view.width() - 2 * side, view.height() - 2 * top);
  const int pad = int(MenuStyle::px(26, k, 10));
  const int pad_top = compact ? 6 : int(MenuStyle::px(18, k, 10));
  const int pad_bottom = compact ? 6 : pad;
  _column->setContentsMargins(pad, pad_top, pad, pad_bottom);
  _column->setSpacing(compact ? 4 : UITokens::SPACE_MD);
  _back->setMinimumSize(compact ? QSize(124, 38) : QSize(132, 44));
  QFont back_font = MenuStyle::body_font(700, MenuStyle::fs(14, k, 13), 1);
  _back->setFont(back_font);
  QPalette bp = _back->palette();
  bp.setColor(QPalette::ButtonText, UITokens::TEXT_PRIMARY);
  _back->setPalette(bp);
  _title->setFont(MenuStyle::display_font(600, MenuStyle::fs(34, k, 22)));
  QPalette tp = _title->palette();
  tp.setColor(QPalette::WindowText, MenuStyle::TITLE);
  _title->setPalette(tp);
  // Applies the new margins and sizes now instead of on a later event, so the host's geometry is
  // right when this returns.
  _column->activate();
}

void MenuSectionPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), DIM);
}

// Presses on the dimmed area stop here: nothing under the page reacts.
void MenuSectionPage::mousePressEvent(QMouseEvent* event) { event->accept(); }
// An ignored mouse or wheel event would travel on to the parent widget; accepting it ends it here.
void MenuSectionPage::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void MenuSectionPage::wheelEvent(QWheelEvent* event) { event->accept(); }

namespace {

// Watches one screen for resizes. It is a child of the page and is deleted with it, and Qt then
// drops the filter from the screen.
class SectionFit : public QObject {
 public:
  SectionFit(QWidget* screen, MenuSectionPage* page) : QObject(page), _page(page) {
    screen->installEventFilter(this);
    // The filter sees only later resizes, so the present size is applied here.
    fit(screen->size());
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && _page) fit(static_cast<QWidget*>(watched)->size());
    // The event is only observed: the base class returns false, and the screen still handles its
    // own resize.
    return QObject::eventFilter(watched, event);
  }

 private:
  void fit(QSize view) { _page->layout(view, MenuStyle::scale_for(view)); }
  QPointer<MenuSectionPage> _page;
};

}  // namespace

void MenuSectionPage::follow(QWidget* screen) {
  // Each call adds another watcher, so call this once for a screen. A null screen is ignored.
  if (screen) new SectionFit(screen, this);
}
