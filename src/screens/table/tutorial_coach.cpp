/*
 * Leads a new player through a match with a fixed list of steps, each a text bubble that may come
 * with a frame around part of the board. Game signals reach on_event, which remembers the kind and
 * moves on when the current step waits for it; _show_step passes over steps whose event has
 * already happened. The frame clock drives tick, which keeps bubble and frame in place, runs the
 * timers and holds the match clocks in offline play. finish is the one way to end early or in
 * full, and it gives back whatever the coach holds.
 */
#include "screens/table/tutorial_coach.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/combat/combat_state.h"
#include "model/data/card_data.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_view.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/skill_pick_popup.h"
#include "screens/theme/frame_pacer.h"
#include "screens/theme/touch_helpers.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/launch_summary.h"
#include "services/app/tutorial_state.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"

using C = TutorialCoach;
// The table reads STEP_IDS entry by entry, so a step added on one side alone must stop the build.
static_assert(TutorialCoach::STEP_COUNT == TutorialState::STEP_COUNT);
// The ids are the tutorial state's step list, in the same order.
const std::array<TutorialCoach::Step, TutorialCoach::STEP_COUNT> TutorialCoach::STEPS = {{
    {TutorialState::STEP_IDS[0], "", C::WAIT_NEXT},  // welcome
    {TutorialState::STEP_IDS[1], "racial_zone+shop_zone", C::WAIT_CARD_BOUGHT},  // buy
    {TutorialState::STEP_IDS[2], "player_zone", C::WAIT_NEXT},  // board
    {TutorialState::STEP_IDS[3], "player_hero_ui", C::WAIT_NEXT},  // heroes
    {TutorialState::STEP_IDS[4], "_economy_label", C::WAIT_NEXT},  // gold
    {TutorialState::STEP_IDS[5], "phase_timer_label", C::WAIT_NEXT},  // buy_phase
    {TutorialState::STEP_IDS[6], "skill_tree_button", C::WAIT_SKILL_TREE},  // skill_tree
    {TutorialState::STEP_IDS[7], "skill_tree_ui", C::WAIT_ACTIVE_SKILL},  // skill_pick
    {TutorialState::STEP_IDS[8], "_tavern_controls", C::WAIT_NEXT},  // tavern_buttons
    {TutorialState::STEP_IDS[9], "player_zone", C::WAIT_NEXT},  // inspect
    {TutorialState::STEP_IDS[10], "end_turn_button", C::WAIT_COMBAT},  // end_turn
    {TutorialState::STEP_IDS[11], "active_slot_1", C::WAIT_HERO_CAST, true},  // hero_cast
    {TutorialState::STEP_IDS[12], "player_zone", C::WAIT_STRIKE},  // combat
    {TutorialState::STEP_IDS[13], "active_slot_1", C::WAIT_NEXT},  // hero_skill
    {TutorialState::STEP_IDS[14], "", C::WAIT_BUY_PHASE},  // combat_end
    {TutorialState::STEP_IDS[15], "_xp_bar", C::WAIT_NEXT},  // xp
    {TutorialState::STEP_IDS[16], "", C::WAIT_NEXT},  // done
}};

namespace {

// Case and outer spaces do not matter, so " Active " counts; a skill without a type does not.
bool is_active_skill(const Dict& skill) { return text::lower(text::trim(dict_str(skill, "type"))) == "active"; }

QString tr_or(const I18nManager* i18n, const std::string& key, const Dict& params, const std::string& fallback) {
  return card_t(i18n, key, params, fallback);
}

}  // namespace

// ---------------------------------------------------------------- frame

TutorialFrame::TutorialFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("TutorialFrame");
  // The frame lies over the very control the player is told to use, so clicks have to pass through
  // it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
}

void TutorialFrame::set_pulse(double opacity) {
  // Tiny changes are dropped to save repaints.
  if (std::abs(opacity - _pulse) < 1e-4) return;
  _pulse = opacity;
  update();
}

void TutorialFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_pulse);
  QPen pen(UITokens::GOLD, 3);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Half the 3 pixel pen, so the line is not cut at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
}

// ---------------------------------------------------------------- coach

TutorialCoach::TutorialCoach(GameBoard* board, TutorialCoachLinks links)
    : QWidget(board), _board(board), _links(std::move(links)) {
  // _build must come first: _listen may at once report an open skill tree, and _show_step writes
  // to the labels and buttons. Listening before the first step also means no event is missed in
  // between.
  setObjectName("TutorialCoach");
  setProperty("layer", LAYER_INDEX);
  _build();
  _listen();
  _hold_clocks();
  _show_step(0);
}

TutorialCoach::~TutorialCoach() {
  if (!_finished) {
    // Gone with its board: a new match releases every hold anyway, but the
    // guard must not outlive the coach it points at.
    if (_board && _board->skill_unlock_guard() == this) _board->set_skill_unlock_guard(nullptr);
  }
  // The frame is the board's child, not the coach's, so Qt would not delete it along with the
  // coach.
  if (_frame) delete _frame.data();
}

const I18nManager* TutorialCoach::_i18n() const { return ContentScope::of(_board ? static_cast<const QObject*>(_board.data()) : this).i18n; }

bool TutorialCoach::_touch() const { return TouchHelpers::is_touch_ui(DisplaySettings::of(this)); }

SkillTreeUI* TutorialCoach::_tree() const {
  return _board ? qobject_cast<SkillTreeUI*>(_board->skill_tree_ui.data()) : nullptr;
}

bool TutorialCoach::_online() const { return _links.match && _links.match->is_online_match(); }

bool TutorialCoach::_skippable() const {
  // A configuration without the key counts as skippable (the record's default).
  return !_links.match || _links.match->match_config().tutorial_skippable;
}

// Decides whether the step that asks for a hero cast can be shown, and lifts the limit on which
// skill may be picked.
bool TutorialCoach::_active_unlocked() const { return _links.player && !_links.player->unlocked_active_skills().empty(); }

void TutorialCoach::_build() {
  const I18nManager* i18n = _i18n();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      "#TutorialCoach { background: rgba(14, 12, 16, 238); border: 1px solid rgba(231, 182, 92, 160); border-radius: 12px; }");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(8);
  _progress = new QLabel(this);
  _progress->setObjectName("TutorialProgress");
  QFont pf = font();
  pf.setPixelSize(UITokens::FONT_BODY - 1);
  _progress->setFont(pf);
  _progress->setStyleSheet(QString("color: %1;").arg(UITokens::GOLD.name()));
  col->addWidget(_progress);
  _text = new QLabel(this);
  _text->setObjectName("TutorialText");
  _text->setTextFormat(Qt::RichText);
  _text->setWordWrap(true);
  // The 28 are the layout's left and right margins of 14 each.
  _text->setMinimumWidth(BUBBLE_WIDTH - 28);
  _text->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont tf = font();
  tf.setPixelSize(UITokens::FONT_BODY + 1);
  _text->setFont(tf);
  _text->setStyleSheet(QString("color: %1;").arg(UITokens::TEXT_PRIMARY.name()));
  col->addWidget(_text);
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addStretch(1);
  _skip = new QPushButton(tr_or(i18n, "tutorial.skip", Dict::object(), "Skip tutorial"), this);
  _skip->setObjectName("TutorialSkip");
  _next = new QPushButton(tr_or(i18n, "tutorial.next", Dict::object(), "Next"), this);
  _next->setObjectName("TutorialNext");
  _next->setProperty("primary", true);
  row->addWidget(_skip);
  row->addWidget(_next);
  col->addLayout(row);
  TouchHelpers::ensure_tree_min_size(this, TouchHelpers::MIN_TOUCH_PX);
  setMinimumWidth(BUBBLE_WIDTH);
  connect(_skip, &QPushButton::clicked, this, [this] { finish(false); });
  connect(_next, &QPushButton::clicked, this, [this] { next_step(); });
  // As a child of the board the frame can surround any part of it, and it shares the coordinates
  // that target_rect returns.
  if (_board) _frame = new TutorialFrame(_board);
}

