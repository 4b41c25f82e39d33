// What the program costs at rest, screen by screen: the program as main
// builds it (its window on the stage view, its frame clock on its real
// timer, bot threads and all), left alone on each screen, with the CPU time
// of the whole process (every thread) against the wall time. Run by hand:
//   build/dev/bench/idle_cost                      (offscreen)
//   QT_QPA_PLATFORM=xcb DISPLAY=:N build/dev/bench/idle_cost   (a display)
// Counters: cpu_percent (of one core), frames_per_s (frame ticks),
// repaints_per_s (window repaints), full_rate (1 when the clock runs at 60 Hz).
// QUORVAL_BENCH_PAINTS=1 lists the widgets painted on each screen (what keeps
// it busy); QUORVAL_BENCH_SHOTS=DIR saves a picture of each screen there;
// QUORVAL_BENCH_NO_STAGE_VIEW=1 runs without the stage view; with
// QUORVAL_BENCH_TREE=1 as well as QUORVAL_BENCH_PAINTS the stage's tree is
// listed with the number of widgets in each branch.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QPaintEvent>
#include <QWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>
#include <functional>
#include <memory>

#include "core/dict.h"
#include "core/paths.h"
#include "model/data/hero_database.h"
#include "program/program.h"
#include "screens/home/menu_backdrop.h"
#include "screens/shell/scene_manager.h"
#include "screens/shell/stage_view.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/app/frame_clock.h"
#include "services/match/game_manager.h"
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"

namespace {

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Runs the event loop for that long (sleeping when nothing happens, as the
// program's own loop does), or until done holds.
bool run_for(int ms, const std::function<bool()>& done = {}) {
  if (done && done()) return true;
  QEventLoop loop;
  QTimer stop;
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
  stop.start(ms);
  QTimer check;
  if (done) {
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    check.start(50);
  }
  loop.exec();
  return done ? done() : true;
}

class RepaintCounter : public QObject {
 public:
  int64_t count = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) ++count;
    return QObject::eventFilter(o, e);
  }
};

// With QUORVAL_BENCH_PAINTS set, the widgets painted while a screen is
// measured, by class and name: what keeps a screen busy.
class PaintTally : public QObject {
 public:
  std::map<QString, int> painted;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      // A widget painted whole is most likely the one that asked.
      // (QRegion::contains(QRect) tells of an overlap, not of covering.)
      const bool whole = (QRegion(static_cast<QWidget*>(o)->rect()) - static_cast<QPaintEvent*>(e)->region()).isEmpty();
      ++painted[QString("%1 %2%3").arg(o->metaObject()->className(), o->objectName(), whole ? " (whole)" : "")];
    }
    return QObject::eventFilter(o, e);
  }
  void report(const char* screen) {
    std::vector<std::pair<int, QString>> rows;
    for (const auto& [name, n] : painted) rows.push_back({n, name});
    std::sort(rows.rbegin(), rows.rend());
    std::fprintf(stderr, "%s: painted\n", screen);
    for (size_t i = 0; i < rows.size() && i < 40; ++i)
      std::fprintf(stderr, "  %6d %s\n", rows[i].first, qPrintable(rows[i].second));
    painted.clear();
  }
};

struct Run {
  QTemporaryDir user_data;
  std::unique_ptr<Program> program;
  RepaintCounter repaints;

  Run() {
    Paths::set_content(QUORVAL_BENCH_CONTENT);
    Paths::set_user_data(user_data.path().toStdString());
    Program::Options options;
    options.keyring = false;
    options.sign_in_at_start = false;  // no name dialog over the screens
    options.stage_view = qEnvironmentVariableIsEmpty("QUORVAL_BENCH_NO_STAGE_VIEW");
    program = std::make_unique<Program>(options);
    program->start();
    program->shown_window().resize(1280, 720);
    program->shown_window().installEventFilter(&repaints);
    run_for(20000, [this] { return program->scenes().current_scene() != nullptr; });
  }
  ~Run() {
    program->frames().stop();
    program.reset();
    Paths::set_user_data("");
    Paths::set_content("");
  }
  GameManager* match() { return program->match().match(); }
};

