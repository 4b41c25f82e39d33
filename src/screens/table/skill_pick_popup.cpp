/*
 * Offers the hero skills a player can afford and turns a click or a key into an unlock on the
 * player state. open_for() filters the hero's tiers with offer(), swaps the option buttons, fits
 * the window to its parent and starts the entrance; with no player state or nothing to offer it
 * returns false and changes nothing. Keys reach _handle_key() both from the event filter on the
 * buttons and from the window's own key handler. The two lower buttons hide the window before they
 * emit their signal, while a pick unlocks first, then hides, and emits none.
 */
#include "screens/table/skill_pick_popup.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_text.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/skill_tree_style.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/match/player_state.h"

namespace {

// With no fallback given, the key itself is handed on as the fallback text.
QString t(const QObject* from, const std::string& key, const Dict& params = Dict::object(), const std::string& fallback = "") {
  return card_t(from, key, params, fallback.empty() ? key : fallback);
}

constexpr int OPTION_GAP = 8;
constexpr int PANEL_MARGIN = 16;
// The same limit as the shop rules' most active skills.
constexpr int ACTIVE_LIMIT = 3;

}  // namespace

// ---------------------------------------------------------------- option

SkillPickOption::SkillPickOption(const Dict& skill, QWidget* parent) : QPushButton(parent), _skill(skill) {
  setObjectName(QString::fromStdString("Option_" + SkillTreeStyle::id_of(skill)));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The content lives in its own child, so the layouts around ask this button
  // (and its least height) rather than the content's layout.
  _content = new QWidget(this);
  _content->setObjectName("OptionContent");
  // The content covers the whole button, so presses have to fall through it to reach the button.
  _content->setAttribute(Qt::WA_TransparentForMouseEvents);
  QWidget* host = _content;
  auto* col = new QVBoxLayout(host);
  col->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
  col->setSpacing(4);
  auto* icon = new QLabel(host);
  icon->setObjectName("OptionIcon");
  icon->setFixedSize(ICON_SIZE, ICON_SIZE);
  icon->setPixmap(QPixmap::fromImage(SkillTreeStyle::skill_icon(skill, ICON_SIZE)));
  col->addWidget(icon, 0, Qt::AlignHCenter);
  auto* kind = new QLabel(host);
  kind->setObjectName("OptionKind");
  kind->setFont(SkillTreeStyle::body_font(UITokens::FONT_CAPTION, true));
  SkillTreeStyle::set_colour(kind, UITokens::GOLD_HOVER);
  kind->setAlignment(Qt::AlignCenter);
  col->addWidget(kind);
  auto* text = new QLabel(host);
  text->setObjectName("OptionText");
  text->setFont(SkillTreeStyle::body_font(UITokens::FONT_CAPTION + 1));
  SkillTreeStyle::set_colour(text, UITokens::TEXT_PRIMARY);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Leaves the wrapped text the inner width of the narrowest option: 220 - 2 * 8 = 204 px.
  text->setMinimumWidth(MIN_WIDTH - 2 * CONTENT_MARGIN);
  col->addWidget(text);
  col->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(kind), static_cast<QWidget*>(text)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  retranslate();
}

// Finds the labels by object name, so the constructor calls it only after both exist, and renaming
// a label there means renaming it here.
void SkillPickOption::retranslate() {
  const QString rules = QString::fromStdString(HeroDatabase::skill_text(ContentScope::of(this).i18n, _skill));
  setToolTip(rules);
  if (auto* kind = _content->findChild<QLabel*>("OptionKind"))
    kind->setText(SkillTreeStyle::is_active(_skill) ? t(this, "ui.skill_tree.active") : t(this, "ui.skill_tree.passive"));
  if (auto* text = _content->findChild<QLabel*>("OptionText")) text->setText(rules);
}

// The button has no layout of its own, so the content's layout is asked. Text that needs 260 px
// gives 260; text that needs 150 px still gives MIN_HEIGHT, 200.
int SkillPickOption::heightForWidth(int w) const {
  return std::max(MIN_HEIGHT, _content->layout()->totalHeightForWidth(w));
}

void SkillPickOption::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // No layout manages the content, so it has to be resized by hand along with the button.
  _content->setGeometry(rect());
}

