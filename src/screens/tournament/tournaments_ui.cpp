/*
 * Runs the tournament page: a list and a detail view in one stack, where _current_id is empty on
 * the list and otherwise names the tournament shown. Server replies fill _items or _detail and the
 * render methods draw from those, while updates pushed by the online client mostly cause a fresh
 * load. The frame clock drives polling, the countdown and the time limit for opening a live match.
 * _busy and _opening_watch stop a second request from starting while one is under way. Replies
 * hold a QPointer to the page, and those tied to one tournament compare its id with _current_id
 * before drawing.
 */
#include "screens/tournament/tournaments_ui.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

#include "core/random_source.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/ui_tokens.h"
#include "screens/tournament/tournament_bracket.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/app/server_api.h"
#include "services/online/online_client.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The style sheet ends with a semicolon because callers append a colour to it.
QLabel* line_label(QWidget* parent, const char* name, int px = UITokens::FONT_BODY) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("font-size:%1px; background:transparent;").arg(px));
  return l;
}

// The kind, "ghost" or "primary", becomes a dynamic property set to true, which style sheets can
// select on.
QPushButton* button(QWidget* parent, const char* name, const char* kind, int min_w, int h) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setProperty(kind, true);
  b->setMinimumSize(min_w, h);
  return b;
}

// A value that is not in the list leaves the current choice as it is.
void select_value(QComboBox* box, const QString& value) {
  const int i = box->findData(value);
  if (i >= 0) box->setCurrentIndex(i);
}

// Only the second part is padded: 65 gives "1:05" and 754 gives "12:34". left_text also passes
// minutes instead of seconds to get hours and minutes.
QString hm(int64_t seconds) { return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0')); }

}  // namespace

// The widgets must exist before the pickers and texts are filled, and the first list is drawn from
// an empty _items; loading starts when the page is shown.
TournamentsUI::TournamentsUI(Links links, QWidget* parent) : QWidget(parent), _l(std::move(links)) {
  setObjectName("TournamentsUI");
  _alive = this;
  build();
  fill_pickers();
  bind_texts();
  render_list();
  // The handler captures the bare this pointer, which is why the destructor disconnects it by
  // hand.
  _language_conn = _l.i18n.language_changed.connect([this](const std::string&) {
    // fill_pickers empties both boxes, so the choices are read first and selected again by id once
    // the names are in the new language.
    const QString faction = pick(_faction), hero = pick(_hero);
    bind_texts();
    fill_pickers();
    select_value(_faction, faction);
    select_value(_hero, hero);
    render_list();
    if (!_detail.empty()) render_detail();
  });
  connect(&_l.frames, &FrameClock::ticked, this, [this](double) { on_frame(); });
  OnlineClient* online = &_l.online;
  connect(online, &OnlineClient::tournament_update, this, &TournamentsUI::on_update);
  connect(online, &OnlineClient::tournament_waiting, this, &TournamentsUI::on_waiting);
  connect(online, &OnlineClient::tournament_error, this, &TournamentsUI::on_error);
  connect(online, &OnlineClient::match_found, this, &TournamentsUI::on_match_found);
  connect(online, &OnlineClient::spectate_started, this, &TournamentsUI::on_spectate_started);
  // A sync can arrive before or after the start message is handled. Both paths end in
  // try_open_watch, and the flag lets one of them open the view.
  connect(online, &OnlineClient::spectate_sync, this, [this](const Dict&) {
    if (_opening_watch) try_open_watch();
  });
}

// This connection is not made through QObject::connect, so Qt does not drop it when the page is
// destroyed; without this line a later language change would call into a dead page.
TournamentsUI::~TournamentsUI() { _l.i18n.language_changed.disconnect(_language_conn); }

const Clock& TournamentsUI::clock() const { return _l.frames.wall_clock(); }

QString TournamentsUI::text_of(const std::string& key, const Dict& values) const { return qs(_l.i18n.t(key, values)); }

// ---------------------------------------------------------------- building

