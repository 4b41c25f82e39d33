// The HUD's per-frame work (the clock on the end-turn button, the number's
// colour and pulse, the turn glow) and the screen's hotkeys.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QGraphicsColorizeEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <tuple>

#include "screens/card/card_match_hooks.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_text.h"
#include "screens/shell/stage_view.h"
#include "screens/table/end_turn_button.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_skill_slots.h"
#include "screens/table/match_hud.h"
#include "screens/table/tavern_tool.h"
#include "screens/theme/frame_pacer.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/phase_timer.h"
#include "services/match/player_state.h"

namespace {

// X11 key codes of the hotkeys, so a key is found by its place on the
// keyboard whatever the layout prints on it.
struct PhysicalKey {
  quint32 scan;
  int key;
};
constexpr PhysicalKey XKB_KEYS[] = {
    {27, Qt::Key_R}, {41, Qt::Key_F}, {30, Qt::Key_U}, {65, Qt::Key_Space}, {10, Qt::Key_1},
    {11, Qt::Key_2}, {12, Qt::Key_3}, {87, Qt::Key_1}, {88, Qt::Key_2},     {89, Qt::Key_3},
};

int physical_key(const QKeyEvent* event) {
  if (event->nativeScanCode() != 0 && QGuiApplication::platformName() == "xcb") {
    for (const PhysicalKey& k : XKB_KEYS)
      if (k.scan == event->nativeScanCode()) return k.key;
    return Qt::Key_unknown;
  }
  return event->key();
}

// Hands the match keys to the HUD before the focused control of the screen's
// window sees them: a control that kept the focus (after a popup closed, say)
// would otherwise take Space. Escape is left to the control and its popup.
class FocusedKeysFirst : public QObject {
 public:
  static constexpr const char* NAME = "MatchKeysFirst";
  explicit FocusedKeysFirst(MatchHUD* hud) : QObject(hud), _hud(hud) {
    setObjectName(NAME);
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // The focused control of its own window: on a stage shown through a view
    // the application's focus is the view and the key reaches the stage's
    // focused control afterwards.
    auto* target = static_cast<QWidget*>(watched);
    if (target != StageView::focused_in(target)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* board = _hud->parentWidget();
    if (!board || !board->isVisible() || key->key() == Qt::Key_Escape) return false;
    if (target->window() != board->window() || !_hud->hotkeys_allowed()) return false;
    if (!_hud->handle_key(key)) return false;
    key->accept();
    return true;
  }

 private:
  MatchHUD* _hud;
};

}  // namespace

GameManager* MatchHUD::match_service() const { return _board ? _board->services().match.data() : nullptr; }
PlayerState* MatchHUD::player_service() const { return _board ? _board->services().player.data() : nullptr; }
HeroManager* MatchHUD::hero_service() const { return _board ? _board->services().heroes.data() : nullptr; }
EventBus* MatchHUD::event_bus() const { return _board ? _board->services().bus.data() : nullptr; }

QString MatchHUD::end_turn_caption(bool resume) const {
  return resume ? card_t(this, "ui.board.resume_buy", "Resume") : card_t(this, "ui.board.end_turn", "End turn");
}

void MatchHUD::set_clock(const QString& text, bool big, double fraction, bool urgent, int seconds) {
  if (big != _clock_big) {
    _clock_big = big;
    apply_clock_style();
  }
  if (text != _clock_text) {
    _clock_text = text;
    _clock->setText(text);
  }
  _end_turn->set_fraction(fraction);
  _end_turn->set_urgent(urgent);
  if (seconds < 0) {
    reset_number();
    return;
  }
  _danger = seconds <= TIMER_RED_SEC;
  _pulsing = seconds <= TIMER_PULSE_SEC;
  _clock->set_color(_danger ? UITokens::DANGER : UITokens::TEXT_PRIMARY);
  if (!_pulsing) {
    _beat_start = -1.0;
    _clock->set_scale(1.0);
    return;
  }
  // One beat: up to 1.15 in 0.25 s (sine out), back in 0.25 s (sine in); the
  // frame after it ends starts the next, so about two beats a second.
  const double now = frame_time();
  if (_beat_start < 0.0) _beat_start = now;
  const double t = now - _beat_start;
  double scale = 1.0;
  if (t < BEAT_HALF_SEC) scale = 1.0 + (BEAT_SCALE - 1.0) * std::sin(t / BEAT_HALF_SEC * M_PI / 2.0);
  else if (t < 2.0 * BEAT_HALF_SEC)
    scale = BEAT_SCALE - (BEAT_SCALE - 1.0) * (1.0 - std::cos((t - BEAT_HALF_SEC) / BEAT_HALF_SEC * M_PI / 2.0));
  else _beat_start = -1.0;
  _clock->set_scale(scale);
}

void MatchHUD::reset_number() {
  _danger = false;
  _pulsing = false;
  _beat_start = -1.0;
  _clock->set_color(UITokens::TEXT_PRIMARY);
  _clock->set_scale(1.0);
}

MatchHUD::ClockInputs MatchHUD::clock_inputs() const {
  ClockInputs in;
  in.texts = _clock_texts;
  in.watching = watching();
  if (in.watching) {
    in.live = _watching && _watching->is_spectating();
    return in;
  }
  GameManager* gm = match_service();
  in.buy = phase() == phase_value(MatchPhase::BUY);
  in.combat = phase() == phase_value(MatchPhase::COMBAT);
  if (in.buy || in.combat) in.touch = touch();
  if (in.buy && gm) {
    in.ended = gm->has_local_player_ended_turn();
    if (in.ended) in.can_resume = gm->can_resume_buy_turn();
  }
  if (in.combat) {
    if (const auto action = _flow ? _flow->action_clock() : std::nullopt) {
      in.counting = true;
      std::tie(in.left, in.full) = *action;
    }
    return in;
  }
  in.story = _board && _board->story_tavern();
  if (in.story) return in;
  PhaseTimer* timer = gm ? gm->phase_timer() : nullptr;
  in.counting = timer && timer->is_running();
  if (gm) in.wait = gm->buy_wait_text();
  in.left = timer ? timer->time_left() : 0.0;
  in.full = timer ? timer->full_time() : 0.0;
  return in;
}

void MatchHUD::show_clock(const ClockInputs& in) {
  if (in.watching) {
    set_clock(in.live ? card_t(this, "ui.spectator.live", "LIVE") : card_t(this, "ui.replay.badge", "REPLAY"), false, -1, false,
              -1);
    return;
  }
  const bool buy = in.buy, combat = in.combat;
  if (buy) _end_turn->setEnabled(!(in.ended && !in.can_resume));
  // The caption follows the phase too: a "Resume" left from the buy phase
  // must not stand on the button through the fight. The tip follows the
  // touch layout, known only once the screen is in its match's tree.
  if (buy || combat) {
    const QString caption = end_turn_caption(buy && in.ended);
    if (caption != _end_turn->text()) _end_turn->setText(caption);
    const QString tip = hotkey_tip_text(caption, "Space", in.touch);
    if (tip != _end_turn->toolTip()) _end_turn->setToolTip(tip);
  }
  if (combat) {
    if (!in.counting) {
      set_clock(card_t(this, "ui.board.combat", "Fight"), false, -1, false, -1);
      return;
    }
    const int n = int(std::ceil(in.left - 1e-9));
    set_clock(QString::number(n), true, in.left / std::max(0.1, in.full), n <= TIMER_RED_SEC, n);
    return;
  }
  if (in.story) {
    set_clock(QStringLiteral("\u2014"), true, -1, false, -1);
    return;
  }
  if (!in.wait.empty() && !in.counting) {
    set_clock(QString::fromStdString(in.wait), false, -1, false, -1);
    return;
  }
  const int n = int(std::ceil(in.left - 1e-9));
  set_clock(QString::number(n), true, in.left / std::max(0.1, in.full), n <= TIMER_RED_SEC, n);
}

void MatchHUD::on_frame() {
  // The clock is worked out again only when something it shows from
  // changed, or while its number beats: a held countdown costs a look.
  const ClockInputs in = clock_inputs();
  const bool clock_moves = !_clock_shown || !(in == *_clock_shown) || _pulsing;
  if (!clock_moves && !_glow_active) return;
  // Nobody sees the clock's beat or the button's glow under the results
  // (they cover the board): both wait, and the clock reads its time again
  // on the first frame it shows.
  // (A HUD not shown at all keeps its texts current: it repaints nothing.)
  const bool seen = FramePacer::seen(_end_turn);
  if (_end_turn->isVisible() && !seen) return;
  if (clock_moves && _clock) {
    show_clock(in);
    _clock_shown = in;
    ++_clock_updates;
  }
  if (!_glow_active || !seen) return;
  // White to the warm tint over 0.55 s and back, easing in and out.
  const double t = frame_time() - _glow_started;
  const double k = 0.5 - 0.5 * std::cos(M_PI * t / TURN_GLOW_HALF_SEC);
  // The tint's red and green rise above white, which a colour holds as full.
  _tint = QColor::fromRgbF(1.0f, 1.0f, float(1.0 - 0.15 * k));
  auto* effect = qobject_cast<QGraphicsColorizeEffect*>(_end_turn->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsColorizeEffect(_end_turn);
    effect->setColor(QColor::fromRgbF(1.0f, 0.93f, 0.62f));
    _end_turn->setGraphicsEffect(effect);
  }
  effect->setStrength(0.35 * k);
}

// ---------------------------------------------------------------- hotkeys

bool MatchHUD::hotkeys_allowed() const {
  if (!_board || watching()) return false;
  if (_flow && _flow->game_over_shown()) return false;
  if (_menu && _menu->game_paused()) return false;
  if (_flow && _flow->input_blocked()) return false;
  QWidget* focus = StageView::focused_in(_board);
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
      qobject_cast<QAbstractSpinBox*>(focus))
    return false;
  if (_board->popups_block_shortcuts()) return false;
  for (QDialog* d : _board->findChildren<QDialog*>())
    if (d->isVisible()) return false;
  return true;
}

