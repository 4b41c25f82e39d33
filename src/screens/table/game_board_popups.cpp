// The match screen's popups: the hero draft with its veil, the skill tree
// and the skill offer, and when each opens and closes with the phases.
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <functional>

#include "core/log.h"
#include "model/data/hero_database.h"
#include "screens/card/card_match_hooks.h"
#include "screens/table/game_board.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/phase_timer.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

#include "screens/table/hero_draft_popup.h"
#include "screens/table/match_hud.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/skill_pick_popup.h"
#include "screens/table/skill_tree_ui.h"

namespace {

// The black veil under the hero draft; it swallows every press.
class DraftVeil : public QWidget {
 public:
  // The parent must exist, since its events are watched from here on. The veil starts hidden and
  // stays so until the draft opens.
  explicit DraftVeil(QWidget* parent) : QWidget(parent) {
    setObjectName("DraftOverlay");
    hide();
    parent->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The resize event reaches the filter once the parent has its new size, so its rect is
    // current. A hidden veil follows too, and the event still goes on to the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.72f));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// Tells its owner when the widget it watches is shown and hidden.
class ShownWatch : public QObject {
 public:
  // As a child of the widget it watches, the watch is freed with it, so nobody has to keep the
  // pointer. The callback must not use anything that dies before that widget.
  ShownWatch(QWidget* watched, std::function<void(bool)> shown) : QObject(watched), _shown(std::move(shown)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) _shown(true);
    else if (event->type() == QEvent::Hide) _shown(false);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> _shown;
};

// The cast gives null both for a popup not built yet and for one already destroyed, so callers
// need a single test.
HeroDraftPopup* draft_of(const QPointer<QWidget>& w) { return qobject_cast<HeroDraftPopup*>(w.data()); }
SkillTreeUI* tree_of(const QPointer<QWidget>& w) { return qobject_cast<SkillTreeUI*>(w.data()); }
SkillPickPopup* pick_of(const QPointer<QWidget>& w) { return qobject_cast<SkillPickPopup*>(w.data()); }

}  // namespace

// Only the veil and the skill offer are built here. The draft waits for the first hero selection
// and the tree for the first call of skill_tree().
void GameBoard::_build_popups() {
  _draft_overlay = new DraftVeil(this);
  auto* pick = new SkillPickPopup(_services, this);
  skill_pick_popup = pick;
  connect(pick, &SkillPickPopup::open_tree_requested, this, [this] { _on_skill_tree_pressed(); });
  // Remembers which buy phase the offer was put off in. _offer_skill_pick compares this number
  // with the current phase's, so the refusal lasts for that phase only.
  connect(pick, &SkillPickPopup::dismissed, this, [this] { _skill_pick_dismissed_at = _buy_phase_index; });
  // The offer covers the tavern: offline, the buy clock waits while it is up.
  new ShownWatch(pick, [this](bool shown) { _hold_buy_clock(SKILL_OFFER_HOLD, shown); });
  if (PlayerState* ps = _services.player.data()) {
    // The starting count is read before the connection, so points the player already holds do not
    // count as a rise.
    _skill_points_seen = ps->skill_points();
    connect(ps, &PlayerState::skill_points_changed, this, &GameBoard::_on_skill_points_changed);
  }
  if (EventBus* bus = _services.bus.data()) connect(bus, &EventBus::hero_selected, this, &GameBoard::_on_hero_selected);
}

// Builds the tree on first use and returns the same one afterwards. Code that only wants to know
// whether a tree is open uses tree_of instead, so that asking does not build one.
SkillTreeUI* GameBoard::skill_tree() {
  if (SkillTreeUI* tree = tree_of(skill_tree_ui)) return tree;
  auto* tree = new SkillTreeUI(_services, this);
  skill_tree_ui = tree;
  tree->set_unlock_guard(_skill_guard);
  // Built for the hero already chosen, as the hero's choice builds it.
  if (HeroManager* hm = _services.heroes.data(); hm && hm->player_hero) {
    const HeroDatabase* db = ContentScope::of(this).heroes;
    tree->build_tree(db ? db->get_hero(hm->player_hero->id) : Dict::object());
  }
  // A handheld's close button keeps its touch size.
  if (MatchHUD* hud = match_hud()) hud->apply_touch_targets();
  Q_EMIT skill_tree_built(tree);
  return tree;
}

void GameBoard::set_skill_unlock_guard(const SkillUnlockGuard* guard) {
  // The pointer is stored, not the guard itself, so the guard must outlive its use here. A tree
  // built later gets it in skill_tree(), and while one is set the skill offer stays closed.
  _skill_guard = guard;
  if (SkillTreeUI* tree = tree_of(skill_tree_ui)) tree->set_unlock_guard(guard);
}

// Turning the hold on in an online match or while watching ends in release, so a hold of the same
// name cannot linger there.
void GameBoard::_hold_buy_clock(const char* holder, bool on) {
  GameManager* gm = _services.match.data();
  PhaseTimer* timer = gm ? gm->phase_timer() : nullptr;
  if (!timer) return;
  // An online match's clock is the server's.
  if (on && !gm->is_online_match() && !watching()) timer->pause(holder);
  else timer->release(holder);
}

// May run again with the same phase: the hiding is simply repeated, while opening the draft and
// requesting the offer happen only on a real change.
void GameBoard::_apply_popup_phase(int phase) {
  const bool changed = phase != _popup_phase;
  _popup_phase = phase;
  if (phase == phase_value(MatchPhase::HERO_SELECT)) {
    if (changed) _show_hero_draft();
  } else if (phase == phase_value(MatchPhase::BUY) || phase == phase_value(MatchPhase::COMBAT)) {
    _draft_overlay->hide();
    if (HeroDraftPopup* d = draft_of(hero_draft_popup)) d->hide_draft();
  }
  if (phase != phase_value(MatchPhase::BUY)) {
    // Leaving the buy phase closes the tree without its closed signal.
    if (skill_tree_ui) skill_tree_ui->hide();
    if (skill_pick_popup) skill_pick_popup->hide();
  } else if (changed) {
    // Counted before the offer is requested, so an older dismissal no longer matches: one noted at
    // 3 does not block the offer once the index is 4.
    ++_buy_phase_index;
    _request_skill_offer();
  }
}

void GameBoard::_show_hero_draft() {
  _draft_overlay->setGeometry(rect());
  _draft_overlay->show();
  _draft_overlay->raise();
  HeroDraftPopup* draft = draft_of(hero_draft_popup);
  if (!draft) {
    draft = new HeroDraftPopup(_services, this);
    hero_draft_popup = draft;
    connect(draft, &HeroDraftPopup::hero_chosen, this, [this] { _draft_overlay->hide(); });
  }
  draft->raise();
  // Buttons that place themselves later (a rail's opener, a banner) raise
  // themselves; each frame the veil and the draft go back on top.
  if (FrameClock* clock = FrameClock::of(this); clock && !_draft_on_top)
    _draft_on_top = connect(clock, &FrameClock::ticked, this, [this] { _keep_draft_on_top(); });
  GameManager* gm = _services.match.data();
  // Comes last because an empty hero pool makes this call close the draft and start the buy phase
  // before it returns.
  draft->setup_draft(gm ? gm->match_config() : MatchConfig{});
}

void GameBoard::_keep_draft_on_top() {
  HeroDraftPopup* draft = draft_of(hero_draft_popup);
  // The per-frame connection removes itself once the draft is gone or hidden, and clearing the
  // handle lets the next draft connect again.
  if (!draft || !draft->isVisible()) {
    disconnect(_draft_on_top);
    _draft_on_top = {};
    return;
  }
  // The last shown widget child is drawn on top.
  const QObjectList& kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || w->isHidden()) continue;
    // The draft is already on top, so the frame ends without restacking anything.
    if (w == draft) return;
    break;
  }
  // The veil goes up first and the draft second. In the other order the veil would cover the
  // cards.
  if (_draft_overlay->isVisible()) _draft_overlay->raise();
  draft->raise();
}

