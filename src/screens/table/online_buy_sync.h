#pragma once
// The buy phase of an online match on this screen. The server's room owns the
// seat: the client sends intents and adopts the states the server sends back.
// So that a buy, sale, reroll, freeze, upgrade or move still feels immediate,
// each sent intent is shown at once as a prediction and kept as pending until
// an answer covers its number (client_seq) or it grows too old; every answer
// adopts the server's state and shows the still-pending intents again on top.
// A BuySnapshot becomes the two tavern rows and the own board, matched to the
// server's units by instance key, so unchanged rows and cards keep their widgets.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class CardDatabase;
class CardData;
class CardUI;
class CardDropZone;
class Clock;
struct CombatSounds;
class EventBus;
class GameBoard;
struct MatchEffects;
class PlayerState;
class ShopController;
struct OnlineMatchChannel;

// The draft and the aim a buy state may ask for; the screen answers them.
struct BuySyncPrompts {
  virtual ~BuySyncPrompts() = default;
  // The server's mutation choice; pick sends the chosen id.
  virtual void show_mutation_choice(const std::vector<std::string>& options, int remaining,
                                    std::function<void(const std::string&)> pick) = 0;
  virtual void hide_mutation_choice() = 0;
  virtual bool is_aiming() const = 0;
  // Starts aiming a played card at its allies; false when it has none.
  virtual bool start_play_targeting(CardUI* source) = 0;
};

class OnlineBuySync {
 public:
  static constexpr int64_t PENDING_MAX_MS = 5'000;
  static constexpr double REROLL_FADE = 0.35;
  static constexpr const char* MERGE_FLASH = "merge_flash";
  static constexpr const char* BUFF_UP = "buff_up";

  struct Pending {
    std::string intent;
    Dict args = Dict::object();
    int gold = 0;  // the predicted change of the gold, fixed when sent
    int64_t sent_at = 0;
    int seq = 0;
  };

  struct Deps {
    PlayerState* player = nullptr;
    EventBus* bus = nullptr;
    const Clock* clock = nullptr;  // monotonic time of the pending entries
    const CardDatabase* cards = nullptr;  // none: every card is a stand-by one
    OnlineMatchChannel* intents = nullptr;
    MatchEffects* effects = nullptr;  // none: no flash
    CombatSounds* sounds = nullptr;   // none: silent
    BuySyncPrompts* prompts = nullptr;  // none: drafts and aims are not shown
    // The match's tavern: the server's rows become its offers, which the
    // screen draws and buys from. None: the rows are drawn here.
    ShopController* shop = nullptr;
  };

  explicit OnlineBuySync(const Deps& deps);

  // Predicts, sends and records one intent; the number it was sent with (-1: not sent).
  int send(GameBoard* board, const std::string& intent, const Dict& args = Dict::object());
  // A BuyAnswer: drops what it covers (and what is too old), adopts its state,
  // shows the rest again.
  void apply_answer(GameBoard* board, const Dict& payload);
  // Adopts a BuySnapshot: the player state, then the rows, board, draft and aim.
  void apply(GameBoard* board, const Dict& state);
  void clear_pending() { _pending.clear(); }
  const std::vector<Pending>& pending() const { return _pending; }

  // A card's opacity as the reroll fade sets it (1 when none).
  static double card_opacity(const CardUI* card);
  static void set_card_opacity(CardUI* card, double opacity);

 private:
  int64_t now_ms() const;
  int predict_gold(GameBoard* board, const std::string& intent, const Dict& args) const;
  void show(GameBoard* board, const Pending& entry, bool first);
  void swap_on_board(GameBoard* board, int from, int to);
  void sync_rows(GameBoard* board, const Dict& racial, const Dict& general);
  void sync_row(GameBoard* board, CardDropZone* zone, const Dict& ids);
  const CardData* offered_card(GameBoard* board, const std::string& row, int index) const;
  void sync_board(GameBoard* board, const Dict& units);
  void sync_mutation(const Dict& pending_mutation);
  void sync_play_target(GameBoard* board, const Dict& target);
  CardUI* new_card(GameBoard* board, const std::string& card_id, const Dict& unit, bool in_row) const;
  void flash_later(CardUI* card, const char* effect_id);

  Deps _deps;
  std::vector<Pending> _pending;
};
