#pragma once
// How the match screen follows the match: what each phase shows and enables
// with its music and cue, the end-turn press and the end-turn button through
// the combat turns, the portraits' heroes and factions, the tavern tools'
// actions, the economy refresh and the hold of the gold label while a coin
// flies, the input blocker, the tavern rows drawn from the shop's model and
// the hand-off to the results at game over.
//
// One PhaseFlow per GameBoard, its child; it reaches the match services
// given at construction and everything outside them (sound, toasts, the
// campaign, the results screen) through the interfaces it is given; each
// one missing is a feature this program does not have.
#include <QObject>
#include <QPointer>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/match/match_phase.h"
#include "screens/table/match_feedback.h"
#include "screens/table/match_hud_sources.h"

class CardUI;
class CombatController;
class EventBus;
class GameBoard;
class GameManager;
class HeroManager;
class PlayerState;
class QAbstractButton;
class QLabel;
class QWidget;
class ShopController;

// The variants of a music key that have files (the key itself first). Test
// seam: without one the flow asks the window's UI assets.
struct MusicVariants {
  virtual ~MusicVariants() = default;
  virtual std::vector<std::string> music_variants(const std::string& key) = 0;
};

// The campaign's record of a combat it sent the player into
// (CampaignState.record_combat_result).
struct CampaignResults {
  virtual ~CampaignResults() = default;
  virtual void record_combat_result(bool won, const std::string& hero_id) = 0;
};

// The event hub's ON_GAME_OVER (winner id, loser id); nothing in the program listens yet.
struct GameOverListener {
  virtual ~GameOverListener() = default;
  virtual void on_game_over(int winner, int loser) = 0;
};

// Opens the results screen on the board's layer; without it the match ends
// through a plain stand-in.
struct ResultsScreen {
  virtual ~ResultsScreen() = default;
  virtual void show_results(GameBoard* board, bool victory) = 0;
};

class PhaseFlow : public QObject, public MatchHudFlow {
  Q_OBJECT
 public:
  static constexpr double FINAL_BLOW_MAX_SEC = 6.0;
  static constexpr const char* BLOCKER_NAME = "PhaseFxInputBlocker";

  PhaseFlow(GameBoard* board, EventBus* bus, PlayerState* player, HeroManager* heroes, ShopController* shop,
            CombatController* driver, GameManager* match);
  ~PhaseFlow() override;

  static PhaseFlow* of(const GameBoard* board);

  void set_sounds(MatchSounds* sounds) { _sounds = sounds; }
  void set_music_variants(MusicVariants* variants) { _music_variants = variants; }
  void set_toasts(MatchToasts* toasts) { _toasts = toasts; }
  void set_effects(MatchEffects* effects) { _effects = effects; }
  void set_campaign(CampaignResults* campaign) { _campaign = campaign; }
  void set_game_over_listener(GameOverListener* listener) { _game_over = listener; }
  void set_results_screen(ResultsScreen* results) { _results = results; }

  // Connects the signals and runs the phase switch for the current phase.
  void start();

  // ---- operations of the screen
  void _on_phase_changed(int new_phase);
  void _on_end_turn_pressed();
  void _on_combat_turn_changed(bool is_player_turn, int time_left);
  void _on_hero_selected(bool is_player, const std::string& hero_id);
  void _on_reroll_pressed();
  void _on_upgrade_pressed();
  void _on_freeze_pressed();
  void _on_blood_price_pressed();
  void _on_hero_level_up(int new_level);
  void _on_game_over(bool is_victory);
  void _refresh_hud_economy();
  void _refresh_hero_factions();
  void reset_card_combat_visuals();
  void set_input_blocked(bool blocked);
  bool input_blocked() const override { return _blocker != nullptr; }
  void hold_gold_display(double seconds);
  double gold_hold_sec() const;
  QWidget* gold_anchor() const;
  QWidget* tavern_anchor() const;
  // Redraws both tavern rows from the shop's model.
  void sync_shop_rows();

  // ---- observations
  int buy_phase_index() const { return _buy_phase_index; }
  bool game_over_shown() const override { return _game_over_shown; }
  // What the HUD reads of the flow: the gold hold and the driver's action clock.
  bool gold_held() const override { return gold_hold_sec() > 0.0; }
  std::optional<std::pair<double, double>> action_clock() const override;
  const std::map<std::string, std::string>& last_phase_track() const { return _last_phase_track; }
  QAbstractButton* end_turn_button() const;
  QLabel* gold_label() const;

 private:
  bool watch_only() const;
  bool in_buy_phase() const;
  qint64 now_msec() const;
  void _play_phase_audio(const std::string& music_key, const std::string& cue_key);
  void _play_on_shop_cards(const std::string& effect_id);
  void _finish_game_over(bool is_victory);
  void ensure_end_turn_button();
  void set_end_turn(bool enabled);
  void sync_row(int kind);
  void wire_tools();

  QPointer<GameBoard> _board;
  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  QPointer<HeroManager> _heroes;
  QPointer<ShopController> _shop;
  QPointer<CombatController> _driver;
  QPointer<GameManager> _match;
  MatchSounds* _sounds = nullptr;
  MusicVariants* _music_variants = nullptr;
  MatchToasts* _toasts = nullptr;
  MatchEffects* _effects = nullptr;
  CampaignResults* _campaign = nullptr;
  GameOverListener* _game_over = nullptr;
  ResultsScreen* _results = nullptr;

  qint64 _gold_hold_until_msec = 0;
  std::map<std::string, std::string> _last_phase_track;
  QPointer<QWidget> _blocker;
  int _buy_phase_index = 0;
  bool _game_over_shown = false;
  // The phase the screen last entered (none yet): an announcement of the same
  // phase again redraws without entering it twice. The match's phase is the
  // match manager's.
  std::optional<MatchPhase> _entered_phase;
  QPointer<QAbstractButton> _end_turn;
};