void TournamentsUI::build() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG);
  _heading = line_label(this, "PageTitle", UITokens::FONT_TITLE);
  _heading->setProperty("page_title", true);
  root->addWidget(_heading);
  // Pages are addressed by number: the list is added first and is index 0, the detail is index 1.
  // open_tournament and go_back rely on this order.
  _views = new QStackedWidget(this);
  root->addWidget(_views, 1);

  auto* list_view = new QWidget(_views);
  auto* lv = new QVBoxLayout(list_view);
  lv->setContentsMargins(0, 0, 0, 0);
  _list = new QListWidget(list_view);
  _list->setObjectName("TournamentList");
  _list->setMinimumHeight(160);
  _list->setStyleSheet(QStringLiteral(
      "QListWidget{background:rgba(16,14,16,0.92); color:%1; border:1px solid rgba(255,255,255,0.12);"
      " border-radius:6px; font-size:%2px;}"
      "QListWidget::item{padding:10px 8px;} QListWidget::item:selected{background:rgba(231,182,92,0.22);}")
                           .arg(UITokens::TEXT_PRIMARY.name())
                           .arg(UITokens::FONT_BODY));
  lv->addWidget(_list, 1);
  _status = line_label(list_view, "ListStatus");
  lv->addWidget(_status);
  _refresh = button(list_view, "Refresh", "ghost", 160, 44);
  lv->addWidget(_refresh, 0, Qt::AlignLeft);
  _views->addWidget(list_view);
  // Shared by mouse clicks and by activation, which also covers the keyboard. The tournament's id
  // is kept in the item's user data by render_list.
  auto open_item = [this](QListWidgetItem* item) {
    if (item) open_tournament(item->data(Qt::UserRole).toString());
  };
  connect(_list, &QListWidget::itemClicked, this, open_item);
  connect(_list, &QListWidget::itemActivated, this, open_item);
  connect(_refresh, &QPushButton::clicked, this, [this] { load_list(); });

  _detail_scroll = ClearScroll::make(_views, "DetailScroll", ClearScroll::Axis::Both);
  // Has no parent at first; setWidget hands it to the scroll area at the end.
  auto* detail = new QWidget;
  detail->setObjectName("Detail");
  auto* dv = new QVBoxLayout(detail);
  dv->setSpacing(UITokens::SPACE_SM);
  _back = button(detail, "Back", "ghost", 140, 40);
  dv->addWidget(_back, 0, Qt::AlignLeft);
  _banner = new QLabel(detail);
  _banner->setObjectName("Banner");
  // The height is fixed and scaling is off, because render_detail crops the picture to exactly
  // this height itself.
  _banner->setFixedHeight(BANNER_H);
  _banner->setScaledContents(false);
  _banner->hide();
  dv->addWidget(_banner);
  _title = line_label(detail, "Title", UITokens::FONT_TITLE);
  dv->addWidget(_title);
  _info = line_label(detail, "Info");
  dv->addWidget(_info);
  _phase = line_label(detail, "Phase");
  _phase->setStyleSheet(_phase->styleSheet() + QStringLiteral("color:%1;").arg(UITokens::GOLD.name()));
  dv->addWidget(_phase);
  _own = line_label(detail, "OwnStatus");
  dv->addWidget(_own);

  _pick_row = new QWidget(detail);
  _pick_row->setObjectName("PickRow");
  auto* pr = new QHBoxLayout(_pick_row);
  pr->setContentsMargins(0, 0, 0, 0);
  _faction_caption = line_label(_pick_row, "FactionCaption");
  _faction = new QComboBox(_pick_row);
  _faction->setObjectName("FactionPicker");
  _faction->setMinimumSize(180, 40);
  _hero_caption = line_label(_pick_row, "HeroCaption");
  _hero = new QComboBox(_pick_row);
  _hero->setObjectName("HeroPicker");
  _hero->setMinimumSize(180, 40);
  for (QWidget* w : std::initializer_list<QWidget*>{_faction_caption, _faction, _hero_caption, _hero}) pr->addWidget(w);
  pr->addStretch(1);
  dv->addWidget(_pick_row);

  _action_row = new QWidget(detail);
  auto* ar = new QHBoxLayout(_action_row);
  ar->setContentsMargins(0, 0, 0, 0);
  _register = button(_action_row, "Register", "primary", 220, 44);
  _checkin = button(_action_row, "CheckIn", "primary", 220, 44);
  _unregister = button(_action_row, "Unregister", "ghost", 160, 44);
  for (QPushButton* b : {_register, _checkin, _unregister}) {
    b->setFixedHeight(44);
    ar->addWidget(b);
  }
  ar->addStretch(1);
  dv->addWidget(_action_row);
  _ready_row = new QWidget(detail);
  auto* rr = new QHBoxLayout(_ready_row);
  rr->setContentsMargins(0, 0, 0, 0);
  _ready = button(_ready_row, "Ready", "primary", 180, 44);
  _ready->setFixedSize(180, 44);
  rr->addWidget(_ready);
  rr->addStretch(1);
  dv->addWidget(_ready_row);
  _error = line_label(detail, "ErrorLine");
  _error->setStyleSheet(_error->styleSheet() + QStringLiteral("color:%1;").arg(UITokens::DANGER.name()));
  dv->addWidget(_error);
  _bracket = new TournamentBracket(_l.i18n, detail);
  dv->addWidget(_bracket);
  dv->addStretch(1);
  _detail_scroll->setWidget(detail);
  detail->setAutoFillBackground(false);  // the scroll area turned it on; the page's glass shows through
  _views->addWidget(_detail_scroll);

  connect(_back, &QPushButton::clicked, this, &TournamentsUI::go_back);
  connect(_register, &QPushButton::clicked, this, [this] { act("register"); });
  connect(_checkin, &QPushButton::clicked, this, [this] { act("checkin"); });
  connect(_unregister, &QPushButton::clicked, this, [this] { act("unregister"); });
  connect(_ready, &QPushButton::clicked, this, &TournamentsUI::press_ready);
  connect(_bracket, &TournamentBracket::watch_requested, this, &TournamentsUI::watch_pair);
  connect(_bracket, &TournamentBracket::game_requested, this, &TournamentsUI::fetch_replay);
  // These stay hidden until a loaded record says which of them apply.
  for (QWidget* w : std::initializer_list<QWidget*>{_register, _checkin, _unregister, _ready_row, _pick_row}) w->hide();
}

void TournamentsUI::bind_texts() {
  _heading->setText(text_of("ui.tournament.title"));
  _refresh->setText(text_of("ui.tournament.refresh"));
  _back->setText(text_of("ui.tournament.back"));
  _faction_caption->setText(text_of("ui.tournament.faction"));
  _hero_caption->setText(text_of("ui.tournament.hero"));
  _register->setText(text_of("ui.tournament.register"));
  _checkin->setText(text_of("ui.tournament.checkin"));
  _unregister->setText(text_of("ui.tournament.unregister"));
}

