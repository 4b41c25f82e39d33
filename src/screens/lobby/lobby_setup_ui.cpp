/*
 * Builds the match set-up form, shows the parts that fit the chosen mode and keeps its texts and
 * lists in step with the language. Nothing is created until _ensure_layout first runs; from then
 * on open_lobby re-dresses the same widgets for each mode. The pickers hold ids as item data
 * behind translated labels, and the search and match configuration read those ids back. Server
 * events are connected in the constructor and lead to the search handlers, which ignore them
 * unless _is_online_queue is set. That flag also tells the destructor whether a search must be
 * cancelled.
 */
#include "screens/lobby/lobby_setup_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/lobby/play_modes.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/menu_style.h"
#include "services/online/lobby_link.h"
#include "services/online/play_account.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The object name is how block() and findChild find widgets again, so it has to match the strings
// used there.
QLabel* plain_label(QWidget* parent, const char* name, bool wrap = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Texts here may carry server words: never rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

QComboBox* picker(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  // The width follows a fixed minimum of characters instead of the longest item, so a long
  // translated name cannot stretch the form.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(12);
  return box;
}

}  // namespace

// Connects the signals but builds no widgets. An event may therefore arrive before the layout
// exists, which is harmless because the handlers return early when no search is running.
LobbySetupUI::LobbySetupUI(const LobbyLinks& links, QWidget* parent) : QWidget(parent), _links(links) {
  setObjectName("LobbySetupUI");
  hide();
  connect(&_links.online, &LobbyLink::queue_updated, this, &LobbySetupUI::on_queue_updated);
  connect(&_links.online, &LobbyLink::match_found, this, &LobbySetupUI::on_match_found);
  connect(&_links.online, &LobbyLink::connection_error, this, &LobbySetupUI::on_search_failure);
  // A draining server and a rejected version end the search in the same way as a lost connection,
  // each with its own text.
  connect(&_links.online, &LobbyLink::server_draining, this,
          [this] { on_search_failure(q(_links.t("ui.lobby.server_draining"))); });
  connect(&_links.online, &LobbyLink::version_rejected, this,
          [this](const Dict& payload) { on_search_failure(q(lobby_texts::version_mismatch_text(_links, payload))); });
  if (_links.i18n) {
    QPointer<LobbySetupUI> self(this);
    // This is not a Qt connection, so Qt will not drop it along with the form. The id is kept for
    // the destructor to disconnect, and the guarded pointer covers a call that comes after the
    // form is gone.
    _language_conn = _links.i18n->language_changed.connect([self](const std::string&) {
      if (self) self->on_language_changed();
    });
  }
}

LobbySetupUI::~LobbySetupUI() {
  // An id of 0 means that no connection was made.
  if (_links.i18n && _language_conn) _links.i18n->language_changed.disconnect(_language_conn);
  // Nobody would answer a search left running once the form is gone.
  if (_is_online_queue) _links.online.cancel_find_match();
}

// These questions are answered from current_mode at each call, with nothing cached, so
// current_mode must be set before any step that depends on the mode.
bool LobbySetupUI::is_online_mode() const { return play_modes::is_online(current_mode); }
bool LobbySetupUI::is_solo_server_mode() const { return play_modes::is_solo_server(current_mode); }
bool LobbySetupUI::is_battle_royale_mode() const { return play_modes::is_battle_royale(current_mode); }
bool LobbySetupUI::is_online_royale_mode() const { return play_modes::is_online_royale(current_mode); }
bool LobbySetupUI::is_llm_mode() const { return play_modes::is_llm(current_mode); }
bool LobbySetupUI::is_ranked_mode() const { return play_modes::is_ranked(current_mode); }

void LobbySetupUI::_ensure_layout() {
  if (_built) return;
  // Set before the work is done because apply_texts returns early on an unbuilt form. The order
  // matters too: the pickers and labels must exist before they are filled, and the texts come
  // last.
  _built = true;
  build();
  fill_pickers();
  apply_texts();
}