Run* g_run = nullptr;

constexpr int SETTLE_MS = 3000;
// The menu's embers are all replaced within one ember's life: measured
// before that, the figure would still carry the embers the screen opened with.
constexpr int MENU_SETTLE_MS = int(MenuBackdrop::EMBER_LIFE * 1000) + 1000;
constexpr int MEASURE_MS = 6000;

// The stage's tree, each widget with the number of widgets it holds (itself
// included; only those holding at least 20), shown or hidden.
void print_tree(QWidget* w, int depth) {
  const int held = int(w->findChildren<QWidget*>().size()) + 1;
  if (held < 20) return;
  std::fprintf(stderr, "  %*s%d %s %s%s\n", 2 * depth, "", held, w->metaObject()->className(), qPrintable(w->objectName()),
               w->isHidden() ? " (hidden)" : "");
  for (QObject* child : w->children())
    if (child->isWidgetType()) print_tree(static_cast<QWidget*>(child), depth + 1);
}

// Leaves the screen alone for a while, then measures.
void measure(benchmark::State& state, const char* screen, int settle_ms = SETTLE_MS) {
  run_for(settle_ms);
  FrameClock& frames = g_run->program->frames();
  PaintTally tally;
  const bool tell = !qEnvironmentVariableIsEmpty("QUORVAL_BENCH_PAINTS");
  if (tell) qApp->installEventFilter(&tally);
  for (auto _ : state) {
    const int64_t f0 = frames.frame_count(), r0 = g_run->repaints.count;
    const double c0 = process_cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    run_for(MEASURE_MS);
    const double seconds = wall.nsecsElapsed() / 1e9;
    state.counters["cpu_percent"] = 100.0 * (process_cpu_seconds() - c0) / seconds;
    state.counters["frames_per_s"] = double(frames.frame_count() - f0) / seconds;
    state.counters["repaints_per_s"] = double(g_run->repaints.count - r0) / seconds;
    state.counters["full_rate"] = frames.at_full_rate() ? 1 : 0;
  }
  if (tell) {
    qApp->removeEventFilter(&tally);
    tally.report(screen);
    if (StageView* view = g_run->program->stage_view()) {
      // Every repaint of the stage walks all of its widgets, hidden ones too.
      const auto widgets = view->stage()->findChildren<QWidget*>();
      const auto shown = std::count_if(widgets.begin(), widgets.end(), [](const QWidget* w) { return w->isVisible(); });
      std::fprintf(stderr, "  widgets on the stage: %d (%d shown)\n", int(widgets.size()), int(shown));
      // The largest hidden branches (a hidden widget under a shown one, with all below it): what the walk visits for nothing.
      std::vector<std::pair<int, QString>> hidden;
      for (QWidget* w : widgets)
        if (w->isHidden() && w->parentWidget() && w->parentWidget()->isVisible())
          hidden.push_back({int(w->findChildren<QWidget*>().size()) + 1,
                            QString("%1 %2").arg(w->metaObject()->className(), w->objectName())});
      std::sort(hidden.rbegin(), hidden.rend());
      for (size_t i = 0; i < hidden.size() && i < 8; ++i)
        std::fprintf(stderr, "    hidden branch %5d %s\n", hidden[i].first, qPrintable(hidden[i].second));
      if (!qEnvironmentVariableIsEmpty("QUORVAL_BENCH_TREE")) print_tree(view->stage(), 1);
      const QRect box = view->last_painted().boundingRect();
      std::fprintf(stderr, "  last stage damage: %d parts in %d,%d %dx%d\n", int(view->last_painted().rectCount()),
                   box.x(), box.y(), box.width(), box.height());
    }
  }
  // With QUORVAL_BENCH_SHOTS naming a folder, a picture of each screen as
  // measured (taken last: the picture paints the whole window).
  if (const QString shots = qEnvironmentVariable("QUORVAL_BENCH_SHOTS"); !shots.isEmpty())
    g_run->program->shown_window().grab().save(shots + "/" + screen + ".png");
}

