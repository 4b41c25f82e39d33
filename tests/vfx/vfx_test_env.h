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

#include "app/clock.h"
#include "app/display_settings.h"
#include "app/frame_clock.h"
#include "core/paths.h"
#include "match/event_bus.h"
#include "ui/card/card_zone.h"
#include "vfx/vfx_manager.h"
#include "vfx/vfx_overlay.h"
#include "vfx/vfx_recipe.h"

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
    vfx->links.match_active = [this] { return match_active; };
    vfx->links.current_phase = [this] { return phase; };
    vfx->links.player_gold = [this] { return start_gold; };
    display.attach_to(host.get());
    vfx->links.play_sfx = [this](const std::string& key) { sounds.push_back(key); };
    vfx->links.match_screen = [this] { return screen; };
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
  std::unique_ptr<VFXManager> vfx;
  bool match_active = true;
  int phase = 2;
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
