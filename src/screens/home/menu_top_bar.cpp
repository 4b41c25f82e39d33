/*
 * Lays out the home screen's top line: wordmark, section links, profile capsule and round buttons.
 * Signals from the services lead to one refresh that reads name, portrait and league afresh and
 * writes them into the capsule, so no copy of the profile has to be kept in step. Layout stores
 * the scale, sets the fonts, refreshes the capsule and then places things from the right edge
 * inwards, since the links and wordmark get only the width that is left. The service pointers are
 * tested before use, and a missing one leaves its part empty or unchanged.
 */
#include "screens/home/menu_top_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/home/menu_round_button.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"
#include "services/app/profile_manager.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/ui_asset_manager.h"

namespace {

// A flat text link: no frame in any state, no focus.
class TextLink : public QPushButton {
 public:
  explicit TextLink(QWidget* parent) : QPushButton(parent) { MenuStyle::bare_button(this); }

 protected:
  // Painting only the text, without the base class, is what keeps the link free of a frame in
  // every state.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(underMouse() ? MenuStyle::CHAMPAGNE : UITokens::TEXT_SECONDARY);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// Puts a space between groups of three digits, working from the right so that earlier insertions
// do not shift later ones: 1234567 becomes "1234 567" and then "1 234 567". The value is widened
// to 64 bits first because the lowest int has no positive counterpart in 32.
QString grouped_plain(int value) {
  QString digits = QString::number(std::abs(int64_t(value)));
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ' ');
  return value < 0 ? "-" + digits : digits;
}

// Multiplies the picture by the tint. The fill also colours the transparent pixels, so the second
// step cuts the result back to the source's own alpha.
QImage tinted(const QImage& src, const QColor& tint) {
  QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setCompositionMode(QPainter::CompositionMode_Multiply);
  p.fillRect(img.rect(), tint);
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(0, 0, src);
  return img;
}

}  // namespace

void ProfileAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() / 2.0, height() / 2.0);
  const double r = std::min(width(), height()) / 2.0 - 1;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(0.06f, 0.05f, 0.06f, 0.95f));
  p.drawEllipse(c, r, r);
  if (!portrait.isNull()) {
    // The picture as a disc, cover-cropped, inside the frame when there is one.
    const double pr = framed ? r - 4 : r - 1.5;
    QPainterPath disc;
    disc.addEllipse(c, pr, pr);
    p.save();
    // The clip lies between save and restore so that it does not cut off the rim drawn later.
    p.setClipPath(disc);
    // Scaled to cover the disc and centred: a 100 by 200 portrait in a disc of radius 16 becomes
    // 32 by 64, and 16 pixels are cut off at both top and bottom.
    const QSizeF fit = QSizeF(portrait.size()).scaled(QSizeF(2 * pr, 2 * pr), Qt::KeepAspectRatioByExpanding);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(c.x() - fit.width() / 2, c.y() - fit.height() / 2, fit.width(), fit.height()), portrait);
    p.restore();
  } else {
    p.setBrush(QColor::fromRgbF(1, 0.95f, 0.85f, 0.06f));
    p.drawEllipse(QPointF(c.x(), c.y() - 0.3 * r), 0.7 * r, 0.7 * r);
    const int size = int(r * 1.15);
    const QFont f = MenuStyle::display_font(600, size);
    p.setFont(f);
    p.setPen(MenuStyle::CHAMPAGNE);
    // The letter is centred by its measured width. Its baseline sits 0.32 of the font size below
    // the middle, which brings a capital close to the optical centre.
    const double w = QFontMetricsF(f).horizontalAdvance(initial);
    p.drawText(QPointF(c.x() - w / 2, c.y() + 0.32 * size), initial);
  }
  // The plain rim stands in for a frame, so it is drawn only when there is none.
  if (!framed) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(MenuStyle::CHAMPAGNE, 1.6));
    p.drawEllipse(c, r, r);
  }
}

