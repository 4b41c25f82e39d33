// quorval-royale-play: plays an offline battle royale in the real program on
// an offscreen window with mouse input only: the play block's seat count
// and Play, a hero from the draft when there is one, the end-turn button, every
// attack by clicking the attacker and then its target, the fights panel and
// one of its watch buttons. It saves pictures of the roster, the results
// feed, the fights panel, a watched fight mid-way and the finale, to look at
// the royale as a player sees it. Time runs on a stepped clock, so a whole
// match takes seconds.
//   quorval-royale-play --out DIR [--seats N] [--size WxH] [--rounds N] [--lang ru|en] [--to-end] [--threaded]
// --threaded fights the side fights and the bots' decisions on worker threads, as the game does.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <iostream>

#include "core/paths.h"
#include "model/combat/combat_action.h"
#include "model/combat/combat_policy.h"
#include "model/combat/combat_state.h"
#include "model/royale/offline_royale.h"
#include "program/program.h"
#include "screens/card/card_ui.h"
#include <algorithm>

#include "screens/home/home_mode_choice.h"
#include "screens/home/menu_hero.h"
#include "screens/menu/main_menu_ui.h"
#include "screens/table/combat_view.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_draft_popup.h"
#include "screens/table/hero_hud.h"
#include "screens/table/phase_flow_services.h"
#include "screens/table/royale_fight_viewer.h"
#include "screens/table/royale_fights_panel.h"
#include "screens/table/royale_on_screen.h"
#include "services/app/clock.h"
#include "services/match/combat_controller.h"
#include "services/match/game_manager.h"

namespace {

int usage() {
  std::cerr << "usage: quorval-royale-play --out DIR [--seats N] [--size WxH] [--rounds N] [--lang ru|en] [--to-end] "
               "[--threaded]\n";
  return 2;
}

class Player {
 public:
  Player(Program& program, ManualClock& clock, QString out, QString tag)
      : _p(program), _clock(clock), _out(std::move(out)), _tag(std::move(tag)) {}

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      _clock.advance(FrameClock::FRAME_SECONDS);
      _p.frames().step();
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // A popup the player answers later (the skill offer) is closed by its button.
  void dismiss_popups() {
    if (GameBoard* b = board())
      for (QPushButton* later : b->window()->findChildren<QPushButton*>("LaterButton"))
        if (later->isVisible()) QTest::mouseClick(later, Qt::LeftButton);
    step(2);
  }
  void shot(const QString& name) {
    const QString file = QString("%1/%2_%3.png").arg(_out, name, _tag);
    _p.window().grab().save(file);
    std::cout << file.toStdString() << "\n";
  }
  GameManager& gm() { return *_p.match().match(); }
  OfflineRoyale* royale() { return _p.royale().royale(); }
  GameBoard* board() { return qobject_cast<GameBoard*>(_p.scenes().current_scene()); }

  bool start(int seats) {
    auto* start = qobject_cast<MainMenuUI*>(_p.scenes().current_scene());
    if (!start) return false;
    // The play block's offline royale, by mouse on its Play button.
    const std::vector<std::string>& solo = HomeModeChoice::modes()[size_t(HomeModeChoice::group_of("sp_br"))].variants;
    start->hero()->set_mode(HomeModeChoice::group_of("sp_br"), false);
    start->hero()->set_variant(int(std::find(solo.begin(), solo.end(), "sp_br") - solo.begin()));
    start->hero()->set_seats("sp_br", seats);
    QTest::mouseClick(start->hero()->cta(), Qt::LeftButton);
    step(40);
    GameBoard* b = board();
    if (!b) return false;
    // The set-up form draws the hero; a draft, when there is one, takes its random choice by mouse.
    auto* draft = qobject_cast<HeroDraftPopup*>(b->hero_draft_popup.data());
    if (draft && draft->isVisible()) {
      if (draft->random_button()) QTest::mouseClick(draft->random_button(), Qt::LeftButton);
      step(20);
      if (draft->isVisible()) draft->pick_random();
    }
    step(240);
    return gm().current_phase() == MatchPhase::BUY;
  }

  // One attack by mouse: the attacker, then the target; false when the
  // action is not a card-on-card attack.
  bool click_action(const CombatAction& action) {
    CombatView* view = _p.match().view();
    if (!view || action.type != CombatAction::Type::ATTACK) return false;
    CardUI* attacker = view->card_for(action.attacker_uid);
    QWidget* target = nullptr;
    if (action.target.is_unit()) target = view->card_for(TargetRef::int_or(action.target.uid, -1));
    else if (action.target.is_hero()) target = board()->enemy_hero_ui;
    if (!attacker || !target) return false;
    QTest::mouseClick(attacker, Qt::LeftButton, {}, attacker->rect().center());
    step(2);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    return true;
  }