void GameBoard::close_hero_draft() {
  _draft_overlay->hide();
  if (HeroDraftPopup* d = draft_of(hero_draft_popup)) d->hide_draft();
}

void GameBoard::_on_skill_tree_pressed() {
  if (watching() || current_phase() != phase_value(MatchPhase::BUY)) return;
  // The button is a toggle: a second press closes the open tree, before any hero record is looked
  // up.
  if (SkillTreeUI* open = tree_of(skill_tree_ui); open && open->isVisible()) {
    open->close_tree();
    return;
  }
  HeroManager* hm = _services.heroes.data();
  if (!hm || !hm->player_hero) return;
  const HeroDatabase* db = ContentScope::of(this).heroes;
  Dict record = db ? db->get_hero(hm->player_hero->id) : Dict::object();
  if (record.empty()) {
    Log::warning("GameBoard: no HeroDatabase entry for '" + hm->player_hero->id + "'.");
    return;
  }
  skill_tree()->open_for_hero(record);
}

void GameBoard::_request_skill_offer() {
  // The offer waits for the end of the frame, when _offer_skill_pick tests the phase and the
  // popups afresh. Without a frame clock no offer is made.
  if (FrameClock* clock = FrameClock::of(this)) clock->call_at_frame_end(this, [this] { _offer_skill_pick(); });
}

