/*
 * Turns presses on the home screen's play block into actions on the lobby connection and on the
 * three forms of the skirmish panel. A press of Play gathers the lobby's state into a PlayContext,
 * and the route computed from it decides between a form, a room, a party queue or a notice. Picks
 * are copied from the block into the set-up form after the form has been opened on a mode, because
 * the copy depends on the form's current mode. Lobby signals flow the other way and refresh the
 * party row and search line. A friend-lobby request runs across several callbacks, which a
 * generation number ties to the latest request.
 */
#include "screens/menu/menu_play_flow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <memory>
#include <vector>

#include "screens/home/menu_hero.h"
#include "screens/lobby/lobby_entry_ui.h"
#include "screens/lobby/lobby_room_ui.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_menu_ui.h"
#include "screens/menu/home_play_route.h"
#include "screens/menu/main_menu_ui.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"
#include "services/online/social_manager.h"

// The menu is the parent, so this object and the connections made with it as context go away with
// the menu.
MenuPlayFlow::MenuPlayFlow(MainMenuUI& menu, MainMenuLinks& links, MenuHero* hero, QWidget* home)
    : QObject(&menu), _menu(menu), _links(links), _hero(hero), _home(home) {
  connect_play_block();
  connect_lobby();
}

// The forms are asked for on each use rather than stored, because the skirmish panel may not exist
// yet when the flow is constructed.
LobbySetupUI& MenuPlayFlow::setup() { return *_menu.setup_form(); }
LobbyEntryUI& MenuPlayFlow::entry() { return *_menu.entry_form(); }
LobbyRoomUI& MenuPlayFlow::room() { return *_menu.lobby_room(); }

QString MenuPlayFlow::t(const std::string& key) const { return HomeTexts{_links.lobby.i18n}.text(key); }
void MenuPlayFlow::warn(const QString& text, double seconds) { _links.lobby.warn(&_menu, text, seconds); }
void MenuPlayFlow::info(const QString& text, double seconds) { _links.lobby.info(&_menu, text, seconds); }
void MenuPlayFlow::show_panel(const QString& id) { _menu.show_panel(id); }

void MenuPlayFlow::connect_play_block() {
  // The same button plays and cancels, depending on whether the block shows a search.
  connect(_hero, &MenuHero::play_pressed, this, [this] {
    if (_hero->searching()) cancel_play();
    else start_selected_mode();
  });
  connect(_hero, &MenuHero::cancel_pressed, this, &MenuPlayFlow::cancel_play);
  connect(_hero, &MenuHero::settings_pressed, this, &MenuPlayFlow::open_match_settings);
  connect(_hero, &MenuHero::join_code_pressed, this, [this] { join_by_code(true); });
  connect(_hero, &MenuHero::party_pressed, this, &MenuPlayFlow::open_lobby_room);
  // Ranked duels take no invitation. A casual duel asks for a two-seat "online_1v1" lobby; the
  // other modes ask for "online_royale" with the seats chosen on the block.
  connect(_hero, &MenuHero::invite_pressed, this, [this] {
    const std::string mode = _hero->current_mode_id();
    if (mode == "mp_ranked") return;
    if (mode == "mp_casual") request_friend_lobby("online_1v1", 2, false);
    else request_friend_lobby("online_royale", party_seats(mode, _hero->seats_for(mode)), mode != "mp_br_casual");
  });
  connect(_hero, &MenuHero::faction_selected, this, [this] {
    // Remembered even when the form exists; form_built reads it to apply a pick made before the
    // panel was built.
    _faction_picked = true;
    // A form not built yet takes the pick when it is.
    if (_menu.panel_built("skirmish")) copy_faction_to_form();
    _menu.refresh_faction_emblems();
  });
  // A form not built yet has no mode open, for which the seats would be.
  connect(_hero, &MenuHero::seats_selected, this, [this] {
    if (_menu.panel_built("skirmish")) copy_seats_to_form();
  });
}

