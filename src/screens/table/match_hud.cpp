// The bottom HUD: its blocks, sizes from the ring size, the height it asks
// of the screen, the economy and hero displays, and the turn glow. The
// clock display and the hotkeys are in match_hud_clock.cpp.
#include "screens/table/match_hud.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/data/hero_data.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_text.h"
#include "screens/table/end_turn_button.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/tavern_tool.h"
#include "screens/table/tier_dial.h"
#include "screens/theme/flat_style.h"
#include "screens/theme/skin_style_box.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/themed_panel.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

namespace {

// The spaces belong to the separator, so a dash inside a word does not split a hero's name in
// refresh_hero().
const QString KIND_SEPARATOR = QStringLiteral(" \u2014 ");

// Gives the theme's face when there is one, else the fallback font at the same pixel size, so the
// layout keeps its proportions without the face.
QFont face_or(std::optional<GameFont> face, int px, const QFont& fallback) {
  if (face) return face->to_qfont(px);
  QFont f = fallback;
  f.setPixelSize(px);
  return f;
}

QWidget* box(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  return w;
}

}  // namespace

// ---------------------------------------------------------------- outlined label

OutlinedLabel::OutlinedLabel(QWidget* parent, int outline_px)
    : QLabel(parent), _outline(outline_px), _color(UITokens::TEXT_PRIMARY) {}

// An unchanged colour asks for no repaint, which makes repeated calls cheap.
void OutlinedLabel::set_color(const QColor& color) {
  if (color == _color) return;
  _color = color;
  update();
}

// Affects painting only: the label's layout size stays the same, so a scaled text can be cut at
// the widget's edge.
void OutlinedLabel::set_scale(double scale) {
  if (std::abs(scale - _scale) < 1e-6) return;
  _scale = scale;
  update();
}

// Shrinks the font one pixel at a time until the text fits or the floor is reached. With a 30 px
// font and a floor of 0.75 it stops at ceil(22.5) = 23 px. A font set in points reports no pixel
// size and is returned as it is, as are wrapped labels and those that do not elide.
QFont OutlinedLabel::shown_font() const {
  QFont f = font();
  if (!_elide || wordWrap() || _shrink_floor >= 1.0 || f.pixelSize() <= 0) return f;
  const int width = contentsRect().width();
  const int floor_px = std::max(1, int(std::ceil(f.pixelSize() * _shrink_floor)));
  while (f.pixelSize() > floor_px && QFontMetrics(f).horizontalAdvance(text()) > width) f.setPixelSize(f.pixelSize() - 1);
  return f;
}