// Entry 0 of both boxes is the random choice, and each entry carries its id as data while the
// visible name is translated. Without a database, random is the only entry.
void TournamentsUI::fill_pickers() {
  _faction->clear();
  _faction->addItem(text_of("ui.lobby.random_faction"), QString(FactionDatabase::RANDOM_ID));
  if (_l.factions) {
    // If no faction is marked as selectable, the whole list is offered instead of random alone.
    std::vector<Dict> listed = _l.factions->get_selectable_factions();
    if (listed.empty()) listed = _l.factions->all_factions();
    for (const Dict& f : listed) {
      const std::string id = dict_str(f, "id", "");
      if (!id.empty()) _faction->addItem(qs(_l.factions->get_display_name(id)), qs(id));
    }
  }
  // The first real faction is preselected when there is one, whereas the hero box starts on
  // random.
  _faction->setCurrentIndex(_faction->count() > 1 ? 1 : 0);
  _hero->clear();
  _hero->addItem(text_of("ui.lobby.random_hero"), QString(HeroDatabase::RANDOM_ID));
  if (_l.heroes)
    for (const HeroData& h : _l.heroes->drawable_hero_data()) _hero->addItem(qs(h.hero_name(&_l.i18n)), qs(h.id));
  _hero->setCurrentIndex(0);
}

// An empty box or an entry without data counts as "random", so the server is not sent an empty
// pick.
QString TournamentsUI::pick(QComboBox* box) const {
  const QString v = box->currentData().toString();
  return v.isEmpty() ? QStringLiteral("random") : v;
}

// ---------------------------------------------------------------- showing and polling

void TournamentsUI::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event can come again while the page is already up; the greeting, the load and the
  // timers are set only on the first one after a hide.
  if (_on_screen) return;
  _on_screen = true;
  const QString token = _l.server.account_token();
  if (!token.isEmpty()) _l.online.tournament_hello(token.toStdString());
  if (_current_id.isEmpty()) {
    // The automatic opening is tried only when the page comes up on its list. load_list clears the
    // flag after one successful reply, so going back to the list later does not throw the player
    // into a tournament again.
    _auto_open_pending = true;
    load_list();
  } else {
    load_detail();
  }
  // Deadlines left over from before the page was hidden are replaced, as a load has just been
  // started.
  const double now = clock().now_seconds();
  _next_poll = now + POLL_SEC;
  _next_tick = now + TICK_SEC;
}

void TournamentsUI::paintEvent(QPaintEvent*) {
  // A dark glass over whatever hosts the page, so its light texts keep their contrast.
  QPainter p(this);
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0, UITokens::GLASS_TINT_STRONG);
  shade.setColorAt(1, UITokens::BG_DEEP);
  p.fillRect(rect(), shade);
}

void TournamentsUI::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (isVisible()) return;  // only a hidden ancestor's child went
  _on_screen = false;
}

void TournamentsUI::on_frame() {
  const double now = clock().now_seconds();
  // Checked before the on-screen test, so an attempt to watch also runs out while the page is
  // hidden. The sequence numbers must match, so that only the deadline of the current attempt
  // counts.
  if (_opening_watch && _watch_deadline_seq == _watch_seq && now >= _watch_deadline) {
    _opening_watch = false;
    _watch_deadline_seq = -1;
    show_error("unreachable");
  }
  if (!_on_screen) return;
  // The next time is counted from now and not from the missed deadline, so after a long stall
  // there is one tick, not a burst to catch up. Polling below works the same way.
  if (now >= _next_tick) {
    _next_tick = now + TICK_SEC;
    countdown_tick();
  }
  if (now >= _next_poll) {
    _next_poll = now + POLL_SEC;
    poll();
  }
}

void TournamentsUI::poll() {
  if (_current_id.isEmpty()) load_list();
  else load_detail();
}

// ---------------------------------------------------------------- the list

void TournamentsUI::load_list() {
  // The page may be destroyed before the reply arrives; the QPointer is null then and the reply is
  // dropped.
  QPointer<TournamentsUI> self(this);
  _l.server.tournaments().tournaments_list([self](const Dict& reply) {
    if (!self) return;
    // Emptied before the result is checked, so after a failed load the old rows disappear and the
    // status line explains why.
    self->_items.clear();
    if (!dict_bool(reply, "ok", false)) {
      self->_list_status_key = "ui.tournament.err.unreachable";
      self->render_list();
      return;
    }
    self->_list_status_key.clear();
    const Dict& data = dict::get(reply, "data");
    // Upcoming tournaments are added first, so they stand above the finished ones and are met
    // first by the automatic opening below.
    for (const char* part : {"upcoming", "finished"}) {
      const Dict& rows = dict::get(data, part);
      if (rows.is_array())
        for (const Dict& t : rows)
          if (t.is_object()) self->_items.push_back(t);
    }
    self->render_list();
    // Skipped if the player has opened a tournament or left the page while the list was loading.
    // The flag goes down even when nothing suits, so later polls do not open a tournament by
    // themselves.
    if (self->_auto_open_pending && self->_current_id.isEmpty() && self->_on_screen) {
      self->_auto_open_pending = false;
      for (const Dict& t : self->_items) {
        const std::string s = dict_str(t, "status", "");
        if (s != "finished" && s != "cancelled") {
          self->open_tournament(qs(dict_str(t, "id", "")));
          break;
        }
      }
    }
  });
}

// A tournament without a positive number is called by its translated name instead.
QString TournamentsUI::number_text(const Dict& t) const {
  const int n = dict_int(t, "number", 0);
  return n > 0 ? text_of("ui.tournament.number", Dict{{"n", n}}) : translated(t, "name", _l.i18n.current_language());
}