bool GameBoard::_offer_skill_pick() {
  SkillTreeUI* tree = tree_of(skill_tree_ui);
  SkillPickPopup* pick = pick_of(skill_pick_popup);
  if (!pick || watching() || current_phase() != phase_value(MatchPhase::BUY)) return false;
  if ((tree && tree->isVisible()) || _skill_guard || _skill_pick_dismissed_at == _buy_phase_index) return false;
  HeroManager* hm = _services.heroes.data();
  // Two requests in one frame open a single offer, because the second finds it visible.
  if (!hm || !hm->player_hero || pick->isVisible()) return false;
  const HeroDatabase* db = ContentScope::of(this).heroes;
  return pick->open_for(db ? db->get_hero(hm->player_hero->id) : Dict::object());
}

void GameBoard::_on_skill_points_changed(int points) {
  const bool rose = points > _skill_points_seen;
  // Spending also moves the mark. Going from 2 points to 1 offers nothing, but a later step from 1
  // to 2 counts as a rise.
  _skill_points_seen = points;
  if (!rose) return;
  _skill_pick_dismissed_at = -1;  // new points bring the offer back, even after "Later"
  _request_skill_offer();
}

void GameBoard::_on_hero_selected(bool is_player, const std::string& hero_id) {
  if (_roster) _roster->queue_refresh();  // the enemy hero is set: its row shows it
  if (!is_player) return;
  HeroManager* hm = _services.heroes.data();
  SkillTreeUI* tree = tree_of(skill_tree_ui);
  // Without a tree there is nothing to rebuild, as skill_tree() reads the chosen hero when it
  // builds one. The id test skips an event that does not match the manager's current hero.
  if (!tree || !hm || !hm->player_hero || hm->player_hero->id != hero_id) return;
  const HeroDatabase* db = ContentScope::of(this).heroes;
  tree->build_tree(db ? db->get_hero(hero_id) : Dict::object());
}

// The veil counts as a popup of its own, so shortcuts stay blocked while it is shown, even if the
// draft is not.
bool GameBoard::popups_block_shortcuts() const {
  for (QWidget* w : {hero_draft_popup.data(), skill_tree_ui.data(), skill_pick_popup.data(), mutation_draft_ui.data(),
                     settings_menu.data(), _draft_overlay})
    if (w && w->isVisible()) return true;
  return false;
}
