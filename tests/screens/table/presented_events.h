#pragma once
// The board a fight driver talks to, in front of the combat view: every call
// goes on to the view, and each event the view has finished showing (its
// waits over, just before the driver hears it is done) is told to the test.
// What the test sees is what the driver sees, in the driver's order.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "services/match/combat_board.h"

class PresentedEvents : public CombatBoard {
 public:
  using Seen = std::function<void(const Dict&)>;
  PresentedEvents(CombatBoard& view, Seen seen) : _view(view), _seen(std::move(seen)) {}

  int slot_count(Zone zone) const override { return _view.slot_count(zone); }
  std::vector<BoardCard> cards(Zone zone) const override { return _view.cards(zone); }
  void sync_zone(Zone zone, const std::vector<UnitSnapshot>& units) override { _view.sync_zone(zone, units); }
  bool take_bought_marker(Zone zone, const std::string& instance_key) override {
    return _view.take_bought_marker(zone, instance_key);
  }
  bool place_card(Zone zone, int slot, const UnitSnapshot& unit, const std::string& instance_key,
                  bool bought) override {
    return _view.place_card(zone, slot, unit, instance_key, bought);
  }
  void present(const Dict& event, std::function<void()> done) override {
    _view.present(event, [this, event, done = std::move(done)] {
      if (_seen) _seen(event);
      if (done) done();
    });
  }
  double fx_pending_sec() const override { return _view.fx_pending_sec(); }
  void set_ready_frame(const std::string& instance_key, bool on, bool own_side) override {
    _view.set_ready_frame(instance_key, on, own_side);
  }
  void reset_combat_visuals() override { _view.reset_combat_visuals(); }
  QObject* card_widget(const std::string& instance_key) const override { return _view.card_widget(instance_key); }

 private:
  CombatBoard& _view;
  Seen _seen;
};