// Creates the blocks for all modes at once; apply_blocks later decides which are seen. Labels stay
// empty here until apply_texts fills them.
void LobbySetupUI::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 16);
  _title = plain_label(this, "Title");
  MenuStyle::style_text(_title, MenuStyle::display(700), 30, MenuStyle::TITLE);
  _blurb = plain_label(this, "Blurb", true);
  MenuStyle::style_text(_blurb, MenuStyle::body(400), 15, MenuStyle::CHAMPAGNE_SOFT);
  outer->addWidget(_title);
  outer->addWidget(_blurb);

  _scroll = ClearScroll::make(this, "SetupScroll", ClearScroll::Axis::Both);
  // The blocks below are added to this widget's column, so they scroll together, while the title,
  // blurb and button row stay outside and remain in view.
  auto* content = new QWidget(_scroll);
  content->setObjectName("SetupContent");
  auto* col = new QVBoxLayout(content);
  // The player at a glance: league, name and ratings.
  if (QWidget* header = _links.rating_header ? _links.rating_header(content) : nullptr) {
    header->setObjectName("PlayerProfileUI");
    col->addWidget(header);
  }

  auto* difficulty = new QWidget(content);
  difficulty->setObjectName("DifficultyBlock");
  auto* dl = new QHBoxLayout(difficulty);
  dl->setContentsMargins(0, 0, 0, 0);
  _difficulty_label = plain_label(difficulty, "DifficultyLabel");
  difficulty_option = picker(difficulty, "DifficultyOption");
  dl->addWidget(_difficulty_label);
  dl->addWidget(difficulty_option, 1);
  col->addWidget(difficulty);
  _adaptive_note = plain_label(content, "AdaptiveNote", true);
  col->addWidget(_adaptive_note);
  col->addWidget(build_royale_block());
  col->addWidget(build_columns());
  col->addWidget(build_rules());
  col->addWidget(build_online_block());
  _message = plain_label(content, "MatchmakingMessage", true);
  _message->setAlignment(Qt::AlignCenter);
  // Hidden until set_searching or show_message has something to say.
  _message->hide();
  col->addWidget(_message);
  col->addStretch(1);
  _scroll->setWidget(content);
  // The form lies on its host's backdrop.
  _scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  outer->addWidget(_scroll, 1);
  outer->addWidget(build_buttons());
}

