// The set-up form's offline royale table and its start side: the match
// configuration, the matchmaking search and its messages.
#include <QComboBox>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "screens/lobby/lobby_setup_ui.h"
#include "screens/lobby/play_modes.h"
#include "screens/shell/scene_manager.h"
#include "screens/theme/faction_style.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ---- offline royale table --------------------------------------------------

int LobbySetupUI::page_count() const {
  // Rounds up, so a part-filled page counts: if a page held 10 rows, 11 opponents would give (11 +
  // 9) / 10 = 2. An empty table gives 0 pages, which is why callers raise the result to 1 for the
  // label and clamp the page index at 0.
  const int n = static_cast<int>(_opponents.size());
  return (n + OPPONENTS_PER_PAGE - 1) / OPPONENTS_PER_PAGE;
}

int LobbySetupUI::hero_count() const {
  // Without a hero database the count is 0, so every seat number the spin box allows counts as
  // more seats than heroes.
  return _links.heroes ? static_cast<int>(_links.heroes->drawable_hero_data().size()) : 0;
}

// One seat is the player's own, so 100 seats make 99 opponents. Growing keeps the choices already
// made and appends default ones; shrinking drops them from the end. The page is clamped afterwards
// because a shorter table may no longer reach the page being shown.
void LobbySetupUI::size_opponents(int seats) {
  _opponents.resize(static_cast<size_t>(std::max(0, seats - 1)));
  _page = std::clamp(_page, 0, std::max(0, page_count() - 1));
}

void LobbySetupUI::on_seats_changed(int seats) {
  // The resize has to come first: rebuild_page reads both the list and the clamped page.
  size_opponents(seats);
  rebuild_page();
  update_dupes_note();
}

void LobbySetupUI::update_dupes_note() {
  _dupes_note->setVisible(br_player_count_spin->value() > hero_count());
}

std::vector<QWidget*> LobbySetupUI::opponent_rows() const {
  std::vector<QWidget*> rows;
  // Before the form is built there is no layout, and the empty result lets callers loop without a
  // check of their own. Rows come back in layout order, so a row's position equals its slot on the
  // page.
  if (!_rows_layout) return rows;
  for (int i = 0; i < _rows_layout->count(); ++i)
    if (QWidget* w = _rows_layout->itemAt(i)->widget()) rows.push_back(w);
  return rows;
}

