/*
 * Joins the effect player, sound and notifications to the match and to each match screen that
 * comes up. connect builds one MatchWiring, which owns the effect player and the link bundles,
 * then wires the player, the notifications and the current board, and repeats the board step for
 * each GameBoard the scene manager announces. The player has to come first, because wire_board
 * hands out the play_vfx closure made there. The closures hold the effect player, audio manager
 * and board through QPointer, so a call after one of these is destroyed does nothing.
 */
#include "ui/table/match_wiring.h"

#include <QWidget>

#include "ai/ai_controller.h"
#include "app/audio_manager.h"
#include "app/frame_clock.h"
#include "combat/combat_effects.h"
#include "data/card_database.h"
#include "app/content_scope.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "match/player_state.h"
#include "match/shop/mutation_manager.h"
#include "ui/card/card_strike_anim.h"
#include "ui/shell/notification_manager.h"
#include "ui/shell/scene_manager.h"
#include "ui/table/combat_view.h"
#include "ui/table/game_board.h"
#include "ui/table/phase_flow.h"
#include "ui/table/phase_flow_services.h"
#include "ui/table/skill_pick_popup.h"
#include "ui/table/table_fx_links.h"
#include "ui/table/wiring_vfx.h"
#include "vfx/vfx_defaults.h"
#include "vfx/vfx_manager.h"

namespace {

Dict dict_of(const ResolvedEffect& r) { return r.to_dict(); }

// Plays an effect record of the view. A catalogue id plays its own library
// scene whatever path the record carries; a record without one (an authored
// effect, possibly from an outside event) plays only from the packaged library.
void play_record(VFXManager* vfx, const Dict& effect, QWidget* source, QWidget* target, bool reverse) {
  const std::string id = dict_str(effect, "id");
  const std::string path = dict_str(effect, "path");
  const std::string position = dict_str(effect, "position");
  if (!id.empty() && VFXDefaults::is_known_id(id)) {
    // The record's position is passed on as it stands here; only the path branch below fills in a
    // default.
    vfx->play_resolved(ResolvedEffect{id, VFXDefaults::library_path(id), position}, source, target, reverse);
    return;
  }
  if (path.empty()) return;
  vfx->play_event_path(path, position.empty() ? "TARGET" : position, source, target, reverse);
}

}  // namespace

MatchWiring::MatchWiring(const Parts& parts)
    : _parts(parts),
      _audio(parts.audio),
      _notifications(parts.notifications),
      _vfx(std::make_unique<VFXManager>()),
      _fx(std::make_unique<TableFx>()) {
  _vfx->setObjectName("VFXManager");
}

MatchWiring::~MatchWiring() {
  // Goes first because the scene handler holds a plain pointer to this object.
  QObject::disconnect(_scene_connection);
  // The window's effect links and card texts go with _fx and _texts.
  if (_notifications) {
    // The manager is not owned here, so the callbacks set by wire_services are taken back rather
    // than left behind in it.
    _notifications->play_sfx = nullptr;
    _notifications->phase_banner_blocked = nullptr;
  }
}

std::unique_ptr<MatchWiring> MatchWiring::connect(const Parts& parts) {
  std::unique_ptr<MatchWiring> wiring(new MatchWiring(parts));
  wiring->wire_effect_player();
  wiring->wire_services();
  // A board that already exists is wired at once, without waiting for a scene change.
  if (parts.match && parts.match->board()) wiring->wire_board(parts.match->board());
  if (parts.scenes) {
    MatchWiring* self = wiring.get();
    // The effect player is the receiver, so the connection also ends with it. Scenes that are not
    // a GameBoard fail the cast and are passed over.
    wiring->_scene_connection = QObject::connect(parts.scenes, &SceneManager::scene_changed, wiring->_vfx.get(),
                                                 [self](QWidget* scene) {
                                                   if (auto* board = qobject_cast<GameBoard*>(scene))
                                                     self->wire_board(board);
                                                 });
  }
  return wiring;
}

void MatchWiring::wire_effect_player() {
  VFXManager* vfx = _vfx.get();
  QPointer<PhaseFlowServices> match(_parts.match);
  // Made even without a match, because the same view is also the player's source of sounds below.
  _vfx_view = std::make_unique<MatchEffectsView>(match.data(), _parts.audio);
  if (match) {
    vfx->set_event_bus(match->bus());
    vfx->set_match_view(_vfx_view.get());
  }
  vfx->set_sounds(_vfx_view.get());
  vfx->set_frame_clock(_parts.frame_clock ? _parts.frame_clock : FrameClock::of(_parts.scene_root));
  if (_parts.scene_root) vfx->set_scene_root(_parts.scene_root);
  // Started only after the bus, view, sounds, clock and scene root have been handed over.
  vfx->start();

  QPointer<VFXManager> player(vfx);
  TableFxLinks& fx = _fx->links;
  if (_parts.scene_root) _fx->attach_to(_parts.scene_root);
  // Plays on the target alone, with no source widget; an empty id is ignored.
  fx.play_vfx = [player](const std::string& effect_id, QWidget* target) {
    if (player && !effect_id.empty()) player->play_vfx(VFXDefaults::library_path(effect_id), "TARGET", nullptr, target);
  };
  fx.shake_screen = [player] {
    if (player) player->shake_screen();
  };
  // Without match services the entry stays unset. With them but no match inside, the phase reads
  // as LOBBY.
  if (match)
    fx.current_phase = [match] {
      return match && match->match() ? phase_value(match->match()->current_phase) : phase_value(GamePhase::LOBBY);
    };
  // The card texts go to the effect overlay of the scene root, above every screen.
  _texts = std::make_unique<CardTextMaker>(
      [player](QWidget*, QPoint global_centre, const QString& text, const QColor& color, int font_px) {
        // The widget argument is unused, since the global centre alone places the text.
        if (player) player->float_text(global_centre, text, color, font_px);
      });
  if (_parts.scene_root) _texts->attach_to(_parts.scene_root);
  if (match) {
    // The match services get the same closure that wire_board later copies into each board's own
    // flow.
    match->flow_links.play_vfx = fx.play_vfx;
  }
}

