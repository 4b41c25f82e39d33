// The match screen: its parts, the phase states of those parts, the tool
// displays and the backgrounds. The fit of zones and tools is in
// game_board_layout.cpp.
#include "screens/table/game_board.h"

#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/campaign/story_objectives_panel.h"
#include "screens/card/card_text.h"
#include "screens/table/frost_overlay.h"
#include "screens/table/hero_hud.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/phase_flow.h"
#include "screens/table/table_spotlight.h"
#include "screens/table/tavern_row_header.h"
#include "screens/table/tavern_tool.h"
#include "screens/theme/theme_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/event_bus.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

namespace {

// A plain container that lets presses through to what lies behind it.
QWidget* make_box(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  return w;
}

}  // namespace

// ---------------------------------------------------------------- construction

GameBoard::GameBoard(MatchScreenServices services, const CardServices& card_services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName("GameBoard");
  // Its cards and rows announce themselves, their clicks and spawned units on its hub.
  CardServices mine = card_services;
  // The match's bus, when there is one, replaces the bus in the local copy; the caller's
  // card_services stay unchanged. This and attach_to() come before _build(), so the parts built
  // there can already find the services on the board.
  if (_services.bus) mine.bus = _services.bus.data();
  mine.attach_to(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  _build();
}

GameBoard::~GameBoard() = default;

// Runs once, from the constructor. The rows are plain children of _stack without a Qt layout:
// phases show and hide them, and the fit moves and sizes them by hand.
void GameBoard::_build() {
  _background = new BoardBackground(this);
  _spotlight = new TableSpotlight(this);
  _spotlight->set_table(_background);
  _roster = new OpponentRosterBar(this);

  _stack = make_box(this, "BoardStack");
  auto make_zone = [this](QWidget* row, const char* name, CardDropZone::ZoneType type) {
    auto* z = new CardDropZone(row);
    z->setObjectName(name);
    z->set_zone_type(type);
    z->set_max_slots(BoardLayout::SLOT_COUNT);
    z->set_columns(CardDropZone::GRID_COLUMNS);
    return z;
  };
  _racial_row = make_box(_stack, "RacialRow");
  _racial_header = new TavernRowHeader(_racial_row);
  _racial_header->setObjectName("RacialRowHeader");
  racial_zone = make_zone(_racial_row, "racial_zone", CardDropZone::SHOP);
  // Both tavern rows are SHOP zones; row_kind is what tells them apart.
  racial_zone->row_kind = ShopRowKind::RACIAL;
  _general_row = make_box(_stack, "GeneralRow");
  _general_header = new TavernRowHeader(_general_row);
  _general_header->setObjectName("GeneralRowHeader");
  shop_zone = make_zone(_general_row, "shop_zone", CardDropZone::SHOP);
  shop_zone->row_kind = ShopRowKind::GENERAL;
  _enemy_row = make_box(_stack, "EnemyRow");
  enemy_hero_ui = new HeroHUD(_services, _enemy_row);
  enemy_hero_ui->setObjectName("EnemyHeroUI");
  enemy_hero_ui->is_player_side = false;
  enemy_zone = make_zone(_enemy_row, "enemy_zone", CardDropZone::ENEMY_BOARD);
  _spacer = make_box(_stack, "BattlefieldSpacer");
  _player_row = make_box(_stack, "PlayerRow");
  player_hero_ui = new HeroHUD(_services, _player_row);
  player_hero_ui->setObjectName("PlayerHeroUI");
  player_hero_ui->is_player_side = true;
  player_zone = make_zone(_player_row, "player_zone", CardDropZone::PLAYER_BOARD);
  for (CardDropZone* z : {racial_zone, shop_zone, enemy_zone, player_zone}) {
    // A starting size only. The first valid fit replaces it, while a fit that is not valid leaves
    // the zones as they are.
    z->apply_slot_size({BoardLayout::DESIGN_SLOT_W, BoardLayout::DESIGN_SLOT_H}, BoardLayout::DESIGN_SLOT_GAP);
  }
  // The board starts with its tavern look; apply_phase_layout() brings the enemy row and portrait
  // in for combat.
  _enemy_row->hide();
  enemy_hero_ui->hide();

  _tavern_controls = make_box(this, "TavernSideControls");
  _reroll = new TavernTool("reroll", _tavern_controls);
  _reroll->setObjectName("RerollButton");
  _upgrade = new TavernTool("upgrade", _tavern_controls);
  _upgrade->setObjectName("UpgradeButton");
  _freeze = new TavernTool("freeze", _tavern_controls);
  _freeze->setObjectName("FreezeShopButton");
  // A child of the board and not of _tavern_controls, because the fit places it on its own, above
  // the tool column or below it.
  _blood = new QPushButton(this);
  _blood->setObjectName("BloodPriceButton");
  _blood->setCheckable(true);
  // Without focus a click on the toggle does not take the keyboard away from the widget that has
  // it.
  _blood->setFocusPolicy(Qt::NoFocus);
  use_body_font(_blood);
  _blood->setStyleSheet("QPushButton { color: #d8323c; } QPushButton:checked { color: #ffd6dc; }");
  _blood->hide();

  _hud = new MatchHUD(this);
  _build_popups();

  // Drawing order: later siblings stand above earlier ones.
  _tavern_controls->raise();
  _blood->raise();
  _hud->raise();
  // Made after the raises above, so it starts out on top of the tools and the HUD.
  overlays = new MatchOverlays(this);
  // The first fit waits for the event loop, when the board may already have its real size. With
  // this as the context object, the call is dropped if the board is deleted first.
  QTimer::singleShot(0, this, [this] { _on_board_resized(); });
}

// _hud is kept as a plain QWidget, but _build() stores a MatchHUD in it, which is what makes the
// static cast valid.
MatchHUD* GameBoard::match_hud() const { return static_cast<MatchHUD*>(_hud); }

void GameBoard::_toggle_pause_menu() {
  if (overlays) overlays->_toggle_pause_menu();
}

void GameBoard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again each time the board is hidden and shown; _entered lets the entry work
  // run for the first one only.
  if (!_entered) _enter_tree();
}