void TutorialCoach::_listen() {
  if (EventBus* bus = _links.bus.data()) {
    connect(bus, &EventBus::card_bought, this, [this](const CardData&) { on_event(WAIT_CARD_BOUGHT); });
    connect(bus, &EventBus::phase_changed, this, [this](int phase) {
      // Ids gathered in the previous fight are dropped as a new one begins, or its units could be
      // taken for the player's again.
      if (phase == phase_value(MatchPhase::COMBAT)) _own_units.clear();
      // A buy phase counts only once a fight has been seen; otherwise the match's opening buy
      // phase would already satisfy the step that waits for the fight's end.
      if (phase == phase_value(MatchPhase::COMBAT)) on_event(WAIT_COMBAT);
      else if (phase == phase_value(MatchPhase::BUY) && has_seen(WAIT_COMBAT)) on_event(WAIT_BUY_PHASE);
    });
    connect(bus, &EventBus::card_attacked, this, [this](const std::string& attacker, const std::string&, int) {
      if (is_local_attacker(attacker)) on_event(WAIT_STRIKE);
    });
  }
  if (PlayerState* player = _links.player.data()) {
    connect(player, &PlayerState::skill_unlocked, this, [this](const Dict& skill) {
      if (!is_active_skill(skill)) return;
      // Must be read before on_event, which may move on to another step. The tree is closed for
      // the player only if this pick was the one asked for, and after a short delay that tick
      // counts down.
      const Step* step = current_step();
      const bool waited = step && std::string(step->wait) == WAIT_ACTIVE_SKILL;
      on_event(WAIT_ACTIVE_SKILL);
      if (waited) {
        _close_tree_pending = true;
        _close_tree_in = CLOSE_TREE_SEC;
      }
    });
    connect(player, &PlayerState::skill_used, this, [this](const std::string&) {
      // Skills used outside a fight do not count as the hero's cast.
      if (_links.match && _links.match->current_phase() == MatchPhase::COMBAT) on_event(WAIT_HERO_CAST);
    });
  }
  // The tree is built when the player first opens it: the guard waits on the
  // board, and the coach watches the tree from then on.
  if (_board) {
    _board->set_skill_unlock_guard(this);
    connect(_board.data(), &GameBoard::skill_tree_built, this, [this](SkillTreeUI* tree) { tree->installEventFilter(this); });
  }
  if (SkillTreeUI* tree = _tree()) {
    tree->installEventFilter(this);
    // A tree that is already open will send no Show event, so it is reported here.
    if (tree->isVisible()) on_event(WAIT_SKILL_TREE);
  }
  FrameClock* frames = _links.frames ? _links.frames.data() : FrameClock::of(_board ? static_cast<QObject*>(_board.data()) : this);
  // The connection is kept so that finish can cut it before the object is deleted.
  if (frames) _tick = connect(frames, &FrameClock::ticked, this, [this](double delta) { tick(delta); });
  if (_board) _board->installEventFilter(this);
}

