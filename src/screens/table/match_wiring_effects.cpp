/*
 * Adapts the narrow interfaces that toasts, portraits, phase flows and combat views call to the
 * services that do the work. The audio service, the effect player, the match services and the root
 * widget are held through QPointer, so a call made after one of them is destroyed does nothing or
 * gives a default. Catalogue answers leave as Dict records, and play_resolved reads such a record
 * back, looking at its id before it considers its path.
 */
#include "screens/table/match_wiring_effects.h"

#include "core/dict.h"
#include "model/data/card_database.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/skill_pick_popup.h"
#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_manager.h"
#include "services/app/audio_manager.h"
#include "services/match/game_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it

void WindowBanners::play_sfx(std::shared_ptr<AudioStream> stream) {
  if (_audio) _audio->play_sfx(stream);
}

// Without a root widget there is nothing to search, and the banner is let through.
bool WindowBanners::phase_banner_blocked() const { return _root && SkillPickPopup::blocks_phase_banner(_root); }

// An empty id means no effect. The effect is placed on the target and has no source widget.
void WindowEffects::play_vfx(const std::string& effect_id, QWidget* target) {
  if (_player && !effect_id.empty()) _player->play_vfx(VFXDefaults::library_path(effect_id), "TARGET", nullptr, target);
}

void WindowEffects::shake_screen() {
  if (_player) _player->shake_screen();
}

// Both the services and their match must exist; otherwise the phase reads as GAME_OVER, so the
// caller still gets a valid phase value.
int WindowEffects::current_phase() const {
  return _match && _match->match() ? phase_value(_match->match()->current_phase()) : phase_value(MatchPhase::GAME_OVER);
}

namespace {

Dict dict_of(const ResolvedEffect& r) { return r.to_dict(); }

}  // namespace

// The view is the QObject parent, so this object is deleted together with it and needs no other
// owner. It registers itself with the view in three roles: catalogue, effect player and sounds.
ViewServices::ViewServices(CombatView* view, VFXManager* player, AudioManager* audio, CardDatabase* cards)
    : QObject(view), _player(player), _audio(audio), _cards(cards) {
  setObjectName(OBJECT_NAME);
  view->set_effects(this, this);
  view->set_sounds(this);
}

Dict ViewServices::resolve_strike(const std::vector<std::string>& keywords, const Dict& authored, int damage) const {
  return dict_of(VFXDefaults::resolve_strike(keywords, authored, damage));
}

Dict ViewServices::resolve_projectile(const std::string& effect, const std::string& status,
                                      const std::vector<std::string>& keywords, const std::string& faction,
                                      const std::string& card_id) const {
  return dict_of(VFXDefaults::resolve_projectile(effect, status, keywords, faction, card_id));
}

Dict ViewServices::resolve_damage(const std::string& kind, int amount) const {
  return dict_of(VFXDefaults::resolve_damage(kind, amount));
}

Dict ViewServices::resolve_vampirism() const { return dict_of(VFXDefaults::resolve_vampirism()); }

Dict ViewServices::resolve_carapace_break() const { return dict_of(VFXDefaults::resolve_carapace_break()); }

Dict ViewServices::resolve_stats_change(int attack_delta, int health_delta) const {
  return dict_of(VFXDefaults::resolve_stats_change(attack_delta, health_delta));
}

Dict ViewServices::resolve_status(const std::string& status) const { return dict_of(VFXDefaults::resolve_status(status)); }

Dict ViewServices::resolve_ability_fx(const Dict& authored, bool is_support) const {
  return dict_of(VFXDefaults::resolve_ability_fx(authored, is_support));
}

Dict ViewServices::effect(const std::string& id, const std::string& position) const {
  return dict_of(VFXDefaults::effect(id, position));
}

double ViewServices::travel_duration(const std::string& position) const { return VFXManager::travel_duration(position); }

// A catalogue id plays its own library scene whatever path the record
// carries; a record without one (an authored effect, possibly from an
// outside event) plays only from the packaged library.
void ViewServices::play_resolved(const Dict& effect, QWidget* source, QWidget* target, bool reverse) {
  if (!_player) return;
  const std::string id = dict_str(effect, "id");
  const std::string path = dict_str(effect, "path");
  const std::string position = dict_str(effect, "position");
  if (!id.empty() && VFXDefaults::is_known_id(id)) {
    _player->play_resolved(ResolvedEffect{id, VFXDefaults::library_path(id), position}, source, target, reverse);
    return;
  }
  // An id the catalogue does not know ends up here too and is treated like a missing one; without
  // a path nothing plays.
  if (path.empty()) return;
  _player->play_event_path(path, position.empty() ? "TARGET" : position, source, target, reverse);
}

void ViewServices::shake_screen() {
  if (_player) _player->shake_screen();
}

// The sound is asked for by card, not by id, so the card database is needed as well as the audio
// service. _cards is a plain pointer: the database must outlive this object.
void ViewServices::play_card_sound(const std::string& card_id, const std::string& kind) {
  if (_audio && _cards) _audio->play_card_sound(_cards->get_card(card_id), kind);
}

void ViewServices::play_path(const std::string& path) {
  if (_audio) _audio->play_event_path(path);
}
