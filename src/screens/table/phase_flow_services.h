#pragma once
// The match services of a local duel on screen, built in the order they
// depend on each other (event hub, player state, hero pool, shop, combat
// driver, buy-phase ability hooks, match flow; the match flow makes the duel
// bot for each match), and
// the match screens made for them: each new GameBoard gets its boards for the
// driver, its phase flow, its targeting and the card and drop-zone hooks.
// The program builds one; a test builds its own with a synchronous worker
// pool.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "model/match/tavern/tavern_rows.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_services.h"
#include "screens/table/drop_zone_links.h"
#include "screens/table/phase_flow.h"
#include "services/match/match_links.h"

class AbilityEngine;
class OnlineBuyChannel;
struct ContentRefs;
class CardDatabase;
class CardDropZone;
class CardUI;
class CombatBotScreen;
class CombatController;
class CombatTargeting;
class CombatView;
class EventBus;
class GameBoard;
class FrameClock;
class GameManager;
class HeroManager;
class MemoryCombatBoard;
class PhaseFlowBoard;
class PhaseFlowScreenParts;
class PhaseFlowDuelBots;
class PhaseFlowNotices;
class PhaseFlowPresentation;
class PhaseFlowShopScreen;
class PhaseFlowAbilityScreen;
class PlayerState;
class ShopController;
class TaskPool;
class TutorialCoach;
class TutorialState;
class LaunchSummary;

class PhaseFlowServices : public QObject {
  Q_OBJECT
 public:
  // frames: the tick the match services and their bots run on.
  explicit PhaseFlowServices(FrameClock* frames, bool threaded_bots = true, QObject* parent = nullptr);
  ~PhaseFlowServices() override;

  // What every new board's phase flow gets (sound, toasts, effects, results);
  // each missing one is a feature the program lacks.
  void set_sounds(MatchSounds* sounds) { _sounds = sounds; }
  void set_toasts(MatchToasts* toasts) { _toasts = toasts; }
  void set_results_screen(ResultsScreen* results) { _results = results; }
  void set_campaign(CampaignResults* campaign) { _campaign = campaign; }
  void set_game_over_listener(GameOverListener* listener) { _game_over = listener; }
  // What the guided match's coach stores and reports when it ends (none: nothing is stored).
  void set_tutorial(TutorialState* state, LaunchSummary* launch) {
    _tutorial_state = state;
    _launch = launch;
  }
  // Test seam: the music variants; the window's UI assets when unset.
  void set_music_variants(MusicVariants* variants) { _music_variants = variants; }
  // Also given to the shown board's flow.
  void set_effects(MatchEffects* effects);
  MatchSounds* sounds() const { return _sounds; }
  MatchToasts* toasts() const { return _toasts; }
  // What the cards and drop zones of every match screen made here read.
  CardMatchHooks& card_hooks() { return _card_hooks.hooks; }
  DropZoneLinks& drop_links() { return _drop_links.hooks; }
  // The record the player state, the hero pool, the shop, the driver and the
  // abilities read; the match fills it, the royale and an online client add theirs.
  MatchLinks& match_links() { return *_links; }
  // The art every new match screen and its cards read; its content (when it
  // carries one) becomes the match services' content too.
  void set_card_services(const CardServices& services);
  const CardServices& card_services() const { return _card_services; }
  // The catalogues and texts the match, the player, the shop and the driver
  // read: nothing is read from elsewhere, so a match without them has no cards.
  void use_content(const ContentRefs& content);

  // The online client's channel and watch mode (after use_content): the
  // shown board's buy phase then follows the server's states, predicting the
  // player's intents. None: every match is local.
  void set_online(OnlineMatchChannel* client, WatchMode* watch);
  OnlineBuyChannel* online_channel() const { return _online.get(); }

  // A new match screen wired to these services (the screen switcher's "GameBoard").
  GameBoard* create_board();
  // The start call of the screen switcher.
  void start_match(const Dict& config);

  EventBus* bus() const { return _bus.get(); }
  PlayerState* player() const { return _player.get(); }
  HeroManager* heroes() const { return _heroes.get(); }
  ShopController* shop() const { return _shop.get(); }
  CombatController* driver() const { return _driver.get(); }
  AbilityEngine* abilities() const { return _abilities.get(); }
  GameManager* match() const { return _match.get(); }
  GameBoard* board() const { return _board.data(); }
  PhaseFlow* flow() const;
  CombatTargeting* targeting() const;
  PhaseFlowBoard* screen_board() const { return _screen_board; }
  CombatView* view() const;
  // A new tutorial coach over a board of these services (the match flow asks for it).
  TutorialCoach* attach_coach(GameBoard* board);

 private:
  friend class PhaseFlowShopScreen;
  friend class PhaseFlowAbilityScreen;
  void wire_card_hooks();
  void wire_mutation_draft(GameBoard* board);
  void wire_targeting(GameBoard* board, CombatTargeting* targeting);
  void on_board_gone();
  CardUI* player_card(const std::string& key) const;
  // The tavern rows shown on the board, each with its row of the shop.
  std::vector<std::pair<CardDropZone*, ShopRowKind>> tavern_rows() const;
  // Buys the offer a tavern card shows (chosen_slot: the ally a consumable goes onto, or -1).
  void buy_shown_offer(CardUI* card, int chosen_slot);
  // Lights the shop's tap selection and puts out the one before.
  void show_tap_selection();

  std::unique_ptr<TaskPool> _pool;
  std::unique_ptr<EventBus> _bus;
  std::unique_ptr<PlayerState> _player;
  std::unique_ptr<HeroManager> _heroes;
  std::unique_ptr<ShopController> _shop;
  std::unique_ptr<CombatController> _driver;
  std::unique_ptr<AbilityEngine> _abilities;
  std::unique_ptr<GameManager> _match;
  std::unique_ptr<CombatBotScreen> _bot_screen;
  std::unique_ptr<PhaseFlowDuelBots> _duel_bots;
  std::unique_ptr<PhaseFlowNotices> _notices;
  std::unique_ptr<PhaseFlowPresentation> _presentation;
  std::unique_ptr<PhaseFlowShopScreen> _shop_screen;
  std::unique_ptr<PhaseFlowAbilityScreen> _ability_screen;
  std::unique_ptr<MemoryCombatBoard> _idle_board;
  MatchLinksPtr _links;
  QPointer<FrameClock> _frames;
  class OnlinePrompts;
  std::unique_ptr<OnlinePrompts> _prompts;
  std::unique_ptr<OnlineBuyChannel> _online;
  const CardDatabase* _cards = nullptr;
  class ScreenHooks;
  std::unique_ptr<ScreenHooks> _screen_hooks;  // what _card_hooks and _drop_links point at
  CardHooksScope _card_hooks;
  DropZoneLinksScope _drop_links;

  MatchSounds* _sounds = nullptr;
  MatchToasts* _toasts = nullptr;
  MatchEffects* _effects = nullptr;
  ResultsScreen* _results = nullptr;
  CampaignResults* _campaign = nullptr;
  GameOverListener* _game_over = nullptr;
  MusicVariants* _music_variants = nullptr;
  TutorialState* _tutorial_state = nullptr;
  LaunchSummary* _launch = nullptr;
  // The driver's clock and the mutation picks every match screen made here reads.
  std::unique_ptr<PhaseFlowScreenParts> _screen_parts;

  CardServices _card_services;
  QPointer<GameBoard> _board;
  PhaseFlowBoard* _screen_board = nullptr;  // owned by the board's holder
  QPointer<CombatTargeting> _targeting;
  QPointer<CombatView> _view;
  QPointer<CardUI> _tap_selected;
};
