#pragma once
// The local player's seat of a duel or an offline royale on the match model. The seat changes only
// through the model's commands; this adapter turns the screen's intents (the
// records the screen sends a server online: buy, sell, reroll, freeze,
// upgrade, move, split, cast_skill, choose_play_target, choose_mutation,
// unlock_skill, and the draft's choose_hero) into commands on the seat, and after every change draws the
// seat on the screen: the player state takes its values, the shop its rows,
// the player zone its board (a purchase lands there after its flight, which
// is only the picture), and the board steps' events are presented.
//
// The fight on the screen begins from the seat after the round's closing
// board steps; the match model fights it, and what it changed for the seat is
// the model's to settle.
#include <QMetaObject>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "model/match/match_command.h"
#include "model/match/seat_port.h"

class AbilityEngine;
class CombatController;
class EventBus;
class FrameClock;
class MatchModel;
class MatchStats;
class PlayerState;
class ShopController;
struct SeatFightResult;
struct SeatState;

struct LocalSeatServices {
  EventBus* bus = nullptr;
  PlayerState* player = nullptr;
  ShopController* shop = nullptr;
  CombatController* driver = nullptr;
  AbilityEngine* abilities = nullptr;  // the play-target and mutation prompts
  MatchStats* stats = nullptr;
  FrameClock* frames = nullptr;
};

class LocalSeat {
 public:
  static constexpr int SEAT = 0;

  // port: the seat's, handed out by the match's owner (the duel's lifecycle, the royale).
  LocalSeat(SeatPort port, LocalSeatServices services);
  ~LocalSeat();
  LocalSeat(const LocalSeat&) = delete;
  LocalSeat& operator=(const LocalSeat&) = delete;

  const SeatState& seat() const;
  const SeatPort& port() const { return _port; }
  // "" when the intent was carried out, else the refusal code (shown as a warning).
  std::string intent(const std::string& name, const Dict& args);
  // The command of an intent on the seat as it stands; none for an intent the seat does not take.
  static std::optional<Command> command_for(const SeatState& seat, const std::string& name, const Dict& args);
  Outcome apply(const Command& command);
  // The seat's quote for a sale of its unit on the slot; -1 for an empty slot.
  int sell_price(int slot) const;

  // Draws the whole seat (a round opened) and presents the opening's board-step events.
  void show(const std::vector<Dict>& opening_events = {});
  // Draws the seat's values and board but not its tavern rows (a story battle
  // has no shop) and presents the board-step events.
  void show_without_tavern(const std::vector<Dict>& events = {});
  // Purchases still in flight land on the zone now.
  void land_flights();

 private:
  void show_board();
  void present(const Outcome& out, const Command& command);
  void refuse(MatchError error, const Command& command);
  void watch_flight();
  void land_flights_now();

  SeatPort _port;
  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  QPointer<ShopController> _shop;
  QPointer<CombatController> _driver;
  QPointer<AbilityEngine> _abilities;
  QPointer<MatchStats> _stats;
  QPointer<FrameClock> _frames;
  QMetaObject::Connection _flight_tick;
  double _flight_lands_at = -1.0;
  int _gold_spent_seen = 0;
  // What the landing of the last command shows: its board steps' events and the choices it asks for.
  std::vector<Dict> _pending_events;
  std::vector<MatchEventKind> _pending_prompts;
};