// Holds the offline royale table: the seat count with its presets, the shortcuts, the paging and
// an empty host that rebuild_page fills with opponent rows.
QWidget* LobbySetupUI::build_royale_block() {
  auto* block = new QWidget(this);
  block->setObjectName("RoyaleBlock");
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  auto* seats = new QHBoxLayout();
  _seats_label = plain_label(block, "PlayerCountLabel");
  br_player_count_spin = new QSpinBox(block);
  br_player_count_spin->setObjectName("PlayerCountSpin");
  br_player_count_spin->setRange(2, 100);
  // Set before valueChanged is connected at the end of this method. on_seats_changed would reach
  // rebuild_page, which reads draft_check, and build_rules creates that box later.
  br_player_count_spin->setValue(play_modes::DEFAULT_BR_PLAYERS);
  seats->addWidget(_seats_label);
  seats->addWidget(br_player_count_spin);
  for (int preset : play_modes::PLAYER_COUNT_PRESETS) {
    auto* b = new QPushButton(QString::number(preset), block);
    b->setObjectName(QString("Preset%1").arg(preset));
    // Presets go through the spin box, so they resize the table by the same path as typing a
    // number. A preset equal to the current value changes nothing and sends no signal.
    connect(b, &QPushButton::clicked, this, [this, preset] { br_player_count_spin->setValue(preset); });
    seats->addWidget(b);
    _presets.push_back(b);
  }
  seats->addStretch(1);
  v->addLayout(seats);
  _seats_hint = plain_label(block, "PlayerCountHint", true);
  _dupes_note = plain_label(block, "HeroDupesNote", true);
  _table_header = plain_label(block, "AiTableHeader");
  v->addWidget(_seats_hint);
  v->addWidget(_dupes_note);
  v->addWidget(_table_header);

  auto* shortcuts = new QHBoxLayout();
  _all_random = new QPushButton(block);
  _all_random->setObjectName("AllRandom");
  fill_faction_option = picker(block, "FillFactionOption");
  _fill = new QPushButton(block);
  _fill->setObjectName("FillFaction");
  shortcuts->addWidget(_all_random);
  shortcuts->addWidget(fill_faction_option);
  shortcuts->addWidget(_fill);
  shortcuts->addStretch(1);
  v->addLayout(shortcuts);
  connect(_all_random, &QPushButton::clicked, this, &LobbySetupUI::set_all_random);
  connect(_fill, &QPushButton::clicked, this, &LobbySetupUI::fill_faction);

  auto* pages = new QHBoxLayout();
  _prev = new QPushButton(QString::fromUtf8("◀"), block);
  _prev->setObjectName("PrevPage");
  _page_label = plain_label(block, "PageLabel");
  _next = new QPushButton(QString::fromUtf8("▶"), block);
  _next->setObjectName("NextPage");
  pages->addWidget(_prev);
  pages->addWidget(_page_label);
  pages->addWidget(_next);
  pages->addStretch(1);
  v->addLayout(pages);
  connect(_prev, &QPushButton::clicked, this, &LobbySetupUI::previous_page);
  connect(_next, &QPushButton::clicked, this, &LobbySetupUI::next_page);

  auto* heads = new QHBoxLayout();
  // Matches the minimum width of the name label in rebuild_page, so the headings start about where
  // the pickers do; change both together.
  heads->addSpacing(110);
  _col_faction = plain_label(block, "ColFaction");
  _col_hero = plain_label(block, "ColHero");
  _col_difficulty = plain_label(block, "ColDifficulty");
  heads->addWidget(_col_faction, 1);
  heads->addWidget(_col_hero, 1);
  heads->addWidget(_col_difficulty, 1);
  v->addLayout(heads);
  _rows_host = new QWidget(block);
  _rows_host->setObjectName("OpponentRows");
  _rows_layout = new QVBoxLayout(_rows_host);
  _rows_layout->setContentsMargins(0, 0, 0, 0);
  v->addWidget(_rows_host);
  // Connected last, once the widgets of this block exist. The form is already marked as built by
  // now, so the check in rebuild_page would not stop an early call.
  connect(br_player_count_spin, &QSpinBox::valueChanged, this, &LobbySetupUI::on_seats_changed);
  return block;
}

QWidget* LobbySetupUI::build_columns() {
  auto* row = new QWidget(this);
  row->setObjectName("Columns");
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  // Builds one side and stores its widgets through references to the member pointers, so both
  // columns share one layout and differ in names and members alone. The prefix keeps the pickers
  // apart: "Ai" gives AiRaceOption and AiHeroOption.
  auto column = [this, row, h](const char* name, QLabel*& header, QLabel*& faction_label, QComboBox*& faction,
                               QLabel*& hero_label, QComboBox*& hero, const char* prefix) {
    auto* box = new QWidget(row);
    box->setObjectName(name);
    auto* v = new QVBoxLayout(box);
    header = plain_label(box, "Header");
    MenuStyle::style_text(header, MenuStyle::display(600), 18, MenuStyle::CHAMPAGNE);
    faction_label = plain_label(box, "FactionLabel");
    faction = picker(box, (std::string(prefix) + "RaceOption").c_str());
    hero_label = plain_label(box, "HeroLabel");
    hero = picker(box, (std::string(prefix) + "HeroOption").c_str());
    v->addWidget(header);
    v->addWidget(faction_label);
    v->addWidget(faction);
    v->addWidget(hero_label);
    v->addWidget(hero);
    h->addWidget(box, 1);
  };
  column("PlayerColumn", _player_header, _player_faction_label, player_race_option, _player_hero_label,
         player_hero_option, "Player");
  column("AiColumn", _ai_header, _ai_faction_label, ai_race_option, _ai_hero_label, ai_hero_option, "Ai");
  // The activated signal reports a choice by the user. Code that changes a faction itself must
  // refill the heroes as well, as on_language_changed does.
  connect(player_race_option, &QComboBox::activated, this, &LobbySetupUI::_on_player_race_changed);
  connect(ai_race_option, &QComboBox::activated, this, [this](int) {
    // Offers the heroes of the newly chosen faction. The previous hero pick is lost, and the first
    // real hero becomes current.
    fill_heroes(ai_hero_option, _get_option_meta(ai_race_option).toStdString(), "ui.lobby.random_hero",
                HeroDatabase::RANDOM_ID);
  });
  return row;
}

