/*
 * Builds the services of a match once, then hangs every new match screen on them. The constructor
 * creates the services in dependency order and shares one links record among them; create_board
 * makes a GameBoard, the helpers that live with it and the view the driver plays on. Widgets call
 * back through the ScreenHooks object, which turns cards and zones into the row and slot numbers
 * the shop works with. When a board goes, its holder hands the driver back to the idle board, so a
 * screen can be replaced while the services stay. Content has to be given before an online client,
 * because set_online passes on the catalogue that use_content stored.
 */
#include "screens/table/phase_flow_services.h"

#include "screens/table/mutation_draft_ui.h"

#include <algorithm>
#include <optional>


#include "model/match/match_model.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_targeting.h"
#include "screens/table/combat_view.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/online_buy_channel.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/own_hero_confirm.h"
#include "screens/table/phase_flow_adapters.h"
#include "screens/table/phase_flow_board.h"
#include "screens/table/phase_flow_screen_links.h"
#include "screens/table/targeting_arrow.h"
#include "screens/table/tutorial_coach.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/match/ability_engine.h"
#include "services/match/combat_bot_screen.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/local_seat.h"
#include "services/match/match_stats.h"
#include "services/match/memory_combat_board.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"
#include "services/match/task_pool.h"

namespace {

// Owns the board's driver view; when the board goes, the driver falls back
// to the idle board so nothing points at freed widgets.
class BoardHolder : public QObject {
 public:
  BoardHolder(QObject* parent, PhaseFlowBoard* board, std::function<void()> gone)
      : QObject(parent), _board(board), _gone(std::move(gone)) {
    setObjectName("PhaseFlowBoardHolder");
  }
  // The callback runs before the delete, so the driver has already left this screen when the
  // PhaseFlowBoard is destroyed. Swapping the two would leave _screen_board pointing at freed
  // memory while the callback runs.
  ~BoardHolder() override {
    if (_gone) _gone();
    delete _board;
  }

 private:
  PhaseFlowBoard* _board;
  std::function<void()> _gone;
};

// Where a drop zone of the board lies for the shop's tap input.
std::optional<ShopController::Zone> shop_zone_of(const GameBoard* board, const CardDropZone* zone) {
  // The null test on zone matters for more than the caller: a board may lack a row, and a null
  // zone would then compare equal to that missing row and be reported as its place.
  if (!board || !zone) return std::nullopt;
  if (zone == board->racial_zone) return ShopController::Zone::RACIAL;
  if (zone == board->shop_zone) return ShopController::Zone::GENERAL;
  if (zone == board->player_zone) return ShopController::Zone::PLAYER_BOARD;
  if (zone == board->enemy_zone) return ShopController::Zone::ENEMY_BOARD;
  return std::nullopt;
}

// Where a card of the board lies for the shop's tap input; none outside the board's zones.
std::optional<ShopController::CardRef> shop_ref_of(const GameBoard* board, const CardUI* card) {
  if (!card || !board) return std::nullopt;
  // Finds the card by asking each row for its slot; a negative index means the row does not hold
  // it. The dereference below relies on this list naming the same four zones as shop_zone_of, so a
  // zone added here has to be added there too.
  for (CardDropZone* zone : {board->racial_zone, board->shop_zone, board->player_zone, board->enemy_zone}) {
    const int slot = zone ? zone->slot_index_of(card) : -1;
    if (slot >= 0) return ShopController::CardRef{*shop_zone_of(board, zone), slot};
  }
  return std::nullopt;
}

}  // namespace

// The driver's action clock held by the overlays of every match screen.
class PhaseFlowScreenParts : public ActionClockHold {
 public:
  explicit PhaseFlowScreenParts(CombatController* driver) : _driver(driver) {}
  void hold_action_clock(const std::string& holder, bool on) override {
    if (_driver) _driver->hold_clock(holder, on);
  }

 private:
  QPointer<CombatController> _driver;
};

