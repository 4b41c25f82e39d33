/*
 * Shows the heroes of the draft as a grid of cards and carries the player's pick through to the
 * start of the buy phase. setup_draft resets the state and gathers the heroes, present lays them
 * out, and choose_hero locks the choice and records it before _finish emits hero_chosen, closes
 * the window and starts the phase. In an offline duel the bot's pick and a closing pause come in
 * between, both run by _after. Card records are thrown away and rebuilt when the window's width
 * changes the fit, so lasting references go by hero id. The random button and the bot both draw
 * from the match's hero stream, which makes the number and order of draws matter.
 */
#include "screens/table/hero_draft_popup.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/random_source.h"
#include "core/text.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_text.h"
#include "screens/card/frame_timer.h"
#include "screens/shell/stage_view.h"
#include "screens/table/hero_ui.h"
#include "screens/table/skill_tree_style.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"
#include "screens/theme/clear_scroll.h"

namespace {

constexpr int SKILL_LINES = 3;

// A caption wrapped at word boundaries, at most a few lines. A longer text
// (a Russian skill, say) first takes a smaller font, down to a floor; only
// what still does not fit is cut with an ellipsis.
class SkillLine : public QWidget {
 public:
  static constexpr int MIN_PX = 9;
  explicit SkillLine(QWidget* parent) : QWidget(parent) {
    setObjectName("active_preview");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(SkillTreeStyle::body_font(UITokens::FONT_CAPTION));
    // The height is reserved for the full caption size and is not changed when fit() picks a
    // smaller font, so cards with long and short texts keep the same layout.
    setFixedHeight(QFontMetrics(font()).lineSpacing() * SKILL_LINES + 2);
  }
  void set_text(const QString& t) {
    _text = t;
    setToolTip(QString());
    // The font is settled before the repaint is requested, because shown_lines() breaks the text
    // with the current font.
    fit();
    update();
  }
  const QString& text() const { return _text; }
  // The lines as drawn at the current width.
  QStringList shown_lines() const {
    QStringList out;
    QFontMetrics fm(font());
    QTextLayout layout(_text, font());
    QTextOption opt(Qt::AlignHCenter);
    opt.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (int i = 0; i < SKILL_LINES; ++i) {
      QTextLine line = layout.createLine();
      // An invalid line means the text has run out, so a short text gives fewer lines and an empty
      // one cannot loop on.
      if (!line.isValid()) break;
      line.setLineWidth(width());
      QString part = _text.mid(line.textStart(), line.textLength()).trimmed();
      // Only the last permitted line can be cut, and only if text remains after it. The ellipsis
      // is appended first so that it shows even when this line by itself would fit the width;
      // elidedText then shortens the result if needed.
      if (i == SKILL_LINES - 1 && line.textStart() + line.textLength() < _text.size())
        part = fm.elidedText(part + QStringLiteral(" …"), Qt::ElideRight, width());
      out << part;
    }
    layout.endLayout();
    return out;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The width is known only once the layout has placed the widget, so a font chosen in
    // set_text() may have to be chosen again here.
    fit();
  }

 private:
  // How many lines the text takes at the width in that font.
  int lines_in(const QFont& f) const {
    QTextLayout layout(_text, f);
    QTextOption opt(Qt::AlignHCenter);
    opt.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    int n = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Each line needs its width before the next is created, since the next one starts where this
      // one ended.
      line.setLineWidth(width());
      ++n;
    }
    layout.endLayout();
    return n;
  }
  // The search starts from the caption size each time, so a wider card or a shorter text gets its
  // larger font back. It stops at MIN_PX even if the text still takes too many lines, and
  // shown_lines() then cuts it.
  void fit() {
    if (width() <= 0) return;
    int px = UITokens::FONT_CAPTION;
    while (px > MIN_PX && lines_in(SkillTreeStyle::body_font(px)) > SKILL_LINES) --px;
    if (px != font().pixelSize()) setFont(SkillTreeStyle::body_font(px));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(UITokens::TEXT_SECONDARY);
    const int h = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : shown_lines()) {
      p.drawText(QRect(0, y, width(), h), Qt::AlignHCenter | Qt::AlignVCenter, line);
      y += h;
    }
  }

 private:
  QString _text;
};

}  // namespace

QStringList HeroDraftPopup::skill_lines_of(const QWidget* card) {
  // SkillLine declares no Q_OBJECT, so it is found by object name as a plain QWidget and then
  // checked with dynamic_cast. A null card or one without the line gives an empty list.
  const auto* line = card ? dynamic_cast<const SkillLine*>(card->findChild<QWidget*>("active_preview")) : nullptr;
  return line ? line->shown_lines() : QStringList();
}

namespace {

// Multiplies what lies beneath it by a colour: the greyed look of a taken hero.
class TintOverlay : public QWidget {
 public:
  TintOverlay(QWidget* parent, const QColor& tint) : QWidget(parent), _tint(tint) {
    setObjectName("TakenTint");
    // Presses pass through to the card beneath, so the tint only changes the look; the button is
    // blocked by being disabled.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Each channel is scaled by the tint: with an opaque tint, 200 under a tint channel of 128
    // becomes about 100. It affects only what was painted earlier, so the overlay has to be the
    // topmost child of its panel.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(rect(), _tint);
  }