void GameBoard::_enter_tree() {
  _entered = true;
  // The board registers itself at its first show, so set_match() has to be called before that for
  // the match to hear of it here.
  if (_match) _match->register_game_board(this);
  // A member function, not a lambda: Qt can only keep a connection unique by
  // comparing its slot, so a board that enters the tree again is not connected twice.
  if (UIAssetManager* assets = UIAssetManager::of(this))
    connect(assets, &UIAssetManager::assets_updated, this, &GameBoard::_on_assets_updated, Qt::UniqueConnection);
  apply_phase_layout(current_phase());
}

void GameBoard::_on_assets_updated() { _apply_background_for_phase(current_phase()); }

QWidget* GameBoard::gold_anchor() const {
  const PhaseFlow* flow = PhaseFlow::of(this);
  return flow ? flow->gold_anchor() : nullptr;
}

QWidget* GameBoard::tavern_anchor() const {
  const PhaseFlow* flow = PhaseFlow::of(this);
  return flow ? flow->tavern_anchor() : nullptr;
}

double GameBoard::gold_hold_sec() const {
  const PhaseFlow* flow = PhaseFlow::of(this);
  return flow ? flow->gold_hold_sec() : 0.0;
}

int GameBoard::current_phase() const {
  // The match is asked first; a board without one, such as a local duel, takes the phase from the
  // card hooks.
  if (_match) return _match->current_phase();
  return CardMatchHooks::of(this).phase();
}

bool GameBoard::_touch() const { return CardMatchHooks::of(this).touch_ui(); }
bool GameBoard::story_tavern() const { return _story && _story->is_story_tavern(); }
bool GameBoard::story_battle() const { return _story && _story->is_story_battle(); }
int GameBoard::story_tavern_round_gold() const { return story_tavern() ? _story->story_tavern_round_gold() : -1; }

