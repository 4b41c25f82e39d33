// The overlays of the match screen: the menu and its pause, the round
// banner, the spectator count and the online pause with its banners.
#include "screens/table/match_overlays.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>
#include <cmath>

#include "core/dict.h"
#include "model/data/hero_data.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_text.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/in_match_menu.h"
#include "screens/table/match_hud.h"
#include "screens/table/round_banner.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/clock.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/game_manager.h"
#include "services/match/hero_manager.h"
#include "services/match/match_stats.h"  // game_manager.h holds a QPointer to it
#include "services/match/phase_timer.h"

namespace {

// A spaced em dash parts the two halves of a hero's display name; after_kind() below keeps what
// follows the first one.
const QString KIND_SEPARATOR = QStringLiteral(" \u2014 ");

// The dark gold-rimmed card of the pause and vote banners.
class BannerPanel : public QWidget {
 public:
  BannerPanel(QWidget* parent, const char* name) : QWidget(parent) { setObjectName(name); }

 protected:
  // The rectangle is drawn half a pixel inside the widget, so the 1 px gold line falls on whole
  // pixels and its outer half is not clipped at the edge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(UITokens::GOLD, 1));
    p.setBrush(QColor::fromRgbF(0.05f, 0.05f, 0.07f, 0.92f));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

QLabel* text_label(QWidget* parent, const char* name, int px, const QColor& color) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  QFont f = l->font();
  // make_body_font() can come back empty; the label then keeps its own font family at the same
  // pixel size.
  if (auto face = UITokens::make_body_font(false, 600)) f = face->to_qfont(px);
  else f.setPixelSize(px);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

// These buttons take no keyboard focus, so a click on one does not leave it holding the focus and
// consuming the match's keys.
QPushButton* banner_button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Cuts at the first separator, trims and upper-cases: "Mage — Anna" becomes "ANNA". A name without
// the separator is kept whole, so "Anna" also gives "ANNA". The work goes through QString so that
// letters outside ASCII are upper-cased too.
std::string after_kind(const std::string& name) {
  QString q = QString::fromStdString(name);
  int cut = q.indexOf(KIND_SEPARATOR);
  if (cut >= 0) q = q.mid(cut + KIND_SEPARATOR.size());
  return q.trimmed().toUpper().toStdString();
}

}  // namespace

// The board is the parent of this object and of the widgets made here. The banner, menu button and
// badge are made before the event filter and the signals are connected, because fit() and
// retranslate() use all three without a null test. The settings layer and its menu wait for their
// first use.
MatchOverlays::MatchOverlays(GameBoard* board) : QObject(board), _board(board) {
  setObjectName("MatchOverlays");
  _banner = new RoundBanner(board);
  _banner->setObjectName("RoundBanner");

  _menu_button = new QPushButton(board);
  _menu_button->setObjectName("MenuButton");
  _menu_button->setFocusPolicy(Qt::NoFocus);
  _menu_button->setMinimumSize(72, 40);
  connect(_menu_button, &QPushButton::clicked, this, [this] { _toggle_pause_menu(); });

  _badge = new QLabel(board);
  _badge->setObjectName("SpectatorCountBadge");
  _badge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont f = _badge->font();
  if (auto face = UITokens::make_body_font(false, 600)) f = face->to_qfont(14);
  else f.setPixelSize(14);
  _badge->setFont(f);
  QPalette pal = _badge->palette();
  pal.setColor(QPalette::WindowText, UITokens::TEXT_SECONDARY);
  _badge->setPalette(pal);
  // The badge lies over the board but only informs, so presses on it go through to what is below.
  _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  _badge->hide();


  board->installEventFilter(this);
  // The HUD reads Escape and passes it to this object as its MatchMenu. The board's HUD must
  // therefore exist by now; with none, the menu is still reached by its button.
  if (MatchHUD* hud = board->match_hud()) {
    hud->set_menu(this);
  }
  // The bus is looked up once, here. The banner depends on the phase and, in a local duel, on the
  // enemy hero, so both signals rebuild it.
  if (EventBus* bus = event_bus()) {
    connect(bus, &EventBus::phase_changed, this, [this] { _refresh_round_banner(); });
    connect(bus, &EventBus::hero_selected, this, [this] { _refresh_round_banner(); });
  }
  if (I18nManager* i18n = ContentScope::of(_board).i18n) {
    _language_texts = i18n;
    // The language signal is no Qt connection and does not end with this object by itself; the
    // weak pointer turns a late call into nothing.
    QPointer<MatchOverlays> self(this);
    _language_slot = i18n->language_changed.connect([self](const std::string&) {
      if (self) self->retranslate();
    });
  }
  if (FrameClock* clock = FrameClock::of(this)) _tick = connect(clock, &FrameClock::ticked, this, [this] { on_frame(); });

  // Drawing order: the banner under the HUD's level, the top buttons above
  // it; the settings layer goes above every screen part when it shows.
  _banner->raise();
  _menu_button->raise();
  _badge->raise();
  // Texts come before the final fit(), since the banner is centred by the width its text gives it.
  retranslate();
  _refresh_spectator_badge();
  fit();
}

MatchOverlays::~MatchOverlays() {
  // An online hold and a menu pause are separate, so each is let go by its own path. The menu
  // pause is lifted only when this object set it.
  release_held_clocks();
  if (_game_paused) default_game_pause(false);
  // Only while the texts it connected to are still the ones its tree reads (the slot itself holds a weak pointer).
  if (_language_texts && ContentScope::of(this).i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_slot);
}

// Asking for the layer builds it, so a banner can be parented to it before the menu was ever
// opened. The result is null only when the board is gone.
QWidget* MatchOverlays::settings_layer() {
  build_settings_layer();
  return _layer;
}

InMatchMenu* MatchOverlays::settings_menu() {
  build_settings_layer();
  return _menu;
}

// Works in either order: a menu already built is set up at once, otherwise build_settings_layer()
// runs the stored setup when it makes the menu.
void MatchOverlays::set_layer_setup(LayerSetup setup) {
  _layer_setup = std::move(setup);
  if (_menu && _layer_setup) _layer_setup(_layer, _menu);
}

void MatchOverlays::build_settings_layer() {
  // Builds once; later calls return here. The layer and the menu are made together, which lets
  // other methods test one and use both.
  if (_menu || !_board) return;
  _layer = new QWidget(_board);
  _layer->setObjectName("SettingsLayer");
  _layer->hide();
  _layer->installEventFilter(this);
  auto* pad = new QWidget(_layer);
  pad->setObjectName("SettingsSafePad");
  _menu = new InMatchMenu(_layer);
  _board->settings_menu = _menu;
  // The menu can close or open by itself, not only through _toggle_pause_menu(), so the pause
  // request and the layer's mask follow its signals.
  connect(_menu, &InMatchMenu::closed, this, [this] { on_menu_closed(); });
  connect(_menu, &InMatchMenu::opened, this, [this] { update_layer_mask(); });
  _menu->set_match(this);
  if (_layer_setup) _layer_setup(_layer, _menu);
  // A handheld's buttons keep their touch size on the new menu too.
  if (MatchHUD* hud = _board->match_hud()) hud->apply_touch_targets();
  update_layer_mask();
}

// ---------------------------------------------------------------- helpers

GameManager* MatchOverlays::match_service() const { return _board ? _board->services().match.data() : nullptr; }
HeroManager* MatchOverlays::hero_service() const { return _board ? _board->services().heroes.data() : nullptr; }
EventBus* MatchOverlays::event_bus() const { return _board ? _board->services().bus.data() : nullptr; }

// The online source, when set, decides instead of the game manager. A watcher counts as not online
// even in an online match, so opening the menu asks the server for no pause on the watcher's
// behalf.
bool MatchOverlays::online() const {
  bool match = false;
  if (_online) match = _online->is_online_match();
  else if (GameManager* gm = match_service()) match = gm->is_online_match();
  return match && !watching();
}

bool MatchOverlays::watching() const {
  // A watch source, when set, answers alone: its "no" is final and the board's own watch mode is
  // not asked.
  if (_watching) return _watching->is_watch_only();
  return _board && _board->watching();
}

bool MatchOverlays::spectating() const { return _watching && _watching->is_spectating(); }

double MatchOverlays::now() const { return FrameClock::wall_of(FrameClock::of(this)).now_seconds(); }

// The toast sink set on this object goes first, then the board's notification manager. With
// neither the message is dropped.
void MatchOverlays::info(const QString& text, double seconds) {
  if (_toasts) _toasts->show_info(text, seconds);
  else if (NotificationManager* n = NotificationManager::of(_board.data())) n->show_info(text, seconds);
}

void MatchOverlays::warning(const QString& text, double seconds) {
  if (_toasts) _toasts->show_warning(text, seconds);
  else if (NotificationManager* n = NotificationManager::of(_board.data())) n->show_warning(text, seconds);
}

void MatchOverlays::retranslate() {
  _menu_button->setText(card_t(this, "ui.board.menu", "Menu"));
  if (_menu) _menu->retranslate();
  _refresh_round_banner();
  _refresh_spectator_badge();
}

// The layer passes presses through except where something of it is shown.
void MatchOverlays::update_layer_mask() {
  if (!_board || !_layer) return;
  // The layer spans the whole board, so its coordinates are the board's, and a banner's geometry
  // can serve directly as a piece of the mask.
  _layer->setGeometry(_board->rect());
  // An open menu takes the full layer without a mask, so presses beside the menu do not reach the
  // board either.
  if (_menu->is_open()) {
    _layer->clearMask();
    _layer->show();
    _layer->raise();
    return;
  }
  QRegion region;
  for (QWidget* w : {_pause_banner.data(), _vote_banner.data()})
    if (w && !w->isHidden()) region += w->geometry();
  // With no banner the layer is hidden outright, as unmasked it would cover the board and take its
  // presses.
  if (region.isEmpty()) {
    _layer->hide();
    return;
  }
  _layer->setMask(region);
  _layer->show();
  _layer->raise();
}

bool MatchOverlays::eventFilter(QObject* watched, QEvent* event) {
  // The board is compared as our parent: while it is being destroyed it still
  // sends leave events, and reading the board pointer then names a half-gone object.
  if (event->type() == QEvent::Resize && parent() && watched == parent()) fit();
  return QObject::eventFilter(watched, event);
}

void MatchOverlays::fit() {
  if (!_board) return;
  const int W = _board->width();
  // Both are measured from the right edge. At W = 1280 the button spans 1192 to 1268, leaving 12
  // px, and the badge spans 1120 to 1188, leaving 4 px before the button.
  _menu_button->setGeometry(W - 88, 12, 76, 40);
  _badge->setGeometry(W - 160, 14, 68, 28);
  // The size is taken first because the centring below divides the space left by the current
  // width.
  _banner->adjustSize();
  _banner->move((W - _banner->width()) / 2, BANNER_TOP);
  const bool combat = _board->current_phase() == phase_value(MatchPhase::COMBAT);
  // On a board lower than COMPACT_BOARD_H the banner shows only during combat; on a higher one it
  // shows in each phase.
  _banner->setVisible(_board->height() >= COMPACT_BOARD_H || combat);
  for (QWidget* w : {_pause_banner.data(), _vote_banner.data()}) {
    if (!w) continue;
    w->adjustSize();
    w->move((W - w->width()) / 2, PAUSE_BANNER_TOP);
  }
  // Last, because the mask is cut from the banner positions just set.
  update_layer_mask();
}

// ---------------------------------------------------------------- menu

void MatchOverlays::_toggle_pause_menu() {
  build_settings_layer();
  if (!_menu) return;
  const bool is_online = online();
  // Set before the toggle, so this opening already follows them. An online match is not paused
  // locally; the server is asked instead. A watcher leaves without the confirmation.
  _menu->pauses_game_when_open = !is_online;
  _menu->confirm_leave = !watching();
  _menu->toggle_menu();  // a close runs on_menu_closed first
  // Tested after the toggle, so only an opening asks. _asked remembers the request, and
  // on_menu_closed() takes it back when the menu closes.
  if (is_online && _menu->is_open()) {
    _asked = true;
    if (_online) _online->request_pause(true);
  }
  update_layer_mask();
}

void MatchOverlays::on_menu_closed() {
  // The flag is cleared before the call. A request refused in the meantime has already cleared it,
  // and closing the menu then sends nothing.
  if (_asked) {
    _asked = false;
    if (_online) _online->request_pause(false);
  }
  update_layer_mask();
}

void MatchOverlays::set_game_paused(bool paused) {
  // The flag is kept so that the destructor knows whether a menu pause is still to be lifted.
  _game_paused = paused;
  default_game_pause(paused);
}

void MatchOverlays::leave_match() {
  if (_leave) _leave->leave_match();
}

void MatchOverlays::default_game_pause(bool paused) {
  GameManager* gm = match_service();
  // The menu holds the clocks under its own name, apart from the online pause's HOLD_PAUSE, so
  // either can end while the other still stands.
  if (PhaseTimer* timer = gm ? gm->phase_timer() : nullptr) {
    if (paused) timer->pause(HOLD_MENU);
    else timer->release(HOLD_MENU);
  }
  if (_action_clock) _action_clock->hold_action_clock(HOLD_MENU, paused);
  // The frame tick drives every animation, bot poll and wait of the match.
  FrameClock* frames = FrameClock::of(this);
  if (!frames) return;
  // Stops the frame clock only if it runs, and remembers having done so. A clock that something
  // else had stopped stays stopped when the menu closes, and a second pause call changes nothing.
  if (paused && frames->running()) {
    frames->stop();
    _frames_stopped = true;
  } else if (!paused && _frames_stopped) {
    frames->start();
    _frames_stopped = false;
  }
}

// ---------------------------------------------------------------- round banner

std::string MatchOverlays::opponent_name() const {
  std::string name;
  GameManager* gm = match_service();
  // The first source that applies wins, royale before duel. An online duel has an empty branch on
  // purpose: the name stays empty instead of falling through to the local enemy hero.
  if (_online && _online->online_royale_active()) {
    name = _online->online_royale_opponent();
  } else if (_royale_round && _royale_round->offline_royale_active()) {
    name = _royale_round->offline_royale_opponent();
  } else if (gm && gm->is_online_match()) {
  } else if (HeroManager* hm = hero_service(); hm && hm->enemy_hero) {
    name = hm->enemy_hero->get_display_name(ContentScope::of(this).i18n);
  }
  // An empty name stays empty; the banner reads that as no known opponent and leaves its third
  // text out.
  return name.empty() ? name : after_kind(name);
}

int MatchOverlays::round_number() const {
  GameManager* gm = match_service();
  // The royale indices count from 0, so index 0 is shown as round 1.
  if (_online && _online->online_royale_active()) return _online->online_royale_round_index() + 1;
  if (_royale_round && _royale_round->offline_royale_active()) return _royale_round->offline_royale_round_index() + 1;
  // An online duel's match counts the rounds the server's room has played.
  if (gm && gm->is_online_match()) return gm->match_round() + 1;
  // The model's round; before the first round opens (the hero draft), the first.
  return std::max(1, gm ? gm->match_round() : 0);
}

void MatchOverlays::_refresh_round_banner() {
  if (!_board) return;
  const std::string name = opponent_name();
  const int phase = _board->current_phase();
  QString phase_text, next_text;
  // Watching is tested before the phase, so a watcher sees "Spectating" or "Replay" whatever the
  // board is doing. A phase that is neither the draft nor combat is shown as the tavern.
  if (watching() && spectating()) {
    phase_text = card_t(this, "ui.table.spectating", "Spectating");
  } else if (watching()) {
    phase_text = card_t(this, "ui.table.replay", "Replay");
  } else if (phase == phase_value(MatchPhase::HERO_SELECT)) {
    phase_text = card_t(this, "ui.table.phase_draft", "Hero draft");
  } else if (phase == phase_value(MatchPhase::COMBAT)) {
    phase_text = card_t(this, "ui.table.phase_combat", "Combat");
    if (!name.empty()) next_text = card_t(this, "ui.table.foe", Dict{{"name", name}}, "vs {name}");
  } else {
    phase_text = card_t(this, "ui.table.phase_buy", "Tavern");
    if (!name.empty()) next_text = card_t(this, "ui.table.next_fight", Dict{{"name", name}}, "Next: {name}");
  }
  QString round_text;
  if (phase != phase_value(MatchPhase::HERO_SELECT))
    round_text = card_t(this, "ui.table.round", Dict{{"n", round_number()}}, "Round {n}");
  _banner->show_state(round_text, phase_text, next_text);
  // The new text changes the banner's width and the phase decides whether a low board shows it, so
  // placing follows each change.
  fit();
}

// ---------------------------------------------------------------- spectators

void MatchOverlays::_refresh_spectator_badge() {
  on_spectators_update(0);  // the count arrives with the online client's updates
}

void MatchOverlays::on_spectators_update(int count) {
  // A count of zero or less hides the badge, and a client that is itself watching does not see it.
  if (count <= 0 || watching()) {
    _badge->hide();
    return;
  }
  _badge->setText(card_t(this, "ui.spectator.count_badge", Dict{{"count", count}}, "\u25c9 {count}"));
  _badge->show();
}

// ---------------------------------------------------------------- online pause

void MatchOverlays::on_match_paused(const Dict& msg) {
  GameManager* gm = match_service();
  PhaseTimer* timer = gm ? gm->phase_timer() : nullptr;
  // _held is an optional: empty means no hold is ours, while a stored false still means we hold. A
  // repeated pause message therefore takes no second hold, though it can renew the banner.
  if (!_held) {
    // Read before our own pause() below, after which the timer would count as paused in any case.
    _held = timer && timer->is_paused();
    if (timer) timer->pause(CombatController::HOLD_PAUSE);
    if (_action_clock) _action_clock->hold_action_clock(CombatController::HOLD_PAUSE, true);
  }
  const bool mine = dict_bool(msg, "mine", false);
  // The clocks are held by now in either case; only the banner is skipped, for a watcher and for
  // the player whose own open menu asked for the pause.
  if (watching() || (mine && menu_open())) return;
  show_pause_banner(dict_str(msg, "by_name"), dict_double(msg, "lift_after_sec", 0.0), dict_double(msg, "max_sec", 0.0),
                    mine);
}

void MatchOverlays::release_held_clocks() {
  // Without a hold this does nothing, so the unpause, the resume and the destructor can each call
  // it in any order.
  if (!_held) return;
  GameManager* gm = match_service();
  // Our hold alone comes off: a pause the timer had before stays.
  if (PhaseTimer* timer = gm ? gm->phase_timer() : nullptr) timer->release(CombatController::HOLD_PAUSE);
  if (_action_clock) _action_clock->hold_action_clock(CombatController::HOLD_PAUSE, false);
  _held.reset();
}

void MatchOverlays::on_match_unpaused(const Dict& msg) {
  // Our hold comes off first, so that is_paused() below answers only for the holds of others.
  release_held_clocks();
  const double deadline = dict_double(msg, "deadline_sec", 0.0);
  GameManager* gm = match_service();
  PhaseTimer* timer = gm ? gm->phase_timer() : nullptr;
  const bool combat = _board && _board->current_phase() == phase_value(MatchPhase::COMBAT);
  // The buy timer restarts from the server's remaining time: a deadline_sec of 12.5 gives 12.5 s.
  // A missing or zero value keeps the timer's own time, as do combat, a timer that is not running
  // and one still held, for instance by the menu.
  if (deadline > 0 && !combat && timer && timer->is_running() && !timer->is_paused()) timer->start(deadline);
  // The toast comes only if a banner was up. Deleting the widget also empties the guarded pointer,
  // so it needs no reset.
  if (_pause_banner) {
    delete _pause_banner.data();
    info(card_t(this, "ui.pause.lifted", "The pause is over"), LIFTED_TOAST_SEC);
  }
  update_layer_mask();
}

void MatchOverlays::on_match_resumed() { release_held_clocks(); }

void MatchOverlays::on_pause_refused(const std::string& reason) {
  // A refused request has nothing to take back, so closing the menu later must not send a
  // withdrawal.
  _asked = false;
  // The reasons belong to the server; one without a text of its own gets the
  // generic refusal in the player's language, never a raw key.
  const std::string key = "ui.pause.refused." + reason;
  const I18nManager* i18n = ContentScope::of(_board).i18n;
  const bool known = !reason.empty() && i18n && i18n->has_key(key);
  warning(known ? card_t(this, key, "The pause was refused") : card_t(this, "ui.pause.refused", "The pause was refused"), WARNING_SEC);
}

void MatchOverlays::show_pause_banner(const std::string& by_name, double lift_after, double max_sec, bool mine) {
  // One pause banner at a time: a further pause message replaces the old one with its new name and
  // times.
  if (_pause_banner) delete _pause_banner.data();
  auto* panel = new BannerPanel(settings_layer(), "PauseBanner");
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(6);
  _pause_owner = text_label(panel, "PauseOwnerLabel", 15, UITokens::TEXT_PRIMARY);
  _pause_owner->setText(mine ? card_t(this, "ui.pause.mine", Dict{{"name", by_name}}, "You paused the match")
                             : card_t(this, "ui.pause.other", Dict{{"name", by_name}}, "{name} paused the match"));
  col->addWidget(_pause_owner);
  _pause_time = text_label(panel, "PauseTimeLabel", 12, UITokens::TEXT_SECONDARY);
  // Without a time limit the line would only count zero, so it is hidden.
  _pause_time->setVisible(max_sec > 0);
  col->addWidget(_pause_time);
  _pause_button = banner_button(panel, "PauseResumeButton");
  // The click only sends the request. The banner stays until on_match_unpaused() removes it.
  connect(_pause_button, &QPushButton::clicked, this, [this] {
    if (_online) _online->request_pause(false);
  });
  col->addWidget(_pause_button, 0, Qt::AlignHCenter);
  _pause_banner = panel;
  // The times are stored before the refresh, which works its countdowns out from them.
  _pause_start = now();
  _pause_lift_after = std::max(0.0, lift_after);
  _pause_max = std::max(0.0, max_sec);
  _pause_mine = mine;
  refresh_pause_banner();
  // A new child widget starts hidden, and the mask counts only banners that are not, so it is
  // shown before fit() places it and opens the layer there.
  panel->show();
  fit();
}

void MatchOverlays::refresh_pause_banner() {
  if (!_pause_banner) return;
  const double t = now();
  // Whole seconds are rounded up: a start of 100 with 10 s to wait gives 7 at 103.2. The 1e-9
  // keeps a rounding error such as 3.0000000001 from showing as 4. The value may go below zero,
  // which the test below takes as ready.
  const int lift = int(std::ceil(_pause_start + _pause_lift_after - t - 1e-9));
  const int rest = std::max(0, int(std::ceil(_pause_start + _pause_max - t - 1e-9)));
  // The player who paused may resume at once; the others wait until the lift time has passed.
  if (_pause_mine || lift <= 0) {
    _pause_button->setEnabled(true);
    _pause_button->setText(card_t(this, "ui.pause.lift", "Resume"));
  } else {
    _pause_button->setEnabled(false);
    _pause_button->setText(card_t(this, "ui.pause.lift_in", Dict{{"sec", lift}}, "Resume in {sec}"));
  }
  _pause_time->setText(card_t(this, "ui.pause.time_left", Dict{{"sec", rest}}, "{sec} s left"));
}

void MatchOverlays::on_pause_vote(const Dict& msg) {
  if (watching()) return;
  if (dict_bool(msg, "mine", false)) {
    // The asker gets a toast in place of the banner, and later updates of the vote do not repeat
    // it. _vote_mine lets the result handler know whom a failure concerns.
    if (!_vote_toast_shown) info(card_t(this, "ui.pause.vote.mine", "Your pause request went to a vote"), VOTE_TOAST_SEC);
    _vote_toast_shown = true;
    _vote_mine = true;
    return;
  }
  const int yes = dict_int(msg, "yes", 0), need = dict_int(msg, "need", 0);
  // An update to a running vote changes only the counts; the asker's name and the end time stay as
  // the first message set them.
  if (_vote_banner) {
    _vote_yes = yes;
    _vote_need = need;
    refresh_vote_banner();
    return;
  }
  show_vote_banner(dict_str(msg, "by_name"), dict_double(msg, "sec", 0.0), yes, need);
}

void MatchOverlays::show_vote_banner(const std::string& by_name, double sec, int yes, int need) {
  auto* panel = new BannerPanel(settings_layer(), "PauseVoteBanner");
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(6);
  QLabel* ask = text_label(panel, "PauseVoteAskLabel", 15, UITokens::TEXT_PRIMARY);
  ask->setText(card_t(this, "ui.pause.vote.ask", Dict{{"name", by_name}}, "{name} asks for a pause"));
  col->addWidget(ask);
  _vote_count = text_label(panel, "PauseVoteCountLabel", 12, UITokens::TEXT_SECONDARY);
  col->addWidget(_vote_count);
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  QPushButton* yes_button = banner_button(panel, "PauseVoteYes");
  QPushButton* no_button = banner_button(panel, "PauseVoteNo");
  yes_button->setText(card_t(this, "ui.pause.vote.yes", "Yes"));
  no_button->setText(card_t(this, "ui.pause.vote.no", "No"));
  for (QPushButton* b : {yes_button, no_button}) {
    b->setMinimumWidth(110);
    row->addWidget(b);
  }
  // One answer per vote: both buttons go dead after a press, while the banner stays up and keeps
  // counting.
  auto vote = [this, yes_button, no_button](bool agree) {
    if (_online) _online->send_pause_vote(agree);
    yes_button->setEnabled(false);
    no_button->setEnabled(false);
  };
  connect(yes_button, &QPushButton::clicked, this, [vote] { vote(true); });
  connect(no_button, &QPushButton::clicked, this, [vote] { vote(false); });
  col->addLayout(row);
  _vote_banner = panel;
  _vote_end = now() + sec;
  _vote_yes = yes;
  _vote_need = need;
  refresh_vote_banner();
  panel->show();
  fit();
}

void MatchOverlays::refresh_vote_banner() {
  if (!_vote_banner) return;
  const int left = std::max(0, int(std::ceil(_vote_end - now() - 1e-9)));
  _vote_count->setText(card_t(this, "ui.pause.vote.count", Dict{{"yes", _vote_yes}, {"need", _vote_need}, {"sec", left}},
                              "{yes}/{need} yes · {sec} s"));
  // The banner goes when its own countdown ends, without waiting for the result message.
  if (left <= 0) close_vote_banner();
}

void MatchOverlays::close_vote_banner() {
  if (_vote_banner) delete _vote_banner.data();
  // The layer shrinks to the pause banner if one is left, or hides, so presses reach the board
  // again. Calling this with no vote banner is fine.
  update_layer_mask();
}

void MatchOverlays::on_pause_vote_result(const Dict& msg) {
  close_vote_banner();
  // Only the player who asked hears of a failure, and a result without "passed" counts as one. The
  // flag is then cleared so the next vote starts as somebody else's.
  if (_vote_mine && !dict_bool(msg, "passed", false))
    warning(card_t(this, "ui.pause.vote.failed", "The vote for a pause failed"), WARNING_SEC);
  _vote_mine = false;
}

void MatchOverlays::on_frame() {
  if (!_pause_banner && !_vote_banner) return;
  const double t = now();
  // Both banners share this limit. Their texts are worked out from stored times, not counted down,
  // so a skipped frame loses nothing, and a new banner fills itself in without waiting for this.
  if (t - _last_refresh < BANNER_REFRESH_SEC) return;
  _last_refresh = t;
  refresh_pause_banner();
  refresh_vote_banner();
}