// Measures with the shrunken font, so the dots appear only when the text is still too wide at the
// floor size.
QString OutlinedLabel::shown_text() const {
  if (wordWrap() || !_elide) return text();
  return QFontMetrics(shown_font()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void OutlinedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Moves the origin to the centre, scales and moves back, so the text grows in place and not away
  // from the top left corner.
  if (_scale != 1.0) {
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(_scale, _scale);
    p.translate(-c);
  }
  p.setFont(shown_font());
  QRect r = contentsRect();
  int flags = int(alignment());
  const QString shown = shown_text();
  if (wordWrap()) flags |= Qt::TextWordWrap;
  // The outline: the text stamped dark around its place, then the text.
  if (_outline > 0) {
    // The outline fades with the text: 200 at full opacity, about 100 at half.
    QColor dark(0, 0, 0, int(200 * _color.alphaF()));
    p.setPen(dark);
    const int o = _outline;
    // Stamps lie on a grid of half the outline's width and within a rough circle. For an outline
    // of 2 the step is 1 and the limit 5: (2, 1) is drawn, the corner (2, 2) with 8 is not. The
    // step is at least 1, or an outline of 1 would loop for ever.
    for (int dx = -o; dx <= o; dx += std::max(1, o / 2))
      for (int dy = -o; dy <= o; dy += std::max(1, o / 2))
        if (dx * dx + dy * dy <= o * o + 1 && (dx || dy)) p.drawText(r.translated(dx, dy), flags, shown);
  }
  p.setPen(_color);
  p.drawText(r, flags, shown);
}

// ---------------------------------------------------------------- experience bar

XpBar::XpBar(QWidget* parent) : QProgressBar(parent) {
  setObjectName("LevelXPBar");
  setTextVisible(false);
  // The bar counts in SCALE parts of a point, so a tween can move in steps finer than one point of
  // experience.
  setRange(0, SCALE);
  setValue(0);
  setFixedHeight(4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Puts the bar at a value at once. A running tween is cut off first, or its next frame would
// overwrite the value. A need of zero or less counts as 1, which keeps the range from being empty,
// and values outside 0 to needed are clamped.
void XpBar::set_now(int value, int needed) {
  if (_tick) disconnect(_tick);
  _tick = {};
  _tween_active = false;
  needed = std::max(1, needed);
  setRange(0, needed * SCALE);
  setValue(std::clamp(value, 0, needed) * SCALE);
}

// Starts from set_now(), which ends an earlier tween, sets the range and draws the old value. From
// there each tick of the frame clock moves the bar through on_frame().
void XpBar::tween(int old_value, int new_value, int needed) {
  set_now(old_value, needed);
  needed = std::max(1, needed);
  _from = std::clamp(old_value, 0, needed) * double(SCALE);
  _to = std::clamp(new_value, 0, needed) * double(SCALE);
  FrameClock* frames = FrameClock::of(this);
  if (!frames) return;  // outside a clock's tree the bar stands still
  if (_tick) disconnect(_tick);
  _started = frames->elapsed();
  _tween_active = true;
  _tick = connect(frames, &FrameClock::ticked, this, [this, frames] { on_frame(frames->elapsed()); });
}

// Place on the curve comes from the time passed, not from a count of frames. From 2 to 10 points,
// half the time gives 1 - 0.5³ = 0.875 of the way, so the bar stands at 9. The clamp makes a late
// frame land exactly on the end.
void XpBar::on_frame(double now) {
  if (!_tween_active) return;
  double t = std::clamp((now - _started) / MatchHUD::XP_BAR_TWEEN_SEC, 0.0, 1.0);
  double eased = 1.0 - std::pow(1.0 - t, 3.0);  // cubic, easing out
  setValue(int(std::lround(_from + (_to - _from) * eased)));
  if (t >= 1.0) {
    _tween_active = false;
    // Dropping the connection leaves an idle bar with no work per frame.
    disconnect(_tick);
    _tick = {};
  }
}

// Leaves a skinned bar to the base class; otherwise draws a faint track and over it the filled
// share.
void XpBar::paintEvent(QPaintEvent* event) {
  ThemeManager* themes = ThemeManager::of(this);
  if (themes && themes->is_skinned_bar(this)) {
    QProgressBar::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgbF(1.0f, 0.92f, 0.8f, 0.09f));
  p.drawRoundedRect(QRectF(rect()), 2, 2);
  // The test avoids a division by zero on an empty range.
  double share = maximum() > minimum() ? double(value() - minimum()) / (maximum() - minimum()) : 0.0;
  if (share <= 0) return;
  p.setBrush(MatchHUD::XP_BAR_FILL);
  p.drawRoundedRect(QRectF(0, 0, width() * share, height()), 2, 2);
}

// ---------------------------------------------------------------- construction

MatchHUD::MatchHUD(GameBoard* board) : QWidget(board), _board(board) {
  setObjectName("BottomHUD");
  // Comes before the connections and refreshes, since their handlers use the widgets it makes.
  build();
  if (board) board->installEventFilter(this);
  // Assigns and tests in one: without a frame clock _frames stays null, on_frame() is not driven
  // and frame_time() gives 0.
  if ((_frames = FrameClock::of(board))) _tick = connect(_frames, &FrameClock::ticked, this, [this] { on_frame(); });
  if (EventBus* bus = event_bus()) {
    connect(bus, &EventBus::gold_changed, this, [this] { refresh_economy(); });
    connect(bus, &EventBus::tavern_economy_changed, this, [this] { refresh_economy(); });
    connect(bus, &EventBus::phase_changed, this, &MatchHUD::on_phase_changed);
    connect(bus, &EventBus::hero_selected, this, [this](bool is_player, const std::string&) {
      // The signal tells of either side's hero; this HUD shows the player's alone.
      if (!is_player) return;
      refresh_hero();
      refresh_xp_now();
      _slots->_sync_active_slots_from_state();
    });
  }
  if (PlayerState* ps = player_service()) {
    connect(ps, &PlayerState::skill_points_changed, this, [this] { refresh_economy(); });
    connect(ps, &PlayerState::xp_changed, this, &MatchHUD::_on_xp_changed);
    connect(ps, &PlayerState::level_up, this, [this] { refresh_xp_now(); });
  }
  _slots->connect_player_state();
  if (I18nManager* i18n = ContentScope::of(this).i18n) {
    _language_texts = i18n;
    // This signal takes no receiver object, so Qt does not end the connection with the HUD. The
    // weak pointer turns a late call into nothing.
    QPointer<MatchHUD> self(this);
    _language_slot = i18n->language_changed.connect([self](const std::string&) {
      if (self) self->retranslate();
    });
  }
  refresh_hero();
  refresh_xp_now();
  refresh_economy();
  retranslate();
  // Runs after the texts are set, because the fit measures how wide they are.
  _apply_hud_density();
  // Waits for the event loop: _fit_hud_height() does nothing until the board knows this HUD as its
  // bar, which it cannot during this constructor. As the timer's context is this, it is dropped if
  // the HUD goes first.
  QTimer::singleShot(0, this, [this] { _fit_hud_height(); });
}

MatchHUD::~MatchHUD() {
  // Only while the texts it connected to are still the ones its tree reads (the slot itself holds a weak pointer).
  if (_language_texts && ContentScope::of(this).i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_slot);
}

// The slots' phase, touch layout and economy are this HUD's.
class MatchHUD::SlotsHost : public QObject, public SkillSlotsHud {
 public:
  // The HUD is the QObject parent, so it deletes this adapter and _hud stays valid for as long as
  // the adapter lives.
  explicit SlotsHost(MatchHUD* hud) : QObject(hud), _hud(hud) {}
  int current_phase() const override { return _hud->phase(); }
  bool is_touch_ui() const override { return _hud->touch(); }
  void refresh_economy() override { _hud->refresh_economy(); }

 private:
  MatchHUD* _hud;
};

// Makes the blocks of the row; the order of the calls is their order from left to right. The skin
// panel is made first so that it lies beneath its siblings.
void MatchHUD::build() {
  _skin = new ThemedPanel(this);
  _skin->setObjectName("HudSkin");
  _skin->setAttribute(Qt::WA_TransparentForMouseEvents);
  // No background of its own: only a skin's "bar" piece paints here.
  _skin->set_style_override(UITokens::make_flat(Qt::transparent, Qt::transparent, 0, 0, 0));
  if (ThemeManager* themes = ThemeManager::of(this)) themes->skin_panel(_skin, "bar");

  _margin = box(this, "HudMargin");
  auto* margin_layout = new QHBoxLayout(_margin);
  // Reads the skin panel's style, so _skin has to exist by now. _fit_hud_height() takes the
  // margins again later, in case the skin has changed.
  margin_layout->setContentsMargins(hud_margins());
  _row = box(_margin, "HudRow");
  margin_layout->addWidget(_row);
  auto* row = new QHBoxLayout(_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(ROW_SPACING);
  build_left(_row);
  build_hero(_row);
  _right = box(_row, "HudRight");
  auto* right = new QHBoxLayout(_right);
  right->setContentsMargins(0, 0, 0, 0);
  _slots = new HeroSkillSlots(_board ? _board->services() : MatchScreenServices{}, _right);
  right->addWidget(_slots);
  row->addWidget(_right, 0);
  // An empty box that takes up spare width and shrinks to nothing before other blocks have to give
  // way.
  _gap = box(_row, "HudGap");
  _gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  _gap->setMinimumWidth(0);
  row->addWidget(_gap, 1);
  build_center(_row);
  build_tier(_row);
  build_end_turn(_row);
  // Stretch 2 : 0.5 of the hero block and the gap.
  row->setStretchFactor(_hero_block, 4);
  row->setStretchFactor(_gap, 1);

  _slots->set_hud(new SlotsHost(this));
}


void MatchHUD::build_left(QWidget* row_widget) {
  _left = box(row_widget, "HudLeft");
  auto* left = new QHBoxLayout(_left);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(8);
  _tree_button = new QPushButton(_left);
  _tree_button->setObjectName("SkillTreeButton");
  _tree_button->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  // Without focus a click here cannot leave the button holding the keyboard, where Space, the end
  // turn key, would press it again.
  _tree_button->setFocusPolicy(Qt::NoFocus);
  _tree_button->setMinimumHeight(40);
  _tree_button->setFont(face_or(UITokens::make_body_font(false, 600), 13, font()));
  connect(_tree_button, &QPushButton::clicked, this, [this] {
    if (_board) _board->_on_skill_tree_pressed();
  });
  left->addWidget(_tree_button, 0, Qt::AlignVCenter);
  _sp_box = box(_left, "SkillPoints");
  auto* sp = new QHBoxLayout(_sp_box);
  sp->setContentsMargins(0, 0, 0, 0);
  sp->setSpacing(4);
  _sp_icon = new QLabel(_sp_box);
  _sp_icon->setObjectName("SpIcon");
  apply_icon(_sp_icon, "icon_sp", 30);
  sp->addWidget(_sp_icon, 0, Qt::AlignVCenter);
  _sp_label = new OutlinedLabel(_sp_box, 2);
  _sp_label->setObjectName("SkillPointsLabel");
  _sp_label->setFont(face_or(UITokens::make_numeral_font(600), 22, font()));
  _sp_label->set_color(UITokens::GOLD);
  _sp_label->setAlignment(Qt::AlignCenter);
  sp->addWidget(_sp_label, 0, Qt::AlignVCenter);
  left->addWidget(_sp_box, 0, Qt::AlignVCenter);
  // The cast relies on build() having given the row a QHBoxLayout before it calls the builders.
  static_cast<QHBoxLayout*>(row_widget->layout())->addWidget(_left, 0);
}

void MatchHUD::build_hero(QWidget* row_widget) {
  _hero_block = box(row_widget, "HudHero");
  _hero_block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* col = new QVBoxLayout(_hero_block);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  col->addStretch(1);
  _hero_name = new OutlinedLabel(_hero_block, 4);
  _hero_name->setObjectName("HeroNameLabel");
  _hero_name->set_elide(true);
  _hero_name->set_shrink_floor(HERO_NAME_SHRINK_FLOOR);
  // With the Ignored policy a long name does not widen the block; the label takes the width it
  // gets and shortens its text. row_needed_width() adds the text's real width back when it judges
  // the fit.
  _hero_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  _hero_name->setFont(face_or(UITokens::make_display_font(600), 30, font()));
  col->addWidget(_hero_name);
  auto* xp = new OutlinedLabel(_hero_block, 0);
  xp->set_elide(true);
  xp->set_color(UITokens::TEXT_MUTED);
  _xp_label = xp;
  _xp_label->setObjectName("XpLabel");
  _xp_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  _xp_label->setFont(face_or(UITokens::make_body_font(false, 700, 1), 10, font()));
  col->addWidget(_xp_label);
  _xp_bar = new XpBar(_hero_block);
  col->addWidget(_xp_bar);
  col->addStretch(1);
  // Clips its content: the labels elide inside whatever width it gets.
  _hero_block->setMinimumWidth(48);
  static_cast<QHBoxLayout*>(row_widget->layout())->addWidget(_hero_block, 4);
}

void MatchHUD::build_center(QWidget* row_widget) {
  _economy_label = box(row_widget, "HudCenter");
  auto* center = new QHBoxLayout(_economy_label);
  center->setContentsMargins(0, 0, 0, 0);
  center->setSpacing(8);
  _gold_icon = new QLabel(_economy_label);
  _gold_icon->setObjectName("GoldIcon");
  _gold_icon->setScaledContents(true);
  // This size holds for the start only; _apply_ring_size() sets icon and fonts from the ring.
  apply_icon(_gold_icon, "icon_gold", 45);
  center->addWidget(_gold_icon, 0, Qt::AlignVCenter);
  auto* col_box = box(_economy_label, "GoldColumn");
  auto* col = new QVBoxLayout(col_box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(-2);
  _gold = new OutlinedLabel(col_box, 3);
  _gold->setObjectName("GoldLabel");
  _gold->set_color(GOLD_TEXT);
  _gold->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  col->addWidget(_gold);
  auto* income = new OutlinedLabel(col_box, 0);
  income->set_color(UITokens::TEXT_MUTED);
  _income = income;
  _income->setObjectName("IncomeLabel");
  _income->setFont(face_or(UITokens::make_body_font(false, 700, 1), 10, font()));
  col->addWidget(_income);
  center->addWidget(col_box, 0, Qt::AlignVCenter);
  static_cast<QHBoxLayout*>(row_widget->layout())->addWidget(_economy_label, 0);
}

void MatchHUD::build_tier(QWidget* row_widget) {
  _tier_box = box(row_widget, "TierDialBox");
  auto* col = new QVBoxLayout(_tier_box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  _tier_dial = new TierDial(_tier_box);
  _tier_dial->setObjectName("TierDial");
  auto* inside = new QVBoxLayout(_tier_dial);
  inside->setContentsMargins(0, 0, 0, 0);
  _tier_label = new OutlinedLabel(_tier_dial, 2);
  _tier_label->setObjectName("TavernTierLabel");
  _tier_label->setAlignment(Qt::AlignCenter);
  // Lets the mouse through to the dial, which the label covers.
  _tier_label->setAttribute(Qt::WA_TransparentForMouseEvents);
  inside->addWidget(_tier_label);
  col->addWidget(_tier_dial, 0, Qt::AlignHCenter);
  auto* caption = new OutlinedLabel(_tier_box, 0);
  caption->set_color(UITokens::TEXT_MUTED);
  _tier_caption = caption;
  _tier_caption->setObjectName("TavernTierCaption");
  _tier_caption->setAlignment(Qt::AlignCenter);
  _tier_caption->setFont(face_or(UITokens::make_body_font(false, 700, 2), 9, font()));
  col->addWidget(_tier_caption, 0, Qt::AlignHCenter);
  static_cast<QHBoxLayout*>(row_widget->layout())->addWidget(_tier_box, 0, Qt::AlignVCenter);
}

void MatchHUD::build_end_turn(QWidget* row_widget) {
  _end_turn = new EndTurnButton(row_widget);
  _end_turn->setObjectName("EndTurnButton");
  _end_turn->setFocusPolicy(Qt::NoFocus);
  // A child of the button without a layout, so place_clock() has to position it whenever the
  // button's size changes. It lets the mouse through, so a press on the digits still presses the
  // button.
  _clock = new OutlinedLabel(_end_turn, 5);
  _clock->setObjectName("PhaseTimerLabel");
  _clock->setAlignment(Qt::AlignCenter);
  _clock->setAttribute(Qt::WA_TransparentForMouseEvents);
  _clock->setText(_clock_text);
  static_cast<QHBoxLayout*>(row_widget->layout())->addWidget(_end_turn, 0, Qt::AlignVCenter);
}

// Hides the icon when the key has no path, and the layout then closes the space. With a path but
// no texture the icon keeps its size and shows empty.
void MatchHUD::apply_icon(QLabel* icon, const char* key, int px) {
  UIAssetManager* assets = UIAssetManager::of(this);
  bool has_path = false;
  if (assets) {
    auto it = assets->asset_paths.find(key);
    has_path = it != assets->asset_paths.end() && !it->second.empty();
  }
  if (!has_path) {
    icon->hide();
    return;
  }
  if (auto tex = assets->get_crisp_texture(key, px)) icon->setPixmap(QPixmap::fromImage(*tex));
  icon->setScaledContents(true);
  icon->setFixedSize(px, px);
  icon->show();
}

// ---------------------------------------------------------------- state helpers

bool MatchHUD::touch() const { return _board && CardMatchHooks::of(_board).touch_ui(); }

bool MatchHUD::watching() const { return _board && _board->watching(); }

// Without a board the phase reads as game over, so tests for the buying phase fail and what
// depends on them stays off.
int MatchHUD::phase() const { return _board ? _board->current_phase() : phase_value(MatchPhase::GAME_OVER); }

QString MatchHUD::hotkey_tip(const QString& text, const QString& key) const { return hotkey_tip_text(text, key, touch()); }

// "End turn" with the key "Space" becomes "End turn  [Space]"; a touch layout leaves the key out.
QString hotkey_tip_text(const QString& text, const QString& key, bool touch) { return touch ? text : text + "  [" + key + "]"; }

// Accepted here, so clicks on bare parts of the bar do not pass on to the board, its parent.
void MatchHUD::mousePressEvent(QMouseEvent* event) { event->accept(); }
void MatchHUD::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void MatchHUD::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Skin and margin box overlap and belong to no layout, so they follow the HUD's size by hand.
  _skin->setGeometry(rect());
  _margin->setGeometry(rect());
}

// ---------------------------------------------------------------- sizes

int MatchHUD::ring_for_height(int screen_h) {
  return std::clamp(int(std::floor(END_TURN_RING_SHARE * screen_h)), END_TURN_RING_MIN, END_TURN_RING_MAX);
}

// Starts from the fixed margins and lets a skin's frame widen them, never narrow them. The slices
// are read as left, top, right, bottom. A slice of 40 at scale 0.5 asks for 15 px at the top,
// three quarters of its drawn 20, or for 20 px plus the frame's air at the left.
QMargins MatchHUD::hud_margins() const {
  int top = MARGIN_V, bottom = MARGIN_V, left = MARGIN_LEFT, right = END_TURN_EDGE_PX;
  auto skin = _skin ? std::dynamic_pointer_cast<SkinStyleBox>(_skin->current_style()) : nullptr;
  if (skin && skin->texture) {
    const double s = skin->draw_scale;
    top = std::max(MARGIN_V, int(std::ceil(skin->slices[1] * s * 0.75)));
    bottom = std::max(MARGIN_V, int(std::ceil(skin->slices[3] * s * 0.75)));
    left = std::max(MARGIN_LEFT, int(std::ceil(skin->slices[0] * s)) + HUD_FRAME_AIR_PX);
    right = std::max(END_TURN_EDGE_PX, int(std::ceil(skin->slices[2] * s)) + HUD_FRAME_AIR_PX);
  }
  return QMargins(left, top, right, bottom);
}

// Derives the HUD's sizes from the ring. A ring of 100 gives gold digits of 42 px with at least 68
// px of width, a dial of 62 with a 27 px numeral, a hero name of 30 px and a gold icon of 46. It
// ends by fitting the height, so each ring that is tried also updates the bar.
void MatchHUD::_apply_ring_size(int ring) {
  _ring = ring;
  // The button stops shrinking at its own minimum, while fonts and dial go on following the
  // smaller ring.
  const int button = std::max(END_TURN_MIN_PX, ring);
  _end_turn->setFixedSize(button, button);
  place_clock();
  apply_clock_style();
  // Fonts are set again here: the theme's polish may have reset those of the build.
  _sp_label->setFont(face_or(UITokens::make_numeral_font(600), 22, font()));
  _tree_button->setFont(face_or(UITokens::make_body_font(false, 600), 13, font()));
  _gold_px = int(std::lround(0.42 * ring));
  _gold->setFont(face_or(UITokens::make_numeral_font(600), _gold_px, font()));
  // The reserved width keeps the neighbours from shifting when a short amount gains or loses a
  // digit.
  _gold->setMinimumWidth(int(std::ceil(1.6 * _gold_px)));
  const int dial = int(std::lround(0.62 * ring));
  _tier_dial->setFixedSize(dial, dial);
  _tier_label->setFont(face_or(UITokens::make_numeral_font(600), int(std::lround(0.44 * dial)), font()));
  _hero_name->setFont(face_or(UITokens::make_display_font(600), int(std::lround(0.3 * ring)), font()));
  // Measured from the font just set, so it has to follow the setFont() call.
  _hero_name->setFixedHeight(_hero_name->fontMetrics().height() + 2);
  _xp_label->setFixedHeight(_xp_label->fontMetrics().height());
  const int icon = int(std::lround(0.46 * ring));
  if (_gold_icon->isVisibleTo(this) || !_gold_icon->pixmap().isNull()) _gold_icon->setFixedSize(icon, icon);
  _slots->set_slot_px(HeroSkillSlots::slot_px_for_ring(ring));
  _fit_hud_height();
}

void MatchHUD::place_clock() {
  const int w = _end_turn->width(), h = _end_turn->height();
  // On a 100 px button the clock covers x 12 to 88 and y 14 to 60, which leaves the lower two
  // fifths free.
  _clock->setGeometry(int(std::lround(0.12 * w)), int(std::lround(0.14 * h)), int(std::lround(0.76 * w)),
                      int(std::lround(0.46 * h)));
}

// Big digits stay on one line and grow with the ring. Words wrap and keep between 9 and 13 px: a
// ring of 60 gives 9, one of 80 gives 10, one of 120 gives 13.
void MatchHUD::apply_clock_style() {
  if (_clock_big) {
    _clock->setWordWrap(false);
    _clock->setFont(face_or(UITokens::make_numeral_font(600), int(std::lround(0.4 * _ring)), font()));
  } else {
    _clock->setWordWrap(true);
    const int px = int(std::clamp(0.13 * _ring, 9.0, 13.0));
    _clock->setFont(face_or(UITokens::make_body_font(false, 700, 1), px, font()));
  }
}

// Sizes just set reach the layouts' cached minimums only with the next
// layout pass; the fit needs them now, innermost boxes first.
void MatchHUD::refresh_layout_caches() {
  // findChildren() lists a parent before its own descendants, so walking the list backwards
  // reaches the inner boxes first and _margin last.
  QList<QWidget*> boxes = _margin->findChildren<QWidget*>();
  boxes.prepend(_margin);
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if ((*it)->layout()) (*it)->layout()->invalidate();
    (*it)->updateGeometry();
  }
}

// Adds to the layout's minimum what the hero texts need beyond the block's minimum width, since
// those labels ask for none themselves. With a minimum of 48 and a widest text of 180 px it adds
// 132; a text of 40 px adds nothing. The name is measured at its full font size, so the ring gives
// way before the name shrinks. The const_cast only serves to refresh layout caches.
int MatchHUD::row_needed_width() const {
  const_cast<MatchHUD*>(this)->refresh_layout_caches();
  int need = _row->layout()->minimumSize().width();
  if (_hero_block->isVisibleTo(const_cast<MatchHUD*>(this))) {
    int widest = 0;
    for (QLabel* l : {static_cast<QLabel*>(_hero_name), _xp_label}) {
      if (l->text().isEmpty() || !l->isVisibleTo(_hero_block)) continue;
      widest = std::max(widest, l->fontMetrics().horizontalAdvance(l->text()));
    }
    need += std::max(0, widest - _hero_block->minimumWidth());
  }
  return need;
}

// Finds the largest ring at which the row fits the board's width. It starts anew from the board's
// height and with the hero block shown, so a window that grows again gets back what a narrow one
// lost.
void MatchHUD::_apply_hud_density() {
  if (!_end_turn || !_board) return;
  const int W = _board->width(), H = _board->height();
  // A board this low has not been laid out yet and would give a meaningless ring.
  if (H <= 1) return;
  // A handheld's controls keep their touch size, which the fit below works around.
  apply_touch_targets();
  int r = ring_for_height(H);
  _hero_block->setVisible(true);
  _apply_ring_size(r);
  const QMargins m = hud_margins();
  const int room = W - m.left() - m.right();
  // At most five steps down, and not below the minimum ring. The row is measured again after each,
  // since every size in it has changed.
  for (int i = 0; i < 5 && row_needed_width() > room && r > END_TURN_RING_MIN; ++i) {
    r = std::max(END_TURN_RING_MIN, r - END_TURN_RING_STEP);
    _apply_ring_size(r);
  }
  // The last resort: the hero block goes, and the height is fitted again without it.
  if (row_needed_width() > room) {
    _hero_block->setVisible(false);
    _fit_hud_height();
  }
}

// Asks the board for the height the content needs, but at least HUD_HEIGHT.
void MatchHUD::_fit_hud_height() {
  // Not while the screen is still making this HUD: it places the bar it knows.
  if (!_board || _board->hud_bar() != this) return;
  _margin->layout()->setContentsMargins(hud_margins());
  refresh_layout_caches();
  const int content = _margin->layout()->minimumSize().height();
  const int h = std::max(HUD_HEIGHT, content);
  // QRect's bottom() is the last row inside: at y 620 with a height of 100 it is 719, and the
  // added 1 matches a board of 720.
  const bool placed = geometry().bottom() + 1 == _board->height() && height() == h;
  // Asks only when the height differs or the bar is out of place, so a repeated fit does not set
  // off another placement.
  if (std::abs(h - _board->hud_height()) >= 1 || !placed) _board->set_hud_height(h);
}

// ---------------------------------------------------------------- refreshes

void MatchHUD::refresh_hero() {
  HeroManager* hm = hero_service();
  QString name;
  if (hm && hm->player_hero) name = QString::fromStdString(hm->player_hero->get_display_name(ContentScope::of(this).i18n));
  _hero_kind.clear();
  QString shown = name;
  // Cuts at the first separator: "Kind — Name" shows "Name" and keeps "Kind" for the experience
  // caption. A name without one is shown whole and leaves the kind empty. The tooltip holds the
  // full name either way.
  int cut = name.indexOf(KIND_SEPARATOR);
  if (cut >= 0) {
    _hero_kind = name.left(cut);
    shown = name.mid(cut + KIND_SEPARATOR.size());
  }
  _hero_name->setText(shown);
  _hero_name->setToolTip(name);
  // The caption begins with the kind just found, so it has to be written again.
  refresh_xp_now();
}

// Sets bar and caption from the player's state at once, which also ends a running tween. At the
// top level the caption drops the numbers.
void MatchHUD::refresh_xp_now() {
  PlayerState* ps = player_service();
  if (!ps) return;
  const int needed = std::max(1, ps->max_xp());
  _xp_bar->set_now(ps->current_xp(), needed);
  QString caption;
  if (ps->hero_level() >= ps->get_max_hero_level()) {
    caption = card_t(this, "ui.table.xp_max", Dict{{"level", ps->hero_level()}}, "Level {level} · max");
  } else {
    caption = card_t(this, "ui.table.xp", Dict{{"level", ps->hero_level()}, {"current", ps->current_xp()}, {"max", needed}},
                     "Level {level} · {current}/{max} XP");
  }
  // Gives a line such as "KIND · Level 3 · 4/10 XP".
  if (!_hero_kind.isEmpty()) caption = _hero_kind.toUpper() + " \u00b7 " + caption;
  _xp_label->setText(caption);
}

// A gain glides; a fall in the value jumps, so the bar does not run backwards.
void MatchHUD::_on_xp_changed(int old_value, int new_value, int needed) {
  if (new_value >= old_value) _xp_bar->tween(old_value, new_value, needed);
  else _xp_bar->set_now(new_value, needed);
  // The caption follows the state; the bar alone moves.
  PlayerState* ps = player_service();
  if (!ps) return;
  // refresh_xp_now() stops the tween through set_now(), so its state is noted first and the tween
  // started again after. Without a frame clock nothing was moving, and the bar rests on the
  // current value.
  const bool moving = _xp_bar->tweening();
  refresh_xp_now();
  if (moving) _xp_bar->tween(old_value, new_value, needed);
}

// Writes all displays from the player's state, so any signal may call it in any order. Without a
// player state the tooltips and the board's tools are still refreshed.
void MatchHUD::refresh_economy() {
  PlayerState* ps = player_service();
  if (ps) {
    _sp_label->setText(QString::number(ps->skill_points()));
    // While _flow holds the gold, the number shown stays as it was; the other displays go on
    // updating.
    if (!(_flow && _flow->gold_held())) _gold->setText(QString::number(ps->gold()));
    // A story battle's hero brings its own skills: no skill tree, no points.
    const bool story_battle = _board && _board->story_battle();
    _tree_button->setVisible(!story_battle);
    _sp_box->setVisible(!story_battle);
    // Without its tavern a story battle has no income to tell.
    _income->setVisible(!story_battle || _board->story_tavern());
    if (_board && _board->story_tavern()) {
      // A story tavern has no round income: it spends the campaign's gold,
      // topped up by the battle's own gold when it opens again.
      const int next = _board->story_tavern_round_gold();
      _income->setText(next > 0 ? card_t(this, "ui.story_tavern.income_round", Dict{{"n", next}}, "+{n} before the next fight")
                                : card_t(this, "ui.story_tavern.income_campaign", "Campaign gold"));
      _income->setToolTip(card_t(this, "ui.story_tavern.income_hint",
                                 "This tavern spends the campaign's gold: what you spend is taken from it"));
    } else {
      _income->setText(card_t(this, "ui.table.income", Dict{{"n", ps->income()}}, "+{n} per round"));
      // This n is the growth of the income per round, not the income shown in the label above.
      _income->setToolTip(
          card_t(this, "ui.board.income_hint", Dict{{"n", ps->rules().income_per_round()}}, "Income grows by {n} each round"));
    }
    const int tier = ps->tavern_tier(), top = ps->quotes().top_tier;
    _tier_label->setText(GameBoard::roman(tier));
    _tier_dial->set_tier(tier, top);
    const QString tip = card_t(this, "ui.board.tavern_tier", Dict{{"tier", tier}, {"max", top}}, "Tavern tier {tier} of {max}");
    _tier_dial->setToolTip(tip);
    _tier_label->setToolTip(tip);
  }
  _gold->setToolTip(card_t(this, "ui.board.gold_hint", "Gold to spend in the tavern"));
  _sp_box->setToolTip(card_t(this, "ui.board.sp_hint", "Skill points for the skill tree"));
  if (_board) _board->refresh_tool_displays();
}

// Also runs at construction, as the texts are first set here.
void MatchHUD::retranslate() {
  ++_clock_texts;  // the clock's words are looked up again on the next frame
  _tree_button->setText(card_t(this, "ui.board.skill_tree", "Skills"));
  _tier_caption->setText(card_t(this, "ui.table.tavern", "TAVERN"));
  GameManager* gm = match_service();
  // The caption depends on the turn as well as the language: it tells whether the local player has
  // already ended the buying turn.
  const QString caption = end_turn_caption(phase() == phase_value(MatchPhase::BUY) && gm && gm->has_local_player_ended_turn());
  _end_turn->setText(caption);
  _end_turn->setToolTip(hotkey_tip(caption, "Space"));
  if (_slots) _slots->retranslate();
  refresh_hero();
  refresh_economy();
  // Other words have other widths, so the ring may have to change with the language.
  _apply_hud_density();
}

// The phase is read through phase() and not from the argument, so the button agrees with what the
// slots see through their host. Someone who only watches gets no skill tree button to press.
void MatchHUD::on_phase_changed(int new_phase) {
  (void)new_phase;
  _set_end_turn_pulse(false);
  const bool buy = phase() == phase_value(MatchPhase::BUY);
  _tree_button->setEnabled(buy && !watching());
  _slots->_sync_active_slots_from_state();
  _slots->_refresh_all_active_slot_visuals();
  refresh_economy();
}

// ---------------------------------------------------------------- turn glow

double MatchHUD::frame_time() const { return _frames ? _frames->elapsed() : 0.0; }

// Clears the glow before it starts one, so a second call with true begins again from the current
// frame time. Removing the graphics effect also deletes it, as the widget owns it.
void MatchHUD::_set_end_turn_pulse(bool active) {
  _glow_active = false;
  _tint = Qt::white;
  _end_turn->setGraphicsEffect(nullptr);
  _end_turn->setProperty("tint", QColor(Qt::white));
  _end_turn->update();
  if (!active) return;
  _glow_active = true;
  _glow_started = frame_time();
}

// ---------------------------------------------------------------- touch

void MatchHUD::apply_touch_targets() {
  if (!touch() || !_board) return;
  // Raises minimum sizes only, so a control that is already larger keeps its own.
  auto ensure = [](QWidget* w) {
    if (w) w->setMinimumSize(std::max(w->minimumWidth(), MIN_TOUCH_PX), std::max(w->minimumHeight(), MIN_TOUCH_PX));
  };
  ensure(_tree_button);
  ensure(_end_turn);
  for (QWidget* w : {static_cast<QWidget*>(_board->reroll_button()), static_cast<QWidget*>(_board->upgrade_button()),
                     static_cast<QWidget*>(_board->freeze_button())})
    ensure(w);
  _slots->set_slot_px(_slots->slot_px());
  // Found by object name: under another name the button would just keep its small size, without an
  // error.
  if (QWidget* menu_button = _board->findChild<QWidget*>("MenuButton")) ensure(menu_button);
  if (_board->skill_tree_ui)
    if (QWidget* close = _board->skill_tree_ui->findChild<QWidget*>("CloseButton")) ensure(close);
  // Either of the two may be absent. Buttons are covered as they exist at this call, so ones made
  // later wait for the next run of _apply_hud_density().
  for (QWidget* root : {_board->settings_menu.data(), _board->hero_draft_popup.data()}) {
    if (!root) continue;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) ensure(b);
  }
}
