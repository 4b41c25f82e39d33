/*
 * Creates and owns the services of a match and ties them to the widgets of a match screen. The
 * constructor builds the services in dependency order, gives them one shared set of links and
 * installs callbacks that look up the current board when called. create_board then makes a screen,
 * attaches the card and drop hooks and points the combat driver at the screen's view. When the
 * screen goes, the driver returns to an in-memory board. Call set_card_services before
 * create_board, because the board is built with the stored services.
 */
#include "ui/table/phase_flow_services.h"

#include "combat/combat_effects.h"
#include "combat/combat_engine.h"
#include "match/shop/mutation_manager.h"
#include "ui/table/mutation_draft_ui.h"

#include <algorithm>
#include <optional>


#include "ai/ai_controller.h"
#include "app/content_scope.h"
#include "match/ability_engine.h"
#include "match/combat_bot_screen.h"
#include "match/combat_controller.h"
#include "match/event_bus.h"
#include "match/game_manager.h"
#include "match/hero_manager.h"
#include "match/local_seat.h"
#include "match/model/match_model.h"
#include "match/match_stats.h"
#include "match/memory_combat_board.h"
#include "match/player_state.h"
#include "match/shop_controller.h"
#include "match/task_pool.h"
#include "ui/card/card_text.h"
#include "ui/card/card_ui.h"
#include "ui/table/card_drop_zone.h"
#include "ui/table/combat_targeting.h"
#include "ui/table/combat_view.h"
#include "ui/table/game_board.h"
#include "ui/table/hero_hud.h"
#include "ui/table/hero_skill_slots.h"
#include "ui/table/match_hud.h"
#include "ui/table/match_overlays.h"
#include "ui/table/opponent_roster_bar.h"
#include "ui/table/own_hero_confirm.h"
#include "ui/table/phase_flow_board.h"
#include "ui/table/targeting_arrow.h"

namespace {

// Owns the board's driver view; when the board goes, the driver falls back
// to the idle board so nothing points at freed widgets.
class BoardHolder : public QObject {
 public:
  // The holder is a child of the board widget, so Qt destroys it together with the board and its
  // destructor serves as the signal that the screen is gone.
  BoardHolder(QObject* parent, PhaseFlowBoard* board, std::function<void()> gone)
      : QObject(parent), _board(board), _gone(std::move(gone)) {
    setObjectName("PhaseFlowBoardHolder");
  }
  // The callback runs before the delete: by the time the screen object is freed, _screen_board is
  // already null and the driver already works on the idle board.
  ~BoardHolder() override {
    if (_gone) _gone();
    delete _board;
  }

 private:
  // Owned here and freed in the destructor, so nothing else may delete it.
  PhaseFlowBoard* _board;
  std::function<void()> _gone;
};

// Where a drop zone of the board lies for the shop's tap input.
std::optional<ShopController::Zone> shop_zone_of(const GameBoard* board, const CardDropZone* zone) {
  // Without this check a null zone would compare equal to a row the board does not have, and would
  // be reported as that row.
  if (!board || !zone) return std::nullopt;
  if (zone == board->racial_zone) return ShopController::Zone::RACIAL;
  if (zone == board->shop_zone) return ShopController::Zone::GENERAL;
  if (zone == board->player_zone) return ShopController::Zone::PLAYER_BOARD;
  if (zone == board->enemy_zone) return ShopController::Zone::ENEMY_BOARD;
  // Any other zone yields no value, which handle_zone_tap passes on as a tap that was not handled.
  return std::nullopt;
}

// Where a card of the board lies for the shop's tap input; none outside the board's zones.
std::optional<ShopController::CardRef> shop_ref_of(const GameBoard* board, const CardUI* card) {
  if (!card || !board) return std::nullopt;
  for (CardDropZone* zone : {board->racial_zone, board->shop_zone, board->player_zone, board->enemy_zone}) {
    // A missing zone gives the same -1 as a zone that does not hold the card, so the search simply
    // moves on to the next one.
    const int slot = zone ? zone->slot_index_of(card) : -1;
    // Dereferencing the optional holds because a slot of 0 or more needs a non-null zone, and the
    // four zones looped over are the four that shop_zone_of knows.
    if (slot >= 0) return ShopController::CardRef{*shop_zone_of(board, zone), slot};
  }
  return std::nullopt;
}

// The card widget in a slot of the player's board.
CardUI* player_card_in_slot(const GameBoard* board, int slot) {
  if (!board || !board->player_zone) return nullptr;
  const std::vector<DropSlot*> slots = board->player_zone->get_slots();
  // With seven slots, 0 to 6 pass while -1 and 7 give null. Callers may therefore pass an
  // unchecked slot number.
  if (slot < 0 || slot >= int(slots.size())) return nullptr;
  return board->player_zone->get_card_in_slot(slots[size_t(slot)]);
}

}  // namespace