  // End turn by mouse, then fight the live fight by mouse to the next buy phase.
  bool play_round(bool shoot_fight) {
    const int round = royale() ? royale()->round_index() : 0;
    dismiss_popups();
    if (QWidget* end = board() ? board()->findChild<QWidget*>("EndTurnButton") : nullptr)
      QTest::mouseClick(end, Qt::LeftButton, {}, end->rect().center());
    CombatController* driver = _p.match().driver();
    int waited = 0;
    bool shot_taken = false;
    for (int f = 0; f < 60 * 600; ++f) {
      if (!gm().match_active() || !royale()) return false;
      if (gm().current_phase() == MatchPhase::BUY && royale()->round_index() > round && !royale()->awaiting_round_end())
        return true;
      if (driver->is_combat_active() && driver->is_local_turn() && driver->action_timer_running() &&
          !driver->is_presenting()) {
        if (shoot_fight && !shot_taken) {
          shot("live_fight");
          shot_taken = true;
        }
        if (++waited > 20) {
          waited = 0;
          const int before = driver->applied_count();
          if (auto action = CombatPolicy::first_legal_action(*driver->get_state())) {
            if (!click_action(*action) || (step(3), driver->applied_count() == before && driver->is_local_turn()))
              driver->submit_action(*action);
          }
        }
      }
      step();
    }
    return false;
  }

  // From the results after a defeat: the remaining fights, one watched, then back.
  void watch_remaining() {
    GameBoard* b = board();
    auto* button = b ? b->findChild<QPushButton*>("WatchRemainingButton") : nullptr;
    if (!button || !button->isVisible()) return;
    QTest::mouseClick(button, Qt::LeftButton);
    step(3);
    RoyaleFightsPanel* panel = _p.royale().fights_panel();
    QPushButton* watch = nullptr;
    for (QWidget* row : panel ? panel->findChildren<QWidget*>("FightRow") : QList<QWidget*>{})
      if (auto* a = row->findChild<QPushButton*>("WatchA"); a && a->isEnabled()) watch = a;
    if (!watch) return;
    QTest::mouseClick(watch, Qt::LeftButton);
    step(75);
    shot("remaining_watch");
    if (auto* back = b->findChild<QPushButton*>("BackToResults")) QTest::mouseClick(back, Qt::LeftButton);
    step(5);
  }

  bool watch_side_fight() {
    RoyaleFightsPanel* panel = _p.royale().fights_panel();
    if (!panel) return false;
    QTest::mouseClick(panel->opener(), Qt::LeftButton);
    step(3);
    shot("fights_panel");
    QTest::mouseClick(panel->findChild<QPushButton*>("PrevRound"), Qt::LeftButton);
    step(2);
    // The last finished fight of the list: a side fight (the player's own comes first).
    QPushButton* watch = nullptr;
    for (QWidget* row : panel->findChildren<QWidget*>("FightRow"))
      if (auto* b = row->findChild<QPushButton*>("WatchB"); b && b->isEnabled()) watch = b;
    if (watch) QTest::mouseClick(watch, Qt::LeftButton);
    if (!_p.royale().watching()) return false;
    // Mid-fight: strikes under way.
    for (int i = 0; i < 75; ++i) step();
    shot("viewer_mid_fight");
    QTest::mouseClick(panel->opener(), Qt::LeftButton);
    step(2);
    QTest::mouseClick(panel->findChild<QPushButton*>("BackToGame"), Qt::LeftButton);
    step(5);
    return !_p.royale().watching();
  }

 private:
  Program& _p;
  ManualClock& _clock;
  QString _out;
  QString _tag;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  QString out, lang = "en", size = "1280x720";
  int seats = 10, rounds = 3;
  bool to_end = false;
  bool threaded = false;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool has = i + 1 < args.size();
    bool ok = true;
    if (a == "--out" && has) out = args[++i];
    else if (a == "--seats" && has) seats = args[++i].toInt(&ok);
    else if (a == "--rounds" && has) rounds = args[++i].toInt(&ok);
    else if (a == "--size" && has) size = args[++i];
    else if (a == "--lang" && has) lang = args[++i];
    else if (a == "--to-end") to_end = true;
    else if (a == "--threaded") threaded = true;
    else return usage();
    if (!ok) return usage();
  }
  const QStringList wh = size.split('x');
  if (out.isEmpty() || wh.size() != 2 || seats < 2 || seats > 100 || rounds < 0) return usage();
  QTemporaryDir user_data;
  Paths::set_user_data(user_data.path().toStdString());
  ManualClock clock;
  int rc = 0;
  {
    Program::Options options;
    options.wall_clock = &clock;
    options.lang = lang.toStdString();
    options.threaded_bots = threaded;
    Program program(options);
    program.window().resize(wh[0].toInt(), wh[1].toInt());
    program.start(false);
    QDir().mkpath(out);
    Player player(program, clock, out, QString("%1_seats_%2_%3").arg(seats).arg(size, lang));
    player.step(5);
    if (!player.start(seats)) {
      std::cerr << "quorval-royale-play: the royale did not reach its buy phase\n";
      return 1;
    }
    player.dismiss_popups();
    player.shot("roster_round1");
    for (int r = 0; r < rounds && player.play_round(r == 0); ++r) player.step(90);
    player.dismiss_popups();
    player.shot("roster_feed");
    if (rounds > 0 && !player.watch_side_fight()) std::cerr << "quorval-royale-play: no side fight was watched\n";
    if (to_end) {
      while (player.gm().match_active() && player.play_round(false)) player.step(30);
      // The play-out to the last bot, then the finale on the results screen.
      for (int i = 0; i < 60 * 120 && player.royale() && player.royale()->playout_running(); ++i) player.step();
      player.step(240);
      player.shot("finale");
      player.watch_remaining();
    }
  }
  return rc;
}