PhaseFlowServices::PhaseFlowServices(FrameClock* frames, bool threaded_bots, QObject* parent)
    : QObject(parent), _frames(frames) {
  // The pool is chosen once here and handed to the driver below; the synchronous one lets a test
  // run without worker threads.
  if (threaded_bots) _pool = std::make_unique<ThreadTaskPool>();
  else _pool = std::make_unique<SyncTaskPool>();
  _links = std::make_shared<MatchLinks>();

  _bus = std::make_unique<EventBus>();
  _player = std::make_unique<PlayerState>(_bus.get());
  _heroes = std::make_unique<HeroManager>(_bus.get(), _player.get());
  // The player state and the hero manager need each other. The hero manager takes the player in
  // its constructor, so the way back has to be set afterwards.
  _player->set_hero_manager(_heroes.get());
  _shop = std::make_unique<ShopController>(_bus.get(), _player.get(), frames);
  _driver = std::make_unique<CombatController>(_bus.get(), _player.get(), _heroes.get(), frames);
  _abilities = std::make_unique<AbilityEngine>(_driver.get());
  _match = std::make_unique<GameManager>(_bus.get(), _player.get(), _heroes.get(), frames);
  _screen_parts = std::make_unique<PhaseFlowScreenParts>(_driver.get());
  // The match fills the shared record before the other services receive it. They all get the same
  // shared pointer, and set_online later writes into that same record.
  _match->fill_match_links(_links);
  _player->set_links(_links);
  _heroes->set_links(_links);
  _shop->set_links(_links);
  _driver->set_links(_links);
  _abilities->set_links(_links);
  _driver->set_task_pool(_pool.get());
  // Gives the driver a board before any screen exists. The same object takes over again in
  // on_board_gone, so it has to live as long as the driver may use it.
  _idle_board = std::make_unique<MemoryCombatBoard>();
  _driver->set_board(_idle_board.get());
  _bot_screen = std::make_unique<CombatBotScreen>(_driver.get());
  _match->wire_shop(_shop.get());
  _match->wire_combat_driver(_driver.get());
  _duel_bots = std::make_unique<PhaseFlowDuelBots>(_player.get(), _heroes.get(), frames, _bot_screen.get());
  _match->set_duel_bots(_duel_bots.get());
  LocalSeatServices seat;
  seat.shop = _shop.get();
  seat.driver = _driver.get();
  seat.abilities = _abilities.get();
  seat.frames = frames;
  _match->set_local_seat_services(seat);

  // The screen adapters take the whole service object, so they are made only after the services
  // above exist.
  _shop_screen = std::make_unique<PhaseFlowShopScreen>(*this);
  _shop->set_screen(_shop_screen.get());
  // The tap selection is lit as a friendly target until it is used or dropped.
  connect(_shop.get(), &ShopController::tap_selection_changed, this, &PhaseFlowServices::show_tap_selection);

  _notices = std::make_unique<PhaseFlowNotices>(*this);
  _match->set_notices(_notices.get());
  _presentation = std::make_unique<PhaseFlowPresentation>(*this);
  _driver->set_presentation(_presentation.get());

  _ability_screen = std::make_unique<PhaseFlowAbilityScreen>(*this);
  _abilities->set_screen(_ability_screen.get());
  // Fills the hook records before the first create_board call attaches them to a screen.
  wire_card_hooks();
}

// Lists the rows that exist on the shown board, racial before general. Without a board the list is
// empty, and a missing row is left out, so callers may use each zone without a null test.
std::vector<std::pair<CardDropZone*, ShopRowKind>> PhaseFlowServices::tavern_rows() const {
  std::vector<std::pair<CardDropZone*, ShopRowKind>> rows;
  if (!_board) return rows;
  if (_board->racial_zone) rows.emplace_back(_board->racial_zone, ShopRowKind::RACIAL);
  if (_board->shop_zone) rows.emplace_back(_board->shop_zone, ShopRowKind::GENERAL);
  return rows;
}

// The shop buys by row and slot, not by widget, so the card is looked up in the rows as they stand
// now. A card at index 1 of the general row becomes buy_card(GENERAL, 1, -1, chosen_slot). A card
// that is in neither row buys nothing.
void PhaseFlowServices::buy_shown_offer(CardUI* card, int chosen_slot) {
  if (!card) return;
  for (auto [zone, kind] : tavern_rows()) {
    const int slot = zone->slot_index_of(card);
    if (slot >= 0) {
      _shop->buy_card(kind, slot, -1, chosen_slot);
      return;
    }
  }
}