// Each service receives plain pointers to the ones built before it, so the order of construction
// below is fixed: bus, player, heroes, then shop and driver, then abilities. The frame clock is
// borrowed and has to outlive this object.
PhaseFlowServices::PhaseFlowServices(FrameClock* frames, bool threaded_bots, QObject* parent) : QObject(parent) {
  // Both pools are used through the same pointer, so the driver is wired the same way whichever is
  // chosen.
  if (threaded_bots) _pool = std::make_unique<ThreadTaskPool>();
  else _pool = std::make_unique<SyncTaskPool>();
  _links = std::make_shared<MatchLinks>();

  _bus = std::make_unique<EventBus>();
  _player = std::make_unique<PlayerState>(_bus.get());
  _heroes = std::make_unique<HeroManager>(_bus.get(), _player.get());
  // HeroManager takes the player in its constructor, so the link back from player to heroes can
  // only be set once both exist.
  _player->set_hero_manager(_heroes.get());
  _shop = std::make_unique<ShopController>(_bus.get(), _player.get(), frames);
  _driver = std::make_unique<CombatController>(_bus.get(), _player.get(), _heroes.get(), frames);
  _abilities = std::make_unique<AbilityEngine>(_bus.get(), _driver.get());
  _match = std::make_unique<GameManager>(_bus.get(), _player.get(), _heroes.get(), frames);
  // The duel bot comes from the bots' layer, which the match services do not link.
  _match->links().make_duel_bot = [player = _player.get(), heroes = _heroes.get(), frames](EventBus* bus,
                                                                                         QObject* parent) -> DuelBot* {
    return new AIController(bus, player, heroes, frames, parent);
  };

  // The match fills the set first, then the five services receive the same shared pointer, so they
  // all read one set of links rather than separate copies.
  _match->fill_match_links(*_links);
  _player->set_links(_links);
  _heroes->set_links(_links);
  _shop->set_links(_links);
  _driver->set_links(_links);
  _abilities->set_links(_links);
  _driver->set_task_pool(_pool.get());
  // Gives the driver a board before any screen exists. create_board swaps in the combat view, and
  // on_board_gone puts this one back, so it is kept for the lifetime of the services.
  _idle_board = std::make_unique<MemoryCombatBoard>();
  _driver->set_board(_idle_board.get());
  _bot_screen = std::make_unique<CombatBotScreen>(_driver.get());
  _match->wire_shop(_shop.get());
  _match->wire_combat_driver(_driver.get());
  _match->links().bot_screen = [this]() -> BotScreen* { return _bot_screen.get(); };
  // The local seat gets its services as one bundle, which can be filled only now that shop, driver
  // and abilities have all been built.
  LocalSeatServices seat;
  seat.shop = _shop.get();
  seat.driver = _driver.get();
  seat.abilities = _abilities.get();
  seat.frames = frames;
  _match->set_local_seat_services(seat);

  // The callbacks below are stored in other objects, so they hold a guarded pointer that turns
  // null when this object is destroyed, and test it before use.
  QPointer<PhaseFlowServices> self(this);
  // Starts from the links the shop already has, so entries that are not assigned below survive
  // when the set is written back.
  ShopLinks shop = _shop->shop_links();
  shop.has_board = [self] { return self && self->_board; };
  // The shop speaks in offer ids and slot numbers, targeting in widgets. The row model turns the
  // offer into a slot, and the card widget placed in that slot becomes the item: offer 12 in slot
  // 2 of the general row becomes the card at index 2 of shop_zone.
  shop.start_item_targeting = [self](int offer_id, const std::vector<int>& target_slots) {
    if (!self || !self->_board || !self->_targeting) return;
    GameBoard* b = self->_board;
    CardUI* item = nullptr;
    for (auto [zone, kind] : self->tavern_rows()) {
      const int slot = self->_shop->rows().row(kind).slot_of(offer_id);
      if (slot < 0) continue;
      for (CardUI* c : zone->get_placed_cards())
        if (zone->slot_index_of(c) == slot) item = c;
    }
    std::vector<CardUI*> allies;
    for (CardUI* c : b->player_zone->get_placed_cards())
      if (std::find(target_slots.begin(), target_slots.end(), b->player_zone->slot_index_of(c)) != target_slots.end())
        allies.push_back(c);
    // If no widget shows the offer, targeting does not start. An empty list of allies does not
    // prevent it.
    if (item) self->_targeting->start_item_targeting(item, allies);
  };
  shop.show_warning = [self](const std::string& key) {
    if (self && self->flow_links.show_warning) self->flow_links.show_warning(card_t(self->_board.data(), key, key), 1.2);
  };
  // Tap mode moves and splits a board card as a drag and the card's own split would.
  shop.prefer_tap_actions = [self] { return self && self->_card_hooks.hooks.tap_actions(); };
  // Returns true only when the move was carried out. An empty source slot, a target outside the
  // row or a target equal to the source returns false and leaves the board as it was.
  shop.move_board_card = [self](int from_slot, int to_slot) {
    if (!self || !self->_board) return false;
    CardDropZone* zone = self->_board->player_zone;
    CardUI* card = player_card_in_slot(self->_board, from_slot);
    const std::vector<DropSlot*> slots = zone ? zone->get_slots() : std::vector<DropSlot*>{};
    // The zone may be null above, but the call below is reached only with a card, and
    // player_card_in_slot returns one only when the player zone exists.
    if (!card || to_slot < 0 || to_slot >= int(slots.size()) || from_slot == to_slot) return false;
    zone->_swap_or_place(card, slots[size_t(to_slot)]);
    return true;
  };
  shop.split_board_card = [self](int slot) {
    // Only self needs a test here, since player_card_in_slot answers null for a missing board or
    // an empty slot.
    CardUI* card = self ? player_card_in_slot(self->_board, slot) : nullptr;
    if (!card) return false;
    card->split_card();
    return true;
  };
  _shop->set_shop_links(std::move(shop));
  // The tap selection is lit as a friendly target until it is used or dropped.
  connect(_shop.get(), &ShopController::tap_selection_changed, this, &PhaseFlowServices::show_tap_selection);

  _match->links().notify = [self](const std::string& kind, const std::string& key, const std::string& fallback,
                                  const Dict& values, double seconds) {
    // A message without a key is dropped, even if it carries a fallback text.
    if (!self || key.empty()) return;
    const QString text = card_t(self->_board.data(), key, values, fallback.empty() ? key : fallback);
    // An alert falls back to the warning display when show_alert is not set, so the text still
    // appears if either display is there. Every other kind goes straight to the warning.
    if (kind == "alert" && self->flow_links.show_alert) self->flow_links.show_alert(text, seconds);
    else if (self->flow_links.show_warning) self->flow_links.show_warning(text, seconds);
  };
  CombatLinks combat = _driver->combat_links();
  combat.show_info = [self](const std::string& text, double seconds) {
    if (self && self->flow_links.show_warning) self->flow_links.show_warning(QString::fromStdString(text), seconds);
  };
  // A board that exists but is hidden counts as no display.
  combat.has_display = [self] { return self && self->_board && self->_board->isVisible(); };
  _driver->set_combat_links(std::move(combat));

  AbilityEngineLinks hooks;
  hooks.has_board = [self] { return self && self->_board; };
  // Turns a widget into the zone and card id by which the combat side knows a unit. Cards in the
  // tavern rows, and objects that are not cards, give no value.
  hooks.identify_card = [self](QObject* object) -> std::optional<std::pair<CombatBoard::Zone, std::string>> {
    auto* card = qobject_cast<CardUI*>(object);
    if (!self || !self->_board || !card) return std::nullopt;
    if (self->_board->player_zone->slot_index_of(card) >= 0) return std::pair{CombatBoard::Zone::PLAYER, card->id};
    if (self->_board->enemy_zone->slot_index_of(card) >= 0) return std::pair{CombatBoard::Zone::ENEMY, card->id};
    return std::nullopt;
  };
  // Target keys with no card on the player's board are left out, and without a source card nothing
  // starts.
  hooks.start_play_targeting = [self](const std::string& source_key, const std::vector<std::string>& target_keys) {
    if (!self || !self->_targeting) return;
    std::vector<CardUI*> allies;
    for (const std::string& key : target_keys)
      if (CardUI* c = self->player_card(key)) allies.push_back(c);
    if (CardUI* source = self->player_card(source_key)) self->_targeting->start_play_targeting(source, allies);
  };
  // A unit whose card drafts mutations offers them on the match screen's overlay.
  hooks.start_mutation_draft = [self](int drafts, const std::string& card_key) {
    if (!self || !self->_board) return;
    auto* draft = qobject_cast<MutationDraftUI*>(self->_board->mutation_draft_ui.data());
    CardUI* card = self->player_card(card_key);
    if (!draft || !card) return;
    // The local seat on the match model drew its options; the pick is its command.
    const MatchModel* model = self->_match->match_model();
    // There are two ways to draft. On the match model the options already exist in the seat's
    // pending choice, so they are only displayed; otherwise the overlay runs the draft itself.
    if (self->_links->on_model() && model) {
      const SeatState& seat = model->seat(LocalSeat::SEAT);
      // The pending choice must be a mutation and must belong to this very card. A choice for
      // another card would otherwise be shown as if it were this one's.
      if (!seat.pending || seat.pending->kind != PendingChoice::Kind::MUTATION || seat.pending->instance_key != card_key)
        return;
      // The pick may come much later, so the callback holds the shared links themselves and does
      // not depend on this object.
      MatchLinksPtr links = self->_links;
      draft->show_remote_choice(seat.pending->options, seat.pending->drafts_left, [links](const std::string& id) {
        if (links) links->seat_command("choose_mutation", Dict{{"id", id}});
      });
      return;
    }
    draft->start_draft(drafts, card);
  };
  _abilities->set_engine_links(std::move(hooks));
  wire_card_hooks();
}

