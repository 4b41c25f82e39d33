/*
 * Builds the skill window and its buttons from a hero's record and turns clicks and keys into
 * skill unlocks. open_for_hero rebuilds the tree, fits the window to its parent, shows it and
 * gives focus to a button. A click goes to try_unlock, which asks the optional guard, checks the
 * points and then calls PlayerState. The unlocked look returns by two paths, directly after a
 * successful call and through the skill_unlocked signal, so marking a button twice has to be
 * harmless. Key presses on the buttons are caught by an event filter and share one handler with
 * those that reach the panel itself.
 */
#include "screens/table/skill_tree_ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/data/hero_database.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/frame_timer.h"
#include "screens/table/skill_tree_style.h"
#include "screens/theme/item_list_layout.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "screens/theme/clear_scroll.h"

namespace {

// With no fallback given, the key itself serves as the fallback text.
QString t(const QObject* from, const std::string& key, const Dict& params = Dict::object(), const std::string& fallback = "") {
  return card_t(from, key, params, fallback.empty() ? key : fallback);
}

constexpr int FLOW_GAP = 10;

// A centred flowing row: as many buttons per line as fit at their least
// width, each stretched to share the line; a short last line stays centred.
class FlowRow : public ItemListLayout {
 public:
  explicit FlowRow(QWidget* parent) : ItemListLayout(parent) {}
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  // Runs the same arithmetic as setGeometry but moves nothing, so the height promised for a width
  // matches the height the buttons then take.
  int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
  // An empty row asks for no height, so a tier without skills shrinks to its title.
  QSize minimumSize() const override { return {SkillTreeButton::MIN_WIDTH, count() ? SkillTreeButton::MIN_HEIGHT : 0}; }
  QSize sizeHint() const override {
    int n = std::max(1, count());
    // The preferred width puts every button on one line: three need 3 * 210 + 2 * 10 = 650.
    int w = n * SkillTreeButton::MIN_WIDTH + (n - 1) * FLOW_GAP;
    return {w, heightForWidth(w)};
  }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    arrange(r, true);
  }

 private:
  // Walks the buttons line by line and returns the total height; only with apply set does it move
  // them. Both modes must keep sharing this code, or the reserved height and the real one drift
  // apart.
  int arrange(const QRect& r, bool apply) const {
    const int n = count();
    if (n == 0) return 0;
    // The last button of a line has no gap after it, so one gap is added to the width before
    // dividing: at 650, 660 / 220 gives 3, where 650 / 220 would give 2. The outer max keeps at
    // least one button per line and so keeps the loop below advancing.
    const int per_line = std::max(1, std::min(n, (r.width() + FLOW_GAP) / (SkillTreeButton::MIN_WIDTH + FLOW_GAP)));
    // The line's spare width is shared out: at 680 with three per line, (680 - 20) / 3 = 220. In a
    // row narrower than 210 the button keeps its least width and runs past the right edge.
    const int item_w = std::max(SkillTreeButton::MIN_WIDTH, (r.width() - FLOW_GAP * (per_line - 1)) / per_line);
    int y = r.y();
    for (int start = 0; start < n; start += per_line) {
      const int in_line = std::min(per_line, n - start);
      int line_h = 0;
      // The tallest button sets the height of its whole line, so neighbours with shorter texts
      // line up with it.
      for (int i = start; i < start + in_line; ++i) line_h = std::max(line_h, _items[size_t(i)]->heightForWidth(item_w));
      const int line_w = in_line * item_w + (in_line - 1) * FLOW_GAP;
      // Items on a short last line keep the common width: a fourth button at width 680 gets the
      // offset (680 - 220) / 2 = 230. The clamp pins an overlong line to the left edge.
      int x = r.x() + std::max(0, (r.width() - line_w) / 2);
      for (int i = start; i < start + in_line; ++i) {
        if (apply) _items[size_t(i)]->setGeometry(QRect(x, y, item_w, line_h));
        x += item_w + FLOW_GAP;
      }
      y += line_h + FLOW_GAP;
    }
    // The loop adds a gap after every line, including the last, which is taken off again here.
    return y - FLOW_GAP - r.y();
  }
};

