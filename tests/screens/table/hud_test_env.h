#pragma once
// The HUD, skill slot and overlay tests: the popup set-up with a manual
// clock for the timers, the match screen in a phase of the test's choice,
// and screenshots to /tmp/duel-shots/.
#include <QDir>
#include "../../support/game_manager_access.h"
#include <QTest>

#include "popup_test_env.h"
#include "screens/table/match_hud.h"
#include "screens/table/match_overlays.h"
#include "services/app/clock.h"
#include "services/match/phase_timer.h"

class HudEnv : public PopupEnv {
 protected:
  void SetUp() override {
    PopupEnv::SetUp();
    clock.set_wall_clock(&manual);
  }
  void TearDown() override {
    board.reset();
    PopupEnv::TearDown();
  }
  void open_screen(QSize size, MatchPhase p = MatchPhase::BUY) {
    GameManagerTestAccess::show_phase(*game, p);
    make_match_board(size);
    settle();
    hud = board->match_hud();
    overlays = board->overlays;
  }
  void enter_phase(MatchPhase p) {
    GameManagerTestAccess::show_phase(*game, p);
    Q_EMIT bus->phase_changed(phase_value(p));
    settle();
  }
  void frames(int n = 1) {
    clock.step(n);
    settle();
  }
  void duel_shot(QWidget* w, const QString& name, QRect crop = {}) {
    QDir().mkpath(QUORVAL_SHOTS_DIR "/duel-shots");
    QImage img = w->grab(crop.isValid() ? crop : QRect(QPoint(0, 0), w->size())).toImage();
    ASSERT_TRUE(img.save(QUORVAL_SHOTS_DIR "/duel-shots/" + name + ".png"));
  }

  ManualClock manual{1000.0};
  MatchHUD* hud = nullptr;
  MatchOverlays* overlays = nullptr;
};