void GameBoard::show_story_objectives(const std::vector<ObjectiveLine>& lines) {
  // An empty list does not build a panel that has nothing to show. If the panel exists, the empty
  // list is still passed on to it.
  if (lines.empty() && !_objectives) return;
  if (!_objectives) {
    _objectives = new StoryObjectivesPanel(card_t(this, "ui.story_battle.title", "Objectives"), this);
    // The first objectives come as the story battle begins, before its first
    // phase: the rows take the battle's layout now.
    apply_phase_layout(current_phase());
  }
  _objectives->show_lines(lines);
  // Placed after the lines are set, because the panel's size, and so its left edge, can depend on
  // them.
  place_story_objectives();
}

void GameBoard::place_story_objectives() {
  if (!_objectives) return;
  // The fit comes before the move, since x is derived from the fitted width: a 1280 px board and a
  // 300 px panel give 1280 - 300 - 24 = 956. On a board too narrow for that, x stops at 0.
  _objectives->fit();
  // Near the top right corner, under the menu button.
  _objectives->move(std::max(0, width() - _objectives->width() - 24), 84);
  // Over the board, but under the results once they cover it.
  if (QWidget* results = findChild<QWidget*>(RESULTS_LAYER_NAME, Qt::FindDirectChildrenOnly))
    _objectives->stackUnder(results);
  else
    _objectives->raise();
}
bool GameBoard::watching() const { return CardMatchHooks::of(this).watch_only(); }

QWidget* GameBoard::member(const std::string& name) const {
  QWidget* w = nullptr;
  if (name == "racial_zone") w = racial_zone;
  else if (name == "shop_zone") w = shop_zone;
  else if (name == "player_zone") w = player_zone;
  else if (name == "enemy_zone") w = enemy_zone;
  else if (name == "player_hero_ui") w = player_hero_ui;
  else if (name == "enemy_hero_ui") w = enemy_hero_ui;
  else if (name == "skill_tree_ui") w = skill_tree_ui;
  else if (name == "_tavern_controls") w = _tavern_controls;
  else if (name == "active_slot_1") {
    if (auto* slots = findChild<HeroSkillSlots*>()) w = slots->active_slot_1;
  } else {
    // The HUD's parts go by their widget names.
    static const std::pair<const char*, const char*> HUD_PARTS[] = {
        {"skill_tree_button", "SkillTreeButton"}, {"_economy_label", "HudCenter"},
        {"phase_timer_label", "PhaseTimerLabel"}, {"end_turn_button", "EndTurnButton"},
        {"_xp_bar", "LevelXPBar"}};
    // A name missing from the table is searched for as a widget's object name unchanged, so a part
    // can also be reached by its object name.
    std::string object_name = name;
    for (const auto& [member_name, widget_name] : HUD_PARTS)
      if (name == member_name) object_name = widget_name;
    w = findChild<QWidget*>(QString::fromStdString(object_name));
  }
  // isVisible() is also false when a parent is hidden, so a zone in a hidden row comes back as
  // nullptr.
  return w && w->isVisible() ? w : nullptr;
}

void GameBoard::set_bottom_reserve(int px) {
  px = std::max(0, px);
  // An unchanged reserve returns early and saves a full refit.
  if (px == _bottom_reserve) return;
  _bottom_reserve = px;
  _on_board_resized();
}

void GameBoard::set_hud_height(int px) {
  _hud_height = std::max(BoardLayout::HUD_HEIGHT, px);
  _on_board_resized();
}

void GameBoard::use_body_font(QPushButton* button) {
  ThemeManager* themes = ThemeManager::of(button);
  if (!button || !themes || !themes->game_theme()) return;
  if (auto f = themes->game_theme()->font("Button")) button->setFont(f->to_qfont(UITokens::FONT_BUTTON));
}

// ---------------------------------------------------------------- phases