void TournamentsUI::render_list() {
  _list->clear();
  const Dict& mine = dict::get(_l.server.tournaments().my_tournaments(), "tournaments");
  for (const Dict& t : _items) {
    const std::string status = dict_str(t, "status", "");
    QString state;
    // A status not named here is taken as still to come and shows its start time.
    if (status == "finished") {
      const std::string w = dict_str(t, "winner", "");
      state = text_of("ui.tournament.list.finished", Dict{{"winner", w.empty() ? "—" : w}});
    } else if (status == "cancelled") {
      state = text_of("ui.tournament.list.cancelled");
    } else if (status == "running") {
      state = text_of("ui.tournament.list.running");
    } else {
      state = text_of("ui.tournament.list.starts",
                 Dict{{"time", local_time(qs(dict_str(t, "starts_at", "")), _l.bias_minutes ? _l.bias_minutes() : 0)
                                   .toStdString()}});
    }
    auto* item = new QListWidgetItem(QStringLiteral("%1 — %2 · %3").arg(number_text(t), translated(t, "name", _l.i18n.current_language()), state));
    const std::string id = dict_str(t, "id", "");
    item->setData(Qt::UserRole, qs(id));
    // Stays an empty object for a tournament that is not among the player's own.
    Dict own = Dict::object();
    if (mine.is_array())
      for (const Dict& m : mine)
        if (m.is_object() && dict_str(m, "id", "") == id) own = m;
    // A non-empty answer means the tournament wants something from the player, and its row is
    // drawn in gold.
    if (!ServerTournaments::tournament_needs_me(own).isEmpty()) item->setForeground(UITokens::GOLD);
    _list->addItem(item);
  }
  // One line serves three messages in this order: a failed load, then an empty list, then a
  // missing account. A failed load also leaves the list empty, so it has to be tested first.
  if (!_list_status_key.isEmpty()) _status->setText(text_of(_list_status_key.toStdString()));
  else if (_items.empty()) _status->setText(text_of("ui.tournament.none"));
  else if (_l.server.account_token().isEmpty()) _status->setText(text_of("ui.tournament.need_account"));
  else _status->clear();
}

QString TournamentsUI::status_text() const { return _status->text(); }

// ---------------------------------------------------------------- the detail

void TournamentsUI::open_tournament(const QString& tournament_id) {
  if (tournament_id.isEmpty()) return;
  // Set before the load starts, since load_detail asks for this id and compares the reply with it.
  // The rest of the method wipes what the previous tournament left, so its data is not seen under
  // the new one while the reply is on its way.
  _current_id = tournament_id;
  _detail = Dict::object();
  _waiting_opponent = false;
  set_error_line({});
  _title->setText(QStringLiteral("…"));
  _info->clear();
  _phase->clear();
  _own->clear();
  _deadline_key.clear();
  for (QWidget* w : std::initializer_list<QWidget*>{_register, _checkin, _unregister, _ready_row, _pick_row, _banner})
    w->hide();
  // A record without a bracket or participants clears the old boxes and leaves only the heading
  // and a dash.
  _bracket->render(Dict::object(), {});
  _views->setCurrentIndex(1);
  load_detail();
}

void TournamentsUI::go_back() {
  // With the id empty, a detail reply still on its way no longer matches and is ignored, and
  // polling turns to the list.
  _current_id.clear();
  _detail = Dict::object();
  _deadline_key.clear();
  _views->setCurrentIndex(0);
  load_list();
}

void TournamentsUI::load_detail() {
  // The id is copied because _current_id can change before the reply comes; an answer for a
  // tournament that is no longer shown is dropped.
  const QString asked = _current_id;
  if (asked.isEmpty()) return;
  QPointer<TournamentsUI> self(this);
  _l.server.tournaments().tournament_detail(asked, [self, asked](const Dict& reply) {
    if (!self || self->_current_id != asked) return;
    // A failed load only sets the error line. The detail drawn before stays, so one lost poll does
    // not empty the page.
    if (!dict_bool(reply, "ok", false)) {
      self->show_error(dict_str(reply, "error", "unreachable"));
      return;
    }
    self->_detail = dict::get(reply, "data");
    self->render_detail();
  });
}

QString TournamentsUI::translated(const Dict& record, const char* key, const std::string& language) {
  // Looks up translations, then the language, then the key. A missing or empty text at the end of
  // that path falls back to the record's own field.
  const Dict& own = dict::get(dict::get(dict::get(record, "translations"), language), key);
  if (own.is_string() && !own.get<std::string>().empty()) return qs(own.get<std::string>());
  return qs(dict_str(record, key, ""));
}