// Rows the board lacks are left out, so callers can use each zone without a null test. With no
// board the list is empty and their loops do nothing.
std::vector<std::pair<CardDropZone*, ShopRowKind>> PhaseFlowServices::tavern_rows() const {
  std::vector<std::pair<CardDropZone*, ShopRowKind>> rows;
  if (!_board) return rows;
  if (_board->racial_zone) rows.emplace_back(_board->racial_zone, ShopRowKind::RACIAL);
  if (_board->shop_zone) rows.emplace_back(_board->shop_zone, ShopRowKind::GENERAL);
  return rows;
}

// Finds the row that holds the card and buys by row and slot; a card in neither row buys nothing.
// chosen_slot is -1 for a plain buy, or the slot of the ally an item is dropped onto.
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
  // With no selection or no board, selected stays null, and the code at the end then only clears
  // the old highlight.
  if (const std::optional<ShopController::CardRef> ref = _shop->tap_selection(); ref && _board) {
    CardDropZone* zone = ref->zone == ShopController::Zone::RACIAL    ? _board->racial_zone
                         : ref->zone == ShopController::Zone::GENERAL ? _board->shop_zone
                                                                      : _board->player_zone;
    const std::vector<DropSlot*> slots = zone ? zone->get_slots() : std::vector<DropSlot*>{};
    if (ref->slot >= 0 && ref->slot < int(slots.size())) selected = zone->get_card_in_slot(slots[size_t(ref->slot)]);
  }
  // The old highlight goes out only when the selection has moved to another card or ended; an
  // unchanged selection stays lit.
  if (_tap_selected && _tap_selected != selected) _tap_selected->set_target_highlight(false);
  _tap_selected = selected;
  if (selected) selected->set_target_highlight(true, CardUI::FRIENDLY);
}