void PhaseFlowServices::show_tap_selection() {
  CardUI* selected = nullptr;
  // Without a selection or a board, selected stays null, and the code below then only puts out the
  // old light.
  if (const std::optional<ShopController::CardRef> ref = _shop->tap_selection(); ref && _board) {
    CardDropZone* zone = ref->zone == ShopController::Zone::RACIAL    ? _board->racial_zone
                         : ref->zone == ShopController::Zone::GENERAL ? _board->shop_zone
                                                                      : _board->player_zone;
    const std::vector<DropSlot*> slots = zone ? zone->get_slots() : std::vector<DropSlot*>{};
    // The slot number comes from the shop while the slots come from the widget, so it is checked
    // against the row: with 5 slots, index 4 is looked up and index 5 selects nothing.
    if (ref->slot >= 0 && ref->slot < int(slots.size())) selected = zone->get_card_in_slot(slots[size_t(ref->slot)]);
  }
  // Tapping the same card again skips this step and simply lights it once more. _tap_selected is a
  // QPointer, so a card deleted in the meantime reads as null and is not touched.
  if (_tap_selected && _tap_selected != selected) {
    _tap_selected->set_target_highlight(false);
    // A tap left the card counting as hovered; the pointer is long gone.
    _tap_selected->clear_stale_hover();
  }
  _tap_selected = selected;
  if (selected) selected->set_target_highlight(true, CardUI::FRIENDLY);
}

// Compares the key with the card's id and returns the first match on the player's row. An empty
// key is turned away up front, so it cannot match a card that has no id.
CardUI* PhaseFlowServices::player_card(const std::string& key) const {
  if (!_board || !_board->player_zone || key.empty()) return nullptr;
  for (CardUI* c : _board->player_zone->get_placed_cards())
    if (c->id == key) return c;
  return nullptr;
}

// The board goes first, because its holder calls on_board_gone, which still needs the driver and
// the idle board. The services follow by hand, since plain member destruction would free the
// adapters, the idle board and the hooks, all declared later, before the services that hold
// pointers to them.
PhaseFlowServices::~PhaseFlowServices() {
  if (_board) delete _board.data();
  _match.reset();
  _abilities.reset();
  _driver.reset();
  _shop.reset();
  _heroes.reset();
  _player.reset();
  _bus.reset();
}

PhaseFlow* PhaseFlowServices::flow() const { return PhaseFlow::of(_board.data()); }

void PhaseFlowServices::set_effects(MatchEffects* effects) {
  _effects = effects;
  // The other setters only store a pointer that the next create_board passes on; this one also
  // reaches a flow that is already running.
  if (PhaseFlow* shown = flow()) shown->set_effects(effects);
}

CombatTargeting* PhaseFlowServices::targeting() const { return _targeting.data(); }

CombatView* PhaseFlowServices::view() const { return _view.data(); }