void TournamentsUI::render_detail() {
  const Dict& t = _detail;
  const std::string lang = _l.i18n.current_language();
  const int bias = _l.bias_minutes ? _l.bias_minutes() : 0;
  _title->setText(QStringLiteral("%1 — %2").arg(number_text(t), translated(t, "name", lang)));
  QStringList info{text_of("ui.tournament.starts", Dict{{"time", local_time(qs(dict_str(t, "starts_at", "")), bias).toStdString()}})};
  const QString prize = translated(t, "prize", lang);
  if (!prize.isEmpty()) info.append(text_of("ui.tournament.prize", Dict{{"prize", prize.toStdString()}}));
  const Dict counts{{"registered", dict_int(t, "registered", 0)},
                    {"max", dict_int(t, "max_players", 0)},
                    {"checked", dict_int(t, "checked_in", 0)}};
  // A maximum of 0 means no limit, and the text for an open field is used.
  info.append(text_of(dict_int(t, "max_players", 0) > 0 ? "ui.tournament.players" : "ui.tournament.players_open", counts));
  const QString description = translated(t, "description", lang);
  if (!description.isEmpty()) info.append(description);
  _info->setText(info.join(u'\n'));

  // Records without a phase are judged by their status; own_text uses the same rule.
  std::string phase = dict_str(t, "phase", "");
  if (phase.empty()) phase = dict_str(t, "status", "");
  const Dict& me = dict::get(t, "me");
  const bool registered = dict_bool(me, "registered", false), checked_in = dict_bool(me, "checked_in", false);
  const bool account = !_l.server.account_token().isEmpty();
  const bool open_entry = phase == "registration" || phase == "checkin";
  // There is one countdown for the whole page. It is cleared here and set again below by the phase
  // or by an open match, so an old deadline cannot keep running.
  _deadline_key.clear();
  const std::string winner = dict_str(t, "winner", "");
  // Registration counts down to the opening of check-in, and check-in counts down to the start.
  // Other phases have no target.
  const char* target = phase == "registration" ? "checkin_opens_at" : phase == "checkin" ? "starts_at" : nullptr;
  if (target) {
    const QString key = qs("ui.tournament.phase." + phase);
    // Only the difference between the two server times is used: a start at 12:00:00 with a server
    // time of 11:50:00 puts the deadline 600 seconds from now on the local clock. If either is
    // unreadable it is 0 and no countdown is set.
    const double at = iso_to_unix(qs(dict_str(t, target, ""))), server_now = iso_to_unix(qs(dict_str(t, "server_time", "")));
    if (at > 0 && server_now > 0) {
      // Counted from the server's own clock, so the device clock's error does not matter.
      _deadline_unix = clock().now_seconds() + (at - server_now);
      _deadline_key = key;
    }
    // The dash is a placeholder. countdown_tick at the end of this method replaces it at once if a
    // phase deadline was set.
    _phase->setText(text_of(key.toStdString(), Dict{{"left", "—"}}));
  } else if (phase == "finished") {
    _phase->setText(text_of("ui.tournament.phase.finished", Dict{{"winner", winner.empty() ? "—" : winner}}));
  } else if (phase == "starting" || phase == "running" || phase == "cancelled") {
    _phase->setText(text_of("ui.tournament.phase." + phase));
  } else {
    _phase->clear();
  }
  // The banner shows while the field is open for entry.
  QPixmap art;
  if (open_entry && !_l.banner_file.isEmpty() && art.load(_l.banner_file)) {
    // The viewport's width less the page margins, and at least 1, because the scaled size must not
    // be empty before the page has been laid out.
    const int w = std::max(1, _detail_scroll->viewport()->width() - 2 * UITokens::SPACE_LG);
    // The picture is enlarged until it covers the whole strip, then the overhang is cut equally
    // from both sides: scaled to 1000 px for a width of 800, the cut starts at x 100.
    const QPixmap cover = art.scaled(w, BANNER_H, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    _banner->setPixmap(cover.copy((cover.width() - w) / 2, (cover.height() - BANNER_H) / 2, w, BANNER_H));
    _banner->show();
  } else {
    _banner->hide();
  }

  // Registering is offered without an account too, as act creates one first. Unregistering and
  // checking in need an existing account.
  _register->setVisible(open_entry && !registered);
  _unregister->setVisible(account && open_entry && registered);
  const bool can_check_in = account && phase == "checkin" && registered && !checked_in;
  _checkin->setVisible(can_check_in);
  const Dict& own_match = dict::get(me, "match");
  const bool match_open = dict_str(own_match, "status", "") == "open";
  _ready_row->setVisible(match_open);
  // The pickers appear where a pick is sent and can still be changed: at check-in and before a
  // match. Registering itself sends whatever they hold at that moment.
  _pick_row->setVisible(can_check_in || match_open);
  if (_pick_row->isVisibleTo(this)) sync_picks();
  if (match_open) {
    // _waiting_opponent covers the time between the press and the first record that says me_ready,
    // so the button does not become active again in between.
    const bool me_ready = dict_bool(own_match, "me_ready", false) || _waiting_opponent;
    _ready->setEnabled(!me_ready);
    _ready->setText(text_of(me_ready ? "ui.tournament.ready_wait" : "ui.tournament.ready"));
    _faction->setEnabled(!me_ready);
    _hero->setEnabled(!me_ready);
    // An open match takes over the page's single countdown from the phase. The key "match" is no
    // locale key but a mark that own_text and countdown_tick test for.
    _deadline_unix = clock().now_seconds() + dict_int(own_match, "seconds_left", 0);
    _deadline_key = QStringLiteral("match");
  } else {
    // No match is waiting for readiness, so the flag must not carry over and lock the button of
    // the next one.
    _waiting_opponent = false;
    _faction->setEnabled(true);
    _hero->setEnabled(true);
  }
  render_own();
  _bracket->render(t, _l.server.account_username());
  // Fills in the remaining time now instead of leaving the placeholder until the next tick.
  countdown_tick();
}

// Rounds count from 1 here, unlike the column index of the bracket. Of 4 rounds, 4 is the final, 3
// the semifinal and 2 is "round 2"; a single round is the final.
QString TournamentsUI::round_name(int round, int rounds, const I18nManager& i18n) {
  if (round == rounds) return qs(i18n.t("ui.tournament.final"));
  if (round == rounds - 1) return qs(i18n.t("ui.tournament.semifinal"));
  return qs(i18n.t("ui.tournament.round", Dict{{"n", round}}));
}

void TournamentsUI::render_own() { _own->setText(own_text()); }

// The first condition that holds decides the text, so the order is from urgent to general: a
// missing account, an open match, a running match, the end of the tournament, elimination, then
// the stages of entry. Checked in is tested before registered because a checked-in player is
// normally registered as well.
QString TournamentsUI::own_text() const {
  const Dict& t = _detail;
  const Dict& me = dict::get(t, "me");
  const Dict& m = dict::get(me, "match");
  std::string phase = dict_str(t, "phase", "");
  if (phase.empty()) phase = dict_str(t, "status", "");
  const std::string status = dict_str(m, "status", "");
  if (_l.server.account_token().isEmpty()) return text_of("ui.tournament.need_account");
  if (status == "open") {
    const bool me_ready = dict_bool(m, "me_ready", false) || _waiting_opponent;
    QString left = hm(dict_int(m, "seconds_left", 0));
    // The running deadline is used only if it belongs to the match; otherwise the seconds from the
    // last record are shown as they came.
    if (_deadline_key == "match")
      left = left_text(std::max<int64_t>(0, static_cast<int64_t>(std::floor(_deadline_unix - clock().now_seconds()))), _l.i18n);
    QStringList lines{text_of(me_ready ? "ui.tournament.your_match_waiting" : "ui.tournament.your_match",
                         Dict{{"round", round_name(dict_int(m, "round", 1), dict_int(t, "rounds", 1), _l.i18n).toStdString()},
                              {"opponent", dict_str(m, "opponent", "")},
                              {"left", left.toStdString()}})};
    const int best_of = dict_int(m, "best_of", 1), mine = dict_int(m, "my_wins", 0), theirs = dict_int(m, "opponent_wins", 0);
    // The game number is the one about to be played: with 1 win against 0 it is game 2.
    if (best_of > 1)
      lines.append(text_of("ui.tournament.series", Dict{{"n", best_of}, {"game", mine + theirs + 1}, {"me", mine}, {"them", theirs}}));
    if (dict_bool(m, "opponent_ready", false)) lines.append(text_of("ui.tournament.opponent_ready"));
    return lines.join(u'\n');
  }
  if (status == "playing") return text_of("ui.tournament.playing");
  if (phase == "finished") {
    const std::string w = dict_str(t, "winner", "");
    // Once the tournament is finished, only the winner gets a line; for others the text is empty,
    // even if they were eliminated.
    return !w.empty() && qs(w) == _l.server.account_username()
               ? text_of("ui.tournament.champion", Dict{{"n", dict_int(t, "number", 0)}})
               : QString();
  }
  if (dict_bool(me, "eliminated", false)) return text_of("ui.tournament.eliminated");
  if (phase == "running" && dict_bool(me, "registered", false)) return text_of("ui.tournament.wait_next");
  if (dict_bool(me, "checked_in", false)) return text_of("ui.tournament.you_checked_in");
  if (dict_bool(me, "registered", false))
    return text_of("ui.tournament.you_registered", Dict{{"min", dict_int(t, "checkin_minutes", 10)}});
  return {};
}

QString TournamentsUI::phase_text() const { return _phase->text(); }
QString TournamentsUI::error_line() const { return _error->text(); }
QString TournamentsUI::title_text() const { return _title->text(); }

void TournamentsUI::countdown_tick() {
  if (_deadline_key.isEmpty() || _detail.empty()) return;
  // Rounded down and held at 0, so a deadline that has passed shows zero until the next load
  // brings a new state.
  const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(std::floor(_deadline_unix - clock().now_seconds())));
  // The match countdown is part of the player's own lines, so those are built anew; any other key
  // is the locale key of the phase text.
  if (_deadline_key == "match") render_own();
  else _phase->setText(text_of(_deadline_key.toStdString(), Dict{{"left", left_text(left, _l.i18n).toStdString()}}));
}