// Brightens and warms what lies beneath it: a colour dodge lifts red and
// green by their share above 1, a multiply lowers blue.
class WarmTint : public QWidget {
 public:
  explicit WarmTint(QWidget* parent) : QWidget(parent) {
    setObjectName("UnlockedTint");
    // The tint covers the whole button, so without this it would take the presses meant for the
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double* k = SkillTreeButton::UNLOCKED_TINT;
    // Dodge divides the colour beneath by 1 minus the source, so a source of 1 - 1/f multiplies it
    // by f: 1.15 needs about 0.13. Factors up to 1 give 0, which leaves the channel alone.
    auto dodge = [](double factor) { return factor > 1.0 ? 1.0 - 1.0 / factor : 0.0; };
    // The counterpart of dodge: factors above 1 become 1, which multiply leaves unchanged, so each
    // channel is altered by just one of the two passes. Blue at 0.75 is lowered here.
    auto mul = [](double factor) { return std::min(1.0, factor); };
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_ColorDodge);
    p.fillRect(rect(), QColor::fromRgbF(float(dodge(k[0])), float(dodge(k[1])), float(dodge(k[2]))));
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(rect(), QColor::fromRgbF(float(mul(k[0])), float(mul(k[1])), float(mul(k[2]))));
  }
};

// A one-line label that shrinks its font, down to a floor, until its text
// fits its width: a header such as "[Пассивное] Цена: 1" never wraps.
class OneLineLabel : public QLabel {
 public:
  static constexpr int MIN_PX = 10;
  OneLineLabel(QWidget* parent, int px, bool bold) : QLabel(parent), _px(px), _bold(bold) {
    setWordWrap(false);
    // The width comes from the row; the font follows it, not the other way.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void fit() {
    const int room = contentsRect().width();
    // Before the first layout there may be no width yet; shrinking to the floor for it would be
    // pointless.
    if (room <= 0) return;
    // Each fit starts again from the full size, so the font grows back when the label widens. At
    // MIN_PX the search stops even if the text is still too wide.
    int px = _px;
    while (px > MIN_PX && QFontMetrics(SkillTreeStyle::body_font(px, _bold)).horizontalAdvance(text()) > room) --px;
    // Setting a font asks for a new layout, so it is set only when the size really changes.
    if (px != font().pixelSize()) setFont(SkillTreeStyle::body_font(px, _bold));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  int _px;
  bool _bold;
};

QLabel* make_label(QWidget* parent, const char* name, int px, const QColor& colour, bool bold = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(SkillTreeStyle::body_font(px, bold));
  SkillTreeStyle::set_colour(l, colour);
  return l;
}

}  // namespace

// ---------------------------------------------------------------- skill button