// What the cards and drop zones of the screens made here ask of these
// services: the phase, the driver, the shop, the intents and the toasts.
class PhaseFlowServices::ScreenHooks : public CardMatchFlow, public CardShop, public CardIntents,
                                       public ZoneShop, public BuyPhaseTargets,
                                       public TargetingSounds, public OwnHeroQuestion {
 public:
  // One object answers for several interfaces, for every screen made by these services. It reads
  // the current board, toasts and sounds through _s on each call, so replacing them needs no new
  // wiring.
  explicit ScreenHooks(PhaseFlowServices* services) : _s(services) {}

  // CardMatchFlow
  int current_phase() const override { return _s->_match ? phase_value(_s->_match->current_phase()) : phase_value(MatchPhase::GAME_OVER); }
  bool is_combat_active() const override { return _s->_driver && _s->_driver->is_combat_active(); }
  QWidget* flight_host() const override { return _s->_board.data(); }
  void show_warning(const QString& text, double seconds) override {
    if (_s->_toasts) _s->_toasts->show_warning(text, seconds);
  }
  // CardShop
  bool has_tap_selection() const override { return _s->_shop && _s->_shop->has_tap_selection(); }
  // The -1 says that no ally was chosen; buy_item_onto below passes a real slot instead.
  void buy_card(CardUI* card) override { _s->buy_shown_offer(card, -1); }
  void tap_card(CardUI* card) override {
    // A card outside the four board zones has no reference and the tap is dropped.
    if (const std::optional<ShopController::CardRef> ref = shop_ref_of(_s->_board, card)) _s->_shop->tap_card(*ref);
  }
  // CardIntents
  bool sends_intents() const override { return _s->_links && _s->_links->sends_intents(); }
  int send_buy_intent(const std::string& intent, const Dict& args) override {
    // Gives -1 when there is no links record to send through.
    return _s->_links ? _s->_links->send_intent(intent, args) : -1;
  }
  // ZoneShop
  void buy_card(CardUI* card, CardDropZone* row, int preferred_slot) override {
    if (!_s->_board || !card || !row) return;
    // Any row other than the racial one counts as the general row, so callers should pass only
    // tavern rows here.
    const ShopRowKind kind = row == _s->_board->racial_zone ? ShopRowKind::RACIAL : ShopRowKind::GENERAL;
    _s->_shop->buy_card(kind, row->slot_index_of(card), preferred_slot);
  }
  void sell_card(CardUI*, int board_slot) override { _s->_shop->sell_card(board_slot); }
  int sell_price(int board_slot) const override {
    if (!_s->_player) return -1;
    const std::vector<int> sell = _s->_player->quotes().sell;
    // A slot without a quote gives -1: with three prices, slots 0 to 2 return theirs and slot 3
    // returns -1. The range test comes before the cast, which would turn a negative slot into a
    // huge index.
    return board_slot >= 0 && board_slot < static_cast<int>(sell.size()) ? sell[static_cast<size_t>(board_slot)] : -1;
  }
  std::optional<MoveAnswer> move_answer(int from, int to) const override {
    const LocalSeat* seat = _s->_match ? _s->_match->local_seat() : nullptr;
    // No answer is given unless there is a local seat and the links say the match runs on the
    // model. An empty optional means "not known here", which differs from an answer that says no
    // fusion.
    if (!seat || !_s->_links || !_s->_links->on_model()) return std::nullopt;
    const SeatPort& port = seat->port();
    MoveAnswer answer;
    // Asks the same move in two ways. The join with false tells whether the move would fuse and
    // into what; the check with true tells whether that form of the command is accepted. Neither
    // result is applied here, so asking during a drag leaves the match as it was.
    const MoveJoin join = port.move_join(from, to, false);
    if (join.error == MatchError::OK && join.kind == CommandKind::FUSE) answer.fused = join.fused;
    answer.fusion_taken = port.check(Command::move(port.seat(), from, to, true)) == MatchError::OK;
    return answer;
  }
  bool handle_zone_tap(CardDropZone* zone, const QPoint& position) override {
    if (!zone) return false;
    // False tells the caller that the tap was not used. A zone that is not one of the board's four
    // ends here; for the others the shop decides, given the slot under the pointer.
    const std::optional<ShopController::Zone> where = shop_zone_of(_s->_board, zone);
    if (!where) return false;
    return _s->_shop->handle_zone_tap(*where, zone->get_slot_index(zone->_get_slot_at(position)));
  }
  // BuyPhaseTargets
  bool restart_play_target(const std::string& key) override { return _s->_abilities->_maybe_start_play_target(key); }
  void buy_item_onto(CardUI* item, CardUI* ally) override {
    // The ally is passed on as its slot on the player's row, which becomes the chosen slot of the
    // purchase.
    if (_s->_board && ally) _s->buy_shown_offer(item, _s->_board->player_zone->slot_index_of(ally));
  }
  // TargetingSounds
  void play_sound(const std::string& file) override {
    if (_s->_sounds) _s->_sounds->play_sfx(file);
  }
  // OwnHeroQuestion: the question lives on the window; it goes with the match screen.
  void confirm_own_hero(int damage, std::function<void()> confirm, std::function<void()> cancel) override {
    GameBoard* board = _s->_board.data();
    if (!board) return;
    // The question may not open, hence the test. Making it the receiver of the connection means Qt
    // drops the link if the question closes first, so a later end of the board does not call into
    // a deleted widget.
    if (OwnHeroConfirm* q = OwnHeroConfirm::open_on(board, damage, std::move(confirm), std::move(cancel)))
      QObject::connect(board, &QObject::destroyed, q, &OwnHeroConfirm::cancel);
  }

 private:
  PhaseFlowServices* _s;
};

// Fills the two records that create_board attaches to each screen. They hold bare pointers to the
// one ScreenHooks object, which therefore has to outlive the screens using them.
void PhaseFlowServices::wire_card_hooks() {
  _screen_hooks = std::make_unique<ScreenHooks>(this);
  CardMatchHooks& hooks = _card_hooks.hooks;
  hooks.flow = _screen_hooks.get();
  hooks.shop = _screen_hooks.get();
  hooks.intents_out = _screen_hooks.get();
  DropZoneLinks& drops = _drop_links.hooks;
  drops.shop = _screen_hooks.get();
}

// Called from the holder's destructor, while the PhaseFlowBoard still exists but is about to be
// deleted. The bare _screen_board pointer would otherwise dangle, as it does not clear itself like
// the QPointers.
void PhaseFlowServices::on_board_gone() {
  _screen_board = nullptr;
  if (_driver) _driver->set_board(_idle_board.get());
}