void start_duel() {
  if (g_run->match() && g_run->match()->current_phase() != MatchPhase::GAME_OVER) return;
  const auto heroes = g_run->program->content().heroes()->get_all_hero_data();
  if (heroes.empty()) return;
  Dict config = {{"mode", "1v1"},          {"player_faction", "humans"},     {"enemy_faction", "undeads"},
                 {"ai_difficulty", "easy"}, {"player_hero", heroes.front().id}, {"enemy_hero", heroes.back().id}};
  g_run->program->scenes().start_game(config);
}

bool in_phase(MatchPhase phase) { return g_run->match() && g_run->match()->current_phase() == phase; }

void MainMenu(benchmark::State& state) {
  g_run->program->scenes().open_main_menu();
  measure(state, "MainMenu", MENU_SETTLE_MS);
}

void Bestiary(benchmark::State& state) {
  if (!g_run->program->scenes().open_screen("BestiaryUI")) state.SkipWithError("no bestiary");
  measure(state, "Bestiary");
}

// A buy phase with its countdown held (as the tutorial and an online pause
// hold it): nothing on the screen moves.
void BuyPhaseNoTimer(benchmark::State& state) {
  start_duel();
  if (!run_for(20000, [] { return in_phase(MatchPhase::BUY); })) state.SkipWithError("no buy phase");
  if (PhaseTimer* timer = g_run->match() ? g_run->match()->phase_timer() : nullptr) timer->pause("bench");
  measure(state, "BuyPhaseNoTimer");
}

// The same buy phase with its countdown shown and running.
void BuyPhaseTimer(benchmark::State& state) {
  if (PhaseTimer* timer = g_run->match() ? g_run->match()->phase_timer() : nullptr) timer->release("bench");
  measure(state, "BuyPhaseTimer");
}

// The fight that follows: it moves, so it runs at the full rate.
void Fight(benchmark::State& state) {
  if (in_phase(MatchPhase::BUY)) g_run->match()->force_end_buy_phase();
  if (!run_for(20000, [] { return in_phase(MatchPhase::COMBAT); })) state.SkipWithError("no fight");
  run_for(500);
  FrameClock& frames = g_run->program->frames();
  // A frame is late when the clock ran at its full rate into it and the gap
  // was over one and a half frames: what a player sees as a stutter, apart
  // from the waits between the fight's moves, when the clock slows on purpose.
  int full_rate_ticks = 0, late_ticks = 0;
  bool was_full = frames.at_full_rate();
  QMetaObject::Connection tally = QObject::connect(&frames, &FrameClock::ticked, [&](double delta) {
    if (was_full) {
      ++full_rate_ticks;
      if (delta > 1.5 * FrameClock::FRAME_SECONDS * frames.time_scale()) ++late_ticks;
    }
    was_full = frames.at_full_rate();
  });
  for (auto _ : state) {
    const int64_t f0 = frames.frame_count(), r0 = g_run->repaints.count;
    const double c0 = process_cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    run_for(4000);
    const double seconds = wall.nsecsElapsed() / 1e9;
    state.counters["full_rate_ticks_per_s"] = full_rate_ticks / seconds;
    state.counters["late_ticks_per_s"] = late_ticks / seconds;
    state.counters["cpu_percent"] = 100.0 * (process_cpu_seconds() - c0) / seconds;
    state.counters["frames_per_s"] = double(frames.frame_count() - f0) / seconds;
    state.counters["repaints_per_s"] = double(g_run->repaints.count - r0) / seconds;
    state.counters["full_rate"] = frames.at_full_rate() ? 1 : 0;
  }
  QObject::disconnect(tally);
}

// The results over the board, once the duel is lost where it stands.
void Results(benchmark::State& state) {
  if (PlayerState* player = g_run->program->match().player()) Q_EMIT player->game_over(false);
  run_for(3000);
  measure(state, "Results");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  Run run;
  g_run = &run;
  // In this order: the duel's screens follow one another.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"MainMenu", MainMenu},
           {"Bestiary", Bestiary},
           {"BuyPhaseNoTimer", BuyPhaseNoTimer},
           {"BuyPhaseTimer", BuyPhaseTimer},
           {"Fight", Fight},
           {"Results", Results}})
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_run = nullptr;
  return 0;
}
