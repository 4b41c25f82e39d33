/*
 * Shows the playable modes as a sideways row of cards, chosen by a singleplayer or online tab and
 * a ranked or casual section. The tab flag and the section remembered for each tab are the page's
 * whole selection; changing either runs rebuild, which deletes the cards and makes new ones from
 * the catalog. A card turns a click or key press into mode_selected, which the page passes on as
 * its own signal. Widgets are created by _ensure_layout on first use, and a language change before
 * that point is ignored.
 */
#include "screens/lobby/play_menu_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_effects.h"
#include "services/app/ui_asset_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// The card's picture, drawn at the scale its pulse and hover growth animate.
class ModeImage : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QPixmap pix = pixmap();
    const double scale = UIEffects::scale_of(this);
    // With no picture, or at rest, QLabel's own painting is enough and keeps its alignment
    // handling.
    if (pix.isNull() || scale == 1.0) return QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // The origin moves to the centre before scaling, so the picture grows evenly around its
    // middle. Scaling first would multiply the offset as well and push the picture off centre.
    painter.translate(centre);
    painter.scale(scale, scale);
    // Uses logical size, not raw pixels: a 320 pixel wide pixmap with a device ratio of 2 counts
    // as 160 here, which matches the painter's units.
    const QSizeF size = pix.deviceIndependentSize();
    painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), pix);
  }
};
}  // namespace

// ---- mode card ---------------------------------------------------------------

GameModeCard::GameModeCard(UIAssetManager* assets, QWidget* parent) : QFrame(parent), _assets(assets) {
  // The style sheets in apply_look select the card by this name, so the two must change together.
  setObjectName("GameModeCard");
  // Lets the card take focus by Tab as well as by click, without which keyPressEvent would not be
  // reached from the keyboard.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumWidth(MIN_WIDTH);
  // Maximum caps the height at the size hint, so a card does not stretch to fill a tall row.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* v = new QVBoxLayout(this);
  _image = new ModeImage(this);
  _image->setObjectName("ModeImage");
  _image->setAlignment(Qt::AlignCenter);
  _image->setMinimumHeight(120);
  _title = new QLabel(this);
  _title->setObjectName("ModeTitle");
  // Plain text keeps a title containing characters such as "<" from being read as rich text.
  _title->setTextFormat(Qt::PlainText);
  _desc = new QLabel(this);
  _desc->setObjectName("ModeDescription");
  _desc->setTextFormat(Qt::PlainText);
  _desc->setWordWrap(true);
  // Two lines are kept for the description, so cards line up.
  _desc->setMinimumHeight(2 * _desc->fontMetrics().lineSpacing());
  MenuStyle::style_text(_title, MenuStyle::display(650), 20, MenuStyle::TITLE);
  v->addWidget(_image);
  v->addWidget(_title);
  v->addWidget(_desc);
  apply_look();
}

void GameModeCard::setup(const QString& id, const QString& title, const QString& desc, const QString& img_path) {
  _mode_id = id;
  _title->setText(title);
  _desc->setText(desc);
  // The picture is replaced only if the asset exists and yields a usable image. Otherwise the
  // label keeps what it had, which is an empty area of the minimum height on a new card.
  if (_assets && _assets->has_asset(img_path.toStdString()))
    if (auto tex = _assets->get_fitted_texture(img_path.toStdString(), 160); tex && !tex->isNull())
      _image->setPixmap(QPixmap::fromImage(*tex));
}

void GameModeCard::apply_look() {
  // Resting: strong glass tint with the gold rim; hovered: the hover surface and a brighter rim.
  setStyleSheet(_hovered ? "#GameModeCard{background:rgba(70,58,40,230);border:2px solid #f2d58a;border-radius:14px;}"
                         : "#GameModeCard{background:rgba(24,20,28,220);border:1px solid #c9a45c;border-radius:14px;}");
  _title->setStyleSheet(_hovered ? "color:#f2d58a;" : "color:#f7eedf;");
  _desc->setStyleSheet("color:#ecd39c;");
}

void GameModeCard::press() {
  // A card that has not been through setup has no id and stays silent, so listeners never receive
  // an empty mode.
  if (_mode_id.isEmpty()) return;
  UIEffects::pulse(_image, PRESS_PULSE);
  Q_EMIT mode_selected(_mode_id);
}

void GameModeCard::mousePressEvent(QMouseEvent* event) {
  // Taken here, so the release comes back to the card wherever on it the press was.
  event->setAccepted(event->button() == Qt::LeftButton);
}

void GameModeCard::mouseReleaseEvent(QMouseEvent* event) {
  // The release must still be inside the card, so dragging off before letting go cancels the
  // choice. On a card 300 wide, a release at x = 299 counts and one at x = 300 does not.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
  QFrame::mouseReleaseEvent(event);
}

void GameModeCard::keyPressEvent(QKeyEvent* event) {
  // Key_Return is the main key and Key_Enter the one on the keypad. Returning without the base
  // call leaves the event accepted, so the parent does not act on it too.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    press();
    return;
  }
  QFrame::keyPressEvent(event);
}

