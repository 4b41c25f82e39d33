// Targets for the messages the client and the game server exchange. An input
// is one message envelope or a list of them: each goes through the client's
// readers of server messages and through the server's reader of client
// messages, and what the server reads as a buy intent or a fight action is
// applied to the first seat of a real match, as a room does.
#include <memory>
#include <string>

#include "core/dict.h"
#include "fuzz_targets.h"
#include "model/bots/match_content.h"
#include "model/match/match_model.h"
#include "model/match/seat_view.h"
#include "model/net/client_messages.h"
#include "model/net/match_messages.h"
#include "model/net/online_messages.h"
#include "model/net/wire_names.h"

namespace fuzz {

namespace {

const MatchCatalogs& catalogs() {
  static const std::unique_ptr<MatchContent> content = [] {
    auto c = std::make_unique<MatchContent>();
    std::string error;
    if (!c->load(QUORVAL_CONTENT, error)) fail("match_messages", "the packaged content does not load: " + error);
    return c;
  }();
  return content->catalogs();
}

// What a reader gives back settles once written: read and written again it
// stays the same. (Not after the first writing: an absent opponent is
// written as an empty record, which reads back as an opponent without a hero.)
template <typename Record>
void reads_back(const char* what, const Dict& payload) {
  const Dict twice = Record::from_dict(Record::from_dict(payload).to_dict()).to_dict();
  if (Record::from_dict(twice).to_dict() != twice) fail("match_messages", std::string(what) + " does not read back as written");
}

void client_reads(const ServerMessage& m) {
  const Dict& p = m.payload;
  reads_back<BuyStatePayload>("buy_state", p);
  reads_back<BuyAnswer>("buy_update", p);
  reads_back<CombatStartPayload>("combat_start", p);
  reads_back<CombatEventsPayload>("combat_events", p);
  reads_back<ActionRejected>("action_rejected", p);
  reads_back<MatchOverPayload>("match_over", p);
  reads_back<BuySnapshot>("buy snapshot", dict_obj(p, "state"));
  reads_back<OpponentSummary>("opponent", dict_obj(p, "opponent"));
  (void)BuyStatePayload::from_dict(p).snapshot();
  (void)HeroAnswer::from_dict(p);
  (void)OnlineMatchStart::from_dict(p);
  (void)MatchResumedPayload::from_dict(p);
  (void)SpectateStart::from_dict(p);
  (void)ServerError::from_dict(p);
  (void)QueueUpdate::from_dict(p);
  (void)LobbyState::from_dict(p);
}

void server_reads(const ServerMessage& m, MatchModel& model) {
  const std::optional<Dict> read = ClientMessages::read(m.type, m.payload);
  if (!read) return;
  if (m.type == wire::BUY_INTENT) {
    const BuyIntent intent = BuyIntent::from_dict(*read);
    const BuyIntent::Read on_state = intent.command(0, model.seat(0));
    const BuyIntent::Read on_view = intent.command(0, SeatView::of(model, 0).own);
    // The client checks what it sends by the same reading the server applies.
    if (on_state.command != on_view.command || on_state.error != on_view.error)
      fail("match_messages", "an intent reads otherwise on the seat's view than on its state");
    if (on_state.command) (void)model.apply(*on_state.command);
  } else if (m.type == wire::COMBAT_ACTION) {
    const BuyIntent::Read r = CombatActionMessage::from_dict(*read).command(0, 0);
    if (r.command) (void)model.apply(*r.command);
  }
}

void one(const Dict& envelope, MatchModel& model) {
  const ServerMessage m = ServerMessage::from_dict(envelope);
  client_reads(m);
  server_reads(m, model);
}

void match_messages(std::span<const uint8_t> bytes) {
  const std::string text = text_of(bytes);
  Dict doc;
  if (!parse_dict(text, doc)) return;
  // The wire's own reader takes the same text as the envelope it names.
  if (doc.is_object() && !ServerMessage::parse(text)) fail("match_messages", "an envelope parsed here is refused by the wire");
  MatchSetup setup;
  setup.seed = 11;
  setup.seats = {SeatSetup{"Ann", "humans", ""}, SeatSetup{"Bob", "", ""}};
  MatchModel model(setup, catalogs(), FightResolver{});
  if (doc.is_array()) {
    for (const Dict& e : doc) one(e, model);
  } else {
    one(doc, model);
  }
  (void)SeatView::of(model, 0);
  (void)BuySnapshot::of(SeatView::of(model, 0)).to_dict();
}

constexpr TargetInfo kNetTargets[] = {
    {"match_messages", match_messages},
};

}  // namespace

std::span<const TargetInfo> net_targets() { return kNetTargets; }

}  // namespace fuzz