ProfileCapsule::ProfileCapsule(QWidget* parent) : QWidget(parent) {
  setObjectName("ProfileCapsule");
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  avatar = new ProfileAvatar(this);
  auto* text = new QVBoxLayout;
  text->setSpacing(0);
  name = new QLabel(this);
  name->setTextFormat(Qt::PlainText);
  league_icon = new QLabel(this);
  league = new QLabel(this);
  league->setTextFormat(Qt::PlainText);
  auto* league_row = new QHBoxLayout;
  league_row->setSpacing(4);
  league_row->addWidget(league_icon);
  league_row->addWidget(league, 1);
  text->addWidget(name);
  text->addLayout(league_row);
  row->addWidget(avatar);
  row->addLayout(text);
  // Presses over these children land on the capsule itself, which is what emits pressed.
  for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(league_icon), static_cast<QWidget*>(avatar)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProfileCapsule::mousePressEvent(QMouseEvent* event) {
  // The signal goes out on the press, not the release. Other buttons are swallowed without a
  // signal.
  if (event->button() == Qt::LeftButton) Q_EMIT pressed();
  event->accept();
}

void ProfileCapsule::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

MenuTopBar::MenuTopBar(TopBarServices services, QWidget* parent) : QWidget(parent), _s(services) {
  setObjectName("MenuTopBar");
  _wordmark = new QLabel(this);
  _wordmark->setObjectName("Wordmark");
  _wordmark->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (const QString& id : LINK_IDS) {
    auto* link = new TextLink(this);
    link->setObjectName("Link_" + id);
    links[id] = link;
    // Links and round buttons share this one map, so both kinds can be found by id, while links
    // keeps the text links alone.
    buttons[id] = link;
  }
  _capsule = new ProfileCapsule(this);
  connect(_capsule, &ProfileCapsule::pressed, this, &MenuTopBar::profile_pressed);
  // This is the order on screen from left to right; layout walks _round backwards from the right
  // edge.
  for (const char* id : {"sound", "feedback", "exit"}) {
    auto* b = new MenuRoundButton(id, this);
    b->setObjectName(QString("Round_") + id);
    buttons[id] = b;
    _round.push_back(b);
  }
  // The exit button is hidden but stays in both containers, so lookups by id still work and layout
  // passes over it.
  if (_s.web) buttons["exit"]->hide();
  if (_s.ranked) connect(_s.ranked, &RankedManager::elo_updated, this, [this] { refresh_profile(); });
  if (_s.assets) connect(_s.assets, &UIAssetManager::assets_updated, this, [this] { refresh_profile(); });
  // The refresh shows what is known at once; the look is then asked for and brings a second
  // refresh when it answers.
  if (_s.server) connect(_s.server, &ServerAPI::account_ready, this, [this] {
    refresh_profile();
    sync_look();
  });
  if (_s.look) connect(_s.look, &TopBarLook::changed, this, [this] { refresh_profile(); });
  sync_look();
  // A name chosen (or kept on the device while the server is away) shows at once.
  if (_s.profile) connect(_s.profile, &ProfileManager::name_changed, this, [this] { refresh_profile(); });
  retranslate();
}

// Gives the letter shown when there is no portrait: "  fox" gives "F", and a blank name gives "?".
QString MenuTopBar::initial_of(const QString& name) {
  const QString t = name.trimmed();
  return t.isEmpty() ? "?" : t.left(1).toUpper();
}

// Takes the first text that is not empty: label, then full_name, then name with a division
// numeral. A label "Gold" with an elo of 1450 reads "Gold · 1 450".
QString MenuTopBar::league_line(RankedManager& ranked, int elo) {
  const Dict league = ranked.get_league_data(elo);
  std::string label = dict_str(league, "label", "");
  if (label.empty()) label = dict_str(league, "full_name", "");
  if (label.empty()) {
    label = dict_str(league, "name", "");
    const int division = dict_int(league, "division", 0);
    // The range check guards the array index; a division outside 1 to 3 adds no numeral.
    if (division >= 1 && division <= 3) label += std::string(" ") + RankedManager::ROMAN[division];
  }
  return QString::fromStdString(label) + QStringLiteral(" \u00B7 ") + grouped_plain(elo);
}

void MenuTopBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Brings the capsule up to date with whatever changed while the bar was hidden.
  refresh_profile();
}

void MenuTopBar::sync_look() {
  if (!_s.look) return;
  // The answer may arrive after the bar is gone, so the callback holds a guarded pointer.
  QPointer<MenuTopBar> self(this);
  _s.look->sync_once([self] {
    if (self) self->refresh_profile();
  });
}