void MenuPlayFlow::start_selected_mode() {
  LobbyLink& online = _links.lobby.online;
  const std::string mode = _hero->current_mode_id();
  // Outside a lobby an empty object stands in, so the member loop finds nothing and the group size
  // is left as PlayContext sets it.
  const Dict state = online.is_in_lobby() ? online.lobby_state() : Dict::object();
  PlayContext c;
  c.mode = mode;
  c.in_lobby = online.is_in_lobby();
  for (const Dict& m : dict_arr(state, "members"))
    if (dict_str(m, "role", "player") == "player") ++c.group_size;
  // Being in a lobby is tested first, since outside one the host key is blank and could match a
  // blank member key.
  c.is_host = c.in_lobby && dict_str(state, "host_key") == online.lobby_member_key();
  c.lobby_match_running = dict_bool(state, "match_in_progress");
  c.searching = _menu.searching();
  c.seats = _hero->seats_for(mode);
  const PlayRoute route = route_play(c);
  // The lobby is left before the action runs, so a form or queue that follows does not start from
  // inside it. The context is not read again afterwards.
  if (route.leave_lobby_first) online.leave_lobby();
  switch (route.action) {
    case PlayAction::OpenRoom:
      open_lobby_room();
      return;
    case PlayAction::OpenEntry:
      join_by_code(false);
      return;
    case PlayAction::WaitForHost:
      info(t("ui.home.party_wait_host"), 2.5);
      return;
    case PlayAction::RankedSolo:
      info(t("ui.home.ranked_duel_solo"), 3.0);
      return;
    case PlayAction::QueueParty:
      online.queue_party(route.party_size, route.ranked);
      return;
    case PlayAction::Nothing:
      return;
    case PlayAction::StartForm:
      break;
  }
  // The form must be on the chosen mode before the picks are copied: copy_seats_to_form does
  // nothing while the form's mode differs from the block's. The form is then hidden, because it is
  // only the means to start the match here.
  open_form_for(mode);
  copy_faction_to_form();
  copy_seats_to_form();
  setup().hide();
  setup().start_match();  // a local mode switches the screen: this menu may be gone now
}

// A queue of the whole party is cancelled through the lobby; without one, a search of the set-up
// form is cancelled through the form. When neither is running, nothing happens.
void MenuPlayFlow::cancel_play() {
  LobbyLink& online = _links.lobby.online;
  if (online.is_in_lobby() && dict_int(online.lobby_state(), "party_queue") > 0) online.cancel_party_queue();
  else if (_menu.searching()) setup().cancel_search();
}

void MenuPlayFlow::open_form_for(const std::string& mode) {
  // Hides the three forms first, so none is seen while the wanted one is being opened.
  show_form(nullptr);
  if (mode == "mp_lobby") {
    show_form(&entry());
    entry().open();
    return;
  }
  // A search under way keeps its form as it stands, with its cancel button.
  if (!setup().is_searching()) {
    PlayMenuUI* modes = _menu._modes;  // built with the form
    setup().open_lobby(mode, modes ? modes->get_mode_title(mode) : std::string());
  }
  show_form(&setup());
}

// At most one form is visible: the one passed in. A null pointer matches none of them and hides
// all three.
void MenuPlayFlow::show_form(QWidget* form) {
  for (QWidget* w : std::initializer_list<QWidget*>{&setup(), &entry(), &room()}) w->setVisible(w == form);
}

void MenuPlayFlow::open_match_settings() {
  show_panel("skirmish");
  open_form_for(_hero->current_mode_id());
  // A search was started with the form's present values, so the block's picks are not written over
  // them.
  if (setup().is_searching()) return;
  copy_faction_to_form();
  copy_seats_to_form();
}

void MenuPlayFlow::join_by_code(bool focus_code) {
  show_panel("skirmish");
  show_form(&entry());
  entry().open();
  // The cursor goes to the code field when the player asked to join by code, not when Play merely
  // led to the entry form.
  if (focus_code && entry().code_edit) entry().code_edit->setFocus();
}

void MenuPlayFlow::open_lobby_room() {
  show_panel("skirmish");
  show_form(&room());
  room().open_from_client();
}

void MenuPlayFlow::form_built() {
  // Without a pick by the player the form keeps the faction it starts with.
  if (_faction_picked) copy_faction_to_form();
}

