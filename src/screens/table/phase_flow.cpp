/*
 * Keeps the board in step with the match and turns the player's button presses into match
 * commands. Signals from the bus, the player state and the shop come in, and the layout, buttons,
 * sounds, portraits and tavern cards are updated from them. start() makes the connections and then
 * runs the current phase through the same handler a signal would use. Presses go the other way: a
 * handler checks watch_only and the phase before it calls the shop, the player's links, the driver
 * or the match. Game over is latched once, blocks the input and shows the results after the last
 * blow has been presented.
 */
#include "screens/table/phase_flow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "model/data/faction_database.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_strike_anim.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/end_turn_button.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "screens/table/tavern_tool.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

namespace {

constexpr const char* FLOW_NAME = "PhaseFlow";

// Swallows every pointer event over the board while it exists.
class InputBlocker : public QWidget {
 public:
  // The parent must not be null: its size is read here and its resizes are followed, since no
  // layout manages the blocker. It paints nothing, so the board stays visible beneath it.
  explicit InputBlocker(QWidget* parent) : QWidget(parent) {
    setObjectName(PhaseFlow::BLOCKER_NAME);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }

 protected:
  // Accepting ends the event here; QWidget's default ignores it, and it would travel on to the
  // parent, the board.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

// Shows the outcome with a way back until the results screen stands here.
class GameOverStandIn : public QWidget {
 public:
  // Continue just calls leave. The layer neither hides nor deletes itself, so taking it off the
  // screen is up to whoever acts on that call.
  GameOverStandIn(QWidget* parent, bool victory, std::function<void()> leave) : QWidget(parent) {
    setObjectName("GameOverLayer");
    setGeometry(parent->rect());
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* title = new QLabel(victory ? card_t(this, "ui.result.victory", "Victory") : card_t(this, "ui.result.defeat", "Defeat"), this);
    title->setObjectName("GameOverTitle");
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(40);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(victory ? "color: #f2c94c;" : "color: #e05a4f;");
    layout->addWidget(title);
    auto* back = new QPushButton(card_t(this, "ui.result.continue", "Continue"), this);
    back->setObjectName("GameOverContinue");
    back->setFixedWidth(220);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(back, &QPushButton::clicked, this, [leave] {
      if (leave) leave();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 170));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

// The board becomes the QObject parent, so it owns the flow, and of() finds it among the board's
// direct children by its object name. Nothing is connected until start().
PhaseFlow::PhaseFlow(GameBoard* board, EventBus* bus, PlayerState* player, HeroManager* heroes, ShopController* shop,
                     CombatController* driver, GameManager* match)
    : QObject(board),
      _board(board),
      _bus(bus),
      _player(player),
      _heroes(heroes),
      _shop(shop),
      _driver(driver),
      _match(match) {
  setObjectName(FLOW_NAME);
}

PhaseFlow::~PhaseFlow() = default;

PhaseFlow* PhaseFlow::of(const GameBoard* board) {
  return board ? board->findChild<PhaseFlow*>(FLOW_NAME, Qt::FindDirectChildrenOnly) : nullptr;
}

bool PhaseFlow::watch_only() const { return CardMatchHooks::of(this).watch_only(); }

bool PhaseFlow::in_buy_phase() const { return _match && _match->current_phase() == MatchPhase::BUY; }

// The frame clock's wall time in whole milliseconds, rounded: 12.3456 seconds become 12346. The
// gold hold is measured with it.
qint64 PhaseFlow::now_msec() const {
  return qint64(std::llround(FrameClock::wall_of(FrameClock::of(this)).now_seconds() * 1000.0));
}

// Call this once per flow. Apart from the end turn button the connections are not unique, so a
// second call would run the handlers twice per press or signal, and a freeze would be toggled
// straight back.
void PhaseFlow::start() {
  if (!_board) return;
  wire_tools();
  ensure_end_turn_button();
  if (_bus) {
    connect(_bus, &EventBus::phase_changed, this, &PhaseFlow::_on_phase_changed);
    connect(_bus, &EventBus::gold_changed, this, [this](const std::string&, int) { _refresh_hud_economy(); });
    connect(_bus, &EventBus::tavern_economy_changed, this, [this](int, bool) { _refresh_hud_economy(); });
    connect(_bus, &EventBus::hero_selected, this, &PhaseFlow::_on_hero_selected);
    connect(_bus, &EventBus::combat_turn_changed, this, &PhaseFlow::_on_combat_turn_changed);
  }
  if (_player) {
    connect(_player, &PlayerState::game_over, this, &PhaseFlow::_on_game_over);
    connect(_player, &PlayerState::level_up, this, &PhaseFlow::_on_hero_level_up);
  }
  if (_shop) connect(_shop, &ShopController::rows_changed, this, &PhaseFlow::sync_shop_rows);
  // The signal for the current phase may have gone out before the connections above, so the phase
  // is applied by hand. Without a match the board gets the game over layout.
  _on_phase_changed(_match ? phase_value(_match->current_phase()) : phase_value(MatchPhase::GAME_OVER));
  // The phase handler fills the rows in the buy phase alone; this covers a start in another phase.
  sync_shop_rows();
}

// ---------------------------------------------------------------- widgets

void PhaseFlow::wire_tools() {
  connect(_board->reroll_button(), &QAbstractButton::clicked, this, &PhaseFlow::_on_reroll_pressed);
  connect(_board->upgrade_button(), &QAbstractButton::clicked, this, &PhaseFlow::_on_upgrade_pressed);
  connect(_board->freeze_button(), &QAbstractButton::clicked, this, &PhaseFlow::_on_freeze_pressed);
  connect(_board->blood_price_button(), &QAbstractButton::clicked, this, &PhaseFlow::_on_blood_price_pressed);
}

QAbstractButton* PhaseFlow::end_turn_button() const { return _end_turn.data(); }

void PhaseFlow::ensure_end_turn_button() {
  // The HUD's own button when it has one; else one on the HUD bar.
  _end_turn = _board->findChild<QAbstractButton*>("EndTurnButton");
  // The fallback button sits 16 px from the right edge of its host and is centred vertically. In a
  // bar of 1200 by 120 the 96 px button lands at 1088, 12; in a bar lower than the button the top
  // is held at 0.
  if (!_end_turn) {
    auto* button = new EndTurnButton(_board->hud_bar() ? _board->hud_bar() : _board.data());
    button->setObjectName("EndTurnButton");
    button->setText(card_t(this, "ui.board.end_turn", "End turn"));
    button->resize(96, 96);
    button->show();
    _end_turn = button;
    auto place = [button] {
      if (QWidget* host = button->parentWidget())
        button->move(host->width() - button->width() - 16, std::max(0, (host->height() - button->height()) / 2));
    };
    // The first placement waits for the event loop, when a pending layout can have given the host
    // its size. With the button as context the call is dropped if the button is gone by then.
    QTimer::singleShot(0, button, place);
    if (QWidget* host = button->parentWidget()) {
      struct Follow : QObject {
        std::function<void()> place;
        bool eventFilter(QObject*, QEvent* e) override {
          if (e->type() == QEvent::Resize) place();
          return false;
        }
      };
      // The filter is a child of the button and dies with it, so place does not outlive the button
      // it captured. It returns false, which leaves the resize to the host as well.
      auto* follow = new Follow;
      follow->setParent(button);
      follow->place = place;
      host->installEventFilter(follow);
    }
  }
  // The unique connection keeps a press from being handled twice if this method runs again and
  // finds the same button.
  connect(_end_turn, &QAbstractButton::clicked, this, &PhaseFlow::_on_end_turn_pressed, Qt::UniqueConnection);
}

void PhaseFlow::set_end_turn(bool enabled) {
  if (!_end_turn) return;
  _end_turn->setEnabled(enabled);
}

QLabel* PhaseFlow::gold_label() const {
  return _board ? _board->findChild<QLabel*>("GoldLabel") : nullptr;
}

QWidget* PhaseFlow::gold_anchor() const { return gold_label(); }

QWidget* PhaseFlow::tavern_anchor() const { return _board ? _board->findChild<QWidget*>("TavernTierLabel") : nullptr; }

// ---------------------------------------------------------------- phases

void PhaseFlow::_on_phase_changed(int new_phase) {
  if (!_board) return;
  // Deferred to the event loop so that cards placed by other direct handlers of the same signal
  // are already counted.
  QTimer::singleShot(0, this, [this] { _refresh_hero_factions(); });
  const bool draft = new_phase == phase_value(MatchPhase::HERO_SELECT);
  const bool buy = new_phase == phase_value(MatchPhase::BUY);
  const bool combat = new_phase == phase_value(MatchPhase::COMBAT);
  // Tells a new phase from a repeated signal. A repeat still renews the layout and buttons, but
  // does not count another buy phase or restart the music: BUY, BUY, COMBAT raises the index by
  // one and plays each tune once. A value other than the four tested below is not remembered.
  const bool entered = !_entered_phase || phase_value(*_entered_phase) != new_phase;
  if (draft || buy || combat || new_phase == phase_value(MatchPhase::GAME_OVER))
    _entered_phase = static_cast<MatchPhase>(new_phase);
  if (buy && entered) ++_buy_phase_index;
  // Strikes belong to a fight; leaving it (a reset, an ended match) lands any still flying.
  if (!combat) CardStrikeAnim::land_all(_board->window());
  // Rows, tools, background, draft and skill popups follow the phase on the board.
  _board->apply_phase_layout(new_phase);
  if (draft || buy || combat) {
    const bool watching = watch_only();
    // In combat the button therefore starts disabled; _on_combat_turn_changed enables it when the
    // player's turn comes.
    set_end_turn(buy && !watching);
    if (buy) reset_card_combat_visuals();
    if (entered) {
      if (buy) _play_phase_audio("bgm_tavern", "sfx_phase_buy");
      if (combat) _play_phase_audio("bgm_combat", "sfx_phase_combat");
    }
  }
  if (buy) sync_shop_rows();
  _refresh_hud_economy();
}

// Plays the cue, then draws a music variant other than the one last played for the same key. If a
// was last out of a, b and c, the draw is between b and c; a sole variant may repeat, because the
// removal needs more than one. The asset manager is asked only when no variant source is set.
void PhaseFlow::_play_phase_audio(const std::string& music_key, const std::string& cue_key) {
  if (_sounds) _sounds->play_sfx(cue_key);
  auto last = _last_phase_track.find(music_key);
  const std::string avoid = last == _last_phase_track.end() ? "" : last->second;
  std::string pick;
  if (_music_variants) {
    // Interface randomness: which music variant plays never reaches a match outcome.
    std::vector<std::string> variants = _music_variants->music_variants(music_key);
    if (variants.size() > 1) variants.erase(std::remove(variants.begin(), variants.end(), avoid), variants.end());
    if (!variants.empty()) pick = variants[size_t(std::rand()) % variants.size()];
  } else if (UIAssetManager* assets = UIAssetManager::of(_board)) {
    pick = assets->random_variant_key(music_key, avoid);
  }
  if (pick.empty()) {
    if (_sounds) _sounds->play_music("");
    return;
  }
  // Remembered per music key, so the combat music in between does not make the tavern forget what
  // it played last.
  _last_phase_track[music_key] = pick;
  if (_sounds) _sounds->play_music(pick);
}

// Covers both sides' zones but skips cards without health left, which keep the look the fight gave
// them.
void PhaseFlow::reset_card_combat_visuals() {
  if (!_board) return;
  for (CardDropZone* zone : {_board->player_zone, _board->enemy_zone})
    for (CardUI* c : zone->get_placed_cards())
      if (c->health > 0) c->reset_combat_visuals();
}

// ---------------------------------------------------------------- end turn

void PhaseFlow::_on_end_turn_pressed() {
  if (watch_only() || !_match) return;
  // In a fight a press ends just the local turn. An empty return counts as accepted and disables
  // the button; after any other the button stays usable for another try.
  if (_match->current_phase() == MatchPhase::COMBAT) {
    if (!_driver) return;
    if (_driver->end_local_turn().empty()) set_end_turn(false);
    return;
  }
  // If the player has already ended the buy turn, the press resumes it instead of ending it again.
  if (_match->has_local_player_ended_turn()) {
    _match->player_resume_buy_turn();
    return;
  }
  // Disabled before the call: should the phase change inside it, _on_phase_changed sets the button
  // for the new phase, and disabling it afterwards would override that.
  set_end_turn(false);
  _match->force_end_buy_phase();
}

void PhaseFlow::_on_combat_turn_changed(bool is_player_turn, int time_left) {
  (void)time_left;
  QTimer::singleShot(0, this, [this] { _refresh_hero_factions(); });
  // A turn signal that arrives outside the fight must not touch the button, whose state then
  // belongs to the phase handler.
  if (!_match || _match->current_phase() != MatchPhase::COMBAT) return;
  set_end_turn(!watch_only() && is_player_turn);
}

// ---------------------------------------------------------------- heroes

void PhaseFlow::_refresh_hero_factions() {
  if (!_board) return;
  _board->_refresh_tavern_headers();
  _board->player_hero_ui->set_faction(_board->player_faction);
  // The player's faction is held by the board, but the enemy's is worked out from its placed cards
  // by adding up stack counts per faction. Two A cards with stacks of 1 and one B card with a
  // stack of 3 give A 2 and B 3, so the portrait shows B.
  std::vector<std::pair<std::string, int>> counts;  // board order decides ties
  const FactionDatabase* factions = ContentScope::of(_board).factions;
  for (CardUI* c : _board->enemy_zone->get_placed_cards()) {
    if (!c->card_data) continue;
    const std::string f = factions ? factions->resolve_id(c->card_data->faction) : c->card_data->faction;
    if (f.empty()) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&f](const auto& p) { return p.first == f; });
    // A stack count of 0 or less still weighs as one card.
    if (it == counts.end()) counts.emplace_back(f, std::max(1, c->stack_count));
    else it->second += std::max(1, c->stack_count);
  }
  // max_element returns the first of equal maxima, and the vector keeps the order of first sight,
  // so a tie goes to the faction met first.
  const auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  // With no faction counted the portrait keeps the one it had.
  if (best != counts.end()) _board->enemy_hero_ui->set_faction(best->first);
}

void PhaseFlow::_on_hero_selected(bool is_player, const std::string& hero_id) {
  if (!_board || !_heroes) return;
  const std::optional<HeroData>& hero = is_player ? _heroes->player_hero : _heroes->enemy_hero;
  // The portrait is set up from the manager's data, so the signal is ignored unless its id matches
  // the hero stored there.
  if (!hero || hero->id != hero_id) return;
  HeroHUD* portrait = is_player ? _board->player_hero_ui : _board->enemy_hero_ui;
  portrait->setup(*hero);
}

// ---------------------------------------------------------------- tavern tools

void PhaseFlow::_on_reroll_pressed() {
  if (watch_only() || !in_buy_phase() || !_shop) return;
  if (!_shop->request_reroll(_board ? _board->player_faction : "")) return;
  _board->refresh_tool_displays();
  // By the next turn of the event loop, offers swapped in during the request have their widgets,
  // so the swirl plays on those and not on the cards they replaced.
  QTimer::singleShot(0, this, [this] { _play_on_shop_cards("reroll_swirl"); });
}

void PhaseFlow::_on_upgrade_pressed() {
  if (watch_only() || !in_buy_phase() || !_player) return;
  // In an online match the upgrade is just sent as an intent. Nothing is refreshed here; the HUD
  // follows with the gold and economy signals.
  if (_match && _match->is_online_match()) {
    _player->links().send_intent("upgrade", Dict::object());
    return;
  }
  // With neither a server nor a seat on the match model nothing happens, as in the shop.
  if (!_player->links().on_model()) return;
  // The seat's command counts the gold (a purse too small is its warning) and draws the offers.
  if (_player->links().seat_command("upgrade", Dict::object()).empty()) _refresh_hud_economy();
}

void PhaseFlow::_on_freeze_pressed() {
  if (watch_only() || !in_buy_phase() || !_shop || !_player) return;
  // Read before the toggle, because the frost effect belongs to freezing and not to thawing.
  const bool was_frozen = _player->is_shop_frozen();
  _shop->toggle_freeze();
  _board->refresh_tool_displays();
  if (!was_frozen) QTimer::singleShot(0, this, [this] { _play_on_shop_cards("frost"); });
}

void PhaseFlow::_on_blood_price_pressed() {
  // The refresh below runs even when the press is refused, so a button whose look changed with the
  // click is drawn from the real state again.
  if (!watch_only() && in_buy_phase() && _shop) _shop->toggle_blood_price();
  if (_board) _board->refresh_tool_displays();
}

void PhaseFlow::_play_on_shop_cards(const std::string& effect_id) {
  if (!_board || !_effects) return;
  QWidget* row = _board->shop_zone->parentWidget();
  // A hidden row gets no effects, and neither do hidden cards in a visible one. This is the row of
  // general offers; the racial row is not touched.
  if (row && !row->isVisible()) return;
  for (CardUI* c : _board->shop_zone->get_placed_cards())
    if (c->isVisible()) _effects->play_vfx(effect_id, c);
}

// ---------------------------------------------------------------- economy

void PhaseFlow::_refresh_hud_economy() {
  if (!_board) return;
  _board->refresh_tool_displays();
  // A negative upgrade quote is read as the top tier and disables the button. A quote of 0 does
  // not, and a lack of gold is not checked here either.
  const bool top = _player && _player->quotes().upgrade < 0;
  _board->upgrade_button()->setEnabled(in_buy_phase() && !top && !watch_only());
  // While a hold runs the label keeps its old number; the watcher in hold_gold_display refreshes
  // it when the hold ends.
  if (QLabel* gold = gold_label(); gold && _player && gold_hold_sec() <= 0.0)
    gold->setText(QString::number(_player->gold()));
}

void PhaseFlow::_on_hero_level_up(int new_level) {
  // Level changes outside an active match pass without an alert or sound.
  if (!_match || !_match->match_active()) return;
  const QString text = card_t(this, "ui.board.level_up", Dict{{"level", new_level}}, "Level {level}!");
  if (_toasts) _toasts->show_alert(text, 2.0);
  if (_sounds) _sounds->play_sfx("sfx_upgrade_tavern");
}

// Freezes the gold label for a while. Overlapping holds join to the latest end: 2 seconds from
// second 10 and 0.5 seconds from second 11 keep it frozen until second 12. A negative length
// counts as zero.
void PhaseFlow::hold_gold_display(double seconds) {
  const qint64 length = std::max<qint64>(0, qint64(std::llround(seconds * 1000.0)));
  const qint64 end = now_msec() + length;
  _gold_hold_until_msec = std::max(_gold_hold_until_msec, end);
  // The end of this hold is watched on the frame clock, so the test clock drives it.
  QPointer<PhaseFlow> self(this);
  // The slot has to disconnect itself, but its handle is known only after connect returns. The
  // shared pointer gives both sides one place for it.
  auto conn = std::make_shared<QMetaObject::Connection>();
  FrameClock* frames = FrameClock::of(_board);
  if (!frames) return;
  *conn = connect(frames, &FrameClock::ticked, this, [self, end, conn](double) {
    if (!self || self->now_msec() < end) return;
    QObject::disconnect(*conn);
    // A longer hold may have moved the end further out; then the value stays and that hold's own
    // watcher clears it. In the example above the watcher at 11.5 leaves the end at 12, and its
    // refresh does not change the label.
    if (self->_gold_hold_until_msec <= end) self->_gold_hold_until_msec = 0;
    self->_refresh_hud_economy();
  });
}

// With the end at 12000 and the clock at 11250 this gives 0.75. A hold whose end has passed gives
// 0 even before its watcher has cleared it.
double PhaseFlow::gold_hold_sec() const {
  if (_gold_hold_until_msec <= 0) return 0.0;
  return std::max<qint64>(0, _gold_hold_until_msec - now_msec()) / 1000.0;
}

// Returns the time left and then the limit. The empty result lets a caller tell a timer that is
// not running from one that has reached zero.
std::optional<std::pair<double, double>> PhaseFlow::action_clock() const {
  if (!_driver || !_driver->action_timer_running()) return std::nullopt;
  return std::pair{_driver->action_time_left(), _driver->action_time_limit()};
}

// ---------------------------------------------------------------- input

void PhaseFlow::set_input_blocked(bool blocked) {
  if (!_board) return;
  // After game over the input stays blocked until the board goes.
  if (!blocked && _game_over_shown) return;
  if (blocked) {
    // Blocking is a state and not a count: a second block changes nothing, and one release lifts
    // them all.
    if (_blocker) return;
    _blocker = new InputBlocker(_board);
    _blocker->show();
    _blocker->raise();
    return;
  }
  if (_blocker) {
    // Hidden at once, because the deferred deletion would leave it catching presses until the
    // event loop runs.
    _blocker->hide();
    _blocker->deleteLater();
    _blocker = nullptr;
  }
}

// ---------------------------------------------------------------- tavern rows

void PhaseFlow::sync_shop_rows() {
  sync_row(int(ShopRowKind::RACIAL));
  sync_row(int(ShopRowKind::GENERAL));
}

// Brings one row's widgets in line with the shop's offers and rebuilds just the slots that differ.
// The offer id is kept in the card's id: a slot showing offer_7 is left alone while offer 7 stands
// there, and gets a new card once its offer is 9.
void PhaseFlow::sync_row(int kind_value) {
  if (!_board || !_shop) return;
  const ShopRowKind kind = ShopRowKind(kind_value);
  CardDropZone* zone = kind == ShopRowKind::RACIAL ? _board->racial_zone : _board->shop_zone;
  const ShopRow& row = _shop->rows().row(kind);
  const std::vector<DropSlot*> slots = zone->get_slots();
  for (size_t i = 0; i < slots.size(); ++i) {
    CardUI* shown = slots[i]->card();
    const ShopOffer* offer = row.offer_at(int(i));
    // A hidden offer or one without a card counts as an empty slot, so a card shown there is
    // removed and not replaced.
    const bool wanted = offer && offer->card && !offer->hidden;
    const std::string key = wanted ? "offer_" + std::to_string(offer->offer_id) : "";
    if (shown && shown->id == key && !key.empty()) continue;
    if (shown) {
      // The old card leaves the row right away, before its successor is placed, while the deletion
      // waits for the event loop so that handlers still using it keep a valid object.
      shown->hide();
      shown->setParent(nullptr);
      shown->deleteLater();
    }
    if (!wanted) continue;
    auto* card = new CardUI;
    // The new card has no parent yet, so it is given the board's services explicitly before setup
    // runs.
    card->adopt_services_of(_board);
    card->setup(offer->card);
    // The next sync compares against this id; without it the card would be rebuilt every time. It
    // is set after setup so that it is the value that stays.
    card->id = key;
    zone->place_card_quietly(card, int(i));
    card->show();
  }
  if (_player && _player->is_shop_frozen()) _board->refresh_tool_displays();
}

// ---------------------------------------------------------------- game over

void PhaseFlow::_on_game_over(bool is_victory) {
  // The latch drops a repeated game_over signal, so the campaign result is recorded at most once.
  // A spectator's flow returns before setting it.
  if (watch_only() || _game_over_shown || !_board) return;
  _game_over_shown = true;
  // The match is over now: nothing the player does may reach it while the last blow plays.
  set_input_blocked(true);
  // The campaign keeps its result even when the board goes while the last blow plays.
  const MatchConfig& config = _match ? _match->last_match_config() : MatchConfig{};
  if (config.is_campaign_combat && _campaign) _campaign->record_combat_result(is_victory, config.campaign_hero);
  // The board may be closed while the last blow plays, so the callback holds guarded pointers. If
  // the board is gone or hidden by then, no results are shown.
  QPointer<PhaseFlow> self(this);
  QPointer<GameBoard> board(_board);
  if (_driver && _driver->is_presenting()) {
    _driver->await_presentation_end(FINAL_BLOW_MAX_SEC, [self, board, is_victory] {
      if (!self || !board || !board->isVisible()) return;
      self->_finish_game_over(is_victory);
    });
    return;
  }
  _finish_game_over(is_victory);
}

void PhaseFlow::_finish_game_over(bool is_victory) {
  if (_driver) _driver->abort_combat();
  // The aborted fight plays no more frames for the board: a striker still in
  // the air is put back in its slot now, not left lifted under the results.
  if (_board) CardStrikeAnim::land_all(_board->window());
  set_input_blocked(true);
  // The winner's number goes first and the loser's second, with 1 for the local player: a victory
  // passes 1, 2 and a defeat 2, 1.
  if (_game_over) _game_over->on_game_over(is_victory ? 1 : 2, is_victory ? 2 : 1);
  if (_sounds) _sounds->play_sfx(is_victory ? "sfx_victory" : "sfx_defeat");
  if (_results) {
    _results->show_results(_board, is_victory);
  } else {
    QPointer<EventBus> bus(_bus);
    auto* layer = new GameOverStandIn(_board, is_victory, [bus] {
      if (bus) Q_EMIT bus->match_ended();
    });
    layer->show();
    layer->raise();
  }
}