 private:
  QColor _tint;
};

// Swallows every press over the screen behind the window.
class Backdrop : public QWidget {
 public:
  explicit Backdrop(QWidget* parent) : QWidget(parent) { setObjectName("DraftBackdrop"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.02f, 0.02f, 0.04f, 0.82f));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

QString t(const QObject* from, const std::string& key, const Dict& params = Dict::object(), const std::string& fallback = "") {
  // Without a fallback the key itself is handed on as the fallback text.
  return card_t(from, key, params, fallback.empty() ? key : fallback);
}

// The view's visible width; a popup not yet in a window counts five full cards.
int five_cards_width() {
  // Adds up the same parts that fit_for takes off again: the side padding and one gap fewer than
  // there are columns. At this width a slot comes out at exactly CARD_WIDTH.
  return HeroDraftPopup::GRID_COLUMNS * HeroDraftPopup::CARD_WIDTH +
         (HeroDraftPopup::GRID_COLUMNS - 1) * HeroDraftPopup::GRID_GAP + HeroDraftPopup::DRAFT_SIDE_PAD;
}

// Tries the database's path, then a file named after the hero id, then a plain filled square, so
// the caller gets an image to draw in each case.
QImage portrait_of(const QObject* from, const HeroData& hero) {
  std::string path;
  if (const HeroDatabase* db = ContentScope::of(from).heroes) path = db->portrait_path(hero.id);
  path = text::trim(path);
  if (path.empty()) path = std::string(HeroDatabase::PORTRAIT_DIR) + hero.id + ".png";
  if (auto tex = AssetLoader::load_texture(path)) return *tex;
  // The blank placeholder.
  QImage blank(HeroDraftPopup::PORTRAIT_SIZE, HeroDraftPopup::PORTRAIT_SIZE, QImage::Format_ARGB32_Premultiplied);
  blank.fill(UITokens::SURFACE_SOLID);
  return blank;
}

// The portrait as the card shows it: the picture's portrait square (the part
// the board's ring shows too) covering a square of side px, corners rounded,
// with a thin rim.
QPixmap card_portrait(const QImage& picture, int px) {
  // The lower bound keeps the image valid even for a zero or negative side.
  px = std::max(8, px);
  QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage square = HeroUI::portrait_crop(picture);
  QPainterPath frame;
  // The half-pixel inset puts the one-pixel rim on pixel centres, so it stays sharp and wholly
  // inside the image.
  frame.addRoundedRect(QRectF(0.5, 0.5, px - 1.0, px - 1.0), UITokens::RADIUS_SM, UITokens::RADIUS_SM);
  p.setClipPath(frame);
  // Expanding fills the square and lets the longer side run over. A 200 by 100 picture at 64 px
  // becomes 128 by 64 and is drawn from x = -32, with the clip cutting both ends.
  const QSizeF s = QSizeF(square.size()).scaled(QSizeF(px, px), Qt::KeepAspectRatioByExpanding);
  p.drawImage(QRectF((px - s.width()) / 2, (px - s.height()) / 2, s.width(), s.height()), square);
  // The clip is lifted before the rim is drawn, otherwise the outer half of the stroke would be
  // cut away.
  p.setClipping(false);
  p.setPen(QPen(UITokens::BORDER_STRONG, 1));
  p.drawPath(frame);
  return QPixmap::fromImage(out);
}

// Takes the first skill of tier_1. A record with no skills, an empty tier or an entry of another
// type gives a dash, so the card's line is not left blank.
QString first_skill_text(const I18nManager* i18n, const Dict& record) {
  const Dict& skills = dict::get(record, "skills");
  if (skills.is_object()) {
    const Dict& tier = dict::get(skills, "tier_1");
    if (tier.is_array() && !tier.empty() && tier[0].is_object())
      return QString::fromStdString(HeroDatabase::skill_text(i18n, tier[0]));
  }
  return QString::fromUtf8("—");
}

}  // namespace

// One card of the grid. The popup owns this record and deletes it by hand, while the widgets
// belong to the panel through Qt's parent links. hp_value and skill_text are kept apart from the
// labels so that a language change can put them into a new sentence.
struct HeroDraftPopup::Card {
  HeroData hero;
  ThemedPanel* panel = nullptr;
  QLabel* portrait = nullptr;
  QLabel* name = nullptr;
  QLabel* hp = nullptr;
  SkillLine* skill = nullptr;
  QPushButton* button = nullptr;
  TintOverlay* tint = nullptr;
  int hp_value = 1;
  QString skill_text;
  CardState state = CardState::FREE;
};

// ---------------------------------------------------------------- sizing and order

HeroDraftPopup::Fit HeroDraftPopup::fit_for(int view_width, int hero_count) {
  // The lower bound keeps the slot widths below from turning negative in a very narrow window.
  const int inner = std::max(200, view_width - DRAFT_SIDE_PAD);
  double scale = -1;
  for (int c = GRID_COLUMNS; c >= 2; --c) {
    // Tries the largest column count first and takes the first one whose slot is wide enough. With
    // an inner width of 1000 and a gap of 20, say, five columns leave 184 each and four leave 235,
    // so a minimum between those two picks four. Cards shrink to their slot but do not grow past
    // full size.
    double slot = double(inner - GRID_GAP * (c - 1)) / c;
    if (slot >= MIN_SLOT) {
      scale = std::min(1.0, slot / CARD_WIDTH);
      break;
    }
  }
  // Not even two columns reach the minimum slot, so two are kept and the cards shrink below it.
  if (scale < 0) scale = std::min(1.0, ((inner - GRID_GAP) / 2.0) / CARD_WIDTH);
  Fit fit;
  // Rounding down keeps a full row within the inner width; rounding up could push the last column
  // out.
  fit.card = QSize(int(std::floor(CARD_WIDTH * scale)), int(std::floor(CARD_HEIGHT * scale)));
  // A row of n cards has n - 1 gaps. Adding one gap to the width lets each card count with its own
  // gap, so the division gives the exact number that fits.
  const int max_cols = std::max(1, (inner + GRID_GAP) / (fit.card.width() + GRID_GAP));
  // At least one column even for zero heroes, because _make_cards divides by this number.
  fit.columns = std::max(1, std::min({hero_count, GRID_COLUMNS, max_cols}));
  return fit;
}

// Orders names with the numbers in them read as numbers, so "Hero 2" comes before "Hero 10".
// Letters compare without regard to case. It must remain a strict ordering, false for equal names,
// because the sort in collect_heroes relies on that.
bool HeroDraftPopup::natural_less(const QString& a, const QString& b) {
  int i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      int si = i, sj = j;
      while (i < a.size() && a[i].isDigit()) ++i;
      while (j < b.size() && b[j].isDigit()) ++j;
      // Compare by value without overflow: strip leading zeros, then length, then digits.
      QString x = a.mid(si, i - si), y = b.mid(sj, j - sj);
      while (x.size() > 1 && x[0] == '0') x.remove(0, 1);
      while (y.size() > 1 && y[0] == '0') y.remove(0, 1);
      // With leading zeros gone, the longer run of digits is the larger number: "9" comes before
      // "10" by length alone.
      if (x.size() != y.size()) return x.size() < y.size();
      if (int c = x.compare(y); c != 0) return c < 0;
      // Equal values, such as "07" and "7", decide nothing. Both indices already stand behind
      // their runs, so the comparison goes on from there.
      continue;
    }
    QString x = QString(a[i]).toCaseFolded(), y = QString(b[j]).toCaseFolded();
    if (int c = x.compare(y); c != 0) return c < 0;
    ++i;
    ++j;
  }
  // One name has run out. The one with less left comes first, and two names that both ended count
  // as equal.
  return (a.size() - i) < (b.size() - j);
}