void GameModeCard::enterEvent(QEnterEvent* event) {
  _hovered = true;
  apply_look();
  // The growth is applied to the image label alone; ModeImage reads the scale back when it paints,
  // so the card's layout does not move.
  UIEffects::hover_pop(_image, true, HOVER_GROWTH);
  QFrame::enterEvent(event);
}

void GameModeCard::leaveEvent(QEvent* event) {
  _hovered = false;
  apply_look();
  UIEffects::hover_pop(_image, false, HOVER_GROWTH);
  QFrame::leaveEvent(event);
}

// ---- page --------------------------------------------------------------------

PlayMenuUI::PlayMenuUI(const PlayModeCatalog& catalog, I18nManager* i18n, UIAssetManager* assets, QWidget* parent)
    : QWidget(parent), _catalog(catalog), _i18n(i18n), _assets(assets) {
  setObjectName("PlayMenuUI");
  if (_i18n) {
    // The guarded pointer turns null when the page is destroyed, so a late callback does nothing.
    // The _built test is needed because rebuild uses widgets that only _ensure_layout creates.
    QPointer<PlayMenuUI> self(this);
    _language_conn = _i18n->language_changed.connect([self](const std::string&) {
      if (self && self->_built) self->rebuild();
    });
  }
}

PlayMenuUI::~PlayMenuUI() {
  // The manager is reached through a plain pointer here, so it has to outlive the page.
  if (_i18n && _language_conn) _i18n->language_changed.disconnect(_language_conn);
}

std::string PlayMenuUI::t(const std::string& key) const { return _i18n ? _i18n->t(key) : key; }

std::string PlayMenuUI::get_mode_title(const std::string& mode_id) const {
  const std::string key = "ui.play.mode." + mode_id + ".title";
  // A mode without a translated title shows its id: for "duel" the key tried is
  // "ui.play.mode.duel.title". The check comes first because t gives no sign here that a key was
  // absent.
  return _i18n && _i18n->has_key(key) ? _i18n->t(key) : mode_id;
}

std::string PlayMenuUI::get_mode_description(const std::string& mode_id) const {
  return t("ui.play.mode." + mode_id + ".desc");
}

const std::vector<PlayModeEntry>& PlayMenuUI::modes_of(bool is_singleplayer, const std::string& section) const {
  return _catalog.modes_of(is_singleplayer, section);
}

std::string PlayMenuUI::current_section() const {
  // Looks up with find, as operator[] would insert an entry and cannot be used in a const method.
  // A tab with no stored section, or an empty one, falls back to ranked.
  auto it = _sections.find(_single);
  return it == _sections.end() || it->second.empty() ? PlayModeCatalog::SECTION_RANKED : it->second;
}

int PlayMenuUI::fit_width(int visible_width, int n) {
  // Also keeps the division below from running with zero cards.
  if (n <= 0) return CARD_MAX_W;
  // Shares out what is left after the n - 1 gaps and the row's 2 pixel left and right margins,
  // which are the 4. If the gap were 10, four cards in 1000 pixels would get (1000 - 30 - 4) / 4 =
  // 241.5, floored to 241 so that rounding cannot overflow the row. When the lower clamp wins, the
  // row is wider than the view and scrolls.
  const int w = static_cast<int>(std::floor((visible_width - CARD_GAP * (n - 1) - 4) / static_cast<double>(n)));
  return std::clamp(w, CARD_MIN_W, CARD_MAX_W);
}

QPushButton* PlayMenuUI::section_button(const std::string& section) const {
  if (section == PlayModeCatalog::SECTION_RANKED) return _sec_ranked;
  if (section == PlayModeCatalog::SECTION_CASUAL) return _sec_casual;
  return nullptr;
}