// Looks up a placed card by its id and returns the first match, or null for an empty key, a
// missing board or an id that is not there.
CardUI* PhaseFlowServices::player_card(const std::string& key) const {
  if (!_board || !_board->player_zone || key.empty()) return nullptr;
  for (CardUI* c : _board->player_zone->get_placed_cards())
    if (c->id == key) return c;
  return nullptr;
}

PhaseFlowServices::~PhaseFlowServices() {
  // The board goes first, while the driver and the idle board still exist: deleting it runs the
  // BoardHolder callback, which calls on_board_gone on this object.
  if (_board) delete _board.data();
  // The services are then released users first and the bus last, since each holds plain pointers
  // to those freed after it. Resetting them by hand keeps this order independent of how the
  // members are declared.
  _match.reset();
  _abilities.reset();
  _driver.reset();
  _shop.reset();
  _heroes.reset();
  _player.reset();
  _bus.reset();
}

PhaseFlow* PhaseFlowServices::flow() const { return PhaseFlow::of(_board.data()); }

CombatTargeting* PhaseFlowServices::targeting() const { return _targeting.data(); }

CombatView* PhaseFlowServices::view() const { return _view.data(); }

void PhaseFlowServices::wire_card_hooks() {
  QPointer<PhaseFlowServices> self(this);
  CardMatchHooks& hooks = _card_hooks.hooks;
  // Without the services a card sees the lobby phase, the same answer the board and the combat
  // view give once the match is gone.
  hooks.current_phase = [self] { return self ? phase_value(self->_match->current_phase) : CardMatchHooks::LOBBY; };
  hooks.is_combat_active = [self] { return self && self->_driver->is_combat_active(); };
  hooks.buy_card = [self](CardUI* card) {
    if (self) self->buy_shown_offer(card, -1);
  };
  hooks.has_tap_selection = [self] { return self && self->_shop->has_tap_selection(); };
  hooks.tap_card = [self](CardUI* card) {
    if (!self) return;
    if (const std::optional<ShopController::CardRef> ref = shop_ref_of(self->_board, card)) self->_shop->tap_card(*ref);
  };
  hooks.flight_host = [self]() -> QWidget* { return self ? self->_board.data() : nullptr; };
  // These two hooks capture the shared links instead of self, so they keep the set alive on their
  // own.
  MatchLinksPtr links = _links;
  hooks.sends_intents = [links] { return links && links->sends_intents(); };
  hooks.send_buy_intent = [links](const std::string& intent, const Dict& args) {
    // Without links nothing is sent and the caller gets -1.
    return links ? links->send_intent(intent, args) : -1;
  };
  hooks.show_warning = [self](const QString& text, double seconds) {
    if (self && self->flow_links.show_warning) self->flow_links.show_warning(text, seconds);
  };

  DropZoneLinks& drops = _drop_links.hooks;
  // This copies the card hook, as do show_info and has_tap_selection below, so the card hooks have
  // to be filled in before the drop links. Assigning a card hook later does not change the copy.
  drops.current_phase = hooks.current_phase;
  drops.buy_card = [self](CardUI* card, CardDropZone* row, int preferred_slot) {
    if (!self || !self->_board || !card || !row) return;
    // Any row other than the racial one is treated as the general row.
    const ShopRowKind kind = row == self->_board->racial_zone ? ShopRowKind::RACIAL : ShopRowKind::GENERAL;
    self->_shop->buy_card(kind, row->slot_index_of(card), preferred_slot);
  };
  drops.sell_card = [self](CardUI*, int board_slot) {
    if (self) self->_shop->sell_card(board_slot);
  };
  drops.sell_bonus = [self] { return self ? self->_player->get_modifier("SELL_BONUS") : 0; };
  drops.run_board_op = [self](const DropZoneLinks::BoardOp& op) {
    return self ? self->_driver->run_board_op(op) : std::vector<Dict>{};
  };
  drops.local_side = [self] { return self ? self->_driver->local_side : 0; };
  drops.show_info = hooks.show_warning;
  drops.has_tap_selection = hooks.has_tap_selection;
  drops.handle_zone_tap = [self](CardDropZone* zone, const QPoint& position) {
    if (!self || !zone) return false;
    const std::optional<ShopController::Zone> where = shop_zone_of(self->_board, zone);
    if (!where) return false;
    // The tap position is first resolved to a slot widget, then to its index, because the shop
    // works with zones and slot numbers and not with pixels.
    return self->_shop->handle_zone_tap(*where, zone->get_slot_index(zone->_get_slot_at(position)));
  };
}