QWidget* LobbySetupUI::build_rules() {
  auto* block = new QWidget(this);
  block->setObjectName("RulesBlock");
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  _rules_header = plain_label(block, "RulesHeader");
  MenuStyle::style_text(_rules_header, MenuStyle::display(600), 18, MenuStyle::CHAMPAGNE);
  draft_check = new QCheckBox(block);
  draft_check->setObjectName("DraftInGame");
  duplicates_check = new QCheckBox(block);
  duplicates_check->setObjectName("AllowDuplicates");
  v->addWidget(_rules_header);
  v->addWidget(draft_check);
  v->addWidget(duplicates_check);
  // The toggled signal also fires when code changes the box, so open_lobby passes through here as
  // well. It sets current_mode first, and the mode check below relies on that.
  connect(draft_check, &QCheckBox::toggled, this, [this](bool) {
    apply_hero_visibility();
    if (is_battle_royale_mode()) rebuild_page();
  });
  return block;
}

QWidget* LobbySetupUI::build_online_block() {
  auto* block = new QWidget(this);
  block->setObjectName("OnlineBlock");
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  _online_header = plain_label(block, "OnlineHeader");
  MenuStyle::style_text(_online_header, MenuStyle::display(600), 18, MenuStyle::CHAMPAGNE);
  auto* size_row = new QHBoxLayout();
  _online_size_label = plain_label(block, "OnlineSizeLabel");
  online_size_option = picker(block, "OnlineSizeOption");
  size_row->addWidget(_online_size_label);
  size_row->addWidget(online_size_option);
  size_row->addStretch(1);
  _account_line = plain_label(block, "AccountLine", true);
  v->addWidget(_online_header);
  v->addLayout(size_row);
  v->addWidget(_account_line);
  return block;
}

QWidget* LobbySetupUI::build_buttons() {
  auto* row = new QWidget(this);
  row->setObjectName("ButtonRow");
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 0);
  _back = new QPushButton(row);
  _back->setObjectName("BackButton");
  _invite = new QPushButton(row);
  _invite->setObjectName("InviteButton");
  _start = new QPushButton(row);
  _start->setObjectName("StartButton");
  _start->setDefault(true);
  _cancel = new QPushButton(row);
  _cancel->setObjectName("CancelButton");
  // Start and Cancel take turns: set_searching shows Cancel and hides Start, set_idle does the
  // reverse.
  _cancel->hide();
  h->addWidget(_back);
  h->addStretch(1);
  h->addWidget(_invite);
  h->addWidget(_start);
  h->addWidget(_cancel);
  connect(_back, &QPushButton::clicked, this, &LobbySetupUI::_on_back_pressed);
  connect(_invite, &QPushButton::clicked, this, &LobbySetupUI::on_invite);
  connect(_start, &QPushButton::clicked, this, &LobbySetupUI::start_match);
  connect(_cancel, &QPushButton::clicked, this, &LobbySetupUI::cancel_search);
  return row;
}

// Finds a block by the object name given when it was built. apply_blocks uses the result without a
// null check, so renaming a block means changing both places.
QWidget* LobbySetupUI::block(const char* name) const { return findChild<QWidget*>(name); }

void LobbySetupUI::open_lobby(const std::string& mode_id, const std::string& display_title) {
  _ensure_layout();
  // Opening puts the display to idle; callers leave a running search's form as it is.
  current_mode = mode_id;
  // Stands in for the mode's title when apply_texts finds no translation for it.
  mode_title = display_title.empty() ? mode_id : display_title;
  // Remembered for apply_blocks, which chooses between the difficulty picker and the adaptive
  // note.
  _has_account = _links.account.has_account();
  fill_online_sizes();
  // Online modes open with the draft on and offline ones with it off, whatever was set last time.
  // The rules block is hidden online, so the player cannot change it there.
  draft_check->setChecked(is_online_mode());
  apply_blocks();
  // The spin box sends no signal for its starting value, so the first opening has to size and draw
  // the table itself.
  if (is_battle_royale_mode()) {
    size_opponents(br_player_count_spin->value());
    rebuild_page();
    update_dupes_note();
  }
  set_idle();
  // Comes after the mode and the table size are set, since the title, the start button and the
  // page label depend on them.
  apply_texts();
  show();
}