// Three forms by size: 3599 gives "59:59", 3725 gives "1:02:05", and 93784 gives 1 day with
// "2:03", where the rest is in hours and minutes and the seconds are dropped. Negative input
// counts as 0.
QString TournamentsUI::left_text(int64_t seconds, const I18nManager& i18n) {
  seconds = std::max<int64_t>(0, seconds);
  if (seconds < 3600) return hm(seconds);
  if (seconds < 86400)
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
  const int64_t rest = seconds % 86400;
  return qs(i18n.t("ui.tournament.days_left",
                   Dict{{"days", seconds / 86400}, {"hm", hm(rest / 60).toStdString()}}));
}

// The key changes with the tournament, the match and the number of games decided, for example from
// "t1|m4|0" to "t1|m4|1" after the first game of a series.
QString TournamentsUI::pick_sync_key(const QString& tournament_id, const Dict& me) {
  const Dict& m = dict::get(me, "match");
  const int games = m.is_object() ? dict_int(m, "my_wins", 0) + dict_int(m, "opponent_wins", 0) : 0;
  return QStringLiteral("%1|%2|%3").arg(tournament_id, qs(m.is_object() ? dict_str(m, "id", "") : ""), QString::number(games));
}

void TournamentsUI::sync_picks() {
  const Dict& me = dict::get(_detail, "me");
  const QString key = pick_sync_key(_current_id, me);
  // The server's picks are applied once per key. Without this test each poll would put the boxes
  // back and undo a choice the player has made but not yet sent.
  if (key == _pick_synced) return;
  _pick_synced = key;
  const std::string faction = dict_str(me, "faction", ""), hero = dict_str(me, "hero", "");
  if (!faction.empty()) select_value(_faction, qs(faction));
  if (!hero.empty()) select_value(_hero, qs(hero));
}

