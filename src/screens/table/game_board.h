#pragma once
// The screen of a match: the two tavern rows, the two boards with their hero
// portraits, the tavern tools and the layers above them. Other services reach
// its zones and portraits through the board the match flow holds; the
// tutorial coach finds its parts by member name (member()).
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <string>

#include "model/match/match_phase.h"
#include "screens/card/card_services.h"
#include "screens/table/board_layout.h"
#include "screens/table/game_board_links.h"
#include "screens/table/match_screen_services.h"
#include "screens/table/table_spotlight.h"

class CardDropZone;
class StoryObjectivesPanel;
struct ObjectiveLine;
class HeroHUD;
class MatchHUD;
class MatchOverlays;
class OpponentRosterBar;
class QPushButton;
class SkillTreeUI;
struct SkillUnlockGuard;
class TableSpotlight;
class TavernRowHeader;
class TavernTool;

class GameBoard : public QWidget {
  Q_OBJECT
 public:
  // The results layer's object name (GameOverScreen), which the objectives stay under.
  static constexpr const char* RESULTS_LAYER_NAME = "GameOverLayer";
  static inline const QColor TAVERN_FILL = QColor::fromRgbF(0.22f, 0.16f, 0.10f);
  static inline const QColor COMBAT_FILL = QColor::fromRgbF(0.08f, 0.07f, 0.12f);
  static constexpr int ROSTER_BAR_WIDTH = 176;

  // The board builds its bars, headers and cards before it is mounted, so it
  // gets the art they read here.
  explicit GameBoard(MatchScreenServices services = {}, const CardServices& card_services = {},
                     QWidget* parent = nullptr);
  ~GameBoard() override;

  // The match this screen shows (none: a local duel outside a match) and the story tavern (none: not one).
  void set_match(BoardMatch* match) { _match = match; }
  void set_story_tavern(StoryTavern* tavern) { _story = tavern; }
  // The objectives panel near the top right corner, made on first need; an empty list hides it.
  void show_story_objectives(const std::vector<ObjectiveLine>& lines);
  StoryObjectivesPanel* story_objectives() const { return _objectives; }
  void place_story_objectives();
  bool story_tavern() const;
  // A story battle: fixed boards, no shop but an optional story tavern, no skill tree.
  bool story_battle() const;
  // What the story tavern adds when it opens again, below 0 when it does not.
  int story_tavern_round_gold() const;
  // Only watching: the card hooks' online client says so.
  bool watching() const;
  // The match services this screen shows; its parts read them here.
  const MatchScreenServices& services() const { return _services; }

  // Public members.
  CardDropZone* racial_zone = nullptr;
  CardDropZone* shop_zone = nullptr;
  CardDropZone* enemy_zone = nullptr;
  CardDropZone* player_zone = nullptr;
  HeroHUD* enemy_hero_ui = nullptr;
  HeroHUD* player_hero_ui = nullptr;
  std::string player_faction = "Humans";
  // Overlays built by the parts that own them (drafts, skill tree, menu);
  // the skill tree and the menu when they first open, none until then.
  QPointer<QWidget> hero_draft_popup;
  QPointer<QWidget> mutation_draft_ui;
  QPointer<QWidget> skill_tree_ui;
  QPointer<QWidget> settings_menu;
  QPointer<QWidget> skill_pick_popup;

  // The skill tree, built the first time it is asked for (the player opens
  // it): until then the board carries none of its widgets.
  SkillTreeUI* skill_tree();
  // The guard each unlock in the tree asks first (the tutorial's), kept for
  // a tree not built yet; none: every unlock the points allow goes through.
  void set_skill_unlock_guard(const SkillUnlockGuard* guard);
  const SkillUnlockGuard* skill_unlock_guard() const { return _skill_guard; }

  // The hero draft, the skill tree and the skill offer (game_board_popups.cpp).
  QWidget* draft_overlay() const { return _draft_overlay; }
  void _show_hero_draft();
  void close_hero_draft();
  // The modal draft stays above whatever a part of the screen raised since.
  void _keep_draft_on_top();
  void _on_skill_tree_pressed();
  // Asks for a skill offer at the end of the frame (the conditions are checked then).
  void _request_skill_offer();
  bool _offer_skill_pick();
  // The match screen's keyboard shortcuts are off while one of these is visible.
  bool popups_block_shortcuts() const;

