#pragma once
// The effect player's, the audio's and the match flow's side of the window's
// table effects (the portraits' effects, the hit feedback's shake and the
// phase) and of each match screen's combat view, made by the match wiring.
#include <QPointer>

#include "screens/shell/notification_manager.h"
#include "screens/table/combat_view.h"
#include "screens/table/match_feedback.h"
#include "screens/table/table_fx_links.h"

class AudioManager;
class CardDatabase;
class PhaseFlowServices;
class VFXManager;

// The phase flows' library effects play through the same player.
// The toast layer's warning sound (the audio service) and its phase-banner
// gate (a visible "blocks_phase_banner" node under the scene root).
class WindowBanners : public ToastSounds, public PhaseBannerGate {
 public:
  WindowBanners(AudioManager* audio, QWidget* root) : _audio(audio), _root(root) {}
  void play_sfx(std::shared_ptr<AudioStream> stream) override;
  bool phase_banner_blocked() const override;

 private:
  QPointer<AudioManager> _audio;
  QPointer<QWidget> _root;
};

class WindowEffects : public TableEffects, public MatchEffects {
 public:
  WindowEffects(VFXManager* player, PhaseFlowServices* match) : _player(player), _match(match) {}
  void play_vfx(const std::string& effect_id, QWidget* target) override;
  void shake_screen() override;
  int current_phase() const override;

 private:
  QPointer<VFXManager> _player;
  QPointer<PhaseFlowServices> _match;
};

// The effect catalogue (VFXDefaults), the effect player and the sounds of one
// combat view: a child of the view, made for it by the match wiring. Effects
// and sounds that events name by path play only from the packaged folders.
class ViewServices : public QObject, public CombatEffectCatalog, public CombatEffectPlayer, public CombatSounds {
 public:
  static constexpr const char* OBJECT_NAME = "CombatViewServices";
  ViewServices(CombatView* view, VFXManager* player, AudioManager* audio, CardDatabase* cards);

  Dict resolve_strike(const std::vector<std::string>& keywords, const Dict& authored, int damage) const override;
  Dict resolve_projectile(const std::string& effect, const std::string& status, const std::vector<std::string>& keywords,
                          const std::string& faction, const std::string& card_id) const override;
  Dict resolve_damage(const std::string& kind, int amount) const override;
  Dict resolve_vampirism() const override;
  Dict resolve_carapace_break() const override;
  Dict resolve_stats_change(int attack_delta, int health_delta) const override;
  Dict resolve_status(const std::string& status) const override;
  Dict resolve_ability_fx(const Dict& authored, bool is_support) const override;
  Dict effect(const std::string& id, const std::string& position) const override;
  double travel_duration(const std::string& position) const override;

  void play_resolved(const Dict& effect, QWidget* source, QWidget* target, bool reverse_travel) override;
  void shake_screen() override;

  void play_card_sound(const std::string& card_id, const std::string& kind) override;
  void play_path(const std::string& path) override;

 private:
  QPointer<VFXManager> _player;
  QPointer<AudioManager> _audio;
  CardDatabase* _cards;
};
