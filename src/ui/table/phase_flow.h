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
// campaign, the results screen) through PhaseFlowLinks.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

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

struct PhaseFlowLinks {
  std::function<void(const std::string& asset_key)> play_sfx;
  // A music key; the flow picks the variant. "" stops the music.
  std::function<void(const std::string& asset_key)> play_music;
  // The variants of a music key that have files (the key itself first).
  std::function<std::vector<std::string>(const std::string& key)> music_variants;
  std::function<void(const QString& text, double seconds)> show_warning;
  std::function<void(const QString& text, double seconds)> show_alert;
  // CampaignState.record_combat_result (victory, campaign hero).
  std::function<void(bool won, const std::string& hero_id)> record_combat_result;
  // The event hub's ON_GAME_OVER (winner id, loser id).
  std::function<void(int winner, int loser)> on_game_over;
  // Opens the results screen on the board's layer; without it the match ends.
  std::function<void(GameBoard* board, bool victory)> show_results;
  // Plays an effect of the library on a widget (the effect player).
  std::function<void(const std::string& effect_id, QWidget* target)> play_vfx;
};

class PhaseFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr double FINAL_BLOW_MAX_SEC = 6.0;
  static constexpr const char* BLOCKER_NAME = "PhaseFxInputBlocker";

  PhaseFlow(GameBoard* board, EventBus* bus, PlayerState* player, HeroManager* heroes, ShopController* shop,
            CombatController* driver, GameManager* match);
  ~PhaseFlow() override;

  static PhaseFlow* of(const GameBoard* board);

  PhaseFlowLinks links;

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
  bool input_blocked() const { return _blocker != nullptr; }
  void hold_gold_display(double seconds);
  double gold_hold_sec() const;
  QWidget* gold_anchor() const;
  QWidget* tavern_anchor() const;
  // Redraws both tavern rows from the shop's model.
  void sync_shop_rows();

  // ---- observations
  int buy_phase_index() const { return _buy_phase_index; }
  bool game_over_shown() const { return _game_over_shown; }
  const std::map<std::string, std::string>& last_phase_track() const { return _last_phase_track; }
  QAbstractButton* end_turn_button() const;
  QLabel* gold_label() const;

 Q_SIGNALS:
  // The match over and its results handed on (after the game-over wait).
  void results_shown(bool victory);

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

  qint64 _gold_hold_until_msec = 0;
  std::map<std::string, std::string> _last_phase_track;
  QPointer<QWidget> _blocker;
  int _buy_phase_index = 0;
  bool _game_over_shown = false;
  int _phase = -1;
  QPointer<QAbstractButton> _end_turn;
};