// ---------------------------------------------------------------- time

double TournamentsUI::iso_to_unix(const QString& raw) {
  // Returns 0 for empty or unreadable text, which callers take as no time known. The rest is read
  // as UTC, and the fraction of a second is cut off because the format below takes whole seconds
  // only.
  QString iso = raw.trimmed();
  if (iso.isEmpty()) return 0.0;
  if (iso.endsWith(u'Z')) iso.chop(1);
  // The search begins at index 10, just past the ten characters of the date.
  const qsizetype plus = iso.indexOf(u'+', 10);
  if (plus >= 0) iso.truncate(plus);
  const qsizetype dot = iso.indexOf(u'.');
  if (dot >= 0) iso.truncate(dot);
  QDateTime at = QDateTime::fromString(iso, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (!at.isValid()) return 0.0;
  at.setTimeZone(QTimeZone::utc());
  return static_cast<double>(at.toSecsSinceEpoch());
}

QString TournamentsUI::local_time(const QString& iso, int bias_minutes) {
  const double at = iso_to_unix(iso);
  if (at <= 0) return QStringLiteral("—");
  // The bias is added to the instant and the result is printed as UTC, so the system's time zone
  // plays no part. With a bias of 180, 21:30 UTC is shown as 00:30 of the following day.
  const QDateTime shown = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(at) + bias_minutes * 60LL, QTimeZone::utc());
  return shown.toString(QStringLiteral("dd.MM HH:mm"));
}

// ---------------------------------------------------------------- actions

QString TournamentsUI::error_text(const std::string& code, const I18nManager& i18n) {
  // A code without a text of its own is shown inside the generic message, so an error new to the
  // client is still visible.
  const std::string key = "ui.tournament.err." + code;
  if (i18n.has_key(key)) return qs(i18n.t(key));
  return qs(i18n.t("ui.tournament.err.generic", Dict{{"code", code}}));
}

void TournamentsUI::show_error(const std::string& code) { set_error_line(error_text(code, _l.i18n)); }
void TournamentsUI::set_error_line(const QString& text) { _error->setText(text); }

void TournamentsUI::act(const QString& action) {
  // _busy is shared with fetch_replay and also checked by watch_pair, so one request of these
  // kinds runs at a time. Each path that ends the request has to lower it again, or the buttons
  // stop reacting.
  if (_busy || _current_id.isEmpty()) return;
  _busy = true;
  set_error_line({});
  const QString id = _current_id;
  QPointer<TournamentsUI> self(this);
  // Kept as a function because it runs either at once or after an account has been made. The picks
  // are read when it runs, while the id stays the one of the tournament where the button was
  // pressed.
  auto send = [self, id, action] {
    if (!self) return;
    Dict body = Dict::object();
    if (action != "unregister") body = Dict{{"faction", self->pick(self->_faction).toStdString()}, {"hero", self->pick(self->_hero).toStdString()}};
    self->_l.server.tournaments().tournament_action(id, action, body, [self, id](const Dict& reply) {
      if (!self) return;
      // Lowered before the id is compared; a player who has moved to another tournament must still
      // be able to act there.
      self->_busy = false;
      if (!dict_bool(reply, "ok", false)) {
        self->show_error(dict_str(reply, "error", "unreachable"));
        return;
      }
      if (self->_current_id != id) return;  // another tournament is shown now
      self->_detail = dict::get(reply, "data");
      self->render_detail();
    });
  };
  // Only registering may create an account on the way.
  if (action == "register" && !_l.server.has_account()) {
    const QString name = _l.display_name ? _l.display_name() : QString();
    _l.server.ensure_account(name, true, [self, send](const QString&) {
      if (!self) return;
      // Success is judged by whether an account now exists; the value handed to the callback is
      // not used.
      if (!self->_l.server.has_account()) {
        self->_busy = false;
        self->set_error_line(self->text_of("ui.tournament.account_failed"));
        return;
      }
      send();
    });
    return;
  }
  send();
}

void TournamentsUI::press_ready() {
  const QString token = _l.server.account_token();
  if (_current_id.isEmpty() || token.isEmpty()) return;
  set_error_line({});
  // Set before the reply so that render_detail locks the button and both pickers at once. on_error
  // takes it back if the server refuses.
  _waiting_opponent = true;
  _l.online.tournament_ready(_current_id.toStdString(), token.toStdString(), pick(_faction).toStdString(),
                             pick(_hero).toStdString());
  if (!_detail.empty()) render_detail();
}

// ---------------------------------------------------------------- pushes

void TournamentsUI::on_update(const Dict& payload) {
  if (!_on_screen) return;
  // On the list, an update of any tournament reloads the rows; in the detail, only one about the
  // tournament shown does.
  if (_current_id.isEmpty() || qs(dict_str(payload, "tournament_id", "")) == _current_id) poll();
}

void TournamentsUI::on_waiting(const Dict& payload) {
  // Messages about another tournament are ignored. The flag is kept even while the page is hidden,
  // so it is right when the page returns; only the load waits for that.
  if (_current_id.isEmpty() || qs(dict_str(payload, "tournament_id", "")) != _current_id) return;
  _waiting_opponent = true;
  if (_on_screen) load_detail();
}