void LobbySetupUI::apply_blocks() {
  const bool online = is_online_mode();
  const bool solo = is_solo_server_mode();
  // Offline modes offer the difficulty picker. On the solo server it is offered to players without
  // an account, while those with one get the adaptive note instead; other online modes show
  // neither.
  block("DifficultyBlock")->setVisible(!online || (solo && !_has_account));
  _adaptive_note->setVisible(solo && _has_account);
  block("RoyaleBlock")->setVisible(current_mode == play_modes::SP_BR);
  block("AiColumn")->setVisible(current_mode == play_modes::SP_1V1);
  block("RulesBlock")->setVisible(!online);
  block("OnlineBlock")->setVisible(online);
  // A mode without size presets has an empty size list, so its label and picker are hidden too.
  const bool sized = !play_modes::online_size_presets(current_mode).empty();
  _online_size_label->setVisible(sized);
  online_size_option->setVisible(sized);
  _invite->setVisible(play_modes::has_invite_button(current_mode));
  apply_hero_visibility();
}

// Heroes are chosen in the match when the draft is on, so their pickers and headings disappear,
// also in the rows already drawn. Hiding keeps the selections, and they return when the draft is
// switched off.
void LobbySetupUI::apply_hero_visibility() {
  const bool heroes = !draft_check->isChecked();
  player_hero_option->setVisible(heroes);
  _player_hero_label->setVisible(heroes);
  ai_hero_option->setVisible(heroes);
  _ai_hero_label->setVisible(heroes);
  _col_hero->setVisible(heroes);
  for (QWidget* row : opponent_rows())
    if (auto* hero = row->findChild<QComboBox*>("HeroOption")) hero->setVisible(heroes);
}

// The first item added becomes current by itself and remains so if the preferred size is not among
// the presets. Without presets the index stays at -1, which the search and the invitation check
// before they read a size.
void LobbySetupUI::fill_online_sizes() {
  online_size_option->clear();
  const int preferred = play_modes::online_size_default(current_mode);
  for (int n : play_modes::online_size_presets(current_mode)) {
    online_size_option->addItem(QString::number(n), n);
    if (n == preferred) online_size_option->setCurrentIndex(online_size_option->count() - 1);
  }
}

void LobbySetupUI::fill_difficulties(QComboBox* option, bool with_global) {
  option->clear();
  // This item carries an empty id, the same value as a spec with no difficulty of its own, so
  // _select_meta lands on it for such an opponent.
  if (with_global) option->addItem(q(_links.t("ui.lobby.diff_global")), QString());
  for (const std::string& id : DIFFICULTIES) option->addItem(q(_links.t("ui.lobby.difficulty." + id)), q(id));
}

// Refilling drops the old selection. Callers that want to keep one must read it first and restore
// it with _select_meta afterwards.
void LobbySetupUI::fill_factions(QComboBox* option, bool with_random, const char* random_key,
                                 const std::string& random_id) {
  option->clear();
  if (with_random) option->addItem(q(_links.t(random_key)), q(random_id));
  if (_links.factions) {
    for (const Dict& f : _links.factions->all_factions()) {
      // A faction is listed when its data marks it as selectable; a missing mark counts as no.
      if (!dict_bool(f, "selectable", false)) continue;
      const std::string id = dict_str(f, "id");
      FactionStyle::add_option_item(_links.assets, option, id, q(_links.factions->get_display_name(id)));
    }
  }
  // The first real faction, else the random item.
  option->setCurrentIndex(option->count() > 1 && with_random ? 1 : 0);
}