void MatchWiring::wire_services() {
  if (_notifications) {
    QPointer<AudioManager> audio(_parts.audio);
    _notifications->play_sfx = [audio](std::shared_ptr<AudioStream> stream) {
      if (audio) audio->play_sfx(stream);
    };
    // The widget under which the skill pick popup is looked for; without a scene root the
    // notification manager's parent takes its place. Once it is destroyed, no banner is blocked.
    QPointer<QWidget> root(_parts.scene_root ? _parts.scene_root : _notifications->parentWidget());
    _notifications->phase_banner_blocked = [root] { return root && SkillPickPopup::blocks_phase_banner(root); };
  }
}

// Fills the entries through which a combat view resolves and plays effects. The resolve entries
// turn a typed ResolvedEffect into the Dict the view carries, and play_resolved later takes such a
// record back through play_record. They capture nothing, whereas the playing entries check that
// their service is still there.
void MatchWiring::fill_view_links(CombatViewLinks& links, VFXManager* vfx, AudioManager* audio, GameBoard* board) {
  links.resolve_strike = [](const std::vector<std::string>& keywords, const Dict& authored, int damage) {
    return dict_of(VFXDefaults::resolve_strike(keywords, authored, damage));
  };
  links.resolve_projectile = [](const std::string& effect, const std::string& status,
                                const std::vector<std::string>& keywords, const std::string& faction,
                                const std::string& card_id) {
    return dict_of(VFXDefaults::resolve_projectile(effect, status, keywords, faction, card_id));
  };
  links.resolve_damage = [](const std::string& kind, int amount) {
    return dict_of(VFXDefaults::resolve_damage(kind, amount));
  };
  links.resolve_vampirism = [] { return dict_of(VFXDefaults::resolve_vampirism()); };
  links.resolve_carapace_break = [] { return dict_of(VFXDefaults::resolve_carapace_break()); };
  links.resolve_stats_change = [](int attack_delta, int health_delta) {
    return dict_of(VFXDefaults::resolve_stats_change(attack_delta, health_delta));
  };
  links.resolve_status = [](const std::string& status) { return dict_of(VFXDefaults::resolve_status(status)); };
  links.resolve_ability_fx = [](const Dict& authored, bool is_support) {
    return dict_of(VFXDefaults::resolve_ability_fx(authored, is_support));
  };
  links.effect = [](const std::string& id, const std::string& position) {
    return dict_of(VFXDefaults::effect(id, position));
  };
  links.travel_duration = [](const std::string& position) { return VFXManager::travel_duration(position); };

  QPointer<VFXManager> player(vfx);
  links.play_resolved = [player](const Dict& effect, QWidget* source, QWidget* target, bool reverse) {
    if (player) play_record(player, effect, source, target, reverse);
  };
  links.shake_screen = [player] {
    if (player) player->shake_screen();
  };

  QPointer<AudioManager> sound(audio);
  // The card database is looked up once, when the links are filled, and captured as a plain
  // pointer, so it has to outlive them. With no database the sound is skipped.
  links.play_card_sound = [sound, cards = ContentScope::of(board).cards](const std::string& card_id,
                                                                          const std::string& kind) {
    CardDatabase* db = cards;
    if (sound && db) sound->play_card_sound(db->get_card(card_id), kind);
  };
  links.play_path = [sound](const std::string& path) {
    if (sound) sound->play_event_path(path);
  };

  QPointer<GameBoard> screen(board);
  // The two gold entries are set only when empty, so an earlier assignment stays in force; the
  // entries above are replaced on every call.
  if (!links.gold_anchor)
    links.gold_anchor = [screen]() -> QWidget* { return screen ? screen->gold_anchor() : nullptr; };
  if (!links.hold_gold_display)
    links.hold_gold_display = [screen](double seconds) {
      // The flow is looked up at the time of the call, so one created after the wiring is found
      // too.
      if (PhaseFlow* flow = screen ? PhaseFlow::of(screen) : nullptr) flow->hold_gold_display(seconds);
    };
}

// May run twice for one board, from connect and again from a scene change; the second run just
// assigns equivalent closures.
void MatchWiring::wire_board(GameBoard* board) {
  if (!board) return;
  // The view is found by its object name as well as its type, so renaming the widget would leave
  // its links unfilled.
  if (auto* view = board->findChild<CombatView*>("CombatView")) fill_view_links(view->links, _vfx.get(), _audio, board);
  if (PhaseFlow* flow = PhaseFlow::of(board)) flow->links.play_vfx = _fx->links.play_vfx;
}