QSize SkillPickOption::sizeHint() const { return {MIN_WIDTH, heightForWidth(MIN_WIDTH)}; }
QSize SkillPickOption::minimumSizeHint() const { return {MIN_WIDTH, MIN_HEIGHT}; }

void SkillPickOption::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = UITokens::SURFACE;
  QColor border = UITokens::BORDER_STRONG;
  // Pressed wins over hover and focus. The base class paint is not called, so these colours are
  // the button's whole look; only focus thickens the border to 2 px, which tells it apart from a
  // mere hover.
  if (isDown()) {
    fill = UITokens::BG_DEEP;
    border = UITokens::GOLD_PRESSED;
  } else if (underMouse() || hasFocus()) {
    fill = UITokens::SURFACE_HOVER;
    border = UITokens::GOLD_HOVER;
  }
  UITokens::make_flat(fill, border, UITokens::RADIUS_SM, hasFocus() ? 2 : 1, 10)
      ->draw(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------- offer

std::vector<Dict> SkillPickPopup::offer(const Dict& hero_data, int points, const std::vector<std::string>& unlocked,
                                        int active_count) {
  std::vector<Dict> out;
  const Dict& skills = dict::get(hero_data, "skills");
  if (!skills.is_object() || points <= 0) return out;
  // Goes from tier_3 down and stops at the first tier that yields anything; tiers are never mixed.
  // With 3 points, a tier_3 skill costing 5 is skipped, and if tier_2 has two locked skills
  // costing 3, those two are the offer and tier_1 is not looked at.
  for (int tier = 2; tier >= 0; --tier) {
    const Dict& list = dict::get(skills, TIER_KEYS[tier]);
    if (!list.is_array()) continue;
    for (const Dict& skill : list) {
      if (!skill.is_object()) continue;
      const std::string id = SkillTreeStyle::id_of(skill);
      // A skill without an id could not be matched against the unlocked list, so it is left out.
      if (id.empty() || std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end()) continue;
      if (SkillTreeStyle::cost_of(skill) > points) continue;
      // At the limit only passive skills pass, so a tier holding nothing but active ones is
      // skipped for a lower tier.
      if (SkillTreeStyle::is_active(skill) && active_count >= ACTIVE_LIMIT) continue;
      out.push_back(skill);
      // Leaves only the inner loop; the check after it then returns the full list.
      if (int(out.size()) == MAX_OFFERED) break;
    }
    if (!out.empty()) return out;
  }
  return out;
}

bool SkillPickPopup::blocks_phase_banner(const QWidget* root) {
  if (!root) return false;
  // The search covers all descendants but not root itself. isVisible() is also false for a widget
  // whose ancestor is hidden.
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (w->property(GROUP_PROPERTY).toBool() && w->isVisible()) return true;
  }
  return false;
}

// ---------------------------------------------------------------- window