bool MatchHUD::handle_key(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (event->key() == Qt::Key_Escape) {
    // The menu never opens over the hero draft, nor once the match is over
    // (the last blow's wait and the results keep the screen).
    if (!_board) return false;
    // A watched match is left through its replay controls, which take Escape.
    if (watching()) return false;
    // The topmost popup closes first: the card inspection lies above the whole screen.
    if (auto* preview = _board->window()->findChild<CardPreviewPopup*>(CardPreviewPopup::NODE_NAME,
                                                                        Qt::FindDirectChildrenOnly);
        preview && preview->shown()) {
      preview->hide_preview();
      return true;
    }
    if (!_menu) return false;
    for (QWidget* draft : {_board->hero_draft_popup.data(), _board->draft_overlay()})
      if (draft && draft->isVisible()) return false;
    if (_flow && _flow->game_over_shown()) return false;
    _menu->toggle_menu();
    return true;
  }
  const int key = physical_key(event);
  QAbstractButton* button = nullptr;
  int slot = -1;
  switch (key) {
    case Qt::Key_R: button = _board ? _board->reroll_button() : nullptr; break;
    case Qt::Key_F: button = _board ? _board->freeze_button() : nullptr; break;
    case Qt::Key_U: button = _board ? _board->upgrade_button() : nullptr; break;
    case Qt::Key_Space: button = _end_turn; break;
    case Qt::Key_1: slot = 0; break;
    case Qt::Key_2: slot = 1; break;
    case Qt::Key_3: slot = 2; break;
    default: return false;
  }
  if (!hotkeys_allowed()) return false;
  if (slot >= 0) {
    _slots->press_slot(slot);
    return true;
  }
  if (!button || !button->isEnabled() || !button->isVisibleTo(_board)) return false;
  button->click();
  return true;
}