void PlayMenuUI::_ensure_layout() {
  if (_built) return;
  _built = true;
  auto* v = new QVBoxLayout(this);
  _title = new QLabel(this);
  _title->setObjectName("PlayTitle");
  _title->setProperty("page_title", true);
  MenuStyle::style_text(_title, MenuStyle::display(700), 30, MenuStyle::TITLE);
  _blurb = new QLabel(this);
  _blurb->setObjectName("PlayBlurb");
  _blurb->setWordWrap(true);
  MenuStyle::style_text(_blurb, MenuStyle::body(400), 15, MenuStyle::CHAMPAGNE_SOFT);
  v->addWidget(_title);
  v->addWidget(_blurb);
  auto make = [this](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    // The buttons are not in an exclusive group, so a click toggles just the one pressed; rebuild
    // and the show methods set the marks of both in a pair.
    b->setCheckable(true);
    return b;
  };
  auto* tabs = new QHBoxLayout();
  _tab_single = make("TabSingle");
  _tab_online = make("TabOnline");
  tabs->addWidget(_tab_single);
  tabs->addWidget(_tab_online);
  tabs->addStretch(1);
  v->addLayout(tabs);
  auto* sections = new QHBoxLayout();
  _sec_ranked = make("SectionRanked");
  _sec_casual = make("SectionCasual");
  sections->addWidget(_sec_ranked);
  sections->addWidget(_sec_casual);
  sections->addStretch(1);
  v->addLayout(sections);
  _scroll = ClearScroll::make(this, "CardRow", ClearScroll::Axis::Sideways);
  _row = new QWidget(_scroll);
  _row_layout = new QHBoxLayout(_row);
  _row_layout->setSpacing(CARD_GAP);
  _row_layout->setContentsMargins(2, 2, 2, 2);
  ClearScroll::hold(_scroll, _row);
  // Watches the viewport rather than the page, since the viewport's width is what the cards are
  // fitted to.
  _scroll->viewport()->installEventFilter(this);
  v->addWidget(_scroll, 1);
  connect(_tab_single, &QPushButton::clicked, this, [this] { show_tab(true); });
  connect(_tab_online, &QPushButton::clicked, this, [this] { show_tab(false); });
  connect(_sec_ranked, &QPushButton::clicked, this, [this] { show_section(PlayModeCatalog::SECTION_RANKED); });
  connect(_sec_casual, &QPushButton::clicked, this, [this] { show_section(PlayModeCatalog::SECTION_CASUAL); });
  // Must come last, as it fills the tabs, texts and row made above.
  rebuild();
}

void PlayMenuUI::show_tab(bool singleplayer) {
  _ensure_layout();
  if (singleplayer == _single) {
    // A press on the shown tab changes nothing; the button keeps its mark.
    _tab_single->setChecked(_single);
    _tab_online->setChecked(!_single);
    return;
  }
  _single = singleplayer;
  rebuild();
}

void PlayMenuUI::show_section(const std::string& section) {
  _ensure_layout();
  // Clicking the checked button has already unchecked it, so the marks are put back even though
  // the section stays the same.
  if (current_section() == section) {
    _sec_ranked->setChecked(section == PlayModeCatalog::SECTION_RANKED);
    _sec_casual->setChecked(section == PlayModeCatalog::SECTION_CASUAL);
    return;
  }
  // Stored under the current tab only. Choosing casual in singleplayer leaves the online tab on
  // its own section, and casual is shown again on the way back.
  _sections[_single] = section;
  rebuild();
}

std::vector<GameModeCard*> PlayMenuUI::cards() const {
  std::vector<GameModeCard*> out;
  if (!_row_layout) return out;
  // The trailing stretch is a layout item without a widget, so the cast gives null and it is left
  // out of the card count.
  for (int i = 0; i < _row_layout->count(); ++i)
    if (auto* c = qobject_cast<GameModeCard*>(_row_layout->itemAt(i)->widget())) out.push_back(c);
  return out;
}

void PlayMenuUI::rebuild() {
  // Deleting a layout item does not delete its widget, so both are freed here. For the stretch,
  // widget() is null and the first delete does nothing.
  while (QLayoutItem* item = _row_layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  _tab_single->setChecked(_single);
  _tab_online->setChecked(!_single);
  _sec_ranked->setChecked(current_section() == PlayModeCatalog::SECTION_RANKED);
  _sec_casual->setChecked(current_section() == PlayModeCatalog::SECTION_CASUAL);
  // Run on every rebuild, so a language change refreshes the fixed labels together with the new
  // cards.
  apply_texts();
  for (const PlayModeEntry& e : modes_of(_single, current_section())) {
    auto* card = new GameModeCard(_assets, _row);
    card->setup(q(e.id), q(get_mode_title(e.id)), q(get_mode_description(e.id)), q(e.img));
    connect(card, &GameModeCard::mode_selected, this, &PlayMenuUI::mode_selected);
    _row_layout->addWidget(card, 0, Qt::AlignTop);
  }
  // Takes up spare width so the cards stay packed to the left.
  _row_layout->addStretch(1);
  // Needs the full row, because the width of each card depends on how many there are.
  fit_cards();
}

void PlayMenuUI::fit_cards() {
  std::vector<GameModeCard*> all = cards();
  const int w = fit_width(_scroll->viewport()->width(), static_cast<int>(all.size()));
  for (GameModeCard* c : all) c->setMinimumWidth(w);
}

bool PlayMenuUI::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts to the resize and then hands the event on, so the scroll area still does its own
  // handling.
  if (_scroll && watched == _scroll->viewport() && event->type() == QEvent::Resize) fit_cards();
  return QWidget::eventFilter(watched, event);
}

void PlayMenuUI::apply_texts() {
  _title->setText(q(t("ui.play.title")));
  _blurb->setText(q(t("ui.play.blurb")));
  _tab_single->setText(q(t("ui.play.tab_single")));
  _tab_online->setText(q(t("ui.play.tab_online")));
  _sec_ranked->setText(q(t("ui.play.section.ranked")));
  _sec_casual->setText(q(t("ui.play.section.casual")));
}