void TournamentsUI::on_error(const Dict& payload) {
  const std::string code = dict_str(payload, "code", "");
  // An error that comes while a live view is opening ends that attempt. If the match is over by
  // then, its recording is fetched instead and no error is shown.
  if (_opening_watch) {
    _opening_watch = false;
    _watch_deadline_seq = -1;
    if (code == "match_played") {
      fetch_replay(qs(dict_str(payload, "match_id", "")), 0);
      return;
    }
  }
  // The server did not accept the readiness or something else failed, so the button is released
  // and the true state loaded again.
  _waiting_opponent = false;
  show_error(code);
  if (_on_screen) load_detail();
}

Dict TournamentsUI::match_config(const Dict& started) const {
  // The faction named by the server wins. Without one, the picker's value is used, and a random
  // pick is turned into a real faction if the database is there.
  std::string faction = dict_str(started, "faction", "");
  if (faction.empty()) {
    faction = pick(_faction).toStdString();
    if (_l.factions) faction = _l.factions->resolve_random(faction, _l.random);
  }
  return Dict{{"mode", "online_1v1"},
              {"play_mode_id", "mp_tournament"},
              {"online_server", true},
              {"is_ranked", false},
              {"is_multiplayer", true},
              {"draft_in_game", true},
              {"player_faction", faction},
              {"player_hero", ""},
              {"enemy_faction", ""},
              {"enemy_hero", ""},
              {"room_id", dict_str(started, "room_id", "")},
              {"opponent_name", dict_str(started, "opponent_name", "")},
              {"tournament_id", dict_str(dict::get(started, "tournament"), "id", "")}};
}

void TournamentsUI::on_match_found(const Dict& payload) {
  // Messages for matches outside a tournament carry no tournament object and are left alone, as
  // are those that arrive during playback. There is no on-screen test, so a match also starts when
  // the page is hidden.
  if (!dict::get(payload, "tournament").is_object() || _l.online.is_playback()) return;
  _waiting_opponent = false;
  if (_l.launch) _l.launch->start_game(match_config(payload));
}

// ---------------------------------------------------------------- watching

void TournamentsUI::watch_pair(const Dict& match) {
  // A second tap does nothing while a request or the opening of a live view is pending.
  if (_busy || _opening_watch || _current_id.isEmpty()) return;
  // Someone who is playing or already watching has to finish first and is told so.
  if (_l.online.is_watch_only() || _l.online.is_in_match()) {
    show_error("in_match");
    return;
  }
  set_error_line({});
  const std::string status = dict_str(match, "status", "");
  if (status == "playing") {
    _opening_watch = true;
    set_error_line(text_of("ui.tournament.watch_opening"));
    _l.online.spectate_tournament(_current_id.toStdString(), dict_str(match, "id", ""));
    // A new number for each attempt; on_frame compares it with the one stored beside the deadline.
    _watch_deadline_seq = ++_watch_seq;
    _watch_deadline = clock().now_seconds() + WATCH_TIMEOUT_SEC;
    return;
  }
  // Game 0 is sent when no particular game was chosen; the buttons of a series send their own
  // number.
  if (status == "done" && dict_bool(match, "replay", false)) fetch_replay(qs(dict_str(match, "id", "")), 0);
}

void TournamentsUI::on_spectate_started(const Dict& payload) {
  if (!_opening_watch || dict_str(payload, "view", "") != "tournament") return;
  // At the end of the frame, so a sync of the same frame is in the buffer by then.
  QPointer<TournamentsUI> self(this);
  _l.frames.call_at_frame_end(this, [self] {
    if (self) self->try_open_watch();
  });
}

void TournamentsUI::try_open_watch() {
  if (!_opening_watch) return;
  const Dict payload = _l.online.spectate_started_payload;
  // Too early or not a tournament view: the flag stays up, so a later sync can try again and the
  // time limit still applies.
  if (!payload.is_object() || payload.empty() || dict_str(payload, "view", "") != "tournament") return;
  _opening_watch = false;
  _watch_deadline_seq = -1;
  // A live view is already running, so the attempt ends without opening another.
  if (_l.online.is_spectating()) return;
  set_error_line({});
  const Dict entries = _l.online.spectate_buffer;  // a copy: the view keeps its own
  // If the view cannot be opened, watching is stopped and both the buffer and the start message
  // are emptied, so the next attempt does not open with data from this one.
  if (!_l.launch || !_l.launch->watch_tournament_live(payload, entries)) {
    _l.online.stop_spectating();
    _l.online.clear_spectate_buffer();
    _l.online.spectate_started_payload = Dict::object();
  }
}

void TournamentsUI::fetch_replay(const QString& match_id, int game) {
  // A press during another request is ignored, and the message of that request stays in place.
  if (_busy) return;
  const QString id = _current_id;
  _busy = true;
  set_error_line(text_of("ui.tournament.replay_loading"));
  QPointer<TournamentsUI> self(this);
  _l.server.tournaments().tournament_replay(id, match_id, game, [self, id](const QByteArray& bytes, const QString& error) {
    if (!self) return;
    // Lowered before the id is compared, as in act, so leaving the tournament during the download
    // does not block later requests.
    self->_busy = false;
    if (self->_current_id != id) return;  // another tournament was opened meanwhile
    if (!error.isEmpty() || bytes.isEmpty()) {
      // An empty file without an error is treated like "not_found", and both show the text for a
      // missing replay. Other codes go through to error_text unchanged.
      self->show_error(error == "not_found" || error.isEmpty() ? "replay_missing" : error.toStdString());
      return;
    }
    self->set_error_line({});
    if (self->_l.launch) self->_l.launch->play_tournament_replay(bytes.toStdString(), id.toStdString());
  });
}
