/*
 * Ties one window's effect player, sounds, notifications and match services together for as long
 * as the object returned by connect() lives. The effect player and its helpers are built first,
 * then the notifications are hooked up, then a board the match already has. Last comes a listener
 * on scene changes, which gives later boards the same wiring. Those boards share the one
 * VFXManager and WindowEffects held here, and the destructor withdraws what was lent to the match
 * and the notifications.
 */
#include "screens/table/match_wiring.h"

#include <QWidget>

#include "model/combat/combat_effects.h"
#include "model/data/card_database.h"
#include "model/match/tavern/mutation_manager.h"
#include "screens/card/card_strike_anim.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "screens/table/combat_view.h"
#include "screens/table/game_board.h"
#include "screens/table/match_wiring_effects.h"
#include "screens/table/phase_flow.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/wiring_vfx.h"
#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_manager.h"
#include "services/app/audio_manager.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/bots/ai_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/player_state.h"

MatchWiring::MatchWiring(const Parts& parts)
    : _parts(parts),
      _audio(parts.audio),
      _match(parts.match),
      _notifications(parts.notifications),
      _vfx(std::make_unique<VFXManager>()),
      _fx(std::make_unique<TableFx>()) {
  _vfx->setObjectName("VFXManager");
}

MatchWiring::~MatchWiring() {
  // Goes first because the slot holds a bare pointer to this object; a scene change during
  // teardown must not reach wire_board().
  QObject::disconnect(_scene_connection);
  if (_match) _match->set_effects(nullptr);
  // The window's effect links and card texts go with _fx and _texts.
  if (_notifications) {
    // Cleared only while they still point at this wiring's banners, so sounds or a gate that
    // another owner has set since stay in place.
    if (_notifications->sounds() == _banners.get()) _notifications->set_sounds(nullptr);
    if (_notifications->banner_gate() == _banners.get()) _notifications->set_banner_gate(nullptr);
  }
}

std::unique_ptr<MatchWiring> MatchWiring::connect(const Parts& parts) {
  std::unique_ptr<MatchWiring> wiring(new MatchWiring(parts));
  // Must precede wire_board(), which hands out the _effects pointer created here.
  wiring->wire_effect_player();
  wiring->wire_services();
  if (parts.match && parts.match->board()) wiring->wire_board(parts.match->board());
  if (parts.scenes) {
    MatchWiring* self = wiring.get();
    // The effect player is the context object, so the connection also ends with it. Capturing self
    // is sound across the return: moving the unique_ptr leaves the object at the same address.
    wiring->_scene_connection = QObject::connect(parts.scenes, &SceneManager::scene_changed, wiring->_vfx.get(),
                                                 [self](QWidget* scene) {
                                                   // The cast gives null for a null scene or one that
                                                   // is not a GameBoard, and those are passed over.
                                                   if (auto* board = qobject_cast<GameBoard*>(scene))
                                                     self->wire_board(board);
                                                 });
  }
  return wiring;
}

void MatchWiring::wire_effect_player() {
  VFXManager* vfx = _vfx.get();
  QPointer<PhaseFlowServices> match(_parts.match);
  // Built even without a match, since the player takes its sounds from it either way; only the bus
  // and the match view depend on a match.
  _vfx_view = std::make_unique<MatchEffectsView>(match.data(), _parts.audio);
  if (match) {
    vfx->set_event_bus(match->bus());
    vfx->set_match_view(_vfx_view.get());
  }
  vfx->set_sounds(_vfx_view.get());
  vfx->set_frame_clock(_parts.frame_clock ? _parts.frame_clock : FrameClock::of(_parts.scene_root));
  if (_parts.scene_root) vfx->set_scene_root(_parts.scene_root);
  vfx->start();

  QPointer<VFXManager> player(vfx);
  _effects = std::make_unique<WindowEffects>(vfx, match);
  _fx->effects = _effects.get();
  if (_parts.scene_root) _fx->attach_to(_parts.scene_root);
  // The card texts go to the effect overlay of the scene root, above every screen.
  _texts = std::make_unique<CardTextMaker>(
      [player](QWidget*, QPoint global_centre, const QString& text, const QColor& color, int font_px) {
        // The callback holds a QPointer, so a text asked for after the player is destroyed is
        // dropped.
        if (player) player->float_text(global_centre, text, color, font_px);
      });
  if (_parts.scene_root) _texts->attach_to(_parts.scene_root);
  if (match) match->set_effects(_effects.get());
}

void MatchWiring::wire_services() {
  if (_notifications) {
    // Without a scene root the banners fall back to the notifications' parent widget.
    _banners = std::make_unique<WindowBanners>(_parts.audio,
                                               _parts.scene_root ? _parts.scene_root : _notifications->parentWidget());
    _notifications->set_sounds(_banners.get());
    _notifications->set_banner_gate(_banners.get());
  }
}

void MatchWiring::wire_board(GameBoard* board) {
  if (!board) return;
  // One set per view: a screen wired again takes this wiring's in place of the one before.
  if (auto* view = board->findChild<CombatView*>("CombatView")) {
    // Deleted at once, not later, so the old set is gone before its successor is made. On a view's
    // first wiring the search gives null and the delete does nothing.
    delete view->findChild<QObject*>(ViewServices::OBJECT_NAME, Qt::FindDirectChildrenOnly);
    new ViewServices(view, _vfx.get(), _audio, ContentScope::of(board).cards);
  }
  // Done whether or not the board has a combat view; the flow borrows the pointer, and _effects
  // keeps ownership.
  if (PhaseFlow* flow = PhaseFlow::of(board)) flow->set_effects(_effects.get());
}