// Watches the skill tree, the board and the in-match menu. It reacts without consuming the event,
// so the watched widgets behave as usual.
bool TutorialCoach::eventFilter(QObject* watched, QEvent* event) {
  if (!_finished && watched == _tree() && event->type() == QEvent::Show) on_event(WAIT_SKILL_TREE);
  if (watched == _board && event->type() == QEvent::Resize) _place();
  // The in-match menu and its leave question stand alone: the coach waits behind them.
  if (!_finished && _board && watched == _board->settings_menu.data() &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    _place();
  return QWidget::eventFilter(watched, event);
}

// More than a query: the first time it meets a menu it also starts watching it, which covers a
// menu created after the coach. _watched_menu keeps the filter from being installed again on each
// call.
bool TutorialCoach::_menu_open() {
  QWidget* menu = _board ? _board->settings_menu.data() : nullptr;
  if (!menu) return false;
  if (menu != _watched_menu) {
    menu->installEventFilter(this);
    _watched_menu = menu;
  }
  return menu->isVisible();
}

// Null once finished or while the index is outside the list, so callers have to check it.
const TutorialCoach::Step* TutorialCoach::current_step() const {
  if (_finished || _step_index < 0 || _step_index >= STEP_COUNT) return nullptr;
  return &STEPS[size_t(_step_index)];
}

void TutorialCoach::next_step() {
  if (_finished) return;
  _show_step(_step_index + 1);
}

// Shows the step at index or the next one that still makes sense. If the player opened the skill
// tree during an earlier step, going on from index 5 skips 6 and lands on 7, provided no active
// skill has been unlocked yet. Running past the end finishes the tutorial as completed.
void TutorialCoach::_show_step(int index) {
  while (true) {
    if (index >= STEP_COUNT) {
      finish(true);
      return;
    }
    _step_index = index;
    _step_elapsed = 0.0;
    const Step& step = STEPS[size_t(index)];
    const bool waits = std::string(step.wait) != WAIT_NEXT;
    // A step that needs an active skill is passed over without one, since its event could not
    // come.
    if ((waits && has_seen(step.wait)) || (step.needs_active && !_active_unlocked())) {
      ++index;
      continue;
    }
    break;
  }
  const Step& step = STEPS[size_t(_step_index)];
  const I18nManager* i18n = _i18n();
  _text->setText(step_text(i18n, _touch(), step.id));
  _progress->setText(tr_or(i18n, "tutorial.progress", Dict{{"n", _step_index + 1}, {"total", STEP_COUNT}}, "{n}/{total}"));
  const bool last = _step_index == STEP_COUNT - 1;
  // Steps that wait for an event hide Next, so the player has to act; tick brings it back if that
  // takes too long.
  _next->setVisible(std::string(step.wait) == WAIT_NEXT);
  _next->setText(last ? tr_or(i18n, "tutorial.finish", Dict::object(), "Next")
                      : tr_or(i18n, "tutorial.next", Dict::object(), "Next"));
  _skip->setVisible(!last && _skippable());
  _pulse_time = 0.0;
  if (_frame) _frame->set_pulse(1.0);
  // A bubble in the middle of the screen is where the phase banner stands:
  // while the step has no frame the banner waits, and one already up goes.
  const bool centred = std::string(step.target).empty();
  setProperty(SkillPickPopup::GROUP_PROPERTY, centred);
  // The fight's banners stand clear of the step's text.
  setProperty(NotificationManager::KEEP_CLEAR_PROPERTY, true);
  if (centred)
    if (NotificationManager* n = NotificationManager::of(this)) n->dismiss_phase_banner();
  _place();
}

// The kind is stored even if the current step waits for something else. A strike seen while the
// coach still waits for the hero's cast is remembered, and once the cast comes the strike step is
// skipped. Storing comes before next_step because _show_step looks the kinds up.
void TutorialCoach::on_event(const std::string& kind) {
  if (_finished) return;
  _seen.insert(kind);
  const Step* step = current_step();
  if (step && kind == step->wait) next_step();
}

// On touch screens a non-empty ".touch" text wins over the common one. Without a translator the
// key itself is returned.
QString TutorialCoach::step_text(const I18nManager* i18n, bool touch, const std::string& id) {
  if (touch && i18n) {
    const std::string t = i18n->text("tutorial." + id + ".touch");
    if (!t.empty()) return QString::fromStdString(t);
  }
  const std::string key = "tutorial." + id;
  return QString::fromStdString(i18n ? i18n->t(key) : key);
}

// An empty answer means the unlock may go ahead. Until an active skill is unlocked, picking any
// other kind is answered with a reason to show.
std::string TutorialCoach::skill_guard(const Dict& skill, bool active_unlocked, const I18nManager* i18n) {
  if (is_active_skill(skill) || active_unlocked) return "";
  const std::string fallback = "Pick the active skill first.";
  return i18n ? i18n->t("tutorial.pick_active", Dict::object(), fallback) : fallback;
}

std::string TutorialCoach::unlock_refusal(const Dict& skill) const { return skill_guard(skill, _active_unlocked(), _i18n()); }

// Called on each tick, so a unit's card id is kept while the unit still stands in the fight.
// Nothing is gathered without a running state and view, or when the local side is neither 0 nor 1.
void TutorialCoach::_remember_own_units() {
  CombatController* driver = _links.driver.data();
  CombatView* view = _links.view.data();
  const CombatState* state = driver ? driver->get_state() : nullptr;
  if (!state || !view) return;
  const int side = driver->local_side;
  if (side < 0 || side > 1) return;
  for (int uid : state->slots[size_t(side)])
    if (CardUI* card = view->card_for(uid)) _own_units.insert(card->id);
}

// Looks in three places, cheapest first: the ids remembered in this fight, the units now on the
// local side, and the cards placed on the player's board.
bool TutorialCoach::is_local_attacker(const std::string& attacker_id) const {
  if (attacker_id.empty()) return false;
  // A unit that fell to its own strike has left the fight's state before the
  // strike is shown: the player's units seen in this fight count too.
  if (_own_units.count(attacker_id)) return true;
  CombatController* driver = _links.driver.data();
  CombatView* view = _links.view.data();
  if (driver && view) {
    if (const CombatState* state = driver->get_state()) {
      const int side = driver->local_side;
      if (side >= 0 && side < 2)
        for (int uid : state->slots[size_t(side)]) {
          const CombatUnit* unit = state->get_unit(uid);
          if (!unit || unit->side != side) continue;
          if (CardUI* card = view->card_for(uid); card && card->id == attacker_id) return true;
        }
    }
  }
  if (_board && _board->player_zone)
    for (CardUI* card : _board->player_zone->get_placed_cards())
      if (card && card->id == attacker_id) return true;
  return false;
}

// Joins the visible members named in a "+" list into one rectangle in board coordinates. For
// "racial_zone+shop_zone" with one of them hidden, the other alone is framed; if none is visible
// the result is null, and the step has no frame and a centred bubble.
QRect TutorialCoach::target_rect(const std::string& target) const {
  QRect out;
  if (!_board || target.empty()) return out;
  for (const std::string& raw : text::split(target, '+')) {
    const std::string name = text::trim(raw);
    if (name.empty()) continue;
    QWidget* w = _board->member(name);
    if (!w || !w->isVisible()) continue;
    const QRect r(w->mapTo(_board.data(), QPoint(0, 0)), w->size());
    out = out.isNull() ? r : out.united(r);
  }
  return out;
}

// Puts the bubble on the side of the target that has more height. In a view 800 high, a target at
// y 600 with height 100 has its centre at 650, below the middle, so the bubble goes above it.
// Without a target it goes to the centre.
QPoint TutorialCoach::place_bubble(const QRect& target, const QSize& bubble, const QSize& view) {
  const int w = bubble.width(), h = bubble.height();
  int x = (view.width() - w) / 2;
  int y = (view.height() - h) / 2;
  if (target.width() > 0 && target.height() > 0) {
    const QRect r = target.adjusted(-FRAME_PAD, -FRAME_PAD, FRAME_PAD, FRAME_PAD);
    const double cx = r.x() + r.width() / 2.0, cy = r.y() + r.height() / 2.0;
    x = int(std::lround(cx - w / 2.0));
    if (cy > view.height() / 2.0) y = r.y() - h - BUBBLE_GAP;
    else y = r.y() + r.height() + BUBBLE_GAP;
    // Neither above nor below has the needed height, so the bubble moves beside the target: to the
    // right, or to the left if it would leave the view there.
    if (y < 0 || y + h > view.height()) {
      y = int(std::lround(cy - h / 2.0));
      y = std::clamp(y, EDGE, std::max(EDGE, view.height() - h - EDGE));
      x = r.x() + r.width() + BUBBLE_GAP;
      if (x + w > view.width()) x = r.x() - w - BUBBLE_GAP;
    }
  }
  // std::clamp needs its upper limit to be no less than the lower one; the inner max ensures that
  // when the bubble is larger than the view, and such a bubble starts at EDGE.
  x = std::clamp(x, EDGE, std::max(EDGE, view.width() - w - EDGE));
  y = std::clamp(y, EDGE, std::max(EDGE, view.height() - h - EDGE));
  if (target.width() <= 0 || target.height() <= 0) return {x, y};
  // A target too large for the bubble beside it (the skill tree): the bubble
  // goes to the corner of the screen where it hides the least of it.
  const QRect r = target.adjusted(-FRAME_PAD, -FRAME_PAD, FRAME_PAD, FRAME_PAD);
  // Area of the padded target that a bubble at this point would cover, 0 if they do not touch.
  auto hidden = [&r, w, h](QPoint at) {
    const QRect over = QRect(at, QSize(w, h)) & r;
    return over.isEmpty() ? 0 : over.width() * over.height();
  };
  QPoint best(x, y);
  int least = hidden(best);
  if (least == 0) return best;
  const int right = std::max(EDGE, view.width() - w - EDGE), bottom = std::max(EDGE, view.height() - h - EDGE);
  // Only a strictly smaller covered area wins, so on a tie the present place stays, and among
  // equal corners the earlier one, bottom right first.
  for (QPoint corner : {QPoint(right, bottom), QPoint(EDGE, bottom), QPoint(right, EDGE), QPoint(EDGE, EDGE)}) {
    const int area = hidden(corner);
    if (area < least) {
      least = area;
      best = corner;
    }
  }
  return best;
}

// Runs on every tick as well as on resize and menu events, because targets can move, appear or
// vanish without telling the coach. The early return after finish keeps a late event from showing
// the bubble again.
void TutorialCoach::_place() {
  if (_finished) return;
  if (_menu_open()) {
    if (_frame) _frame->hide();
    hide();
    return;
  }
  const Step* step = current_step();
  const QSize view = _board ? _board->size() : (parentWidget() ? parentWidget()->size() : size());
  const QRect target = step ? target_rect(step->target) : QRect();
  const bool framed = target.width() > 0 && target.height() > 0;
  if (_frame) {
    _frame->setVisible(framed);
    if (framed) {
      _frame->setGeometry(target.adjusted(-FRAME_PAD, -FRAME_PAD, FRAME_PAD, FRAME_PAD));
    }
  }
  const QSize natural = sizeHint().expandedTo(QSize(BUBBLE_WIDTH, 0));
  // Wrapped text needs more height at a given width than the size hint may say, so the larger of
  // the two is used.
  const int height = hasHeightForWidth() ? std::max(natural.height(), heightForWidth(natural.width())) : natural.height();
  const QSize bubble(natural.width(), height);
  setGeometry(QRect(place_bubble(target, bubble, view), bubble));
  show();
  _raise_to_layer();
}

// Qt keeps siblings in stacking order with the topmost last, so walking backwards starts at the
// top. If the bubble and a shown frame already lead, nothing is raised, which spares restacking on
// each tick.
void TutorialCoach::_raise_to_layer() {
  QWidget* host = parentWidget();
  if (!host) return;
  // Parts that place themselves later raise themselves; the frame and the
  // bubble go back on top of them, but never over a layer above their own
  // (the results screen, the card popups).
  const bool framed = _frame && !_frame->isHidden();
  const QObjectList& kids = host->children();
  int seen = 0;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || w->isHidden()) continue;
    if (seen == 0 && w == this) {
      if (!framed) return;
      seen = 1;
      continue;
    }
    if (seen == 1 && w == _frame) return;  // already frame, then bubble, on top
    // A sibling without the property reads as layer 0 and may be covered. The first visible one
    // that breaks the expected order decides, and the walk ends there.
    if (w != this && w != _frame && w->property("layer").toInt() > LAYER_INDEX) return;
    break;
  }
  // The frame goes up first so that the bubble ends above it.
  if (framed) _frame->raise();
  raise();
}