void MatchHUD::watch_window() {
  if (!_board) return;
  if (!findChild<QObject*>(FocusedKeysFirst::NAME, Qt::FindDirectChildrenOnly)) new FocusedKeysFirst(this);
  QWidget* top = _board->window();
  if (top == _board || top == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = top;
  top->installEventFilter(this);
  // The window's settings are known once the board is mounted in it.
  QObject::disconnect(_skin_connection);
  if (DisplaySettings* settings = DisplaySettings::of(top)) {
    _skin_connection = connect(settings, &DisplaySettings::ui_skin_changed, this, [this] {
      QTimer::singleShot(0, this, [this] {
        _margin->layout()->setContentsMargins(hud_margins());
        _fit_hud_height();
      });
    });
  }
}

bool MatchHUD::eventFilter(QObject* watched, QEvent* event) {
  // The board is compared as our parent: while it is being destroyed it still
  // sends leave events, and reading the board pointer then names a half-gone object.
  QObject* board = parentWidget();
  if (board && watched == board) {
    if (event->type() == QEvent::Resize) {
      _apply_hud_density();
    } else if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
      watch_window();
    }
  }
  // Key presses reach the screen or its window only when no focused control took them.
  if (event->type() == QEvent::KeyPress && ((board && watched == board) || watched == _window)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (handle_key(key)) {
      key->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
