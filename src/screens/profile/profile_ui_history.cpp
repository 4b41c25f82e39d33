// The history tab (server pages with the device's offline games, paged as
// the list scrolls) and the device tab (every game recorded here, with Watch).
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/profile/profile_match_card.h"
#include "screens/profile/profile_replays.h"
#include "screens/profile/profile_ui.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/server_api.h"
#include "services/replay/local_history.h"
#include "screens/theme/clear_scroll.h"

namespace {

// Takes items until takeAt() returns null, the closing stretch included, so each render function
// has to add a stretch again after its rows. The column owns the items but not the widgets, hence
// the separate release. Widgets are hidden at once and freed from the event loop, so a row whose
// click is still being delivered outlives this call.
void clear_column(QVBoxLayout* col) {
  while (QLayoutItem* item = col->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// Hands back the scroll area and, through the two out-pointers, the widget that rows are parented
// to and the column they are laid out in. The stretch at the end keeps a short list packed at the
// top.
QScrollArea* list_scroll(QWidget* parent, const char* name, QWidget** body, QVBoxLayout** col, int gap) {
  auto* scroll = ClearScroll::make(parent, name);
  *body = new QWidget(scroll);
  *col = new QVBoxLayout(*body);
  (*col)->setContentsMargins(0, 0, 6, 0);
  (*col)->setSpacing(gap);
  (*col)->addStretch();
  ClearScroll::hold(scroll, *body);
  ClearScroll::dress(scroll);
  return scroll;
}

}  // namespace

// _replays must exist before this runs, as connect() fails on a null receiver.
void ProfileUI::build_history_tab(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* buttons = new QHBoxLayout();
  _open_file = new QPushButton(page);
  _open_file->setObjectName("OpenReplayFile");
  _open_link = new QPushButton(page);
  _open_link->setObjectName("OpenReplayLink");
  for (QPushButton* b : {_open_file, _open_link}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("ghost", true);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  v->addLayout(buttons);
  connect(_open_file, &QPushButton::clicked, _replays, &ProfileReplays::open_replay_file);
  connect(_open_link, &QPushButton::clicked, _replays, &ProfileReplays::open_replay_link);
  _history_scroll = list_scroll(page, "HistoryList", &_history_body, &_history_col, 8);
  v->addWidget(_history_scroll, 1);
  connect(_history_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ProfileUI::on_history_scrolled);
  // Rows added or a resized view change the range without moving the bar. With valueChanged alone,
  // a list too short to scroll could not ask for its next page.
  connect(_history_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ProfileUI::on_history_scrolled);
}

// Gives an empty list when no local history is linked, so both tabs can use it without a check of
// their own.
std::vector<Dict> ProfileUI::device_entries() const {
  if (!_links.local_history) return {};
  return _links.local_history->entries();
}

// begin_request() can refuse, and then nothing is sent; scroll signals may therefore call this as
// often as they fire. The cursor is read only after the request has been accepted.
void ProfileUI::load_matches(bool append) {
  if (!_history.begin_request(append)) return;
  const QString who = own() ? QStringLiteral("me") : _viewing_name;
  _links.server.player_data().get_matches(who, _filters, QString::fromStdString(_history.request_cursor(append)));
}

// A page that arrives while another tab is open goes to drop_page() and nothing is drawn.
void ProfileUI::on_matches(const Dict& data) {
  if (current_tab() != HISTORY) {
    _history.drop_page();
    return;
  }
  // Games stored on this device are passed in only for the player's own profile; someone else's
  // page is applied with an empty list.
  const bool ok = _history.apply_page(data, own() ? device_entries() : std::vector<Dict>{});
  // After a failed page the list is still drawn below, from whatever rows _history holds, next to
  // the status and the retry button.
  if (!ok) {
    set_status(t("ui.profile.network_error"));
    _retry->show();
  }
  render_history();
}

// Rebuilds the whole list from _history.rows() each time, an appended page included. The narrow
// form is chosen by the width of the whole window, not of this tab.
void ProfileUI::render_history() {
  clear_column(_history_col);
  const bool narrow = window() ? window()->width() < NARROW_ROWS : width() < NARROW_ROWS;
  for (const ProfileHistory::Row& row : _history.rows()) {
    QPushButton* button = HistoryView::make_row(_links.history, row.item, narrow, _history_body);
    // The click handler keeps its own copy: row is a reference into _history, whose rows may
    // change while the button is still alive.
    const Dict item = row.item;
    connect(button, &QPushButton::clicked, this, [this, item] { open_row(item); });
    // The list's text for screen readers: when, type, outcome, who.
    button->setAccessibleDescription(QStringList{HistoryView::when_text(_links.history, item),
                                                 HistoryView::type_text(_links.history, item),
                                                 HistoryView::outcome_text(_links.history, item),
                                                 HistoryView::who_text(_links.history, item)}
                                         .join(QStringLiteral(" · ")));
    _history_col->addWidget(button);
  }
  _history_col->addStretch();
}

// Runs on every move or range change of the bar, also those made while render_history() fills the
// column, so the tab is checked before anything is requested.
void ProfileUI::on_history_scrolled() {
  QScrollBar* bar = _history_scroll->verticalScrollBar();
  if (current_tab() == HISTORY && _history.wants_more(bar->value(), bar->maximum())) load_matches(true);
}

// A row with a "local" object opens its card at once from that data, without the server. The
// others are requested from the archive by match_id. _card_item is set first on both paths.
void ProfileUI::open_row(const Dict& item) {
  _card_item = item;
  const Dict& local = dict::get(item, "local");
  if (local.is_object()) {
    _match_card->open_card(ProfileHistory::device_card(local));
    return;
  }
  _links.server.archive().get_match(QString::fromStdString(dict_str(item, "match_id")));
}

// ---- device tab

void ProfileUI::build_device_tab(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  _device_hint = MenuStyle::make_label({}, MenuStyle::body(500), 13, UITokens::TEXT_SECONDARY, page);
  _device_hint->setObjectName("DeviceHint");
  _device_hint->setWordWrap(true);
  v->addWidget(_device_hint);
  _device_empty = MenuStyle::make_label({}, MenuStyle::body(500), 14, UITokens::TEXT_MUTED, page);
  _device_empty->setObjectName("DeviceEmpty");
  v->addWidget(_device_empty);
  // The scroll area itself needs no member: render_device() works only with the body and the
  // column.
  QScrollArea* scroll = list_scroll(page, "DeviceList", &_device_body, &_device_col, 4);
  v->addWidget(scroll, 1);
}

// Draws all the entries in one go, with no paging as in the history tab.
void ProfileUI::render_device() {
  clear_column(_device_col);
  const std::vector<Dict> entries = device_entries();
  _device_empty->setVisible(entries.empty());
  // Minutes to seconds: a bias of 120 becomes 7200. It is added to ended_at so that a formatter
  // for UTC prints the local clock time.
  const int64_t bias = static_cast<int64_t>(_links.history.bias()) * 60;
  for (const Dict& e : entries) {
    if (!e.is_object()) continue;
    auto* row = new QWidget(_device_body);
    row->setObjectName("DeviceRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(12);
    const std::string faction = dict_str(e, "faction");
    // Without an emblem the row has no picture and its text starts at the left edge.
    if (auto emblem = FactionStyle::emblem(_links.assets, faction, 28)) {
      auto* pic = new QLabel(row);
      pic->setFixedSize(28, 28);
      pic->setScaledContents(true);
      pic->setPixmap(QPixmap::fromImage(*emblem));
      h->addWidget(pic);
    }
    const std::string local = ProfileHistory::iso_utc(dict_int64(e, "ended_at", 0) + bias);
    // Cuts "YYYY-MM-DDTHH:MM:SS" to "YYYY-MM-DD HH:MM": ten characters from 0, then five from 11.
    // The string must have at least 11 characters, or the second substr() throws.
    const QString when = QString::fromStdString(local.substr(0, 10) + " " + local.substr(11, 5));
    const std::string result = dict_str(e, "result", "loss");
    const int place = dict_int(e, "placement", 0);
    QString outcome = t_or("ui.history.result." + result, result);
    // A known placement replaces the result word, except for an offline win. Third of eight gives
    // n = 3 and of = 8, while an offline win with placement 1 keeps the word for "win".
    if (place > 0 && !(dict_bool(e, "offline", false) && result == "win"))
      outcome = t("ui.history.place", {{"n", place}, {"of", dict_int(e, "players", 0)}});
    const std::string mode = dict_str(e, "mode", "online_1v1");
    const QString faction_name = faction.empty() ? QStringLiteral("—")
                                 : _links.history.factions
                                     ? QString::fromStdString(_links.history.factions->get_display_name(faction))
                                     : QString::fromStdString(faction);
    const std::string hero_id = dict_str(e, "hero_id");
    const QString hero = hero_id.empty() ? QStringLiteral("—")
                                         : QString::fromStdString(HeroDatabase::hero_name(&_links.i18n, hero_id));
    // One arg() call fills all six places in a single pass, so a "%1" inside a name is not taken
    // for a place to fill.
    const QString text = QStringLiteral("%1 · %2 · %3\n%4 · %5 · %6")
                             .arg(when, t_or("ui.history.mode." + mode, mode), outcome, faction_name, hero,
                                  t("ui.history.rounds", {{"n", dict_int(e, "rounds", 0)}}));
    // The colour follows the result alone, so a win shown as a placement is gold too.
    QLabel* label = MenuStyle::make_label(text, MenuStyle::body(500), 13,
                                          result == "win" ? UITokens::GOLD : UITokens::TEXT_PRIMARY, row);
    label->setObjectName("DeviceText");
    // Names and translations are shown as written; the default format would render text that looks
    // like rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    h->addWidget(label, 1);
    auto* watch = new QPushButton(t("ui.history.watch"), row);
    watch->setObjectName("DeviceWatch");
    watch->setFixedSize(120, 36);
    watch->setCursor(Qt::PointingHandCursor);
    // id and seat are copied into the handler because entries is gone by the time of a click.
    const std::string id = dict_str(e, "id");
    const int seat = dict_int(e, "seat", 0);
    connect(watch, &QPushButton::clicked, this, [this, id, seat] { _replays->watch_device_game(id, seat); });
    h->addWidget(watch);
    _device_col->addWidget(row);
  }
  _device_col->addStretch();
}