// Lists the random item and the heroes that fit the faction. The first real hero ends up selected
// if there is one, so a caller that wants random has to choose it afterwards.
void LobbySetupUI::fill_heroes(QComboBox* option, const std::string& faction, const char* random_key,
                               const std::string& random_id) {
  option->clear();
  option->addItem(q(_links.t(random_key)), q(random_id));
  if (_links.heroes) {
    // Both sides go through resolve_id, so a faction and a hero that name the same faction by
    // different ids still match.
    const std::string wanted = _links.factions ? _links.factions->resolve_id(faction) : faction;
    for (const Dict& hero : _links.heroes->get_all_heroes()) {
      const std::string own = dict_str(hero, "faction");
      const std::string resolved = own.empty() || !_links.factions ? own : _links.factions->resolve_id(own);
      // An empty side matches everything: a hero without a faction is offered to all, and an empty
      // wanted faction lists all heroes.
      if (!resolved.empty() && !wanted.empty() && resolved != wanted) continue;
      const std::string id = dict_str(hero, "id");
      option->addItem(q(HeroDatabase::hero_name(_links.i18n, id)), q(id));
    }
  }
  option->setCurrentIndex(option->count() > 1 ? 1 : 0);
}

void LobbySetupUI::fill_pickers() {
  fill_difficulties(difficulty_option, false);
  // The same id that the match configuration falls back to when nothing is picked.
  _select_meta(difficulty_option, "normal");
  fill_factions(player_race_option, true, "ui.lobby.random_faction", FactionDatabase::RANDOM_ID);
  fill_factions(ai_race_option, true, "ui.lobby.random_faction", FactionDatabase::RANDOM_ID);
  // The hero lists depend on the factions selected just above, so they are filled after them.
  fill_heroes(player_hero_option, _get_option_meta(player_race_option).toStdString(), "ui.lobby.random_hero",
              HeroDatabase::RANDOM_ID);
  fill_heroes(ai_hero_option, _get_option_meta(ai_race_option).toStdString(), "ui.lobby.random_hero",
              HeroDatabase::RANDOM_ID);
  // No random item here: the shortcut gives the whole table one definite faction, and index 0 is
  // already a real one.
  fill_factions(fill_faction_option, false, "", "");
  fill_faction_option->setCurrentIndex(0);
}

void LobbySetupUI::_on_player_race_changed(int) {
  fill_heroes(player_hero_option, _get_option_meta(player_race_option).toStdString(), "ui.lobby.random_hero",
              HeroDatabase::RANDOM_ID);
}

// Selects by the stored id, not the visible text, so it works in any language. An unknown id
// selects the first item, which is random or global in the lists that have one; a null or empty
// box is left alone.
void LobbySetupUI::_select_meta(QComboBox* option, const QString& value) {
  if (!option || option->count() == 0) return;
  // Signals are held back until the method returns, so restoring a selection does not look like a
  // change to listeners.
  const QSignalBlocker quiet(option);
  for (int i = 0; i < option->count(); ++i) {
    if (option->itemData(i).toString() == value) {
      option->setCurrentIndex(i);
      return;
    }
  }
  option->setCurrentIndex(0);
}

QString LobbySetupUI::_get_option_meta(const QComboBox* option) {
  // A missing box, an empty list and no selection all give an empty string, so callers need to
  // handle just that one case.
  if (!option || option->count() == 0 || option->currentIndex() < 0) return {};
  const QVariant data = option->currentData();
  return data.isValid() ? data.toString() : QString();
}

