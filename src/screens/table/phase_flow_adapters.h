#pragma once
// What the match services on screen ask of the screen and of the layers above
// them, answered by the PhaseFlowServices that owns both: each adapter is a
// member of it and reads the board it currently shows.
#include "services/match/ability_engine.h"
#include "services/match/combat_driver_links.h"
#include "services/match/game_manager_links.h"
#include "services/match/shop_services.h"

class FrameClock;
class HeroManager;
class PhaseFlowServices;
class PlayerState;

// The duel bot comes from the bots' layer, which the match services do not link.
class PhaseFlowDuelBots : public DuelBotFactory {
 public:
  PhaseFlowDuelBots(PlayerState* player, HeroManager* heroes, FrameClock* frames, BotScreen* screen)
      : _player(player), _heroes(heroes), _frames(frames), _screen(screen) {}
  DuelBot* make_duel_bot(EventBus* bus, QObject* parent) override;
  BotScreen* bot_screen() override { return _screen; }

 private:
  PlayerState* _player;
  HeroManager* _heroes;
  FrameClock* _frames;
  BotScreen* _screen;
};

// The match's toasts in the board's texts, through the phase flow's alert and warning.
class PhaseFlowNotices : public MatchNotices {
 public:
  explicit PhaseFlowNotices(PhaseFlowServices& services) : _services(services) {}
  void notify(const std::string& kind, const std::string& key, const std::string& fallback, const Dict& values,
              double seconds) override;

 private:
  PhaseFlowServices& _services;
};

// The driver's toasts and whether the board is on screen to play its effects.
class PhaseFlowPresentation : public CombatPresentation {
 public:
  explicit PhaseFlowPresentation(PhaseFlowServices& services) : _services(services) {}
  void show_info(const std::string& text, double seconds) override;
  bool has_display() override;

 private:
  PhaseFlowServices& _services;
};

// The tavern on the board: item targeting, the board's drop rules and the
// card's split for tap mode, and the tavern's warnings.
class PhaseFlowShopScreen : public ShopScreen {
 public:
  explicit PhaseFlowShopScreen(PhaseFlowServices& services) : _services(services) {}
  bool has_board() override;
  void start_item_targeting(int offer_id, const std::vector<int>& target_slots) override;
  bool move_board_card(int from_slot, int to_slot) override;
  bool split_board_card(int slot) override;
  bool prefer_tap_actions() override;
  void show_warning(const std::string& key) override;

 private:
  PhaseFlowServices& _services;
};

// The buy-phase abilities' prompts on the board: the cards a spawned widget
// stands for, the on-play targeting and the mutation draft.
class PhaseFlowAbilityScreen : public AbilityScreen {
 public:
  explicit PhaseFlowAbilityScreen(PhaseFlowServices& services) : _services(services) {}
  bool has_board() override;
  void start_play_targeting(const std::string& source_key, const std::vector<std::string>& target_keys) override;
  void start_mutation_draft(int drafts, const std::string& card_key) override;

 private:
  PhaseFlowServices& _services;
};
