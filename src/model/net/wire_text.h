#pragma once
// The busiest match messages (a fight's moves and start, a seat's buy state
// and the answer to each intent) written straight from the model's records
// as JSON text, without building the payload's Dict first: building,
// writing and freeing a heap node for every value of a whole fight state
// costs a room several times writing its text. The text is byte for byte
// what the payload's Dict (the records' to_dict) dumps to: the same keys in
// the same order, numbers and texts written as the serializer writes them,
// so a client reads exactly the message it read before.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dict.h"

class CombatState;
class CombatUnit;
struct SeatState;
struct SeatQuotes;
struct OpponentSummary;
struct FightHero;

// Appends JSON to a text the caller keeps (and reuses from message to message).
class WireText {
 public:
  explicit WireText(std::string& out);
  ~WireText();
  WireText(const WireText&) = delete;
  WireText& operator=(const WireText&) = delete;

  // A literal written as it stands (keys with their quotes and colon, punctuation).
  template <size_t N>
  void put(const char (&s)[N]) {
    _out.append(s, N - 1);
  }
  void put(char c) { _out.push_back(c); }
  void integer(int64_t v);
  void boolean(bool v) { v ? put("true") : put("false"); }
  // Plain printable ASCII is copied as it stands; anything else is escaped by the serializer itself.
  void text(std::string_view s);
  void real(double v);
  void value(const Dict& v);
  // A JSON list of the items, each written by each(item), commas between.
  template <class Items, class Each>
  void list(const Items& items, Each each) {
    put('[');
    bool first = true;
    for (const auto& item : items) {
      if (!first) put(',');
      first = false;
      each(item);
    }
    put(']');
  }
  void texts(const std::vector<std::string>& list);
  void integers(const std::vector<int>& list);
  void dicts(const std::vector<Dict>& list);
  std::string& out() { return _out; }

 private:
  struct Serializer;
  Serializer& serializer();
  std::string& _out;
  std::unique_ptr<Serializer> _serializer;
};

namespace wire_text {

// CombatUnit::to_dict's text.
void unit(WireText& w, const CombatUnit& u);
// CombatState::to_dict's text.
void combat_state(WireText& w, const CombatState& state);
// BuySnapshot::of(the seat's view).to_dict()'s text, from the seat's own
// record and its prices (what its port answers), with no view copied.
void buy_snapshot(WireText& w, const SeatState& own, const SeatQuotes& quotes);

// The payload of "buy_update": BuyAnswer{intent, ok, error, events, client_seq, snapshot}.to_dict()'s text.
void buy_answer(std::string& out, const std::string& intent, bool ok, const std::string& error,
                const std::vector<Dict>& events, int client_seq, const SeatState& own, const SeatQuotes& quotes);
// The payload of "buy_state" (BuyStatePayload without events or extras).
void buy_state(std::string& out, std::optional<int> round, const SeatState& own, const SeatQuotes& quotes,
               const std::optional<OpponentSummary>& opponent, std::optional<double> deadline_sec);
// The payload of "combat_events" (CombatEventsPayload without extras) up to
// its closing brace: with_client_seq() or close() ends it, so one text serves
// every seat (only the mover's carries its action number). A null state is
// written as an empty object.
// The payload of "combat_start" (CombatStartPayload without is_ghost or
// extras); a null state is written as an empty object.
void combat_start(std::string& out, std::optional<int> round, int side, const Dict& initial_state,
                  const CombatState* state, const std::vector<Dict>& events, const std::vector<FightHero>& heroes,
                  bool resumed);
void combat_events_open(std::string& out, const Dict& action, const CombatState* state, const std::vector<Dict>& events);
void close(std::string& out);
void with_client_seq(std::string& out, int client_seq);

}  // namespace wire_text