void PhaseFlowServices::set_card_services(const CardServices& services) {
  _card_services = services;
  // The match reads the catalogue its screens show.
  if (services.content) use_content(services.content->refs);
}

// Gives all readers the same catalogues in one call; updating only some of them would let the shop
// and the match disagree about cards. The stored pointers own nothing, so the content must outlive
// its use here.
void PhaseFlowServices::use_content(const ContentRefs& content) {
  _cards = content.cards;
  _player->set_hero_database(content.heroes);
  _shop->set_card_database(content.cards);
  _shop->set_faction_database(content.factions);
  _shop->set_texts(content.i18n);
  _driver->set_card_database(content.cards);
  _driver->set_texts(content.i18n);
  _match->set_card_database(content.cards);
  _match->set_hero_database(content.heroes);
  _match->set_faction_database(content.factions);
  _match->set_texts(content.i18n);
}

// The draft and the aim a server's buy state asks for, on the shown board.
class PhaseFlowServices::OnlinePrompts : public BuySyncPrompts {
 public:
  explicit OnlinePrompts(PhaseFlowServices& s) : _s(s) {}
  void show_mutation_choice(const std::vector<std::string>& options, int remaining,
                            std::function<void(const std::string&)> pick) override {
    if (!_s._board) return;
    // Makes the draft when the board has none yet, so a choice from the server is not lost for
    // want of a widget.
    if (!_s._board->mutation_draft_ui) _s.wire_mutation_draft(_s._board);
    if (auto* draft = qobject_cast<MutationDraftUI*>(_s._board->mutation_draft_ui.data()))
      draft->show_remote_choice(options, remaining, std::move(pick));
  }
  void hide_mutation_choice() override {
    if (_s._board && _s._board->mutation_draft_ui && _s._board->mutation_draft_ui->isVisible())
      _s._board->mutation_draft_ui->hide();
  }
  bool is_aiming() const override { return _s.targeting() && _s.targeting()->is_targeting(); }
  // Turns the engine's target keys into card widgets, skipping keys with no card on the player's
  // row. Three keys of which one has no card give two targets; if none is left, no aim starts and
  // the result is false.
  bool start_play_targeting(CardUI* source) override {
    if (!source || !_s.targeting()) return false;
    std::vector<CardUI*> allies;
    for (const std::string& key : _s._abilities->play_target_cards(source->id))
      if (CardUI* ally = _s.player_card(key)) allies.push_back(ally);
    return !allies.empty() && _s.targeting()->start_play_targeting(source, allies);
  }

 private:
  PhaseFlowServices& _s;
};

// The watch mode is set on both paths, so it can be present without a client. A null client
// returns to local play: the links and the match let go of the channel first, and only then is it
// destroyed.
void PhaseFlowServices::set_online(OnlineMatchChannel* client, WatchMode* watch) {
  _links->watch = watch;
  _match->set_watch_mode(watch);
  if (!client) {
    _links->online_channel = nullptr;
    _match->set_online_channel(nullptr);
    _match->set_online_buy_view(nullptr);
    _online.reset();
    return;
  }
  OnlineBuySync::Deps deps;
  deps.player = _player.get();
  deps.bus = _bus.get();
  deps.clock = &FrameClock::wall_of(_frames);
  // This is the catalogue stored by use_content; it is read once here, so a call before
  // use_content would pass on a null pointer.
  deps.cards = _cards;
  deps.effects = _effects;
  // Made once and kept for later clients, because it looks up the shown board on every call and
  // holds nothing of a single connection.
  if (!_prompts) _prompts = std::make_unique<OnlinePrompts>(*this);
  deps.prompts = _prompts.get();
  deps.shop = _shop.get();
  // The lambda keeps the address of the _board member, not the board it points to now, so the
  // channel finds whichever board is shown later and gets null when there is none.
  QPointer<GameBoard>* shown = &_board;
  _online = std::make_unique<OnlineBuyChannel>(*client, deps, [shown] { return shown->data(); });
  _links->online_channel = _online.get();
  _match->set_online_channel(_online.get());
  _match->set_online_buy_view(_online.get());
}