void LobbySetupUI::rebuild_page() {
  if (!_built) return;
  // While this is set the three opponent setters return at once, so filling the boxes cannot write
  // back into the specs.
  _rebuilding = true;
  // The rows are walked in a copied list, so taking them out of the layout does not disturb the
  // loop. They are deleted at once, not later, so a rebuild must not be started from a row's own
  // combo signal: that would destroy the sender. The setters below therefore leave the rows
  // standing.
  for (QWidget* row : opponent_rows()) {
    _rows_layout->removeWidget(row);
    delete row;
  }
  const int n = static_cast<int>(_opponents.size());
  const int from = _page * OPPONENTS_PER_PAGE;
  const int to = std::min(from + OPPONENTS_PER_PAGE, n);
  const bool heroes = !draft_check->isChecked();
  for (int i = from; i < to; ++i) {
    const OpponentSpec& spec = _opponents[static_cast<size_t>(i)];
    auto* row = new QWidget(_rows_host);
    row->setObjectName("OpponentRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(q(_links.t("ui.lobby.opponent_n", Dict{{"n", i + 1}})), row);
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(110);
    auto* faction = new QComboBox(row);
    faction->setObjectName("FactionOption");
    fill_factions(faction, true, "ui.lobby.random", "");
    auto* hero = new QComboBox(row);
    hero->setObjectName("HeroOption");
    // The list is cut to the stored faction before the stored hero is selected below; filled for
    // another faction it might not contain that hero, and the selection would fall back to random.
    fill_heroes(hero, spec.faction, "ui.lobby.random", "");
    hero->setVisible(heroes);
    auto* difficulty = new QComboBox(row);
    difficulty->setObjectName("DifficultyOption");
    fill_difficulties(difficulty, true);
    _select_meta(faction, q(spec.faction));
    _select_meta(hero, q(spec.hero));
    _select_meta(difficulty, q(spec.difficulty));
    h->addWidget(name);
    h->addWidget(faction, 1);
    h->addWidget(hero, 1);
    h->addWidget(difficulty, 1);
    // The activated signal fires for a choice by the user, not for an index set in code. The
    // captured i counts through the whole table, not the page, so it can index _opponents
    // directly.
    connect(faction, &QComboBox::activated, this,
            [this, i, faction](int) { set_opponent_faction(i, _get_option_meta(faction).toStdString()); });
    connect(hero, &QComboBox::activated, this,
            [this, i, hero](int) { set_opponent_hero(i, _get_option_meta(hero).toStdString()); });
    connect(difficulty, &QComboBox::activated, this,
            [this, i, difficulty](int) { set_opponent_difficulty(i, _get_option_meta(difficulty).toStdString()); });
    _rows_layout->addWidget(row);
  }
  // With no opponents, page_count() - 1 is -1 and both buttons are disabled.
  _prev->setEnabled(_page > 0);
  _next->setEnabled(_page < page_count() - 1);
  _page_label->setText(
      q(_links.t("ui.lobby.opponents_page", Dict{{"page", _page + 1}, {"pages", std::max(1, page_count())}})));
  _rebuilding = false;
}

void LobbySetupUI::set_opponent_faction(int index, const std::string& faction) {
  if (_rebuilding || !is_opponent_index(index)) return;
  OpponentSpec& spec = _opponents[static_cast<size_t>(index)];
  spec.faction = faction;
  // A hero picked for the old faction need not belong to the new one, so the choice returns to
  // random, stored as an empty id.
  spec.hero.clear();
  // The index covers the whole table, the rows just the current page: if a page held 10 rows,
  // opponent 12 on page 1 would sit in slot 2. An opponent on another page has no row to refresh,
  // and its spec alone changes.
  const int slot = index - _page * OPPONENTS_PER_PAGE;
  std::vector<QWidget*> rows = opponent_rows();
  if (slot >= 0 && slot < static_cast<int>(rows.size()))
    if (auto* hero = rows[static_cast<size_t>(slot)]->findChild<QComboBox*>("HeroOption")) {
      _rebuilding = true;
      fill_heroes(hero, faction, "ui.lobby.random", "");
      // fill_heroes leaves the first real hero selected, while the spec now says random; index 0
      // brings the box back in line with the spec.
      hero->setCurrentIndex(0);
      _rebuilding = false;
    }
}

void LobbySetupUI::set_opponent_hero(int index, const std::string& hero) {
  if (_rebuilding || !is_opponent_index(index)) return;
  _opponents[static_cast<size_t>(index)].hero = hero;
}

void LobbySetupUI::set_opponent_difficulty(int index, const std::string& difficulty) {
  if (_rebuilding || !is_opponent_index(index)) return;
  _opponents[static_cast<size_t>(index)].difficulty = difficulty;
}

void LobbySetupUI::next_page() {
  // Clamped to the last page, and to 0 when the table is empty, so a call past the end just
  // redraws the same page.
  _page = std::min(_page + 1, std::max(0, page_count() - 1));
  rebuild_page();
}

void LobbySetupUI::previous_page() {
  _page = std::max(0, _page - 1);
  rebuild_page();
}

void LobbySetupUI::set_all_random() {
  for (OpponentSpec& spec : _opponents) spec = OpponentSpec{};
  rebuild_page();
}

// Gives all opponents one faction, those on other pages included. Heroes are cleared as in
// set_opponent_faction, while difficulties stay as chosen.
void LobbySetupUI::fill_faction() {
  const std::string faction = _get_option_meta(fill_faction_option).toStdString();
  for (OpponentSpec& spec : _opponents) {
    spec.faction = faction;
    spec.hero.clear();
  }
  rebuild_page();
}

// ---- configuration ----------------------------------------------------------

Dict LobbySetupUI::_build_local_match_config(const std::string& engine_mode) {
  // The values below are read straight from the widgets, so the form must be built even if it was
  // never opened.
  _ensure_layout();
  const bool draft = draft_check->isChecked();
  std::string player_hero, enemy_hero;
  // In a draft, or without a hero database, both ids stay empty; factions are resolved in either
  // case.
  if (!draft && _links.heroes) {
    player_hero = _links.heroes->resolve_random(_get_option_meta(player_hero_option).toStdString(), _links.random);
    // Without duplicates the bot's random hero is never the player's own.
    const std::string taken = duplicates_check->isChecked() ? "" : player_hero;
    enemy_hero = _links.heroes->resolve_random(_get_option_meta(ai_hero_option).toStdString(), _links.random, taken);
  }
  const FactionDatabase& factions = FactionDatabase::or_builtin(_links.factions);
  const std::string player_faction =
      factions.resolve_random(_get_option_meta(player_race_option).toStdString(), _links.random);
  const std::string enemy_faction =
      factions.resolve_random(_get_option_meta(ai_race_option).toStdString(), _links.random);
  std::string difficulty = _get_option_meta(difficulty_option).toStdString();
  if (difficulty.empty()) difficulty = "normal";

  Dict config = Dict::object();
  config["mode"] = engine_mode;
  config["play_mode_id"] = current_mode;
  config["ai_difficulty"] = difficulty;
  config["player_faction"] = player_faction;
  config["player_hero"] = draft ? "" : player_hero;
  config["enemy_faction"] = enemy_faction;
  config["enemy_hero"] = draft ? "" : enemy_hero;
  config["draft_in_game"] = draft;
  config["allow_duplicates"] = duplicates_check->isChecked();
  config["is_challenge_mode"] = false;
  config["challenge_id"] = "";
  if (engine_mode == "battle_royale") {
    const int seats = std::clamp(br_player_count_spin->value(), 2, 100);
    // The table may not match the spin box yet, since the box gets its first value before its
    // signal is connected. Resizing here ensures seats - 1 entries in the list.
    size_opponents(seats);
    // More seats than heroes cannot be filled without repeats, so the checkbox is overruled: with
    // 40 heroes, 41 seats force duplicates on, while 40 seats keep the player's choice.
    if (seats > hero_count()) config["allow_duplicates"] = true;
    config["player_count"] = seats;
    config["max_players"] = seats;
    Dict opponents = Dict::array();
    for (const OpponentSpec& spec : _opponents)
      opponents.push_back(Dict{{"faction", spec.faction}, {"hero", draft ? "" : spec.hero}, {"difficulty", spec.difficulty}});
    // The single-enemy fields mirror the first opponent and replace the faction and hero resolved
    // above. This is a copy, taken before the list is moved into the config.
    const Dict first = opponents.empty() ? Dict{{"faction", ""}, {"hero", ""}} : opponents[0];
    config["enemy_faction"] = first["faction"];
    config["enemy_hero"] = first["hero"];
    config["opponents"] = std::move(opponents);
  }
  return config;
}

// Starting the game may destroy this form, so it stays the last step here, and callers must not
// touch a member after this returns.
void LobbySetupUI::hand_over(const Dict& config) {
  hide();
  // The switcher replaces the home screen, this form with it.
  if (_links.scenes) _links.scenes->start_game(config);
}

// ---- start and search -------------------------------------------------------

void LobbySetupUI::start_match() {
  _ensure_layout();
  if (is_online_mode()) {
    run_search();
    return;
  }
  hand_over(_build_local_match_config(play_modes::engine_mode(current_mode)));
}

void LobbySetupUI::run_search() {
  if (_links.online.is_playback()) {
    _links.warn(this, q(_links.t("ui.replay.error.in_match")), 3.0);
    return;
  }
  // A new number makes account answers for earlier searches stale; continue_search compares it
  // with the one it was given.
  const int generation = ++_search_generation;
  _is_online_queue = true;
  set_searching(q(_links.t("ui.lobby.signing_in")));
  // Ranked play needs an account, so the search goes on from the account callback, which may come
  // after the form is gone; hence the guarded pointer. Casual play continues at once, with an
  // empty token if there is no account.
  if (is_ranked_mode()) {
    QPointer<LobbySetupUI> self(this);
    _links.account.ensure_account(_links.account.display_name(), [self, generation](const std::string& token) {
      if (self) self->continue_search(generation, token);
    });
    return;
  }
  continue_search(generation, _links.account.has_account() ? _links.account.my_token() : "");
}

void LobbySetupUI::continue_search(int generation, const std::string& token) {
  // Drops late sign-in answers. Start a search as number 1, cancel (2), start again (3): the
  // answer carrying 1 no longer matches and does nothing.
  if (generation != _search_generation || !_is_online_queue) return;
  if (is_ranked_mode()) {
    if (token.empty()) {
      // Idle comes first because set_idle clears and hides the message line that the next call
      // fills.
      set_idle();
      show_message(q(_links.t("ui.lobby.account_failed")));
      return;
    }
    apply_account_line();
    _links.account.fetch_player_elo();
  }
  // Options are sent just where they apply: a size when the mode has presets and one is selected,
  // and the bot fields for solo server play.
  Dict options = Dict::object();
  if (!play_modes::online_size_presets(current_mode).empty() && online_size_option->currentIndex() >= 0)
    options["size"] = online_size_option->currentData().toInt();
  if (is_solo_server_mode()) {
    options["bots_only"] = true;
    options["bot_difficulty"] = _get_option_meta(difficulty_option).toStdString();
  }
  _links.online.find_match(_links.account.display_name(), token, _get_option_meta(player_race_option).toStdString(),
                           is_ranked_mode(), play_modes::engine_mode(current_mode), is_llm_mode() ? "llm" : "",
                           options);
  // A connection that failed during the hand-over has already ended the search.
  if (_is_online_queue && generation == _search_generation) set_searching(q(_links.t("ui.lobby.searching")));
}

// Needs a built form. Its callers run after start_match has built the layout or while a search it
// began is still on.
void LobbySetupUI::set_searching(const QString& text) {
  _message->setText(text);
  _message->show();
  _cancel->show();
  _start->hide();
  Q_EMIT search_changed(true, text);
}

void LobbySetupUI::set_idle() {
  // The flag is cleared before the check for a built form, so a search can be marked as ended even
  // when there are no widgets to reset.
  _is_online_queue = false;
  if (!_built) return;
  _start->show();
  _start->setEnabled(true);
  _cancel->hide();
  _back->setEnabled(true);
  _message->clear();
  _message->hide();
  Q_EMIT search_changed(false, QString());
}

void LobbySetupUI::show_message(const QString& text) {
  _message->setText(text);
  _message->show();
  // A hidden form cannot show its own line, so the text also goes out as a warning, unless a
  // search is still running.
  if (!isVisible() && !_is_online_queue) _links.warn(this, text, 3.0);
}

void LobbySetupUI::on_queue_updated(int queue_size, int max_players) {
  if (!_is_online_queue) return;
  QString text;
  if (is_online_royale_mode() || max_players > 2) {
    text = q(_links.t("ui.lobby.searching_queue_royale", Dict{{"count", queue_size}, {"max", max_players}}));
  } else {
    text = q(_links.t("ui.lobby.searching_queue", Dict{{"count", queue_size}}));
  }
  set_searching(text);
}

void LobbySetupUI::on_match_found(const Dict& info) {
  // Results that arrive while this form is not searching, or during a playback, are left alone.
  if (_links.online.is_playback() || !_is_online_queue) return;
  // Cleared before the hand-over: the destructor cancels a search that is still flagged, which
  // must not happen once the match is found.
  _is_online_queue = false;
  Dict config = _build_local_match_config(play_modes::engine_mode(current_mode));
  config["online_server"] = true;
  config["is_ranked"] = is_ranked_mode();
  // The local config filled these from the form's own pickers, which say nothing about an online
  // opponent.
  config["enemy_faction"] = "";
  config["enemy_hero"] = "";
  // The faction named by the server wins over the one resolved locally, which may have been a
  // random draw of its own.
  const std::string faction = dict_str(info, "faction");
  if (!faction.empty()) config["player_faction"] = faction;
  config["room_id"] = dict_str(info, "room_id");
  config["opponent_name"] = dict_str(info, "opponent_name");
  // Without a whole-number seat count, max_players stays as the local config left it.
  if (info.is_object() && info.contains("seat_count") && info["seat_count"].is_number_integer())
    config["max_players"] = info["seat_count"];
  hand_over(config);
}

void LobbySetupUI::on_search_failure(const QString& text) {
  // The connection can also fail when no search is on; the form then keeps its state and shows
  // nothing.
  if (!_is_online_queue) return;
  set_idle();
  show_message(text);
}

void LobbySetupUI::cancel_search() {
  // Raised even when nothing is queued, so a sign-in still under way cannot start a search after
  // the cancel.
  ++_search_generation;
  if (_is_online_queue) _links.online.cancel_find_match();
  set_idle();
}

void LobbySetupUI::_on_back_pressed() {
  cancel_search();
  hide();
  Q_EMIT back_pressed();
}

void LobbySetupUI::on_invite() {
  const QString mode = is_online_royale_mode() ? "online_royale" : "online_1v1";
  const bool sized = !play_modes::online_size_presets(current_mode).empty() && online_size_option->currentIndex() >= 0;
  // Modes without size presets ask for a lobby of 8 seats.
  Q_EMIT friend_lobby_requested(mode, sized ? online_size_option->currentData().toInt() : 8, is_ranked_mode());
}