SkillTreeButton::SkillTreeButton(const Dict& skill, QWidget* parent) : QPushButton(parent), _skill(skill) {
  // The tree finds buttons through its own map and row layouts; this name is a handle for styles
  // and lookups by object name.
  setObjectName(QString::fromStdString("Skill_" + SkillTreeStyle::id_of(skill)));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  const bool active = SkillTreeStyle::is_active(skill);
  const QString kind = active ? t(this, "ui.skill_tree.active") : t(this, "ui.skill_tree.passive");
  const QString rules = QString::fromStdString(HeroDatabase::skill_text(ContentScope::of(this).i18n, skill));
  // The tooltip is also what a long press shows, and mousePressEvent starts no long press when it
  // is empty.
  setToolTip(rules);

  // The content lives in its own child, so the flowing row asks this button
  // (and its least height) rather than the content's layout.
  _content = new QWidget(this);
  _content->setObjectName("SkillContent");
  _content->setAttribute(Qt::WA_TransparentForMouseEvents);
  QWidget* host = _content;
  auto* col = new QVBoxLayout(host);
  col->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
  col->setSpacing(4);
  auto* head = new QHBoxLayout();
  head->setSpacing(8);
  auto* icon = new QLabel(host);
  icon->setObjectName("SkillIcon");
  icon->setFixedSize(SkillTreeUI::SKILL_ICON_SIZE, SkillTreeUI::SKILL_ICON_SIZE);
  icon->setPixmap(QPixmap::fromImage(SkillTreeStyle::skill_icon(skill, SkillTreeUI::SKILL_ICON_SIZE)));
  head->addWidget(icon, 0, Qt::AlignVCenter);
  auto* header_label = new OneLineLabel(host, UITokens::FONT_BODY, true);
  header_label->setObjectName("SkillHeader");
  header_label->setFont(SkillTreeStyle::body_font(UITokens::FONT_BODY, true));
  SkillTreeStyle::set_colour(header_label, UITokens::GOLD_HOVER);
  _header = header_label;
  // The translated template also has a place for the rules text, which has its own label here. It
  // is filled with nothing, and trimmed() drops the line break left behind: "[Passive] Cost: 1\n"
  // becomes "[Passive] Cost: 1".
  QString header = t(this, "ui.skill_tree.button",
                     Dict{{"type", kind.toStdString()}, {"cost", SkillTreeStyle::cost_of(skill)}, {"text", ""}},
                     "[{type}] Cost: {cost}\n{text}")
                       .trimmed();
  // The cost stays on the line of its label ("Цена: 1").
  const QString cost = QString::number(SkillTreeStyle::cost_of(skill));
  // Searching from the end finds the cost rather than an equal number earlier in the label. A
  // translation that puts no space before the cost gives -1 and is left as it is.
  const int gap = header.lastIndexOf(" " + cost);
  if (gap >= 0) header[gap] = QChar(0x00A0);
  _header->setText(header);
  _header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  head->addWidget(_header, 1);
  col->addLayout(head);
  _text = make_label(host, "SkillText", UITokens::FONT_CAPTION + 1, UITokens::TEXT_PRIMARY);
  _text->setText(rules);
  _text->setWordWrap(true);
  // The least button width less both margins, 210 - 16 = 194, so the wrapped text is not squeezed
  // into a narrower column.
  _text->setMinimumWidth(MIN_WIDTH - 2 * CONTENT_MARGIN);
  col->addWidget(_text);
  col->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(_header), static_cast<QWidget*>(_text)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  _tint = new WarmTint(this);
}

int SkillTreeButton::heightForWidth(int w) const {
  // The layout's answer already includes its margins. FlowRow asks this for each button, so long
  // rules make the line taller, while short ones still get MIN_HEIGHT.
  return std::max(MIN_HEIGHT, _content->layout()->totalHeightForWidth(w));
}

QSize SkillTreeButton::sizeHint() const { return {MIN_WIDTH, heightForWidth(MIN_WIDTH)}; }
QSize SkillTreeButton::minimumSizeHint() const { return {MIN_WIDTH, MIN_HEIGHT}; }

void SkillTreeButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // Neither child sits in a layout of the button, so both have to be resized by hand to keep
  // covering it.
  _content->setGeometry(rect());
  _tint->setGeometry(rect());
}

void SkillTreeButton::mark_unlocked() {
  // One unlock can arrive here twice, from the skill_unlocked signal and from try_unlock itself;
  // the second call does nothing.
  if (_unlocked) return;
  _unlocked = true;
  // A disabled button emits no more clicks, and open_for_hero passes over it when choosing the
  // first focus.
  setEnabled(false);
  _tint->setGeometry(rect());
  _tint->show();
  // The tint blends with what is already painted, so it has to lie above the content child.
  _tint->raise();
  update();
}

bool SkillTreeButton::consume_long_press() {
  // Reads and clears the flag in one go, so one long press cancels at most one click.
  bool was = _long_pressed;
  _long_pressed = false;
  return was;
}

void SkillTreeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool active = SkillTreeStyle::is_active(_skill);
  QColor fill = active ? UITokens::SURFACE_HOVER : UITokens::SURFACE;
  QColor border = active ? UITokens::BORDER_STRONG : UITokens::BORDER_SUBTLE;
  // The first matching state wins: unlocked, then pressed, then hovered or focused, then the plain
  // active or passive colours. The base class paint is not called, so the whole face comes from
  // here and the child widgets draw on top of it.
  if (_unlocked) {
    fill = UNLOCKED_FILL;
    border = UITokens::GOLD;
  } else if (isDown()) {
    fill = UITokens::BG_DEEP;
    border = UITokens::GOLD_PRESSED;
  } else if (underMouse() || hasFocus()) {
    fill = UITokens::SURFACE_HOVER;
    border = UITokens::GOLD_HOVER;
  }
  auto face = UITokens::make_flat(fill, border, UITokens::RADIUS_SM, hasFocus() && !_unlocked ? 2 : 1, 10);
  // The half-pixel inset centres a one-pixel border on whole pixels instead of smearing it over
  // two.
  face->draw(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void SkillTreeButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !toolTip().isEmpty()) {
    // The timer is created on the first press that needs it and reused afterwards; as a child of
    // the button it is deleted with it.
    if (!_long_press_timer) {
      _long_press_timer = new FrameTimer(CardUI::LONG_PRESS_SEC, this);
      _long_press_timer->setObjectName("LongPressTimer");
      connect(_long_press_timer, &FrameTimer::timeout, this, [this] { _on_long_press(); });
    }
    _press_point = event->position().toPoint();
    _pressed = true;
    // A new press drops whatever an earlier long press left behind.
    _long_pressed = false;
    _long_press_timer->start();
  }
  QPushButton::mousePressEvent(event);
}

void SkillTreeButton::mouseMoveEvent(QMouseEvent* event) {
  // Moving too far cancels only the long press. The base class still tracks the button, so a
  // release inside it remains an ordinary click.
  if (_pressed && _long_press_timer && _long_press_timer->active() &&
      QLineF(event->position(), QPointF(_press_point)).length() > CardUI::LONG_PRESS_MOVE_PX)
    _long_press_timer->stop();
  QPushButton::mouseMoveEvent(event);
}

void SkillTreeButton::mouseReleaseEvent(QMouseEvent* event) {
  _pressed = false;
  if (_long_press_timer) _long_press_timer->stop();
  if (_long_pressed && event->button() == Qt::LeftButton) {
    // The press showed the text; its release does not unlock.
    setDown(false);
    // Returning without the base class handler is what keeps clicked from being emitted, and
    // setDown(false) above does the visual part of the release that it would have done.
    consume_long_press();
    event->accept();
    return;
  }
  QPushButton::mouseReleaseEvent(event);
}

void SkillTreeButton::_on_long_press() {
  // Ignores a timeout that arrives after the button was released.
  if (!_pressed) return;
  _long_pressed = true;
  QToolTip::showText(mapToGlobal(rect().center()), toolTip(), this);
}

// ---------------------------------------------------------------- window

SkillTreeUI::SkillTreeUI(MatchScreenServices services, QWidget* parent)
    : ThemedPanel(parent), _services(std::move(services)) {
  setObjectName("SkillTreeUI");
  hide();
  // The frame comes before the connections and the first placement, because the signal handlers
  // write to labels made there.
  _build_frame();
  if (parent) parent->installEventFilter(this);
  // The player may be absent; the window then shows 0 points and try_unlock does nothing.
  if (PlayerState* ps = _services.player.data()) {
    connect(ps, &PlayerState::skill_points_changed, this, [this](int) { _refresh_points(); });
    connect(ps, &PlayerState::skill_unlocked, this, &SkillTreeUI::_on_skill_unlocked);
  }
  _follow_parent();
}

SkillTreeUI::~SkillTreeUI() = default;