GameBoard* PhaseFlowServices::create_board() {
  auto* board = new GameBoard(MatchScreenServices{_bus.get(), _player.get(), _heroes.get(), _match.get()}, _card_services);
  // Set before the wiring below, because the hooks, the prompts and the tap selection all find the
  // shown screen through this member.
  _board = board;
  _card_hooks.attach_to(board);
  _drop_links.attach_to(board);
  auto* screen = new PhaseFlowBoard(board);
  _screen_board = screen;
  {
    // The guard makes the coach maker do nothing if it is called after the services are gone.
    QPointer<PhaseFlowServices> owner(this);
    screen->set_coach_maker([owner](GameBoard* b) {
      if (owner) owner->attach_coach(b);
    });
  }
  QPointer<PhaseFlowServices> self(this);
  // Neither this holder nor the link objects below are kept in a variable. As a child of the
  // board, the holder is deleted with it, and that is what triggers on_board_gone.
  new BoardHolder(board, screen, [self] {
    if (self) self->on_board_gone();
  });
  new ScreenMatch(board, _match.get(), screen, _shop.get());
  if (board->overlays) board->overlays->set_action_clock(_screen_parts.get());
  _match->register_game_board(screen);
  // The rail's duel row: the enemy hero as the hero state holds it.
  new ScreenRosterMatch(board->roster(), _heroes.get(), _match.get(), _driver.get(), ContentScope::of(board).i18n);

  // The combat view is the driver's board and presenter while this screen lives.
  auto* view = new CombatView(board);
  view->setObjectName("CombatView");
  view->set_driver(_driver.get());
  // The view is bound to its board and side before the driver receives it, so the driver does not
  // get a view that has nothing to draw on.
  view->bind(board, _driver->local_side);
  _view = view;
  _driver->set_board(view);

  auto* flow = new PhaseFlow(board, _bus.get(), _player.get(), _heroes.get(), _shop.get(), _driver.get(), _match.get());
  // All of these are handed over before start, so the flow has its sounds, toasts and listeners
  // from its first step. The screen also learns of its flow before the start.
  flow->set_sounds(_sounds);
  flow->set_music_variants(_music_variants);
  flow->set_toasts(_toasts);
  flow->set_effects(_effects);
  flow->set_campaign(_campaign);
  flow->set_game_over_listener(_game_over);
  flow->set_results_screen(_results);
  screen->set_flow(flow);
  flow->start();
  if (MatchHUD* hud = board->match_hud()) hud->set_flow(flow);

  wire_mutation_draft(board);
  TargetingArrow* arrow = TargetingArrow::create_on(board);
  auto* targeting = new CombatTargeting(_driver.get(), board, arrow, board);
  // Wired before install, so the targeting already has its sounds, buy phase and hero question
  // when the cards can reach it through the hooks.
  wire_targeting(board, targeting);
  targeting->install(&_card_hooks.hooks);
  _targeting = targeting;
  return board;
}

// The board owns the draft as its parent and also keeps the pointer that OnlinePrompts looks at.
// Called for each new board, and again by the prompts if that pointer is empty.
void PhaseFlowServices::wire_mutation_draft(GameBoard* board) {
  auto* draft = new MutationDraftUI(board);
  board->mutation_draft_ui = draft;
}

void PhaseFlowServices::wire_targeting(GameBoard* board, CombatTargeting* targeting) {
  targeting->set_buy_phase(_screen_hooks.get());
  targeting->set_sounds(_screen_hooks.get());
  targeting->set_own_hero_question(_screen_hooks.get());
  // The HUD and its skill slots are both optional; without them the targeting still works for
  // cards.
  if (MatchHUD* hud = board->match_hud()) {
    if (HeroSkillSlots* slots = hud->skill_slots()) slots->set_aiming(targeting);
  }
}

void PhaseFlowServices::start_match(const Dict& config) {
  if (_board) {
    // The faction goes onto the board before the game starts. A config without one, or with an
    // empty one, leaves the board's own value unchanged.
    const std::string faction = dict_str(config, "player_faction", "");
    if (!faction.empty()) _board->player_faction = faction;
  }
  _match->start_game(config);
}

TutorialCoach* PhaseFlowServices::attach_coach(GameBoard* board) {
  if (!board) return nullptr;
  // At most one unfinished coach is kept per board: asking again returns the running one, while a
  // finished coach is passed over and a new one made. Only direct children are searched, which is
  // where the coach made below is placed.
  if (auto* open = board->findChild<TutorialCoach*>(QString(), Qt::FindDirectChildrenOnly); open && !open->finished_already())
    return open;
  TutorialCoachLinks links;
  links.bus = _bus.get();
  links.player = _player.get();
  links.match = _match.get();
  links.driver = _driver.get();
  links.view = _view.data();
  links.state = _tutorial_state;
  links.launch = _launch;
  links.frames = _frames.data();
  return new TutorialCoach(board, links);
}