  // A part by its member name, or nullptr when missing or hidden (the coach skips those).
  QWidget* member(const std::string& name) const;

  // The HUD's current height (the HUD sets it; never below HUD_HEIGHT).
  void set_hud_height(int px);
  int hud_height() const { return _hud_height; }
  // Room kept free at the bottom for an overlay's bar (the replay's
  // controls): the hero strip and the rows stand above it.
  void set_bottom_reserve(int px);
  int bottom_reserve() const { return _bottom_reserve; }
  QWidget* hud_bar() const { return _hud; }
  // The bottom HUD and the overlays (menu, banners, pause); match_hud.h, match_overlays.h.
  MatchHUD* match_hud() const;
  MatchOverlays* overlays = nullptr;
  // The rail of participants at the left edge, with the results feed.
  OpponentRosterBar* roster() const { return _roster; }
  void _toggle_pause_menu();

  int current_phase() const;

 Q_SIGNALS:
  // The skill tree was just built (those who watch it hear of it here).
  void skill_tree_built(SkillTreeUI* tree);

 public:
  // The gold counter, the tavern tier numeral and the seconds the gold label
  // is still held, as the screen's phase flow keeps them (none without one).
  QWidget* gold_anchor() const;
  QWidget* tavern_anchor() const;
  double gold_hold_sec() const;
  // Shows the parts of this screen for a phase and re-fits (deferred).
  void apply_phase_layout(int phase);
  void _on_board_resized();
  void _sync_tavern_button_size();
  void _position_tavern_controls();
  void _apply_background_for_phase(int phase);
  // The asset table changed: the phase background is looked up again.
  void _on_assets_updated();
  void _refresh_tavern_headers();
  void refresh_tool_displays();
  void _refresh_frost_overlays();
  static void use_body_font(QPushButton* button);
  static QString roman(int tier);
  const BoardLayout::Fit& last_fit() const { return _fit; }
  TavernTool* reroll_button() const { return _reroll; }
  TavernTool* upgrade_button() const { return _upgrade; }
  TavernTool* freeze_button() const { return _freeze; }
  QPushButton* blood_price_button() const { return _blood; }
  QWidget* tavern_controls() const { return _tavern_controls; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _build();
  void _enter_tree();
  void _fit_zones_to_width();
  void _layout_rows();
  QString _tool_tip(const QString& text, const QString& key) const;
  bool _touch() const;
  void _build_popups();
  // The hold a popup puts on the offline buy clock while it is up.
  static constexpr const char* SKILL_OFFER_HOLD = "skill_offer";
  void _hold_buy_clock(const char* holder, bool on);
  void _apply_popup_phase(int phase);
  void _on_hero_selected(bool is_player, const std::string& hero_id);
  void _on_skill_points_changed(int points);

  bool _entered = false;
  bool _fitting = false;
  int _hud_height = BoardLayout::HUD_HEIGHT;
  int _bottom_reserve = 0;
  BoardLayout::Fit _fit;

  BoardBackground* _background = nullptr;
  TableSpotlight* _spotlight = nullptr;
  OpponentRosterBar* _roster = nullptr;
  QWidget* _stack = nullptr;
  QWidget* _racial_row = nullptr;
  QWidget* _general_row = nullptr;
  QWidget* _enemy_row = nullptr;
  QWidget* _player_row = nullptr;
  QWidget* _spacer = nullptr;
  TavernRowHeader* _racial_header = nullptr;
  TavernRowHeader* _general_header = nullptr;
  QWidget* _tavern_controls = nullptr;
  TavernTool* _reroll = nullptr;
  TavernTool* _upgrade = nullptr;
  TavernTool* _freeze = nullptr;
  QPushButton* _blood = nullptr;
  MatchScreenServices _services;
  BoardMatch* _match = nullptr;
  StoryTavern* _story = nullptr;
  StoryObjectivesPanel* _objectives = nullptr;
  QWidget* _hud = nullptr;
  QWidget* _draft_overlay = nullptr;
  QMetaObject::Connection _draft_on_top;
  int _popup_phase = -1;
  int _buy_phase_index = 0;
  int _skill_pick_dismissed_at = -1;  // the buy phase in which the offer was put off
  int _skill_points_seen = 0;
  const SkillUnlockGuard* _skill_guard = nullptr;
};