// Called from BoardHolder's destructor. The driver must leave the combat view here, because the
// view is destroyed along with the board.
void PhaseFlowServices::on_board_gone() {
  _screen_board = nullptr;
  if (_driver) _driver->set_board(_idle_board.get());
}

void PhaseFlowServices::set_card_services(const CardServices& services) {
  _card_services = services;
  // The match reads the catalogue its screens show.
  if (services.content) use_content(services.content->refs);
}

// Shop, driver, match and player are switched together, so that they all work from the same
// catalogue. A service that starts to read cards, heroes, factions or texts needs its line here
// too.
void PhaseFlowServices::use_content(const ContentRefs& content) {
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

// Builds one screen and returns it. The order matters: hooks are attached before the view, flow
// and targeting are made, and the driver gets the view only after it is bound. Deleting the
// returned board ends the screen; the destructor deletes it if it is still there.
GameBoard* PhaseFlowServices::create_board() {
  auto* board = new GameBoard(MatchScreenServices{_bus.get(), _player.get(), _heroes.get(), _match.get()}, _card_services);
  _board = board;
  _card_hooks.attach_to(board);
  _drop_links.attach_to(board);
  auto* screen = new PhaseFlowBoard(board);
  _screen_board = screen;
  QPointer<PhaseFlowServices> self(this);
  new BoardHolder(board, screen, [self] {
    if (self) self->on_board_gone();
  });
  QPointer<GameManager> match(_match.get());
  board->links.current_phase = [match] { return match ? phase_value(match->current_phase) : CardMatchHooks::LOBBY; };
  // The GameBoard passed in is ignored: the match is given the PhaseFlowBoard made for it, the
  // same object that is registered directly below.
  board->links.register_game_board = [match, screen](GameBoard*) {
    if (match) match->register_game_board(screen);
  };
  QPointer<ShopController> shop(_shop.get());
  board->links.blood_price_armed = [shop] { return shop && shop->blood_price_armed(); };
  QPointer<CombatController> driver(_driver.get());
  if (board->overlays) {
    board->overlays->links.hold_action_clock = [driver](const std::string& holder, bool on) {
      if (driver) driver->hold_clock(holder, on);
    };
  }
  _match->register_game_board(screen);
  // The rail's duel row: the enemy hero as the hero state holds it.
  QPointer<HeroManager> heroes(_heroes.get());
  OpponentRosterBar::Sources rail;
  // Read afresh at each call, so health follows the hero state; at 0 the row reports is_alive as
  // false. Without an enemy hero it is an empty Dict, and a hero without a name is shown as
  // "Opponent".
  rail.duel_row = [heroes, match, texts = ContentScope::of(board).i18n]() -> Dict {
    if (!heroes || !heroes->enemy_hero) return Dict();
    const HeroData& hero = *heroes->enemy_hero;
    const std::string name = hero.hero_name(texts);
    return Dict{{"id", match && match->ai_controller() ? "ai_1v1" : "enemy_hero"},
                {"name", name.empty() ? std::string("Opponent") : name},
                {"hp", heroes->enemy_hero_health},
                {"max_hp", hero.max_health},
                {"tavern_tier", 1},
                {"hero_level", 1},
                {"hero_id", hero.id},
                {"is_alive", heroes->enemy_hero_health > 0},
                {"is_focus", true},
                {"is_ghost", false},
                {"ghost_label", ""},
                {"pair_finished", false},
                {"gold_edge", 0}};
  };
  rail.combat_phase = [match] { return match && phase_value(match->current_phase) == CardMatchHooks::COMBAT_PHASE; };
  rail.touch_ui = [board] { return CardMatchHooks::of(board).touch_ui(); };
  board->roster()->set_sources(std::move(rail));

  // The combat view is the driver's board and presenter while this screen lives.
  auto* view = new CombatView(board);
  view->setObjectName("CombatView");
  view->set_driver(_driver.get());
  view->bind(board, _driver->local_side);
  QPointer<PhaseFlowServices> me(this);
  view->links.current_phase = [match] { return match ? phase_value(match->current_phase) : CardMatchHooks::LOBBY; };
  view->links.state = [me]() -> const CombatState* { return me ? me->_driver->get_state() : nullptr; };
  _view = view;
  // Replaces the idle board, and comes last so that the driver never calls a view without its
  // board, phase and state links.
  _driver->set_board(view);

  auto* flow = new PhaseFlow(board, _bus.get(), _player.get(), _heroes.get(), _shop.get(), _driver.get(), _match.get());
  // The flow receives a copy, so flow_links must be filled in before create_board. The shop and
  // notify callbacks differ: they read flow_links at the time of each message.
  flow->links = flow_links;
  QPointer<PhaseFlow> flow_ptr(flow);
  screen->block_input = [flow_ptr](bool on) {
    if (flow_ptr) flow_ptr->set_input_blocked(on);
  };
  // Started only after its links and the screen's input block are in place, so both are available
  // to whatever starting triggers.
  flow->start();
  view->links.gold_anchor = [flow_ptr]() -> QWidget* { return flow_ptr ? flow_ptr->gold_anchor() : nullptr; };
  view->links.hold_gold_display = [flow_ptr](double seconds) {
    if (flow_ptr) flow_ptr->hold_gold_display(seconds);
  };
  if (MatchHUD* hud = board->match_hud()) {
    hud->links.gold_hold = [flow_ptr] { return flow_ptr && flow_ptr->gold_hold_sec() > 0.0; };
    hud->links.input_blocked = [flow_ptr] { return flow_ptr && flow_ptr->input_blocked(); };
    hud->links.results_shown = [flow_ptr] { return flow_ptr && flow_ptr->game_over_shown(); };
    // The pair is time left, then time limit. No value means that no action clock is running.
    hud->links.action_clock = [driver]() -> std::optional<std::pair<double, double>> {
      if (!driver || !driver->action_timer_running()) return std::nullopt;
      return std::pair{driver->action_time_left(), driver->action_time_limit()};
    };
  }

  wire_mutation_draft(board);
  TargetingArrow* arrow = TargetingArrow::create_on(board);
  auto* targeting = new CombatTargeting(_driver.get(), board, arrow, board);
  wire_targeting(board, targeting);
  targeting->install(&_card_hooks.hooks);
  _targeting = targeting;
  return board;
}

void PhaseFlowServices::wire_mutation_draft(GameBoard* board) {
  auto* draft = new MutationDraftUI(board);
  board->mutation_draft_ui = draft;
  QPointer<PhaseFlowServices> self(this);
  draft->links.draw_options = [self](int count, const std::vector<std::string>& tags) {
    GameManager* match = self ? self->_match.get() : nullptr;
    if (!match) return std::vector<Dict>{};
    // The random numbers come from the match through mutation_pick, not from a generator of the
    // overlay's own, so draws stay under the match's control.
    return MutationManager::get_random_options(count, tags,
                                               [match](int64_t lo, int64_t hi) { return match->mutation_pick(lo, hi); });
  };
  // The pick is one buy-phase board operation on the card's unit; its events update the card.
  draft->links.apply_pick = [self](CardUI* card, const std::string& mutation_id) {
    if (!self || !card) return;
    const std::string key = card->id;
    const int side = self->_driver->local_side;
    // The operation captures the id, side and mutation by value and finds the unit by its key, so
    // it does not touch the card widget.
    self->_driver->run_board_op([key, side, mutation_id](CombatEngine& engine) {
      // Searches living units of the local side only and stops at the first match. If the unit is
      // no longer there, nothing is changed.
      for (CombatUnit* unit : engine.state.living_units(side)) {
        if (unit->instance_key != key) continue;
        CombatEffects::apply_mutation(engine, unit, mutation_id);
        return;
      }
    });
  };
}

void PhaseFlowServices::wire_targeting(GameBoard* board, CombatTargeting* targeting) {
  QPointer<PhaseFlowServices> self(this);
  QPointer<GameBoard> b(board);
  CombatTargetingLinks& tl = targeting->links;
  // The warning and sound functions are copied as they are now; replacing them in flow_links later
  // does not reach this targeting.
  tl.show_warning = flow_links.show_warning;
  tl.play_sound = flow_links.play_sfx;
  tl.confirm_own_hero = [b](int damage, std::function<void()> confirm, std::function<void()> cancel) {
    if (!b) return;
    // The question lives on the window; it goes with the match screen.
    if (OwnHeroConfirm* q = OwnHeroConfirm::open_on(b, damage, std::move(confirm), std::move(cancel)))
      QObject::connect(b.data(), &QObject::destroyed, q, &OwnHeroConfirm::cancel);
  };
  MatchLinksPtr links = _links;
  tl.is_online = [links] { return links && links->sends_intents(); };
  tl.send_buy_intent = [links](const std::string& intent, const Dict& args) {
    if (links) links->send_intent(intent, args);
  };
  tl.restart_play_target = [self](const std::string& key) { return self && self->_abilities->_maybe_start_play_target(key); };
  tl.start_mutation_draft = [self](const std::string& key) {
    if (self) self->_abilities->_maybe_start_mutation_draft(key);
  };
  tl.buy_item_onto = [self](CardUI* item, CardUI* ally) {
    // The ally's slot on the player's board is passed as the chosen slot, which is how the shop
    // learns where the item goes.
    if (self && self->_board && ally) self->buy_shown_offer(item, self->_board->player_zone->slot_index_of(ally));
  };
  // A HUD or its skill slots may be absent; the screen then works without skill targeting from the
  // slots.
  if (MatchHUD* hud = board->match_hud()) {
    if (HeroSkillSlots* slots = hud->skill_slots()) {
      QPointer<CombatTargeting> aim(targeting);
      slots->links.start_skill_targeting = [aim](QWidget* source, const Dict& skill) {
        return aim && aim->start_skill_targeting(source, skill);
      };
      slots->links.clear_targeting = [aim] {
        if (aim) aim->_clear_targeting_state();
      };
    }
  }
}

void PhaseFlowServices::start_match(const Dict& config) {
  if (_board) {
    // The faction is put on the board before the match starts, so it is in place for anything
    // start_game sets off. A config without one keeps the board's present faction.
    const std::string faction = dict_str(config, "player_faction", "");
    if (!faction.empty()) _board->player_faction = faction;
  }
  _match->start_game(config);
}