// Keeps the records that are drawable and can be turned into a hero. A missing database gives an
// empty list, which setup_draft treats as an empty pool.
std::vector<HeroData> HeroDraftPopup::collect_heroes(const HeroDatabase* db, const I18nManager* i18n) {
  std::vector<HeroData> out;
  if (!db) return out;
  for (const auto& [id, record] : db->all_heroes().items()) {
    if (!record.is_object() || !HeroDatabase::is_drawable(record)) continue;
    if (auto hero = HeroDatabase::create_hero_from_dictionary(record, db->factions())) out.push_back(*hero);
  }
  // Names are compared in the current language, so the order of the cards can differ between
  // languages. Heroes with equal names keep the database's order.
  std::stable_sort(out.begin(), out.end(), [i18n](const HeroData& x, const HeroData& y) {
    return natural_less(QString::fromStdString(x.hero_name(i18n)), QString::fromStdString(y.hero_name(i18n)));
  });
  return out;
}

// ---------------------------------------------------------------- construction

HeroDraftPopup::HeroDraftPopup(MatchScreenServices services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName("HeroDraftPopup");
  setAttribute(Qt::WA_StyledBackground, false);
  hide();
  if (parent) parent->installEventFilter(this);
  _i18n = ContentScope::of(this).i18n;
  if (_i18n) {
    // The signal belongs to the language manager, not to Qt's parent tree, so the callback checks
    // a guarded pointer in case the popup has gone.
    QPointer<HeroDraftPopup> self(this);
    _language_conn = _i18n->language_changed.connect([self](const std::string&) {
      if (self) self->_on_language_changed();
    });
  }
}

HeroDraftPopup::~HeroDraftPopup() {
  // The manager is touched only if the scope still hands out the same one; otherwise the stored
  // pointer is left alone.
  if (_i18n && ContentScope::of(this).i18n == _i18n) _i18n->language_changed.disconnect(_language_conn);
  // The cards' widgets are our children and go with us; their records are ours to free.
  for (Card* c : _cards) delete c;
  _cards.clear();
}

QWidget* HeroDraftPopup::panel() const { return _panel; }