// Rewrites the whole capsule from the services. It relies on _k and on the name label's font for
// cutting the name, so layout sets both before calling it.
void MenuTopBar::refresh_profile() {
  const QString name = _s.profile ? _s.profile->display_name() : QString();
  ProfileAvatar* avatar = _capsule->avatar;
  avatar->initial = initial_of(name);
  avatar->portrait = _s.look ? _s.look->portrait() : QImage();
  avatar->framed = _s.look && _s.look->framed();
  if (_s.look) _s.look->attach_frame(avatar);
  avatar->update();
  // Plain text, cut with an ellipsis; the whole name is the tooltip.
  _capsule->name->setText(elide_text(name, _capsule->name->font(), int(MenuStyle::px(200, _k, 110))));
  // A name that fits whole gets no tooltip.
  _capsule->name->setToolTip(name == _capsule->name->text() ? QString() : plain_tooltip(name));
  // Cleared first, so that the qualifying hint of an earlier refresh does not outlive the
  // qualifying games.
  _capsule->league->setToolTip("");
  if (_s.ranked) {
    const int elo = _s.ranked->current_elo();
    QString text = league_line(*_s.ranked, elo);
    Dict league = _s.ranked->get_league_data(elo);
    std::string id = dict_str(league, "id", "");
    QColor tint = RankedManager::get_league_color(id.empty() ? "bronze" : id);
    const int left = _s.ranked->online_qualifying_left();
    const QString qualifying = _s.texts.i18n
                                   ? RankedManager::qualifying_label(*_s.texts.i18n, left,
                                                                     _s.ranked->online_qualifying_games())
                                   : QString();
    _icon_opacity = 1.0;
    // While a qualifying label exists it replaces the league and elo text. The icon becomes that
    // of the league at elo 0, in grey and at 0.45 opacity, so the player's real league is not
    // shown yet.
    if (!qualifying.isEmpty()) {
      text = qualifying;
      _capsule->league->setToolTip(_s.texts.text("ui.league.qualifying_hint", Dict{{"n", left}}));
      league = _s.ranked->get_league_data(0);
      tint = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
      _icon_opacity = 0.45;
    }
    _capsule->league->setText(text);
    const int icon_px = int(MenuStyle::px(18, _k, 14));
    if (_s.assets) {
      auto tex = _s.assets->get_crisp_texture(dict_str(league, "icon", "icon_league_bronze"), 36);
      // If the texture is missing, the label keeps the icon it already had.
      if (tex && !tex->isNull()) {
        QImage img = tinted(*tex, MenuStyle::mix(tint, Qt::white, 0.65));
        // A label draws its pixmap at full strength, so the opacity is baked in by drawing onto a
        // transparent image.
        QImage faded(img.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(_icon_opacity);
        p.drawImage(0, 0, img);
        // The painter has to finish before the image it paints on is read and scaled.
        p.end();
        _capsule->league_icon->setPixmap(
            QPixmap::fromImage(faded.scaled(icon_px, icon_px, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
      }
    }
  }
  _capsule->avatar->update();
}

// Changes texts only. The links get their widths in layout, so layout must run again before longer
// or shorter words fit their places.
void MenuTopBar::retranslate() {
  refresh_profile();
  _wordmark->setText(_s.texts.text("ui.menu.brand"));
  for (const QString& id : LINK_IDS) links[id]->setText(_s.texts.text("ui.menu.nav." + id.toStdString()).toUpper());
  for (const char* id : {"feedback", "exit"}) buttons[id]->setToolTip(_s.texts.text(std::string("ui.menu.nav.") + id));
  // The tooltip depends on the mute state at the moment of this call.
  const bool muted = DisplaySettings::of(this) && DisplaySettings::of(this)->is_sound_muted();
  buttons["sound"]->setToolTip(_s.texts.text(muted ? "ui.menu.nav.sound_on" : "ui.menu.nav.sound"));
}

void MenuTopBar::layout(QSize view, double k) {
  // Stored first because refresh_profile below works out the name width and icon size from it.
  _k = k;
  const int left = int(MenuStyle::px(96, k, 20)), right = int(MenuStyle::px(64, k, 16));
  _wordmark->setFont(MenuStyle::display_font(600, int(std::lround(MenuStyle::px(21, k, 15)))));
  QPalette wp = _wordmark->palette();
  wp.setColor(QPalette::WindowText, MenuStyle::TITLE);
  _wordmark->setPalette(wp);
  _wordmark->adjustSize();
  // The right-hand group: capsule, then the round buttons.
  const int avatar = int(MenuStyle::px(42, k, 34));
  const int gap = int(MenuStyle::px(14, k, 8));
  const int top = int(MenuStyle::px(26, k, 14));
  _capsule->avatar->setFixedSize(avatar, avatar);
  _capsule->name->setFont(MenuStyle::body_font(700, MenuStyle::fs(14, k, 11)));
  _capsule->league->setFont(MenuStyle::body_font(600, MenuStyle::fs(12, k, 10)));
  for (QLabel* l : {_capsule->name, _capsule->league}) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, l == _capsule->name ? MenuStyle::TITLE : UITokens::TEXT_SECONDARY);
    l->setPalette(p);
  }
  const int icon = int(MenuStyle::px(18, k, 14));
  _capsule->league_icon->setFixedSize(icon, icon);
  // Must come after the fonts, since the name is cut by its font's measure, and before adjustSize,
  // which needs the final texts.
  refresh_profile();
  _capsule->setMaximumWidth(int(MenuStyle::px(260, k, 150)));
  _capsule->adjustSize();
  int x = view.width() - right;
  int group_h = avatar;
  // Goes from right to left. In a view 1600 wide, with a margin of 64, buttons of 44 and a gap of
  // 14, the buttons land at x 1492, 1434 and 1376, and the capsule ends at 1362.
  for (auto it = _round.rbegin(); it != _round.rend(); ++it) {
    MenuRoundButton* b = *it;
    b->set_diameter(std::max(40.0, 44 * k));
    group_h = std::max(group_h, b->height());
    // isHidden tells whether the button itself was hidden, so the result is the same before the
    // bar is first shown. A hidden button takes up neither width nor gap.
    if (b->isHidden()) continue;
    x -= b->width();
    b->move(x, top);
    x -= gap;
  }
  x -= _capsule->width();
  // The capsule is centred on the tallest of the avatar and the buttons.
  _capsule->move(x, top + (group_h - _capsule->height()) / 2);
  const int group_left = x;
  const int centre_y = top + group_h / 2;
  // The wordmark gives way first: it disappears unless 12 pixels remain between it and the
  // capsule.
  const bool wordmark_fits = _wordmark->width() <= group_left - left - 12;
  _wordmark->setVisible(wordmark_fits);
  _wordmark->move(left, centre_y - _wordmark->height() / 2);
  // The links: on the wordmark's line when they fit, else on a second line.
  const int link_px = int(std::lround(MenuStyle::px(12, k, 10)));
  const QFont lf = MenuStyle::body_font(700, link_px, int(std::max(1.0, 0.22 * link_px)));
  int link_gap = int(MenuStyle::px(34, k, 14));
  int words = 0;
  for (const QString& id : LINK_IDS) {
    links[id]->setFont(lf);
    // Each link is sized from its current text plus a small margin, and these widths decide below
    // whether the row fits.
    links[id]->resize(QFontMetrics(lf).horizontalAdvance(links[id]->text()) + 4, QFontMetrics(lf).height() + 10);
    words += links[id]->width();
  }
  const int start = wordmark_fits ? left + _wordmark->width() + int(MenuStyle::px(64, k, 24)) : left;
  const int room_beside = group_left - int(MenuStyle::px(40, k, 16));
  int lx = start, ly = 0;
  // The links stay on the first line if their words and five gaps end before the capsule's
  // clearance. From 300, words of 480 and gaps of 34 reach 950.
  if (start + words + 5 * link_gap <= room_beside) {
    ly = centre_y - links[LINK_IDS[0]]->height() / 2;
  } else {
    lx = left;
    ly = top + group_h + int(MenuStyle::px(10, k, 4));
    const int room = view.width() - 2 * left;
    // On its own line the gap shrinks only as far as needed: with room for 600 and words of 480,
    // five gaps of 34 are too wide and become 24. The gap never goes below 6, even if the row then
    // runs past the margin.
    if (words + 5 * link_gap > room) link_gap = std::max(6, (room - words) / 5);
  }
  int bottom = 0;
  for (const QString& id : LINK_IDS) {
    links[id]->move(lx, ly);
    lx += links[id]->width() + link_gap;
    // QRect's bottom is the last row inside the rectangle, so one is added to get the edge below
    // it.
    bottom = std::max(bottom, links[id]->geometry().bottom() + 1);
  }
  // The bar grows to hold a second line of links, and otherwise keeps its scaled height or that of
  // the right-hand group, whichever is larger.
  const int h = std::max({int(MenuStyle::px(100, k, 60)), bottom, top + group_h});
  setGeometry(0, 0, view.width(), h);
}
