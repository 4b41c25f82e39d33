#pragma once
// The local player's tavern during the buy phase. It shows the two rows of
// the seat (the racial row of the player's faction and the general row drawn
// from the match's shared pool) as a model the match screen draws, turns
// taps into purchases, sales and moves, holds the blood-price switch, and
// checks purchases and sales as the screen can see them and hands them on.
//
// The shop holds no rule of its own: a local seat on the match model carries
// every purchase, sale, reroll and freeze out as its command (the seat's
// picture of a bought card flies for BUY_FLY_SEC before it lands); online the
// shop only sends intents and shows previews until the server answers.
//
// What the shop needs of the services around it (the driver's board and
// an item's targets, the match statistics, toasts, sounds and
// effects, the touch layout) comes through
// the interfaces of shop_services.h; a missing one answers as a local duel
// without a screen would.
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "model/data/card_data.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/seat_state.h"
#include "model/match/tavern/pool_draw.h"
#include "model/match/tavern/purchase_rules.h"
#include "model/match/tavern/tavern_rows.h"
#include "services/app/purchase_sounds.h"
#include "services/match/match_links.h"
#include "services/match/online_match_channel.h"
#include "services/match/shop_services.h"

class CardDatabase;
class FactionDatabase;
class I18nManager;
class CombatEngine;
class EventBus;
class FrameClock;
class PlayerState;

class ShopController : public QObject {
  Q_OBJECT
 public:
  static constexpr int REROLL_COST = ShopRules::REROLL_COST;
  static constexpr int RACIAL_SLOT_COUNT = ShopRules::RACIAL_SLOT_COUNT;
  static constexpr int GENERAL_SLOT_MAX = ShopRules::GENERAL_SLOT_MAX;
  static constexpr double BUY_FLY_SEC = 0.35;
  static constexpr double ONLINE_PREVIEW_TIMEOUT_SEC = 3.0;
  static constexpr double ITEM_USED_HOLD_SEC = 0.75;
  static constexpr const char* REJECT_KEY = "ui.combat.reject.%s";
  static constexpr const char* NO_GOLD_REROLL_KEY = "ui.shop.no_gold_reroll";
  static constexpr const char* NO_GOLD_UPGRADE_KEY = "ui.shop.no_gold_upgrade";
  // buy_card's answers besides "" (accepted) and the refusal codes.
  static constexpr const char* IGNORED = "ignored";
  static constexpr const char* TARGETING = "targeting";

  // Where a card the player taps or drags lies.
  enum class Zone { RACIAL, GENERAL, PLAYER_BOARD, ENEMY_BOARD };
  struct CardRef {
    Zone zone = Zone::RACIAL;
    int slot = -1;
  };

  // frames: the tick that lands flights and rolls the shop at a phase's start.
  ShopController(EventBus* bus, PlayerState* player, FrameClock* frames, QObject* parent = nullptr);
  ~ShopController() override;

  void set_links(MatchLinksPtr links) { _links = std::move(links); }
  // The services around the tavern; a null one is not in this program.
  void set_board_ops(ShopBoard* board) { _board_ops = board; }
  ShopBoard* board_ops() const { return _board_ops; }
  void set_stats(ShopStats* stats) { _stats = stats; }
  ShopStats* stats() const { return _stats; }
  void set_screen(ShopScreen* screen) { _screen = screen; }
  ShopScreen* screen() const { return _screen; }
  void set_sounds(PurchaseSounds* sounds) { _sounds = sounds; }
  PurchaseSounds* sounds() const { return _sounds; }
  // Test seam: where the tavern's intents go; the match links' send_intent when null.
  void set_intents(OnlineMatchChannel* intents) { _intents = intents; }
  // The catalogues and texts of the match this shop serves (no cards, the
  // built-in factions and the keys themselves until they are given).
  void set_card_database(const CardDatabase* cards) { _cards = cards; }
  void set_faction_database(const FactionDatabase* factions) { _factions = factions; }
  void set_texts(const I18nManager* i18n) { _i18n = i18n; }