void SkillTreeUI::_build_frame() {
  SkillTreeStyle::dress_panel(this, 16);
  auto* col = new QVBoxLayout(this);
  col->setSpacing(12);
  auto* header = new QWidget(this);
  header->setObjectName("Header");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  _title = new QLabel(t(this, "ui.board.skill_tree", Dict::object(), "Skill Tree"), header);
  _title->setObjectName("TitleLabel");
  _title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
  _title->setFont(SkillTreeStyle::display_font(26));
  SkillTreeStyle::set_colour(_title, UITokens::GOLD);
  _title->setMinimumWidth(0);
  // With its width hint ignored, a long hero name cannot widen the header; the title takes what
  // the points label and the close button leave.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(_title, 1);
  _points = make_label(header, "SkillPointsLabel", 18, UITokens::GOLD, true);
  _points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(_points);
  _close = new QPushButton(header);
  _close->setObjectName("CloseButton");
  _close->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  // At least this wide; the theme's face decides the height it needs.
  _close->setMinimumWidth(88);
  // Routes keys pressed on the close button through _handle_key, so the arrows can lead from it
  // back to the skills.
  _close->installEventFilter(this);
  connect(_close, &QPushButton::clicked, this, [this] { close_tree(); });
  row->addWidget(_close);
  col->addWidget(header);
  _hint = make_label(this, "HintLabel", UITokens::FONT_CAPTION, UITokens::TEXT_MUTED);
  _hint->setProperty(ThemedStyle::VARIATION_PROPERTY, "Caption");
  _hint->setWordWrap(true);
  _hint->setText(t(this, "ui.skill_tree.hint"));
  col->addWidget(_hint);
  _scroll = ClearScroll::make(this, "TreeScroll");
  _root = new QWidget();
  _root->setObjectName("TreeRoot");
  // Only vertical scrolling: the content takes the viewport's width whatever its labels ask.
  _root->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _root_layout = new QVBoxLayout(_root);
  _root_layout->setContentsMargins(0, 0, 0, 0);
  _root_layout->setSpacing(14);
  ClearScroll::hold(_scroll, _root);
  col->addWidget(_scroll, 1);
  refresh_layout_margins();
  _close->setText(t(this, "ui.common.close", Dict::object(), "Close"));
  _refresh_points();
  SkillTreeStyle::follow_theme(this);
}

void SkillTreeUI::_follow_parent() {
  QWidget* p = parentWidget();
  if (!p) {
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    return;
  }
  // In a 1280 x 720 parent the window keeps its full 720 x 460 and sits at (280, 130). In a 400 x
  // 300 parent it shrinks to 384 x 284 at (8, 8). The clamp to 0 covers a parent smaller than the
  // two margins.
  QSize room = p->size() - QSize(2 * SCREEN_MARGIN, 2 * SCREEN_MARGIN);
  QSize s(std::min(WINDOW_WIDTH, std::max(0, room.width())), std::min(WINDOW_HEIGHT, std::max(0, room.height())));
  setGeometry(QRect(QPoint((p->width() - s.width()) / 2, (p->height() - s.height()) / 2), s));
}

