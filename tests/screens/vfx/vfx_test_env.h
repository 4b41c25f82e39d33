#pragma once
// Shared set-up of the effect tests: a manual frame clock and monotonic
// clock, a private event hub, a shown screen host with widgets to aim at, and
// an effect player whose links answer as the test says.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "screens/card/card_zone.h"
#include "screens/vfx/vfx_manager.h"
#include "screens/vfx/vfx_overlay.h"
#include "screens/vfx/vfx_recipe.h"
#include "services/app/clock.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"

// The effect player's view of a test's screen: the fixture's fields, read when asked.
struct FixtureView : VfxMatchView, EffectSounds {
  QWidget* const* screen = nullptr;
  const bool* active = nullptr;
  const int* phase = nullptr;
  const int* gold = nullptr;
  std::vector<std::string>* sounds = nullptr;
  QWidget* gold_widget = nullptr;
  QWidget* tavern_widget = nullptr;
  double hold = 0.0;
  QWidget* match_screen() const override { return *screen; }
  QWidget* gold_anchor() const override { return gold_widget; }
  QWidget* tavern_anchor() const override { return tavern_widget; }
  double gold_hold_sec() const override { return hold; }
  bool match_active() const override { return *active; }
  int current_phase() const override { return *phase; }
  int player_gold() const override { return *gold; }
  void play_effect_sound(const std::string& key) override { sounds->push_back(key); }
};

class VfxEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::set_content(QUORVAL_CONTENT);
    clock.set_wall_clock(&time);
    host = std::make_unique<QWidget>();
    host->setObjectName("ScreenHost");
    clock.attach_to(host.get());
    host->resize(1280, 720);
    host->move(0, 0);
    caster = spot("Caster", 200, 500);
    target = spot("Target", 900, 200);
    host->show();
    vfx = std::make_unique<VFXManager>();
    vfx->set_event_bus(&bus);
    vfx->set_frame_clock(&clock);
    vfx->set_scene_root(host.get());
    view.screen = &screen;
    view.active = &match_active;
    view.phase = &phase;
    view.gold = &start_gold;
    view.sounds = &sounds;
    vfx->set_match_view(&view);
    vfx->set_sounds(&view);
    display.attach_to(host.get());
  }
  void TearDown() override {
    vfx.reset();
    host.reset();
    flush();
  }
  // A visible widget of 100 x 140 centred at (cx, cy) of the host.
  QWidget* spot(const char* name, int cx, int cy, QWidget* parent = nullptr) {
    auto* w = new QWidget(parent ? parent : host.get());
    w->setObjectName(name);
    w->setGeometry(cx - 50, cy - 70, 100, 140);
    w->show();
    return w;
  }
  QPointF centre_of(QWidget* w) const {
    return QPointF(w->mapTo(host.get(), QPoint(0, 0))) + QPointF(w->width() / 2.0, w->height() / 2.0);
  }
  VFXOverlay* overlay() const { return VFXOverlay::of(host.get(), false); }
  const VFXNode* only_effect() const {
    VFXOverlay* o = overlay();
    return o && o->effects().size() == 1 ? o->effects().front().node.get() : nullptr;
  }
  // Runs the frames of a span of time and the deferred calls between them.
  void run(double seconds) {
    clock.advance(seconds);
    flush();
  }
  static void flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  FrameClock clock;
  ManualClock time{100.0};
  EventBus bus;
  std::unique_ptr<QWidget> host;
  QWidget* caster = nullptr;
  QWidget* target = nullptr;
  QWidget* screen = nullptr;
  FixtureView view;
  std::unique_ptr<VFXManager> vfx;
  bool match_active = true;
  int phase = phase_value(MatchPhase::BUY);
  int start_gold = 0;
  // The host window's display settings (never saved: the tests only switch them).
  DisplaySettings display;
  void set_simplified(bool on) {
    display.set_vfx_quality(on ? DisplaySettings::VFX_SIMPLIFIED : DisplaySettings::VFX_FULL, false);
  }
  std::vector<std::string> sounds;
};

// A board or tavern row that says what it is.
class TestZone : public QWidget, public CardZone {
 public:
  TestZone(ZoneType type, QWidget* parent) : QWidget(parent), type(type) {}
  ZoneType zone_type() const override { return type; }
  int slot_index_of(const CardUI*) const override { return -1; }
  bool has_empty_slot() const override { return true; }
  bool can_drop_card(const QPoint&, const CardDragPayload&) override { return false; }
  void drop_card(const QPoint&, const CardDragPayload&) override {}
  QWidget* zone_widget() override { return this; }
  ZoneType type;
};