void MenuPlayFlow::copy_faction_to_form() {
  LobbySetupUI& form = setup();
  const std::string faction = _hero->choice().faction_id();
  if (faction.empty() || !form.player_race_option) return;
  LobbySetupUI::_select_meta(form.player_race_option, QString::fromStdString(faction));
  // The change handler is called by hand with the new index. The picker's activated signal comes
  // only from the user, so this copy does not set off the one back to the block.
  form._on_player_race_changed(form.player_race_option->currentIndex());
}

void MenuPlayFlow::copy_seats_to_form() {
  LobbySetupUI& form = setup();
  const std::string mode = form.current_mode;
  const int seats = _hero->seats_for(mode);
  // The seats belong to the block's current mode. A form open on another mode, or a mode without a
  // seat count, is left alone.
  if (seats <= 0 || mode != _hero->current_mode_id()) return;
  if (form.is_battle_royale_mode()) {
    // A new value makes the spin box emit valueChanged, which the panel's connection sends back to
    // the block as the same count; an equal value is skipped.
    if (form.br_player_count_spin->value() != seats) form.br_player_count_spin->setValue(seats);
  } else if (form.online_size_option && !form.online_size_option->isHidden()) {
    // The sizes are stored in the items as text, so 4 is looked up as "4". A count the list does
    // not offer gives -1 and leaves the selection as it is.
    const int index = form.online_size_option->findData(QString::number(seats));
    if (index >= 0) form.online_size_option->setCurrentIndex(index);
  }
}

// ---- lobby and party ------------------------------------------------------

void MenuPlayFlow::connect_lobby() {
  LobbyLink& online = _links.lobby.online;
  connect(&online, &LobbyLink::lobby_joined, this, [this] { sync_party(); });
  connect(&online, &LobbyLink::lobby_state_changed, this, [this] { sync_party(); });
  connect(&online, &LobbyLink::lobby_closed, this, [this] { sync_party(); });
  connect(&online, &LobbyLink::lobby_error, this, [this](const Dict& payload) {
    // An error while a request is waiting is taken as that request's failure, so it ends at once
    // instead of running to its deadline.
    if (_friend_wait_active) end_friend_wait(true);
    // In a section the lobby forms report their own errors.
    if (!_home->isHidden()) warn(QString::fromStdString(LobbyRoomUI::error_text(_links.lobby, dict_str(payload, "code"))), 3.0);
  });
  connect(&online, &LobbyLink::connection_error, this, [this] {
    if (_friend_wait_active) end_friend_wait(true);
  });
  // The lobby of an accepted invitation is not the one a friend-lobby request waits for.
  if (SocialManager* invites = _links.lobby.invites)
    connect(invites, &SocialManager::lobby_invite_join_started, this, [this] {
      // Ended without a warning, since the player chose to go to another lobby.
      if (_friend_wait_active) end_friend_wait(false);
    });
}

// Rebuilds the party row from scratch out of the lobby state, so joining, changes and closing can
// share it; after closing, the state is empty and the row clears.
void MenuPlayFlow::sync_party() {
  LobbyLink& online = _links.lobby.online;
  std::vector<PartyMember> members;
  const Dict state = online.is_in_lobby() ? online.lobby_state() : Dict::object();
  const std::string host = dict_str(state, "host_key");
  const std::string me = online.lobby_member_key();
  for (const Dict& m : dict_arr(state, "members")) {
    // A missing role counts as "player"; members with another role take no place in the row, nor
    // in the group size that start_selected_mode counts.
    if (dict_str(m, "role", "player") != "player") continue;
    PartyMember member;
    const std::string name = dict_str(m, "name");
    member.name = name.empty() ? "?" : QString::fromStdString(name);
    member.host = dict_str(m, "member_key") == host;
    member.me = dict_str(m, "member_key") == me;
    members.push_back(member);
  }
  // One player alone is not a party, so the row appears from two on.
  if (members.size() < 2) members.clear();
  _hero->set_party(members);
  // A party queue shows as a search on the block. When it ends, the search line is cleared only if
  // the menu has no search of its own, which would otherwise vanish from view while still running.
  if (online.is_in_lobby() && dict_int(state, "party_queue") > 0) _hero->set_searching(true, t("ui.home.party_searching"));
  else if (_hero->searching() && !_menu.searching()) _hero->set_searching(false);
}