void HeroDraftPopup::_build_layout() {
  if (_layout_built) return;
  // Set before the texts are filled in at the end, because _refresh_texts returns at once while
  // this is false.
  _layout_built = true;
  // Created before the panel: later siblings are drawn above earlier ones, so the backdrop stays
  // behind it.
  _backdrop = new Backdrop(this);
  _panel = new ThemedPanel(this);
  _panel->setObjectName("DraftPanel");
  SkillTreeStyle::dress_panel(_panel, 24);
  auto* col = new QVBoxLayout(_panel);
  col->setSpacing(UITokens::SPACE_LG);

  _title = new QLabel(_panel);
  _title->setObjectName("TitleLabel");
  _title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
  _title->setFont(SkillTreeStyle::display_font(32));
  _title->setAlignment(Qt::AlignCenter);
  SkillTreeStyle::set_colour(_title, UITokens::GOLD);
  col->addWidget(_title);

  _faction_line = new QWidget(_panel);
  _faction_line->setObjectName("FactionLine");
  auto* fl = new QHBoxLayout(_faction_line);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(UITokens::SPACE_SM);
  fl->addStretch(1);
  _emblem = new QLabel(_faction_line);
  _emblem->setObjectName("FactionEmblem");
  _emblem->setFixedSize(FACTION_EMBLEM_SIZE, FACTION_EMBLEM_SIZE);
  _emblem->setAlignment(Qt::AlignCenter);
  fl->addWidget(_emblem);
  _faction_label = new QLabel(_faction_line);
  _faction_label->setObjectName("FactionLabel");
  _faction_label->setFont(SkillTreeStyle::body_font(20, true));
  fl->addWidget(_faction_label);
  fl->addStretch(1);
  col->addWidget(_faction_line);

  _random_button = new QPushButton(_panel);
  _random_button->setObjectName("RandomButton");
  _random_button->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  // At least this wide; the theme's face decides the height it needs.
  _random_button->setMinimumWidth(240);
  // Keys pressed while this button has the focus come to the popup's event filter first, as they
  // do for the card buttons.
  _random_button->installEventFilter(this);
  connect(_random_button, &QPushButton::clicked, this, [this] { pick_random(); });
  col->addWidget(_random_button, 0, Qt::AlignHCenter);

  _scroll = ClearScroll::make(_panel, "DraftScroll", ClearScroll::Axis::Both);
  _grid_holder = new QWidget();
  _grid_holder->setObjectName("HeroGrid");
  auto* grid = new QGridLayout(_grid_holder);
  grid->setSpacing(GRID_GAP);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setAlignment(Qt::AlignCenter);
  ClearScroll::hold(_scroll, _grid_holder);
  // The grid gets the stretch, so it takes all the height the title, faction line and random
  // button leave.
  col->addWidget(_scroll, 1);
  _refresh_texts();
  _follow_parent();
  SkillTreeStyle::follow_theme(this);
}

// Also runs before the layout exists, hence the null tests. Without a parent the popup keeps the
// size it has.
void HeroDraftPopup::_follow_parent() {
  if (!parentWidget()) return;
  setGeometry(parentWidget()->rect());
  if (_backdrop) _backdrop->setGeometry(rect());
  if (_panel) _panel->setGeometry(rect().adjusted(24, 20, -24, -20));
}