void GameBoard::apply_phase_layout(int phase) {
  bool draft = phase == phase_value(MatchPhase::HERO_SELECT);
  bool buy = phase == phase_value(MatchPhase::BUY);
  bool story = story_tavern();
  // A story battle without its tavern has no shop: the boards stay as in the fight.
  bool combat = phase == phase_value(MatchPhase::COMBAT) || (story_battle() && !story);
  bool watching = this->watching();
  if (_roster) _roster->refresh();
  // In a normal buy phase both tavern rows and the tools show. A story tavern keeps just the
  // racial row. Combat hides all of these and shows the enemy row with its portrait.
  _racial_row->setVisible(!combat);
  _general_row->setVisible(!combat && !story);
  _tavern_controls->setVisible(!combat && !story);
  _enemy_row->setVisible(combat);
  enemy_hero_ui->setVisible(combat);
  _reroll->setEnabled(buy && !watching && !story);
  _freeze->setEnabled(buy && !watching && !story);
  PlayerState* ps = _services.player.data();
  // A negative upgrade price means the top tier is reached, the same reading as in
  // refresh_tool_displays(). Without a player the tier does not block the button.
  bool below_top = !ps || ps->quotes().upgrade >= 0;
  _upgrade->setEnabled(buy && below_top && !watching && !story);
  // The toggle needs a player who has a blood price skill, and shows only in the buy phase and not
  // while watching.
  bool blood = ps && buy && !watching && !ps->get_blood_price_skill().empty();
  _blood->setVisible(blood);
  (void)draft;
  // The game-over phase keeps the background of the phase before it. _apply_background_for_phase()
  // tests for it again because _on_assets_updated() calls it directly.
  if (phase != phase_value(MatchPhase::GAME_OVER)) _apply_background_for_phase(phase);
  if (!combat) _refresh_tavern_headers();
  // Has to follow the state changes above: it lights the upgrade tool only if that is enabled, and
  // updates the blood price button only if that is visible.
  refresh_tool_displays();
  _apply_popup_phase(phase);
  // The refit waits for the event loop, so several phase changes within one event are all applied
  // before the rows are measured.
  QTimer::singleShot(0, this, [this] { _on_board_resized(); });
}

void GameBoard::_apply_background_for_phase(int phase) {
  if (phase == phase_value(MatchPhase::GAME_OVER)) return;
  // The phase alone decides the picture and the spotlight here; the story battle rule of
  // apply_phase_layout() is not applied.
  bool combat = phase == phase_value(MatchPhase::COMBAT);
  _spotlight->set_combat(combat);
  const char* key = combat ? "bg_combat" : "bg_tavern";
  // Stays a null image when there is no asset manager, no path for the key or no texture. The fill
  // colour is passed along in each case.
  QImage picture;
  if (UIAssetManager* assets = UIAssetManager::of(this)) {
    auto it = assets->asset_paths.find(key);
    if (it != assets->asset_paths.end() && !it->second.empty()) {
      if (auto tex = assets->get_texture(key)) picture = *tex;
    }
  }
  _background->set_picture(picture, combat ? COMBAT_FILL : TAVERN_FILL);
}

void GameBoard::_refresh_tavern_headers() {
  bool story = story_tavern();
  _racial_header->show_faction(player_faction);
  _general_header->show_general();
  _racial_header->set_visible_content(!story);
  _general_header->set_visible_content(!story);
}

// ---------------------------------------------------------------- tools

QString GameBoard::roman(int tier) {
  // Tier 4 reads numerals[3], "IV". The two checks keep the index within the table: 0 and below
  // give "0", and 12 gives "X".
  static const char* numerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
  if (tier <= 0) return "0";
  if (tier > 10) return "X";
  return numerals[tier - 1];
}

QString GameBoard::_tool_tip(const QString& text, const QString& key) const {
  // With the key "R" a tip reads "Reroll for 1  [R]"; on a touch screen the key is left out.
  return _touch() ? text : text + "  [" + key + "]";
}