bool SkillTreeUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) _follow_parent();
  // The filter runs before the button's own key handling, so a key used here does not also trigger
  // the button. Keys of the parent are left alone.
  if (watched != parentWidget() && event->type() == QEvent::KeyPress) {
    if (_handle_key(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  if (event->type() == QEvent::FocusIn) {
    // Keeps a skill reached by keyboard in view, as the focus can move to a button scrolled out of
    // sight.
    if (auto* w = qobject_cast<SkillTreeButton*>(watched)) _scroll->ensureWidgetVisible(w, 4, 4);
  }
  return ThemedPanel::eventFilter(watched, event);
}

void SkillTreeUI::keyPressEvent(QKeyEvent* event) {
  if (_handle_key(event->key())) return;
  ThemedPanel::keyPressEvent(event);
}

// Accepting the press stops it from travelling on to the parent widget behind the window.
void SkillTreeUI::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool SkillTreeUI::_handle_key(int key) {
  if (!isVisible()) return false;
  if (key == Qt::Key_Escape) {
    close_tree();
    return true;
  }
  std::vector<QWidget*> items;
  for (SkillTreeButton* b : all_buttons()) items.push_back(b);
  // The close button comes last, after the skills in tier order, so it takes part in keyboard
  // focus too.
  items.push_back(_close);
  if (SkillTreeStyle::press_focused(items, key)) return true;
  return SkillTreeStyle::move_focus(items, key);
}

void SkillTreeUI::_refresh_points() {
  PlayerState* ps = _services.player.data();
  _points->setText(t(this, "ui.skill_tree.points", Dict{{"points", ps ? ps->skill_points() : 0}}, "Skill Points: {points}"));
}

std::vector<SkillTreeButton*> SkillTreeUI::all_buttons() const {
  std::vector<SkillTreeButton*> out;
  // Tier order, then the row's order.
  for (QWidget* tier : _root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    QWidget* row = tier->findChild<QWidget*>("SkillsRow", Qt::FindDirectChildrenOnly);
    if (!row || !row->layout()) continue;
    for (int i = 0; i < row->layout()->count(); ++i)
      if (auto* b = qobject_cast<SkillTreeButton*>(row->layout()->itemAt(i)->widget())) out.push_back(b);
  }
  return out;
}

SkillTreeButton* SkillTreeUI::button_for(const std::string& skill_id) const {
  auto it = _skill_buttons.find(skill_id);
  // The stored pointer turns null once its button is destroyed, so callers have to handle null in
  // both cases.
  return it == _skill_buttons.end() ? nullptr : it->second.data();
}

void SkillTreeUI::build_tree(const Dict& hero_data) {
  // Out of the tree at once, freed later: a press may still be on its way out of one of them.
  const QObjectList old = _root->children();
  for (QObject* child : old) {
    if (auto* w = qobject_cast<QWidget*>(child)) {
      _root_layout->removeWidget(w);
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
  }
  while (QLayoutItem* item = _root_layout->takeAt(0)) delete item;
  // The old buttons live on until the event loop deletes them, so without this the map would still
  // lead to detached buttons.
  _skill_buttons.clear();
  const std::string id = text::trim(dict_str(hero_data, "id"));
  std::string name = HeroDatabase::hero_name(ContentScope::of(this).i18n, id);
  // When the shown hero is the player's own, the name comes from that hero object instead of the
  // lookup by id.
  if (HeroManager* hm = _services.heroes.data(); hm && hm->player_hero && hm->player_hero->id == id)
    name = hm->player_hero->hero_name(ContentScope::of(this).i18n);
  _title->setText(t(this, "ui.skill_tree.title", Dict{{"hero", name}}, "{hero} — Skill Tree"));
  _close->setText(t(this, "ui.common.close", Dict::object(), "Close"));
  _refresh_points();

  const Dict& skills = dict::get(hero_data, "skills");
  // Without a skills object the tree is a single label, with a stretch to hold it at the top, and
  // any comeback rule is left out.
  if (!skills.is_object()) {
    auto* none = make_label(_root, "NoSkillsLabel", UITokens::FONT_BODY, UITokens::TEXT_SECONDARY);
    none->setText(t(this, "ui.bestiary.no_skills", Dict::object(), "No skills."));
    _root_layout->addWidget(none);
    _root_layout->addStretch(1);
    SkillTreeStyle::follow_theme(_root);
    return;
  }
  // The three tiers are made whether or not the record has them; a missing one shows its title
  // over an empty row.
  for (int i = 0; i < 3; ++i) _root_layout->addWidget(_make_tier(i, dict::get(skills, TIER_KEYS[i])));
  const Dict& comeback = dict::get(hero_data, "comeback");
  if (comeback.is_object() && !comeback.empty()) _root_layout->addWidget(_make_comeback(comeback));
  SkillTreeStyle::follow_theme(_root);
}

QWidget* SkillTreeUI::_make_tier(int index, const Dict& tier) {
  auto* box = new QWidget(_root);
  box->setObjectName(QString("Tier_%1").arg(TIER_KEYS[index]));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* title = make_label(box, "TierTitle", 18, UITokens::GOLD_DIM, true);
  title->setProperty(ThemedStyle::VARIATION_PROPERTY, "Eyebrow");
  title->setText(t(this, "ui.skill_tree.tier", Dict{{"tier", index + 1}}, TIER_TITLES[index]));
  col->addWidget(title);
  auto* row = new QWidget(box);
  row->setObjectName("SkillsRow");
  auto* flow = new FlowRow(row);
  col->addWidget(row);
  // Anything but a list yields the title with an empty row, and entries that are not objects are
  // skipped below.
  if (!tier.is_array()) return box;
  PlayerState* ps = _services.player.data();
  for (const Dict& skill : tier) {
    if (!skill.is_object()) continue;
    auto* button = new SkillTreeButton(skill, row);
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, button] { try_unlock(button); });
    flow->addWidget(button);
    const std::string sid = SkillTreeStyle::id_of(skill);
    // A skill without an id still gets a button but cannot be found by button_for or marked on a
    // rebuild. If two skills share an id, the map keeps the later button.
    if (!sid.empty()) _skill_buttons[sid] = button;
    if (!sid.empty() && ps && ps->is_skill_unlocked(sid)) button->mark_unlocked();
  }
  return box;
}

QWidget* SkillTreeUI::_make_comeback(const Dict& comeback) {
  auto* box = new QWidget(_root);
  box->setObjectName("Comeback");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  PlayerState* ps = _services.player.data();
  auto* title = make_label(box, "ComebackTitle", 18, UITokens::GOLD_DIM, true);
  title->setProperty(ThemedStyle::VARIATION_PROPERTY, "Eyebrow");
  title->setWordWrap(true);
  title->setText(t(this, "ui.skill_tree.comeback", Dict{{"level", ps ? ps->rules().comeback_min_hero_level() : 0},
                                                  {"loss", ps ? ps->rules().comeback_min_loss() : 0}}));
  col->addWidget(title);
  auto* body = make_label(box, "ComebackText", UITokens::FONT_CAPTION + 1, UITokens::TEXT_PRIMARY);
  body->setWordWrap(true);
  QString text = QString::fromStdString(HeroDatabase::skill_tooltip(ContentScope::of(this).i18n, comeback));
  if (ps && !ps->rules().comeback_loss_gold().empty()) {
    QStringList amounts;
    // Amounts of 1, 2 and 3 are shown as "1/2/3".
    for (int g : ps->rules().comeback_loss_gold()) amounts << QString::number(g);
    text += "\n" + t(this, "ui.skill_tree.comeback_gold_schedule", Dict{{"gold", amounts.join("/").toStdString()}});
  }
  body->setText(text);
  col->addWidget(body);
  return box;
}

void SkillTreeUI::open_for_hero(const Dict& hero_data) {
  // Building afresh on each opening picks up unlocks and translations as they are now.
  build_tree(hero_data);
  _follow_parent();
  show();
  raise();
  UIEffects::popup_in(this);
  SkillTreeStyle::settle_entrance(this);
  auto buttons = all_buttons();
  // The first enabled button is the first skill not yet unlocked; when there is none, the close
  // button takes the focus so that the keys still work.
  auto first = std::find_if(buttons.begin(), buttons.end(), [](SkillTreeButton* b) { return b->isEnabled(); });
  if (first != buttons.end()) (*first)->setFocus(Qt::OtherFocusReason);
  else _close->setFocus(Qt::OtherFocusReason);
}

void SkillTreeUI::close_tree() {
  // Hidden first, so that listeners to closed() find the window already gone. The tree itself
  // stays until the next build_tree.
  hide();
  Q_EMIT closed();
}

void SkillTreeUI::try_unlock(SkillTreeButton* button) {
  if (!button || button->unlocked()) return;
  // A click that arrives with the long-press flag still set uses it up and unlocks nothing.
  if (button->consume_long_press()) return;
  // A copy, so the record stays valid even if the button goes away during the calls below.
  const Dict skill = button->skill();
  if (_unlock_guard) {
    // The guard is asked before the points are checked, so its refusal is the message shown when
    // both would object.
    const std::string refusal = _unlock_guard->unlock_refusal(skill);
    if (!refusal.empty()) {
      SkillTreeStyle::warn(this, QString::fromStdString(refusal));
      return;
    }
  }
  PlayerState* ps = _services.player.data();
  if (!ps) return;
  // Having exactly the cost is enough: 2 points buy a skill of cost 2, 1 point brings the warning.
  if (ps->skill_points() < SkillTreeStyle::cost_of(skill)) {
    SkillTreeStyle::warn(this, t(this, "ui.warn.not_enough_points", Dict::object(), "Not enough skill points!"));
    return;
  }
  // unlock_skill can run listeners before it returns, and the button might be destroyed meanwhile;
  // the QPointer is then null and the marking is skipped.
  QPointer<SkillTreeButton> guard(button);
  if (ps->unlock_skill(skill) && guard) {
    guard->mark_unlocked();
    _refresh_points();
  }
}

void SkillTreeUI::_on_skill_unlocked(const Dict& skill) {
  // Also covers unlocks made outside this window. A skill that is not in the current tree has no
  // button, and only the points are refreshed.
  if (SkillTreeButton* b = button_for(SkillTreeStyle::id_of(skill))) b->mark_unlocked();
  _refresh_points();
}