// ---- friend lobby ---------------------------------------------------------

void MenuPlayFlow::request_friend_lobby(const QString& lobby_mode, int size, bool /*ranked: same path*/) {
  // Each request takes a new number. If request 3 is still waiting when request 4 starts, the
  // callbacks of 3 find 4 stored and return.
  const int generation = ++_friend_wait_gen;
  _friend_wait_active = true;
  // The account's answer may come after the menu has gone, so the callback tests this pointer
  // before touching anything else.
  QPointer<MenuPlayFlow> self(this);
  PlayAccount& account = _links.lobby.account;
  account.ensure_account(account.display_name(), [self, generation, lobby_mode, size](const std::string& token) {
    if (!self || generation != self->_friend_wait_gen || !self->_friend_wait_active) return;
    if (token.empty()) {
      self->_friend_wait_active = false;
      self->warn(self->t("ui.friends.error.no_account"), 2.5);
      return;
    }
    LobbyLink& online = self->_links.lobby.online;
    // A lobby the player is already in is reused: its options are changed and no second one is
    // made.
    if (online.is_in_lobby()) {
      self->finish_friend_lobby(generation, lobby_mode, size);
      return;
    }
    // Reading the race picker goes through setup(), so the form is needed even though it is not
    // shown here.
    const std::string faction = LobbySetupUI::_get_option_meta(self->setup().player_race_option).toStdString();
    // Only the lobby this request makes is waited for, and not for ever.
    self->_friend_wait_deadline = self->_links.lobby.clock().now_seconds() + FRIEND_LOBBY_WAIT_SEC;
    // Both callbacks below need to cut this connection, but it exists only once connect has
    // returned. They share a pointer that is filled in afterwards.
    auto joined = std::make_shared<QMetaObject::Connection>();
    *joined = connect(&online, &LobbyLink::lobby_joined, self, [self, generation, lobby_mode, size, joined] {
      // Cut on the first join, so a later lobby does not finish the request a second time.
      QObject::disconnect(*joined);
      if (self && generation == self->_friend_wait_gen && self->_friend_wait_active)
        self->finish_friend_lobby(generation, lobby_mode, size);
    });
    self->_friend_wait_tick = connect(&self->_links.lobby.frames, &FrameClock::ticked, self, [self, generation, joined] {
      if (!self || generation != self->_friend_wait_gen || !self->_friend_wait_active) return;
      // The 15 seconds run from the moment the account answered, not from the press, so time spent
      // on the account does not count.
      if (self->_links.lobby.clock().now_seconds() < self->_friend_wait_deadline) return;
      QObject::disconnect(*joined);
      self->end_friend_wait(true);
    });
    // Called last, with the join and the deadline already being listened for, so an immediate
    // answer is not missed.
    online.create_lobby(self->_links.lobby.account.display_name(), faction, token);
  });
}

void MenuPlayFlow::end_friend_wait(bool warn_player) {
  _friend_wait_active = false;
  ++_friend_wait_gen;  // a later answer of the request finds another generation
  disconnect(_friend_wait_tick);
  if (warn_player) warn(t("ui.home.friend_lobby_failed"), 3.0);
}

// Reached with a lobby present, either the one just made or the one already joined. The options
// are set first, then the room is opened, and the invite picker comes up over it.
void MenuPlayFlow::finish_friend_lobby(int generation, const QString& lobby_mode, int size) {
  if (generation != _friend_wait_gen) return;
  _friend_wait_active = false;
  disconnect(_friend_wait_tick);
  Dict options{{"mode", lobby_mode.toStdString()}};
  // Only the royale mode carries a seat count, held within 2 to 100: a size of 1 becomes 2, and
  // 150 becomes 100.
  if (lobby_mode == "online_royale") options["player_count"] = std::clamp(size, 2, 100);
  _links.lobby.online.set_lobby_options(options);
  open_lobby_room();
  room()._on_invite_friend();
}