// Sets the fixed labels but not the picker items, which have to be refilled to change language. It
// can be repeated at will and is called after a change of mode or language.
void LobbySetupUI::apply_texts() {
  if (!_built) return;
  // Builds the key from the mode id: an id of "x" looks up "ui.play.mode.x.title". If there is no
  // such text, the title passed to open_lobby is used.
  const std::string key = "ui.play.mode." + current_mode + ".title";
  const std::string mode = _links.has_text(key) ? _links.t(key) : mode_title;
  _title->setText(q(_links.t("ui.lobby.title", Dict{{"mode", mode}})));
  _blurb->setText(q(_links.t(is_online_mode() ? "ui.lobby.blurb_online" : "ui.lobby.blurb")));
  _difficulty_label->setText(q(_links.t("ui.lobby.difficulty")));
  _adaptive_note->setText(q(_links.t("ui.lobby.difficulty_adaptive")));
  _seats_label->setText(q(_links.t("ui.lobby.player_count")));
  _seats_hint->setText(q(_links.t("ui.lobby.player_count_hint")));
  _table_header->setText(q(_links.t("ui.lobby.br_ai_setup")));
  _all_random->setText(q(_links.t("ui.lobby.all_random")));
  _fill->setText(q(_links.t("ui.lobby.fill_faction")));
  _col_faction->setText(q(_links.t("ui.lobby.faction")));
  _col_hero->setText(q(_links.t("ui.lobby.hero")));
  _col_difficulty->setText(q(_links.t("ui.lobby.col_difficulty")));
  _player_header->setText(q(_links.t("ui.lobby.player_setup")));
  _ai_header->setText(q(_links.t("ui.lobby.ai_setup")));
  for (QLabel* l : {_player_faction_label, _ai_faction_label}) l->setText(q(_links.t("ui.lobby.faction")));
  for (QLabel* l : {_player_hero_label, _ai_hero_label}) l->setText(q(_links.t("ui.lobby.hero")));
  _rules_header->setText(q(_links.t("ui.lobby.rules")));
  draft_check->setText(q(_links.t("ui.lobby.draft_in_game")));
  duplicates_check->setText(q(_links.t("ui.lobby.allow_duplicates")));
  _online_header->setText(q(_links.t("ui.lobby.online")));
  _online_size_label->setText(q(_links.t("ui.lobby.online_size")));
  apply_account_line();
  _back->setText(q(_links.t("ui.lobby.back")));
  _invite->setText(q(_links.t("ui.lobby.invite")));
  _start->setText(q(_links.t(is_online_mode() ? "ui.lobby.find" : "ui.lobby.start")));
  _cancel->setText(q(_links.t("ui.lobby.cancel")));
  _dupes_note->setText(q(_links.t("ui.lobby.hero_dupes_note")));
  const int pages = page_count();
  // An empty table still reads as page 1 of 1 instead of 1 of 0.
  _page_label->setText(q(_links.t("ui.lobby.opponents_page", Dict{{"page", _page + 1}, {"pages", std::max(1, pages)}})));
}

// Asks the account service anew instead of using _has_account, because a ranked search can create
// the account while the form is open; continue_search calls this again for that reason.
void LobbySetupUI::apply_account_line() {
  if (!is_ranked_mode()) {
    _account_line->setText(q(_links.t("ui.lobby.casual_note")));
  } else if (_links.account.has_account()) {
    _account_line->setText(q(_links.t("ui.lobby.ranked_account", Dict{{"name", _links.account.my_username()}})));
  } else {
    _account_line->setText(q(_links.t("ui.lobby.ranked_new")));
  }
}

void LobbySetupUI::on_language_changed() {
  if (!_built) return;
  // Refilling replaces the translated items and resets the selections, so the picks are saved by
  // id first. The difficulty can be kept by index because its list has the same order in each
  // language.
  const QString player_faction = _get_option_meta(player_race_option);
  const QString player_hero = _get_option_meta(player_hero_option);
  const QString ai_faction = _get_option_meta(ai_race_option);
  const QString ai_hero = _get_option_meta(ai_hero_option);
  const int difficulty = difficulty_option->currentIndex();
  fill_pickers();
  _select_meta(player_race_option, player_faction);
  // The order counts: filling the heroes resets the hero box, so the faction is restored first,
  // then its heroes are listed, and then the saved hero is selected. The opponent's column follows
  // the same steps.
  _on_player_race_changed(player_race_option->currentIndex());
  _select_meta(player_hero_option, player_hero);
  _select_meta(ai_race_option, ai_faction);
  fill_heroes(ai_hero_option, ai_faction.toStdString(), "ui.lobby.random_hero", HeroDatabase::RANDOM_ID);
  _select_meta(ai_hero_option, ai_hero);
  difficulty_option->setCurrentIndex(difficulty >= 0 && difficulty < difficulty_option->count() ? difficulty : 0);
  // The opponents' choices live in their specs, so drawing the rows again translates them without
  // losing anything.
  if (is_battle_royale_mode()) rebuild_page();
  apply_texts();
}

void LobbySetupUI::keyPressEvent(QKeyEvent* event) {
  // Escape does the same as the back button, so it also cancels a running search; other keys go on
  // to the base class.
  if (event->key() == Qt::Key_Escape) {
    _on_back_pressed();
    return;
  }
  QWidget::keyPressEvent(event);
}