// An online match keeps its clocks running. Offline, tick repeats this call, so a phase timer that
// did not exist at the start is held as soon as it does.
void TutorialCoach::_hold_clocks() {
  if (_online()) return;
  if (_links.match)
    if (PhaseTimer* timer = _links.match->phase_timer()) timer->pause(HOLD_NAME);
  if (_links.driver) _links.driver->hold_clock(HOLD_NAME, true);
  _holding = true;
}

// _holding makes this a no-op if nothing was held or the hold was already given back.
void TutorialCoach::_release_clocks() {
  if (!_holding) return;
  if (_links.match)
    if (PhaseTimer* timer = _links.match->phase_timer()) timer->release(HOLD_NAME);
  if (_links.driver) _links.driver->hold_clock(HOLD_NAME, false);
  _holding = false;
}

void TutorialCoach::tick(double delta) {
  if (_finished) return;
  _remember_own_units();
  _step_elapsed += delta;
  // After STUCK_SEC even a waiting step offers Next, so an event that does not come cannot block
  // the tutorial. The bubble is placed again because the extra button can change its size.
  if (!_next->isVisible() && _step_elapsed >= STUCK_SEC) {
    _next->setVisible(true);
    _place();
  }
  if (_close_tree_pending) {
    _close_tree_in -= delta;
    if (_close_tree_in <= 0.0) {
      _close_tree_pending = false;
      if (SkillTreeUI* tree = _tree(); tree && tree->isVisible()) tree->close_tree();
    }
  }
  _pulse_time = std::fmod(_pulse_time + delta, 2.0 * PULSE_HALF_SEC);
  // Rises from 0 to 1 over the first half and falls back over the second: at 1.5 half periods it
  // is 2 - 1.5 = 0.5. The opacity therefore swings between 1 and PULSE_LOW.
  const double phase = _pulse_time < PULSE_HALF_SEC ? _pulse_time / PULSE_HALF_SEC : 2.0 - _pulse_time / PULSE_HALF_SEC;
  // Under the results (or any covering layer) nobody sees the pulse: it keeps its time, not its repaints.
  if (_frame && FramePacer::seen(_frame)) _frame->set_pulse(1.0 - (1.0 - PULSE_LOW) * phase);
  _place();
  _hold_clocks();
}

// Skipping marks the tutorial as done too; only the launch summary learns the difference. Clocks
// and guard are given back here because the destructor leaves them alone once _finished is set.
void TutorialCoach::finish(bool completed) {
  if (_finished) return;
  if (_links.state) _links.state->mark_done();
  if (completed && _links.launch) _links.launch->note_tutorial_done();
  _release_clocks();
  if (_board && _board->skill_unlock_guard() == this) _board->set_skill_unlock_guard(nullptr);
  // Set before hiding and emitting, so that events or listeners set off by those calls cannot
  // restart a step or finish twice.
  _finished = true;
  disconnect(_tick);
  if (_frame) _frame->hide();
  hide();
  Q_EMIT finished(completed);
  // Deletion is deferred because this may run inside a click of the coach's own button or inside
  // its tick.
  deleteLater();
}