  // ---- rows
  const TavernRows& rows() const { return _rows; }
  // The local seat's rows on the match model, as they stand (offers kept where unchanged).
  void show_rows(const SeatRows& rows);
  TavernRows& rows() { return _rows; }
  // The seat's tier rose (its new offers are drawn already): announced on the hub.
  void on_tavern_upgraded();
  bool request_reroll(const std::string& faction = "");
  void toggle_freeze();
  void toggle_blood_price();
  bool blood_price_armed() const { return _blood_price_armed; }
  // A warning of this locale key, and a refusal of this code ("ui.combat.reject.<code>").
  void warn(const std::string& key);
  void reject(const std::string& code);

  // ---- purchases and sales
  // "" when the purchase was accepted (by the seat, or sent online), TARGETING
  // while a consumable waits for its target, IGNORED when there was nothing
  // to buy (or no seat nor server to take it), else the refusal code that was shown.
  std::string buy_card(ShopRowKind row, int slot, int preferred_slot = -1, int chosen_slot = -1);
  void sell_card(int board_slot);
  // The server's answer to the oldest purchase sent: a confirmed one that
  // played no sound when sent plays it now. Whether it had sounded before.
  bool on_online_buy_answer(bool ok, const std::vector<Dict>& events = {});
  // Board slots that online previews hold.
  std::vector<int> reserved_slots() const;
  int outstanding_previews() const { return static_cast<int>(_previews.size()); }

  // ---- tap input
  bool has_tap_selection() const;
  std::optional<CardRef> tap_selection() const;
  void set_tap_selection(CardRef card);
  void clear_tap_selection();
  // A tap on a card as the card widget passes it: routed to the selection
  // when tap actions are preferred or a selection exists, else a shop card
  // is bought at once.
  void tap_card(CardRef card);
  void handle_card_tap(CardRef card);
  // A tap on a zone's empty area; slot_at_point is the slot under the point or -1.
  bool handle_zone_tap(Zone zone, int slot_at_point);

 Q_SIGNALS:
  // Either row changed (the screen redraws both).
  void rows_changed();
  void tap_selection_changed();

 private:
  // An online purchase waiting for the server's answer.
  struct Preview {
    bool has_ghost = false;
    int target_slot = -1;
    bool joins = false;
    ShopRowKind hidden_row = ShopRowKind::GENERAL;
    int hidden_offer = 0;  // a general offer hidden meanwhile, 0 for none
    std::optional<ShopOffer> item;
    CardPtr card;  // what was bought, for the sound of its confirmation
    bool landed = false;
    bool answered = false;
    bool sounded = false;
    bool item_used = false;
    double lands_at = 0.0;
    double expires_at = 0.0;
  };

  bool in_buy_phase() const;
  bool online() const;
  bool board_available() const;
  const CardDatabase* cards() const;
  BoardView board() const;
  bool on_model() const;
  std::string buy_on_model(ShopRowKind row, int slot, int preferred_slot, int chosen_slot);
  int send_intent(const std::string& intent, const Dict& args);

  std::vector<int> consumable_targets(const CardPtr& card);
  std::string buy_online(ShopRowKind row, int slot, int squad_slot, int chosen_slot);
  void start_preview(ShopRowKind row, int slot, int squad_slot);
  void drop_preview(size_t index, bool answered_ok);
  void drop_all_previews();
  void watch_frames();
  void on_frame();
  void on_phase_changed(int phase);
  void on_match_ended();

  QPointer<EventBus> _bus;
  QPointer<PlayerState> _player;
  MatchLinksPtr _links;
  ShopBoard* _board_ops = nullptr;
  ShopStats* _stats = nullptr;
  ShopScreen* _screen = nullptr;
  PurchaseSounds* _sounds = nullptr;
  OnlineMatchChannel* _intents = nullptr;
  const CardDatabase* _cards = nullptr;
  const FactionDatabase* _factions = nullptr;
  const I18nManager* _i18n = nullptr;
  TavernRows _rows;
  bool _blood_price_armed = false;
  std::optional<CardRef> _selection;
  int _selection_offer = 0;            // offer id of a selected shop card
  std::string _selection_key;          // instance key of a selected board card
  std::vector<Preview> _previews;      // online purchase previews, oldest first
  QPointer<FrameClock> _frame;
  QMetaObject::Connection _frame_tick;
};