SkillPickPopup::SkillPickPopup(MatchScreenServices services, QWidget* parent)
    : ThemedPanel(parent), _services(std::move(services)) {
  setObjectName("SkillPickPopup");
  // Puts this window among those blocks_phase_banner() looks for.
  setProperty(GROUP_PROPERTY, true);
  hide();
  if (I18nManager* i18n = ContentScope::of(parent).i18n) {
    _language_texts = i18n;
    QPointer<SkillPickPopup> self(this);
    // This connection is not made through QObject::connect, so Qt does not end it with the window.
    // The weak pointer makes a late call do nothing, and the stored id lets the destructor
    // disconnect.
    _language_conn = i18n->language_changed.connect([self](const std::string&) {
      if (self) self->_retranslate();
    });
  }
  SkillTreeStyle::dress_panel(this, PANEL_MARGIN);
  auto* col = new QVBoxLayout(this);
  col->setSpacing(8);
  _title = new QLabel(this);
  _title->setObjectName("TitleLabel");
  _title->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
  _title->setFont(SkillTreeStyle::display_font(21));
  SkillTreeStyle::set_colour(_title, UITokens::GOLD_HOVER);
  _title->setAlignment(Qt::AlignCenter);
  col->addWidget(_title);
  _hint = new QLabel(this);
  _hint->setObjectName("HintLabel");
  _hint->setProperty(ThemedStyle::VARIATION_PROPERTY, "Caption");
  _hint->setFont(SkillTreeStyle::body_font(UITokens::FONT_CAPTION + 1));
  SkillTreeStyle::set_colour(_hint, UITokens::TEXT_SECONDARY);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  col->addWidget(_hint);
  _option_row = new QWidget(this);
  _option_row->setObjectName("OptionRow");
  _option_layout = new QBoxLayout(QBoxLayout::LeftToRight, _option_row);
  _option_layout->setContentsMargins(0, 0, 0, 0);
  _option_layout->setSpacing(OPTION_GAP);
  col->addWidget(_option_row, 1);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  buttons->addStretch(1);
  _later = new QPushButton(this);
  _later->setObjectName("LaterButton");
  _tree = new QPushButton(this);
  _tree->setObjectName("TreeButton");
  for (QPushButton* b : {_later, _tree}) {
    b->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
    b->setMinimumSize(140, 40);
    // Shows the window a key before the focused button handles it, so arrows, digits and Escape
    // work whichever button has the focus.
    b->installEventFilter(this);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  col->addLayout(buttons);
  refresh_layout_margins();
  SkillTreeStyle::follow_theme(this);
  connect(_later, &QPushButton::clicked, this, [this] {
    hide();
    Q_EMIT dismissed();
  });
  connect(_tree, &QPushButton::clicked, this, [this] {
    hide();
    Q_EMIT open_tree_requested();
  });
  // Lets the window follow its parent's size; eventFilter() tells the parent's events from those
  // of the buttons.
  if (parent) parent->installEventFilter(this);
}

SkillPickPopup::~SkillPickPopup() {
  // Only while the texts it connected to are still the ones its tree reads (the slot itself holds a weak pointer).
  if (_language_texts && _language_conn && ContentScope::of(this).i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_conn);
}

std::vector<SkillPickOption*> SkillPickPopup::options() const {
  std::vector<SkillPickOption*> out;
  // The layout is the only list of options kept, so its order decides both which option a digit
  // picks and the order of the focus items.
  for (int i = 0; i < _option_layout->count(); ++i)
    if (auto* o = qobject_cast<SkillPickOption*>(_option_layout->itemAt(i)->widget())) out.push_back(o);
  return out;
}

bool SkillPickPopup::options_stacked() const { return _option_layout->direction() == QBoxLayout::TopToBottom; }

bool SkillPickPopup::open_for(const Dict& hero_data) {
  PlayerState* ps = _services.player.data();
  if (!ps) return false;
  std::vector<Dict> offered = offer(hero_data, ps->skill_points(), ps->unlocked_skills(), ps->active_slot_count());
  if (offered.empty()) return false;
  // Brings the points in the hint up to date. The new options need no such call, as they fetch
  // their texts when constructed.
  _retranslate();
  const auto old = options();
  for (SkillPickOption* o : old) {
    // Leaving the layout and the row at once keeps the old options out of options(), the size
    // computation and the entrance. Deletion is put off to the event loop, so this also works
    // while an old option is still handling its click.
    _option_layout->removeWidget(o);
    o->hide();
    o->setParent(nullptr);
    o->deleteLater();
  }
  for (const Dict& skill : offered) {
    auto* option = new SkillPickOption(skill, _option_row);
    option->installEventFilter(this);
    // The handler owns its skill, because the offered list ends with this call.
    const Dict copy = skill;
    connect(option, &QPushButton::clicked, this, [this, copy] { pick(copy); });
    _option_layout->addWidget(option, 1);
  }
  SkillTreeStyle::follow_theme(_option_row);
  // Has to come after the options are in the layout, since their number sets the width.
  _follow_parent();
  show();
  raise();
  UIEffects::popup_in(this);
  UIEffects::stagger_in(_option_row);
  SkillTreeStyle::settle_entrance(this);
  // front() is valid here: an empty offer has already returned, and each offered skill added one
  // option.
  options().front()->setFocus(Qt::OtherFocusReason);
  if (NotificationManager* n = NotificationManager::of(this)) n->dismiss_phase_banner();
  return true;
}

void SkillPickPopup::_retranslate() {
  PlayerState* ps = _services.player.data();
  _title->setText(t(this, "ui.skill_pick.title", Dict::object(), "New hero skill"));
  _hint->setText(t(this, "ui.skill_pick.hint", Dict{{"points", ps ? ps->skill_points() : 0}},
                   "Pick one — or save points for a higher tier."));
  _later->setText(t(this, "ui.skill_pick.later", Dict::object(), "Later"));
  _tree->setText(t(this, "ui.skill_pick.tree", Dict::object(), "Whole tree"));
  for (SkillPickOption* o : options()) o->retranslate();
}

void SkillPickPopup::pick(const Dict& skill) {
  // The player state is looked up again because it may have gone since the offer opened; then the
  // window merely closes.
  if (PlayerState* ps = _services.player.data()) ps->unlock_skill(skill);
  hide();
}

void SkillPickPopup::_follow_parent() {
  QWidget* p = parentWidget();
  // Without a parent the room is taken as POPUP_WIDTH by 2000.
  const QSize room = p ? p->size() - QSize(2 * SCREEN_MARGIN, 2 * SCREEN_MARGIN) : QSize(POPUP_WIDTH, 2000);
  const int n = std::max(1, int(options().size()));
  const int row_w = n * SkillPickOption::MIN_WIDTH + (n - 1) * OPTION_GAP;
  // Three options need 3 * 220 + 2 * 8 = 676 px, or 708 with the panel margins, so the width is
  // 740 where the parent allows it. Below 708, that is with a parent narrower than 724, the
  // options are stacked.
  const int width = std::min(std::max(POPUP_WIDTH, row_w + 2 * PANEL_MARGIN), std::max(0, room.width()));
  // A screen too narrow for the row (a phone held upright) stacks the options.
  const bool stack = width - 2 * PANEL_MARGIN < row_w;
  _option_layout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // The layout has to take in the new direction before it is asked for its height.
  layout()->activate();
  int height = std::max(POPUP_HEIGHT, layout()->totalHeightForWidth(width));
  // The parent's room wins over POPUP_HEIGHT and over what the content asks for.
  height = std::min(height, std::max(0, room.height()));
  const QPoint centre = p ? p->rect().center() : QPoint(width / 2, height / 2);
  // QRect::center() rounds down, which the + 1 makes up for. In a parent 800 wide the centre is
  // 399, so a 740 px window starts at 399 - 370 + 1 = 30 and leaves 30 px on both sides.
  setGeometry(QRect(centre.x() - width / 2 + 1, centre.y() - height / 2 + 1, width, height));
}

void SkillPickPopup::refit() {
  // A hidden window can wait, as open_for() fits it before showing it.
  if (isVisible()) _follow_parent();
}

std::vector<QWidget*> SkillPickPopup::_focus_items() const {
  std::vector<QWidget*> items;
  for (SkillPickOption* o : options()) items.push_back(o);
  items.push_back(_later);
  items.push_back(_tree);
  return items;
}

// Returns true when the key is used up; a false lets the caller pass it on to the base class.
bool SkillPickPopup::_handle_key(int key) {
  if (!isVisible()) return false;
  if (key == Qt::Key_Escape) {
    // Clicking the button rather than hiding directly makes Escape emit dismissed() as well.
    _later->click();
    return true;
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_3) {
    auto opts = options();
    size_t i = size_t(key - Qt::Key_1);
    // A digit beyond the offer is still used up: with two options, 3 does nothing and goes no
    // further.
    if (i < opts.size()) opts[i]->click();
    return true;
  }
  auto items = _focus_items();
  if (SkillTreeStyle::press_focused(items, key)) return true;
  return SkillTreeStyle::move_focus(items, key);
}

bool SkillPickPopup::eventFilter(QObject* watched, QEvent* event) {
  // The parent already has its new size when its Resize event gets here.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) _follow_parent();
  if (watched != parentWidget() && event->type() == QEvent::KeyPress) {
    if (_handle_key(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return ThemedPanel::eventFilter(watched, event);
}

void SkillPickPopup::keyPressEvent(QKeyEvent* event) {
  if (_handle_key(event->key())) return;
  ThemedPanel::keyPressEvent(event);
}

// Accepting the press keeps it from travelling on to the parent behind the window.
void SkillPickPopup::mousePressEvent(QMouseEvent* event) { event->accept(); }