// Brings the tools in line with the player's state. It runs on phase changes and also at the end
// of each fit, because the fit decides whether captions have room.
void GameBoard::refresh_tool_displays() {
  PlayerState* ps = _services.player.data();
  // One tool answers for all three, since _sync_tavern_button_size() gives them the same caption
  // setting.
  bool captions = _reroll->caption_visible();
  bool touch = _touch();
  // The seat's own prices: a seat on the model answers, online the server's view brings them.
  const SeatQuotes quotes = ps ? ps->quotes() : SeatQuotes{};
  int reroll_cost = quotes.reroll;
  _reroll->set_caption(captions ? card_t(this, "ui.table.reroll", "Reroll") : QString());
  _reroll->set_badge(QString::number(reroll_cost));
  _reroll->set_key_hint(touch ? QString() : "R");
  _reroll->setToolTip(_tool_tip(card_t(this, "ui.board.reroll_hint", Dict{{"cost", reroll_cost}}, "Reroll for {cost}"), "R"));

  // Without a player the tools show tier 1 and the default quotes.
  int tier = ps ? ps->tavern_tier() : 1;
  int top = quotes.top_tier;
  int cost = quotes.upgrade;
  bool at_top = cost < 0;
  // At tier 2 the caption reads "II > III"; a negative cost switches it to the top tier text.
  QString up_caption = at_top ? card_t(this, "ui.table.upgrade_max", "Top tier")
                              : card_t(this, "ui.table.upgrade_to",
                                       Dict{{"from", roman(tier).toStdString()}, {"to", roman(tier + 1).toStdString()}},
                                       "{from} > {to}");
  _upgrade->set_caption(captions ? up_caption : QString());
  // No price is shown at the top tier, where the cost is negative, or without a player.
  _upgrade->set_badge(at_top || !ps ? QString() : QString::number(cost));
  _upgrade->set_key_hint(touch ? QString() : "U");
  // Lit when the upgrade can be bought now: with a cost of 5, a player with 5 gold lights it and
  // one with 4 does not.
  _upgrade->set_lit(!at_top && _upgrade->isEnabled() && ps && ps->gold() >= cost);
  _upgrade->setToolTip(_tool_tip(
      card_t(this, "ui.board.upgrade_hint", Dict{{"cost", cost}, {"max", top}}, "Upgrade the tavern for {cost} (top {max})"),
      "U"));

  bool frozen = ps && ps->is_shop_frozen();
  _freeze->set_caption(captions ? (frozen ? card_t(this, "ui.table.unfreeze", "Unfreeze") : card_t(this, "ui.table.freeze", "Freeze"))
                                : QString());
  _freeze->set_frozen(frozen);
  _freeze->set_key_hint(touch ? QString() : "F");
  _freeze->setToolTip(_tool_tip(frozen ? card_t(this, "ui.board.unfreeze_hint", "Unfreeze the tavern")
                                       : card_t(this, "ui.board.freeze_hint", "Keep these offers for the next round"),
                                "F"));
  if (ps && _blood->isVisible()) {
    int left = ps->blood_price_left();
    _blood->setText(card_t(this, "ui.board.blood_price", Dict{{"left", left}}, "Blood price ({left})"));
    _blood->setEnabled(left > 0);
    // A click flips a checkable button by itself, so the check mark is set again from the match.
    // With no uses left it is cleared even if the match still reports it as armed.
    _blood->setChecked(left > 0 && _match && _match->blood_price_armed());
  }
  // Deferred so that cards put in the row later in the same event are found too.
  QTimer::singleShot(0, this, [this] { _refresh_frost_overlays(); });
}

// Only adds frost. Nothing is removed here on a thaw, because each overlay watches the state
// through the function it is given.
void GameBoard::_refresh_frost_overlays() {
  PlayerState* ps = _services.player.data();
  if (!ps || !ps->is_shop_frozen() || !shop_zone) return;
  // The function lives on in the overlay and may outlast the player state. The QPointer then turns
  // null and the answer becomes "not frozen", so the overlay does not read a deleted object.
  QPointer<PlayerState> state(ps);
  for (CardUI* card : shop_zone->get_placed_cards()) {
    // This runs after each tool refresh, so a card that already carries an overlay is skipped;
    // otherwise frost would pile up on it.
    if (card->findChild<FrostOverlay*>("FrostOverlay", Qt::FindDirectChildrenOnly)) continue;
    new FrostOverlay(card, shop_zone, [state] { return state && state->is_shop_frozen(); });
  }
}
