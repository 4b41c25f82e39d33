#pragma once
// What the program tests share: the program built as main builds it, over a
// temporary user-data folder and the packaged content, on a manual wall clock
// and its own frame clock stepped by hand.
#include "../services/online/event_loop.h"
#include "menu_drive.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "core/paths.h"
#include "core/random_source.h"
#include "program/program.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"

class ProgramFixture : public ::testing::Test {
 protected:
  explicit ProgramFixture(double start_seconds = 1000.0) : time(start_seconds) {}

  // A program stepped by the test (no bot threads, no system keyring) that
  // talks to the development server at url.
  static Program::Options online_options(const QString& url, bool sign_in_at_start = false) {
    Program::Options options;
    options.threaded_bots = false;
    options.keyring = false;
    options.sign_in_at_start = sign_in_at_start;
    options.args = {"--online-server=" + url.toStdString()};
    return options;
  }

  // Builds the program with these options, starts it without its own frame
  // timer and runs the frames that mount the start window.
  void start_program(const Program::Options& options, int seed) {
    ASSERT_TRUE(user_data.isValid());
    Paths::set_content(content_root);
    Paths::set_user_data(user_data.path().toStdString());
    Program::Options timed = options;
    timed.random_seed = uint64_t(seed);
    timed.wall_clock = &time;
    program = std::make_unique<Program>(timed);
    program->start(false);
    step(5);
  }
  void TearDown() override {
    program.reset();
    Paths::set_user_data("");
    Paths::set_content("");
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      time.advance(FrameClock::FRAME_SECONDS);
      program->frames().step();
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The sockets' events and the program's frames, until cond holds or the
  // bound of real time passes (a wake-up timer keeps the frames going).
  template <class F>
  bool pump_until(F cond, int limit_ms = 20000) {
    return run_until_stepping([this] { step(); }, cond, limit_ms, 5);
  }

  QTemporaryDir user_data;
  std::string content_root = QUORVAL_CONTENT;  // a test that writes content gives a copy
  ManualClock time;
  std::unique_ptr<Program> program;
};