// One filter serves the parent, the card panels and the buttons, so each branch first checks whose
// event it holds. The parent's resize refits the grid, a panel's resize moves its tint, and key
// and focus events come from the buttons.
bool HeroDraftPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    _follow_parent();
    // A new width can change the card size and the columns.
    if (!_heroes.empty() && fit_for(_view_width(), int(_heroes.size())).card != _fit.card) _make_cards(false);
    else if (!_heroes.empty() && fit_for(_view_width(), int(_heroes.size())).columns != _fit.columns) _make_cards(false);
  }
  // The tint is in no layout, so it has to be given the panel's new size by hand.
  if (event->type() == QEvent::Resize) {
    for (Card* c : _cards)
      if (c->panel == watched) c->tint->setGeometry(c->panel->rect());
  }
  // The parent is watched as well, but its key presses are left to it. A true result stops the key
  // here, so the button does not act on it a second time.
  if (event->type() == QEvent::KeyPress && watched != parentWidget()) {
    if (_handle_key(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  if (event->type() == QEvent::FocusIn && _scroll) {
    if (auto* w = qobject_cast<QWidget*>(watched); w && _grid_holder->isAncestorOf(w)) {
      // Scrolls to the button's parent, the whole card, so that the portrait and name come into
      // view along with the focused button. The random button lies outside the grid and is passed
      // over above.
      _scroll->ensureWidgetVisible(w->parentWidget() ? w->parentWidget() : w, 4, 4);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Serves keys that arrive while the popup itself has the focus; those sent to a button come
// through the event filter.
void HeroDraftPopup::keyPressEvent(QKeyEvent* event) {
  if (_handle_key(event->key())) return;
  QWidget::keyPressEvent(event);
}

void HeroDraftPopup::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The list gives the focus order: the random button, then the cards as they were added to the
// grid. It holds raw pointers and is built anew for each key, since a rebuild replaces the
// buttons.
std::vector<QWidget*> HeroDraftPopup::_focus_items() const {
  std::vector<QWidget*> items;
  if (_random_button) items.push_back(_random_button);
  for (Card* c : _cards) items.push_back(c->button);
  return items;
}

bool HeroDraftPopup::_handle_key(int key) {
  // The filter stays installed while the popup is hidden, so a hidden draft must leave the keys
  // alone.
  if (!isVisible()) return false;
  auto items = _focus_items();
  if (SkillTreeStyle::press_focused(items, key)) return true;
  return SkillTreeStyle::move_focus(items, key);
}

// Uses the parent's width rather than the popup's own, which may not have been set yet. A popup
// without a parent is its own window and falls through to the default.
int HeroDraftPopup::_view_width() const {
  if (parentWidget() && parentWidget()->width() > 0) return parentWidget()->width();
  if (window() != this && window()->width() > 0) return window()->width();
  return five_cards_width();
}

// ---------------------------------------------------------------- texts

void HeroDraftPopup::_refresh_texts() {
  // The language can change before the first opening, when the labels do not exist yet.
  if (!_layout_built) return;
  _title->setText(t(this, "ui.hero_draft.title", Dict::object(), "SELECT YOUR CHAMPION"));
  _random_button->setText(t(this, "ui.lobby.random_hero"));
  _refresh_faction_line();
}

void HeroDraftPopup::_refresh_faction_line() {
  PlayerState* ps = _services.player.data();
  const std::string faction = ps ? text::trim(ps->faction()) : std::string();
  _faction_line->setVisible(!faction.empty());
  // Without a faction the whole line is hidden, and its old text does not matter.
  if (faction.empty()) return;
  const FactionDatabase* db = ContentScope::of(this).factions;
  const std::string id = FactionDatabase::resolve_in(ContentScope::of(this).factions, faction);
  const std::string name = db ? db->get_display_name(faction) : faction;
  _faction_label->setText(t(this, "ui.hero_draft.your_faction", Dict{{"faction", name}}));
  // Gold stands in when there is no database or the faction's colour is missing or cannot be read.
  QColor colour = UITokens::GOLD;
  if (db) {
    QColor c(QString::fromStdString(dict_str(db->get_faction(id), "color", "")));
    if (c.isValid()) colour = c;
  }
  // Lightened by a quarter, towards white.
  QColor light = QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * 0.25f,
                                  colour.greenF() + (1 - colour.greenF()) * 0.25f,
                                  colour.blueF() + (1 - colour.blueF()) * 0.25f);
  SkillTreeStyle::set_colour(_faction_label, light);
  // The packaged emblem of the asset table, else the faction's own picture; none hides it.
  QImage emblem;
  UIAssetManager* assets = UIAssetManager::of(this);
  if (assets && assets->has_asset("faction_" + id)) {
    if (auto tex = assets->get_crisp_texture("faction_" + id, FACTION_EMBLEM_SIZE)) emblem = *tex;
  }
  std::string emblem_path = dict_str(db ? db->get_faction(id) : Dict::object(), "emblem", "");
  // The faction's own picture is loaded only if the asset table gave nothing; a null image marks
  // that.
  if (emblem.isNull() && !emblem_path.empty()) {
    if (auto tex = AssetLoader::load_texture(emblem_path)) emblem = *tex;
  }
  _emblem->setVisible(!emblem.isNull());
  if (!emblem.isNull()) {
    QImage scaled = emblem.scaled(FACTION_EMBLEM_SIZE * 2, FACTION_EMBLEM_SIZE * 2, Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation);
    QPixmap pm = QPixmap::fromImage(scaled.scaled(FACTION_EMBLEM_SIZE, FACTION_EMBLEM_SIZE, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation));
    _emblem->setPixmap(pm);
  }
}

void HeroDraftPopup::_on_language_changed() {
  _refresh_texts();
  for (Card* c : _cards) {
    c->hp->setText(t(this, "ui.hero_draft.hp", Dict{{"hp", c->hp_value}}, "HP: {hp}"));
    c->skill->set_text(t(this, "ui.hero_draft.active", Dict{{"skill", c->skill_text.toStdString()}}, "Active: {skill}"));
  }
  // The button captions are written there, so this call is what puts them in the new language. The
  // cards stay in place, and the focus with them.
  _refresh_card_states();
}

// ---------------------------------------------------------------- opening and cards

void HeroDraftPopup::setup_draft(const MatchConfig& match_config) {
  _build_layout();
  // Stored before the cards are made, because _is_taken reads allow_duplicates from it for each
  // card's state.
  _match_config = match_config;
  _selection_locked = false;
  _my_pick_id.clear();
  // A pause left over from an earlier draft goes with its timer, so its pending step does not
  // close the new draft.
  if (_wait) _wait->deleteLater();
  _free_cards();
  // The layout is built only once, but the player's faction may have changed since then.
  _refresh_faction_line();
  std::vector<HeroData> heroes = collect_heroes(ContentScope::of(this).heroes, ContentScope::of(this).i18n);
  // With nothing to choose from, the match would wait for a pick that cannot come. The draft
  // closes and the buy phase starts, without hero_chosen being emitted.
  if (heroes.empty()) {
    Log::warning(EMPTY_POOL_WARNING);
    hide_draft();
    if (GameManager* gm = _services.match.data()) gm->start_buy_phase();
    return;
  }
  present(heroes);
  _refresh_card_states();
}

void HeroDraftPopup::present(const std::vector<HeroData>& heroes) {
  // present can be called without setup_draft, so it makes sure of the layout itself.
  _build_layout();
  _free_cards();
  _heroes = heroes;
  _follow_parent();
  show();
  raise();
  _make_cards(true);
  UIEffects::popup_in(_panel);
  UIEffects::stagger_in(_grid_holder);
  SkillTreeStyle::settle_entrance(_panel);
  // The first free card takes the keyboard focus, so arrows and Return work at once.
  for (Card* c : _cards) {
    // Only free cards have an enabled button, so this test finds the first hero that can still be
    // picked.
    if (c->button->isEnabled()) {
      c->button->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

void HeroDraftPopup::hide_draft() {
  hide();
  _free_cards();
  // An empty list also tells the event filter not to rebuild cards when the parent is resized
  // while the draft is closed.
  _heroes.clear();
}

void HeroDraftPopup::_free_cards() {
  for (Card* c : _cards) {
    c->panel->hide();
    // Leaving the parent takes the panel out of the grid at once, so its cell is free for new
    // cards. The deletion itself must wait, since this can run inside a click of the panel's own
    // button.
    c->panel->setParent(nullptr);
    c->panel->deleteLater();
    // The record goes immediately, unlike the panel. No Card pointer, and no reference to its
    // hero, may be used after this call.
    delete c;
  }
  _cards.clear();
}

void HeroDraftPopup::_make_cards(bool animate) {
  (void)animate;
  // A rebuild destroys the focused button, so the focus is remembered by hero id and given to that
  // hero's new button at the end.
  QWidget* focused = StageView::focused_in(this);
  std::string focused_id;
  for (Card* c : _cards)
    if (c->button == focused) focused_id = c->hero.id;
  _free_cards();
  // Kept as a member because the event filter compares it with a fresh fit to decide whether a
  // resize needs new cards.
  _fit = fit_for(_view_width(), int(_heroes.size()));
  auto* grid = static_cast<QGridLayout*>(_grid_holder->layout());
  const QSize cs = _fit.card;
  const HeroDatabase* db = ContentScope::of(this).heroes;
  int index = 0;
  for (const HeroData& hero : _heroes) {
    // A hero without an id could not be looked up later. The index does not advance for it, so the
    // grid has no hole.
    if (hero.id.empty()) continue;
    const Dict record = db ? db->get_hero(hero.id) : Dict::object();
    auto* card = new Card;
    card->hero = hero;
    card->panel = new ThemedPanel(_grid_holder);
    card->panel->setObjectName(QString::fromStdString("HeroCard_" + hero.id));
    card->panel->setProperty("hero_id", QString::fromStdString(hero.id));
    card->panel->set_style_override(
        UITokens::make_flat(UITokens::SURFACE, UITokens::BORDER_STRONG, UITokens::RADIUS_SM, 1, 10));
    // The width is fixed so that the columns line up, but the height is only a minimum: a card
    // whose content needs more room can grow downwards.
    card->panel->setMinimumSize(cs);
    card->panel->setFixedWidth(cs.width());
    const Dict& comeback = dict::get(record, "comeback");
    // Only heroes whose record holds a comeback skill get the tooltip.
    if (comeback.is_object() && !comeback.empty()) {
      card->panel->setToolTip(
          t(this, "ui.hero_draft.comeback", Dict{{"skill", HeroDatabase::skill_tooltip(ContentScope::of(this).i18n, comeback)}}));
    }
    auto* col = new QVBoxLayout(card->panel);
    col->setSpacing(UITokens::SPACE_SM);
    card->panel->refresh_layout_margins();

    card->portrait = new QLabel(card->panel);
    card->portrait->setObjectName("hero_portrait");
    card->portrait->setAlignment(Qt::AlignCenter);
    col->addWidget(card->portrait, 0, Qt::AlignHCenter);

    card->name = new QLabel(QString::fromStdString(hero.hero_name(ContentScope::of(this).i18n)), card->panel);
    card->name->setObjectName("name_label");
    card->name->setAlignment(Qt::AlignCenter);
    // A long name on a narrow card steps its size down rather than leaving the card.
    for (int px = 18; px >= 12; --px) {
      card->name->setFont(SkillTreeStyle::display_font(px));
      // Leaves 24 px of the card's width free, so a 200 px card has 176 for the name. At 12 px the
      // loop ends and keeps that size even if the name is still wider.
      if (card->name->fontMetrics().horizontalAdvance(card->name->text()) <= cs.width() - 24) break;
    }
    SkillTreeStyle::set_colour(card->name, UITokens::GOLD);
    col->addWidget(card->name);

    // A hero with zero or negative health is shown with 1.
    card->hp_value = std::max(1, hero.max_health);
    card->hp = new QLabel(t(this, "ui.hero_draft.hp", Dict{{"hp", card->hp_value}}, "HP: {hp}"), card->panel);
    card->hp->setObjectName("hp_label");
    card->hp->setAlignment(Qt::AlignCenter);
    card->hp->setFont(SkillTreeStyle::body_font(UITokens::FONT_BODY, true));
    SkillTreeStyle::set_colour(card->hp, UITokens::TEXT_PRIMARY);
    col->addWidget(card->hp);

    card->skill_text = first_skill_text(ContentScope::of(this).i18n, record);
    card->skill = new SkillLine(card->panel);
    card->skill->set_text(t(this, "ui.hero_draft.active", Dict{{"skill", card->skill_text.toStdString()}}, "Active: {skill}"));
    col->addWidget(card->skill);

    card->button = new QPushButton(card->panel);
    card->button->setObjectName("select_button");
    card->button->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
    card->button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    card->button->installEventFilter(this);
    const std::string id = hero.id;
    connect(card->button, &QPushButton::clicked, this, [this, id] {
      for (Card* c : _cards)
        if (c->hero.id == id) {
          choose_hero(c->hero);
          // The loop must end here: choosing can close the draft within the call, and then the
          // list being walked is already empty and its records freed.
          return;
        }
    });
    col->addWidget(card->button);

    // The portrait takes the card's height the texts and the (themed) button leave.
    SkillTreeStyle::follow_theme(card->panel);
    const QMargins m = col->contentsMargins();
    // Measured after the theme was applied, since fonts and button style change these heights.
    // Five stacked rows have four spacings between them.
    const int others = card->name->sizeHint().height() + card->hp->sizeHint().height() + card->skill->height() +
                       card->button->sizeHint().height() + 4 * col->spacing() + m.top() + m.bottom();
    // Takes the smaller of the free width and the free height. On a card of 220 by 340 with 180
    // used by the rest, that is min(200, 160) = 160. The floor of 64 can make the card taller than
    // planned, which its minimum height allows.
    const int side = std::max(64, std::min(cs.width() - 20, cs.height() - others));
    card->portrait->setFixedSize(side, side);
    card->portrait->setPixmap(card_portrait(portrait_of(this, hero), side));

    card->tint = new TintOverlay(card->panel, TAKEN_MODULATE);
    card->panel->installEventFilter(this);
    // Fills row by row: with five columns, index 7 lands in row 1, column 2, both counted from
    // zero.
    grid->addWidget(card->panel, index / _fit.columns, index % _fit.columns);
    _cards.push_back(card);
    ++index;
  }
  _refresh_card_states();
  SkillTreeStyle::follow_theme(_grid_holder);
  for (Card* c : _cards) {
    c->panel->show();
    // Sets the first size; later changes come through the event filter.
    c->tint->setGeometry(c->panel->rect());
    // If no card had the focus, the id is empty and matches nothing, as heroes without an id got
    // no card.
    if (c->hero.id == focused_id) c->button->setFocus(Qt::OtherFocusReason);
  }
}

// The returned panel lives only until the next rebuild, so it should be looked up again rather
// than kept. An unknown id gives null.
QWidget* HeroDraftPopup::card_for(const std::string& hero_id) const {
  for (Card* c : _cards)
    if (c->hero.id == hero_id) return c->panel;
  return nullptr;
}

std::vector<QWidget*> HeroDraftPopup::cards() const {
  std::vector<QWidget*> out;
  for (Card* c : _cards) out.push_back(c->panel);
  return out;
}

HeroDraftPopup::CardState HeroDraftPopup::card_state(const std::string& hero_id) const {
  for (Card* c : _cards)
    if (c->hero.id == hero_id) return c->state;
  // A hero without a card counts as free.
  return CardState::FREE;
}

bool HeroDraftPopup::_is_taken(const std::string& hero_id) const {
  // With duplicates allowed no hero counts as taken, whoever has picked it. The same holds when
  // there is no match to ask.
  if (_match_config.allow_duplicates) return false;
  GameManager* gm = _services.match.data();
  if (!gm) return false;
  return std::find(gm->picked_heroes().begin(), gm->picked_heroes().end(), hero_id) != gm->picked_heroes().end();
}

void HeroDraftPopup::_refresh_card_states() {
  for (Card* c : _cards) {
    CardState s = CardState::FREE;
    // The player's own pick is tested first, because it is also in the match's list of picked
    // heroes and would otherwise show as taken.
    if (!_my_pick_id.empty() && c->hero.id == _my_pick_id) s = CardState::MINE;
    else if (_is_taken(c->hero.id)) s = CardState::TAKEN;
    c->state = s;
    // Each pass starts from a new plain face, so the thick border of a former pick does not stay
    // behind.
    auto face = UITokens::make_flat(UITokens::SURFACE, UITokens::BORDER_STRONG, UITokens::RADIUS_SM, 1, 10);
    if (s == CardState::MINE) {
      face->border_color = UITokens::SUCCESS;
      face->set_border_width_all(3);
    }
    c->panel->set_style_override(face);
    c->tint->setVisible(s == CardState::TAKEN);
    // The tint multiplies what is painted before it, so it has to lie above the card's other
    // children.
    c->tint->raise();
    c->button->setEnabled(s == CardState::FREE);
    c->button->setText(s == CardState::MINE    ? t(this, "ui.hero_draft.yours", Dict::object(), "Your pick")
                       : s == CardState::TAKEN ? t(this, "ui.hero_draft.taken", Dict::object(), "Taken")
                                               : t(this, "ui.hero_draft.choose", Dict::object(), "Choose"));
    c->panel->update();
  }
}

// ---------------------------------------------------------------- choosing

void HeroDraftPopup::pick_random() {
  // Other free cards keep their enabled buttons after a pick, so the lock, not the button state,
  // is what prevents a second choice here and in choose_hero.
  if (_selection_locked) return;
  std::vector<const HeroData*> free;
  for (const HeroData& h : _heroes)
    if (!h.id.empty() && !_is_taken(h.id)) free.push_back(&h);
  // An empty list would ask for a draw from 0 to -1.
  if (free.empty()) return;
  GameManager* gm = _services.match.data();
  if (!gm) return;  // the random pick is a draw of the match's hero stream
  // The upper bound is inclusive: with four free heroes the draw runs from 0 to 3.
  const int64_t last = int64_t(free.size()) - 1;
  // Copied, because the pointers lead into _heroes, which is cleared when the draft closes.
  HeroData chosen = *free[size_t(gm->hero_pick(0, last))];
  choose_hero(chosen);
}

void HeroDraftPopup::choose_hero(const HeroData& hero_in) {
  if (_selection_locked || hero_in.id.empty() || _is_taken(hero_in.id)) return;
  const HeroData hero = hero_in;  // the card that carried it may be rebuilt below
  // Locked before the match and the hero manager are told, so a call that comes back here during
  // those steps does nothing.
  _selection_locked = true;
  _my_pick_id = hero.id;
  GameManager* gm = _services.match.data();
  // Recorded before the bot's turn, so that _bot_pick finds this hero in the list and leaves it
  // out when duplicates are not allowed.
  if (gm) gm->record_picked_hero(hero.id);
  if (HeroManager* hm = _services.heroes.data()) hm->select_hero(true, hero);
  _refresh_card_states();

  const bool online = gm && gm->current_mode() == GameManager::GameMode::MULTIPLAYER;
  const bool royale = gm && gm->royale() && gm->royale()->active();
  if (!online && royale) {
    // The pick is the player's seat's choose-hero command on the royale's model.
    if (gm->local_seat()) gm->seat_intent("choose_hero", Dict{{"hero_id", hero.id}});
    // Runs before _finish, which starts the buy phase.
    gm->royale()->prepare_combat();
    _finish(hero);
    return;
  }
  // No bot pick is drawn in an online match, nor without a match to draw from, so the window
  // closes at once.
  if (online || !gm) {
    _finish(hero);
    return;
  }
  // Offline duel: the bot's pick follows after a short pause, then the window closes.
  _after(AI_PICK_PAUSE_SEC, [this, hero] {
    _bot_pick();
    // Shows the bot's hero as taken for the length of the closing pause, unless duplicates are
    // allowed.
    _refresh_card_states();
    _after(DRAFT_CLOSE_PAUSE_SEC, [this, hero] { _finish(hero); });
  });
}

void HeroDraftPopup::_after(double seconds, std::function<void()> then) {
  // Outside a screen there is nothing to watch: no pause.
  if (!parentWidget()) {
    // The step then runs inside the caller, so without a parent a whole offline pick is finished
    // before choose_hero returns.
    then();
    return;
  }
  auto* timer = new FrameTimer(seconds, this);
  // Remembered so that setup_draft can drop the pause when a new draft begins.
  _wait = timer;
  QPointer<HeroDraftPopup> self(this);
  connect(timer, &FrameTimer::timeout, this, [self, timer, then] {
    // The timer is the sender of this very signal, so it is deleted later rather than on the spot.
    // The next step may start a new timer, which then takes its place in _wait.
    timer->deleteLater();
    if (self) then();
  });
  timer->start();
}

// Shuffles the heroes still open to the bot and selects the first that can be built, on the
// enemy's side.
void HeroDraftPopup::_bot_pick() {
  const HeroDatabase* db = ContentScope::of(this).heroes;
  GameManager* gm = _services.match.data();
  if (!db || !gm) return;
  std::vector<Dict> pool;
  for (const auto& [key, record] : db->all_heroes().items()) {
    if (!HeroDatabase::is_drawable(record)) continue;
    if (!_match_config.allow_duplicates) {
      const std::string id = text::trim(dict_str(record, "id"));
      if (id.empty() || std::find(gm->picked_heroes().begin(), gm->picked_heroes().end(), id) != gm->picked_heroes().end())
        continue;
    }
    // The pool's size sets the number of draws: four heroes take three. Changing what is let in
    // here therefore shifts every later draw of the hero stream.
    pool.push_back(record);
  }
  // Fisher-Yates on the match's hero stream.
  for (size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[size_t(gm->hero_pick(0, int64_t(i) - 1))]);
  for (const Dict& record : pool) {
    if (!record.is_object()) continue;
    std::optional<HeroData> hero = HeroDatabase::create_hero_from_dictionary(record, ContentScope::of(this).factions);
    // A record that cannot be built is passed over and the next in the shuffled order is tried,
    // with no further draw.
    if (!hero) continue;
    gm->record_picked_hero(hero->id);
    if (HeroManager* hm = _services.heroes.data()) hm->select_hero(false, *hero);
    // One pick is enough. If no record can be built the bot is left without a hero, and the draft
    // still closes afterwards.
    return;
  }
}

// The hero passed in must not belong to a card or to _heroes, since hide_draft frees both; the
// callers pass a copy of their own. The signal goes out first so that listeners can react while
// the draft still stands, and the buy phase starts only after it is closed.
void HeroDraftPopup::_finish(const HeroData& hero) {
  Q_EMIT hero_chosen(hero);
  hide_draft();
  if (GameManager* gm = _services.match.data()) gm->start_buy_phase();
}
