/*
 * Shows a ranking table for the view chosen in a selector: one of two live boards or a past
 * season. _views describes the selector's entries in the same order, and load_view turns the
 * selected one into a request. The answer arrives by signal in on_live or on_season_board, which
 * drop it if the selection no longer fits, turn the entries into rows and pass them to show_rows.
 * _rows, _looks and _row_widgets belong together by index and are cleared together. Nothing is
 * requested until the page is shown, and each showing loads afresh.
 */
#include "screens/social/leaderboard_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/appearance.h"
#include "screens/cosmetics/look_chip.h"
#include "screens/profile/profile_ui.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ranked_manager.h"
#include "services/app/server_api.h"
#include "services/app/ui_asset_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A view without a "season" key is a live board. The empty object is therefore a valid view: the
// live board whose mode falls back to "1v1".
bool is_live(const Dict& view) { return !view.contains("season"); }

// Writes a colour with its alpha for a style sheet; QColor::name() alone would lose the alpha.
QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// Makes one table cell. Cells ignore the mouse so that hovering and clicking reach the row button
// beneath them; without that, a click on a name would not press the row. A width of 0 or less
// leaves the width to the layout.
QLabel* cell(const QString& text, QWidget* parent, Qt::Alignment align, const QColor& color, int width = -1) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(align | Qt::AlignVCenter);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (width > 0) l->setFixedWidth(width);
  return l;
}

}  // namespace

// _views must be filled before retranslate, because fill_selector clamps the index to the last
// view and needs at least one. No board is requested here; showEvent does that.
LeaderboardUI::LeaderboardUI(Links links, QWidget* parent) : QWidget(parent), _links(std::move(links)) {
  setObjectName("LeaderboardUI");
  _views = {Dict::object(), Dict{{"live", "solo"}}};
  build();
  ServerAPI* api = &_links.server;
  connect(&api->player_data(), &ServerPlayerData::leaderboard_received, this, [this](const Dict& e) { on_live(e); });
  connect(&api->player_data(), &ServerPlayerData::season_leaderboard_received, this,
          [this](int s, const QString& m, const Dict& e) { on_season_board(s, m, e); });
  connect(&api->player_data(), &ServerPlayerData::past_seasons_received, this, [this](const Dict& s) { on_past_seasons(s); });
  connect(&api->player_data(), &ServerPlayerData::season_received, this, [this](const Dict& s) {
    const I18nManager* i18n = &_links.i18n;
    // The lookup returns an empty string for a missing key instead of whatever t would give, so
    // that season_line can tell that there is no translation.
    _season->setText(ServerPlayerData::season_line(
        s, [i18n](const std::string& k, const Dict& v) { return i18n->has_key(k) ? i18n->t(k, v) : std::string(); }));
  });
  connect(api, &ServerAPI::account_ready, this, [this](const QString&) { rebuild_standing(); });
  // Not a Qt connection, so it must be ended by hand in the destructor; the id is stored for that.
  _language_conn = _links.i18n.language_changed.connect([this](const std::string&) { retranslate(); });
  retranslate();
}

LeaderboardUI::~LeaderboardUI() { _links.i18n.language_changed.disconnect(_language_conn); }

QString LeaderboardUI::t(const std::string& key, const Dict& values) const { return qs(_links.i18n.t(key, values)); }

void LeaderboardUI::build() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(8);
  _title = new QLabel(this);
  _title->setObjectName("PageTitle");
  _title->setProperty("page_title", true);
  _title->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(UITokens::FONT_TITLE).arg(UITokens::GOLD.name()));
  col->addWidget(_title);
  _season = new QLabel(this);
  _season->setObjectName("SeasonLine");
  _season->setStyleSheet(QStringLiteral("color: %1;").arg(UITokens::GOLD.name()));
  col->addWidget(_season);
  _selector = new QComboBox(this);
  _selector->setObjectName("ViewSelector");
  _selector->setFixedHeight(SELECTOR_H);
  _selector->setStyleSheet(QStringLiteral("QComboBox { color: %1; padding: 0 14px; font-size: %2px; }")
                               .arg(UITokens::TEXT_PRIMARY.name())
                               .arg(UITokens::FONT_BODY));
  col->addWidget(_selector);
  _standing = new QLabel(this);
  _standing->setObjectName("OwnStanding");
  _standing->setWordWrap(true);
  _standing->setStyleSheet(QStringLiteral("color: %1;").arg(UITokens::TEXT_SECONDARY.name()));
  col->addWidget(_standing);

  auto* head = new QWidget(this);
  auto* h = new QHBoxLayout(head);
  // The margins, the spacing and the column widths match those in make_row. Change them in both
  // places, or the headings no longer stand over their columns.
  h->setContentsMargins(8, 0, 8, 0);
  h->setSpacing(12);
  QColor dim = UITokens::GOLD;
  dim.setAlphaF(0.7);
  _head[0] = cell({}, head, Qt::AlignHCenter, dim, COL_PLACE);
  _head[1] = cell({}, head, Qt::AlignLeft, dim);
  _head[2] = cell({}, head, Qt::AlignLeft, dim);
  _head[2]->setMinimumWidth(COL_LEAGUE);
  _head[3] = cell({}, head, Qt::AlignRight, dim, COL_RATING);
  h->addWidget(_head[0]);
  h->addWidget(_head[1], 1);
  h->addWidget(_head[2]);
  h->addWidget(_head[3]);
  col->addWidget(head);

  _scroll = ClearScroll::make(this);
  _scroll->setMinimumHeight(120);
  _list = new QWidget(_scroll);
  _list->setObjectName("LeaderboardRows");
  _list_layout = new QVBoxLayout(_list);
  _list_layout->setContentsMargins(0, 0, 0, 0);
  _list_layout->setSpacing(2);
  // Stays the last item, so rows inserted at count() - 1 keep their order and gather at the top.
  _list_layout->addStretch(1);
  ClearScroll::hold(_scroll, _list);
  ClearScroll::dress(_scroll);
  col->addWidget(_scroll, 1);
  _status = new QLabel(this);
  _status->setObjectName("LeaderboardStatus");
  _status->setStyleSheet(QStringLiteral("color: %1;").arg(UITokens::TEXT_MUTED.name()));
  col->addWidget(_status);
  _refresh = new QPushButton(this);
  _refresh->setObjectName("LeaderboardRefresh");
  _refresh->setFixedHeight(REFRESH_H);
  col->addWidget(_refresh);
  connect(_refresh, &QPushButton::clicked, this, [this] { refresh(); });
  // Choosing a view loads it. While _filling is set the change comes from code that is rebuilding
  // the selector, and no request may follow.
  connect(_selector, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!_filling) load_view();
  });
}

void LeaderboardUI::retranslate() {
  _title->setText(t("ui.menu.leaderboard"));
  const char* heads[] = {"ui.leaderboard.col.place", "ui.leaderboard.col.player", "ui.leaderboard.col.league",
                         "ui.leaderboard.col.rating"};
  for (int i = 0; i < 4; ++i) _head[i]->setText(t(heads[i]).toUpper());
  _refresh->setText(t("ui.menu.leaderboard_refresh"));
  rebuild_standing();
  fill_selector();
}

// Rebuilds the entries from _views in the same order, since the selected index is used directly as
// an index into _views. Runs on a language change and on a new list of seasons.
void LeaderboardUI::fill_selector() {
  const int keep = _selector->currentIndex();
  // Clearing the box and adding the first item both change its current index. Without the flag
  // each of these would start a load.
  _filling = true;
  _selector->clear();
  for (const Dict& v : _views) {
    if (is_live(v)) {
      _selector->addItem(t(dict_str(v, "live") == "solo" ? "ui.leaderboard.live_solo" : "ui.leaderboard.live_1v1"));
      continue;
    }
    const int n = dict_int(v, "season", 0);
    const std::string mode = dict_str(v, "mode", "1v1");
    const Dict values{{"n", n}, {"mode", _links.i18n.t("ui.season.mode." + mode)}};
    _selector->addItem(qs(_links.i18n.t("ui.leaderboard.past_season", values, "Season {n} · {mode}")));
  }
  // Before the first fill the index is -1 and becomes 0. If index 4 was selected and only 3 views
  // are left, 2 is selected.
  _selector->setCurrentIndex(std::clamp(keep, 0, static_cast<int>(_views.size()) - 1));
  _filling = false;
}

int LeaderboardUI::selected_view() const { return _selector->currentIndex(); }

// Works through the selector, so a changed index loads the view by the same path as a user's
// choice. The index already selected loads nothing, and one out of range is ignored.
void LeaderboardUI::select_view(int index) {
  if (index >= 0 && index < static_cast<int>(_views.size())) _selector->setCurrentIndex(index);
}

void LeaderboardUI::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  refresh();
}

// Asks for everything the page shows. The answers come in any order: a list of seasons that
// arrives after the board keeps the rows, because on_past_seasons restores the selection without
// loading.
void LeaderboardUI::refresh() {
  _status->setText(t("ui.menu.leaderboard_loading"));
  clear_rows();
  rebuild_standing();
  if (_links.server.has_account()) _links.server.refresh_me();
  _links.server.player_data().get_season();
  _links.server.player_data().get_past_seasons();
  load_view();
}

// Empties the table before asking, so the rows of the former view never stand under the new
// selection while the answer is on its way.
void LeaderboardUI::load_view() {
  clear_rows();
  _status->setText(t("ui.menu.leaderboard_loading"));
  const int i = selected_view();
  if (i < 0 || i >= static_cast<int>(_views.size())) return;
  const Dict& v = _views[static_cast<size_t>(i)];
  if (is_live(v)) _links.server.player_data().get_leaderboard(qs(dict_str(v, "live", "1v1")));
  else _links.server.player_data().get_season_leaderboard(dict_int(v, "season", 0), qs(dict_str(v, "mode", "1v1")));
}

void LeaderboardUI::on_past_seasons(const Dict& seasons) {
  const int i = selected_view();
  // A copy, not a reference, because _views is replaced on the next line. With no valid selection
  // it is the empty object, which equals the first live view.
  const Dict remembered = i >= 0 && i < static_cast<int>(_views.size()) ? _views[static_cast<size_t>(i)] : Dict::object();
  _views = {Dict::object(), Dict{{"live", "solo"}}};
  if (seasons.is_array())
    for (const Dict& n : seasons)
      if (n.is_number_integer()) _views.push_back(Dict{{"season", n.get<int>()}, {"mode", "1v1"}});
  // Re-selecting loads nothing: the rows shown stay. A season gone from the
  // list leaves the clamped index selected, whose rows are not those shown,
  // so that view is loaded.
  fill_selector();
  // The view is found again by content, not by index. If season 3 was selected at index 2 and
  // season 4 is new in front of it, season 3 now stands at index 3 and is selected there.
  for (size_t k = 0; k < _views.size(); ++k) {
    if (_views[k] == remembered) {
      _filling = true;
      _selector->setCurrentIndex(static_cast<int>(k));
      _filling = false;
      return;
    }
  }
  if (!is_live(remembered)) load_view();
}

// Deleting a row widget also takes it out of the layout. The three lists are emptied together; if
// one kept its entries, looks and clicks would go to the wrong players.
void LeaderboardUI::clear_rows() {
  for (QWidget* w : _row_widgets) delete w;
  _row_widgets.clear();
  _rows.clear();
  _looks.clear();
}

// Fills the table from a live board. If the user has moved on to a past season before the answer
// comes, it is dropped and the table is left alone.
void LeaderboardUI::on_live(const Dict& entries) {
  const int i = selected_view();
  if (i < 0 || i >= static_cast<int>(_views.size()) || !is_live(_views[static_cast<size_t>(i)])) return;
  clear_rows();
  // An empty answer of a board the server never gave is no empty board.
  if (_links.server.player_data().leaderboard_failed() && (!entries.is_array() || entries.empty())) {
    _status->setText(t("ui.friends.error.unreachable"));
    return;
  }
  std::vector<Row> rows;
  if (entries.is_array()) {
    int position = 0;
    for (const Dict& e : entries) {
      // Counted before the check, so an unusable entry still uses up its place: with a bad second
      // entry the players shown are 1 and 3, not 1 and 2.
      ++position;
      if (!e.is_object()) continue;
      Row r;
      r.place = position;
      r.name = qs(dict_str(e, "username", "?"));
      r.rating = static_cast<int>(dict::rounded_in(dict::get(e, "elo"), -sat::LIMIT, sat::LIMIT).value_or(0));
      // A live entry's league is worked out from its rating, unlike a past season, whose entries
      // name the league themselves.
      const Dict league = _links.ranks.get_league_data(r.rating);
      r.league_id = qs(dict_str(league, "id"));
      r.league_text = qs(dict_str(league, "label"));
      rows.push_back(r);
      const auto a = e.find("appearance");
      // Pushed once for each row, with an empty object when there is no look, because show_rows
      // reads _looks[k] for row k.
      _looks.push_back(a != e.end() ? *a : Dict::object());
    }
  }
  show_rows(std::move(rows));
}

// Fills the table from a past season. Both season and mode must match the selected view, so a slow
// answer for season 2 cannot overwrite season 3.
void LeaderboardUI::on_season_board(int season, const QString& mode, const Dict& entries) {
  const int i = selected_view();
  if (i < 0 || i >= static_cast<int>(_views.size())) return;
  const Dict& v = _views[static_cast<size_t>(i)];
  if (is_live(v) || dict_int(v, "season", 0) != season || qs(dict_str(v, "mode", "1v1")) != mode) return;
  clear_rows();
  std::vector<Row> rows;
  if (entries.is_array()) {
    for (const Dict& e : entries) {
      if (!e.is_object()) continue;
      Row r;
      // The place comes from the entry here and is not counted, so skipped entries do not shift
      // the others. A missing place shows as 0.
      r.place = dict_int(e, "place", 0);
      r.name = qs(dict_str(e, "username", "?"));
      r.league_id = qs(dict_str(e, "best_league"));
      if (!r.league_id.isEmpty()) r.league_text = t("ui.league." + r.league_id.toStdString());
      r.rating = static_cast<int>(dict::rounded_in(dict::get(e, "final_mmr"), -sat::LIMIT, sat::LIMIT).value_or(0));
      rows.push_back(r);
      const auto a = e.find("appearance");
      _looks.push_back(a != e.end() ? *a : Dict::object());
    }
  }
  show_rows(std::move(rows));
}

QColor LeaderboardUI::place_color(int place) {
  if (place == 1) return UITokens::GOLD;
  if (place == 2) return QColor::fromRgbF(0.8f, 0.82f, 0.86f);
  if (place == 3) return QColor::fromRgbF(0.8f, 0.52f, 0.3f);
  return UITokens::TEXT_MUTED;
}

// The caller must have cleared the old rows and filled _looks with one look for each row. An empty
// list only sets the status text.
void LeaderboardUI::show_rows(std::vector<Row> rows) {
  if (rows.empty()) {
    _status->setText(t("ui.menu.leaderboard_empty"));
    return;
  }
  _status->clear();
  const bool account = _links.server.has_account();
  const QString me = _links.server.account().username;
  for (size_t k = 0; k < rows.size(); ++k) {
    Row& r = rows[k];
    // Both checks come before the comparison, so that a guest, or an account without a name yet,
    // never has a nameless entry marked as their own.
    r.own = account && !me.isEmpty() && r.name == me;
    r.place_color = place_color(r.place);
  }
  _rows = std::move(rows);
  for (size_t k = 0; k < _rows.size(); ++k) {
    QWidget* w = make_row(_rows[k], static_cast<int>(k), _looks[k]);
    _list_layout->insertWidget(_list_layout->count() - 1, w);
    _row_widgets.push_back(w);
  }
}

// Builds a row as a button with the cells laid out inside it, so hover, press and click come from
// the button. index is the row's position in _rows; it decides the stripe and what a click
// reports.
QWidget* LeaderboardUI::make_row(const Row& row, int index, const Dict& look_dict) {
  auto* b = new QPushButton(_list);
  b->setObjectName(row.own ? "OwnRow" : "LeaderboardRow");
  b->setFixedHeight(ROW_H);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("no_press_juice", true);
  // The own row's tint replaces the stripes. Among the others, index 0 is plain, index 1 tinted,
  // index 2 plain again.
  const QString base = row.own ? QStringLiteral("rgba(237,194,117,0.14)")
                               : (index % 2 == 1 ? QStringLiteral("rgba(255,255,255,0.035)") : QStringLiteral("transparent"));
  const QString border = row.own ? QStringLiteral("1px solid %1").arg(css(UITokens::BORDER_STRONG)) : QStringLiteral("none");
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2; border-radius: %3px; }"
                                  "QPushButton:hover, QPushButton:pressed { background: rgba(255,235,191,0.09); }")
                       .arg(base, border)
                       .arg(UITokens::RADIUS_SM));
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(8, 0, 8, 0);
  h->setSpacing(12);
  QLabel* place = cell(QString::number(row.place), b, Qt::AlignHCenter, row.place_color, COL_PLACE);
  place->setObjectName("Place");
  QFont pf = place->font();
  pf.setPixelSize(UITokens::FONT_TITLE + 2);
  pf.setWeight(QFont::DemiBold);
  place->setFont(pf);
  h->addWidget(place);
  const PlayerLook look = PlayerLook::from_dict(look_dict);
  if (!look.empty()) {
    auto* chip = new LookChip(_links.pictures, _links.i18n, b);
    chip->set_look(look, row.name);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(chip);
  }
  QLabel* name = cell(row.name, b, Qt::AlignLeft, row.own ? UITokens::GOLD_HOVER : UITokens::TEXT_PRIMARY);
  name->setObjectName("Name");
  // The width hint is ignored so that a long name takes only the space left over and cannot push
  // the league and rating columns out of line.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(name, 1);
  auto* league = new QWidget(b);
  league->setAttribute(Qt::WA_TransparentForMouseEvents);
  league->setMinimumWidth(COL_LEAGUE);
  auto* lh = new QHBoxLayout(league);
  lh->setContentsMargins(0, 0, 0, 0);
  lh->setSpacing(6);
  if (!row.league_id.isEmpty()) {
    // The label keeps its 26 by 26 space even when no picture is found, so the league names still
    // line up.
    auto* icon = new QLabel(league);
    icon->setFixedSize(26, 26);
    if (_links.assets) {
      const UIAssetManager::Texture tex = _links.assets->get_crisp_texture("icon_league_" + row.league_id.toStdString(), 32);
      if (tex && !tex->isNull())
        icon->setPixmap(QPixmap::fromImage(tex->scaled(26, 26, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    lh->addWidget(icon);
  }
  const QColor lc = row.league_id.isEmpty() ? UITokens::TEXT_MUTED : RankedManager::get_league_color(row.league_id.toStdString());
  QLabel* lt = cell(row.league_text, league, Qt::AlignLeft, lc);
  lt->setObjectName("League");
  lh->addWidget(lt, 1);
  h->addWidget(league);
  QLabel* rating = cell(QString::number(row.rating), b, Qt::AlignRight, UITokens::TEXT_PRIMARY, COL_RATING);
  rating->setObjectName("Rating");
  QFont rf = rating->font();
  rf.setBold(true);
  rating->setFont(rf);
  h->addWidget(rating);
  // The captured index stays right because rows are never moved singly: any change deletes all of
  // them and builds new ones.
  connect(b, &QPushButton::clicked, this, [this, index] { press_row(index); });
  return b;
}

void LeaderboardUI::press_row(int index) {
  if (index < 0 || index >= static_cast<int>(_rows.size())) return;
  Q_EMIT player_selected(_rows[static_cast<size_t>(index)].name);
}

QStringList LeaderboardUI::row_names() const {
  QStringList out;
  for (const Row& r : _rows) out << r.name;
  return out;
}

QWidget* LeaderboardUI::row_widget(int index) const {
  return index >= 0 && index < static_cast<int>(_row_widgets.size()) ? _row_widgets[static_cast<size_t>(index)] : nullptr;
}

QString LeaderboardUI::status_text() const { return _status->text(); }
QString LeaderboardUI::standing_text() const { return _standing->text(); }

// Sets the line on the player's own standing to one of three texts: a hint for guests, the
// progress of the qualifying games, or name and rating. Called on refresh, on a language change
// and when an account is ready.
void LeaderboardUI::rebuild_standing() {
  if (!_links.server.has_account()) {
    _standing->setText(t("ui.menu.leaderboard_guest"));
    return;
  }
  const QString name = _links.server.account().username;
  const int left = _links.ranks.online_qualifying_left();
  const QString placement = RankedManager::qualifying_label(_links.i18n, left, _links.ranks.online_qualifying_games());
  // An empty label means there is no placement to show, and only then is the rating given.
  if (!placement.isEmpty()) {
    _standing->setText(QStringLiteral("%1: %2. %3").arg(name, placement, t("ui.league.qualifying_hint", Dict{{"n", left}})));
    return;
  }
  _standing->setText(t("ui.menu.leaderboard_you",
                       Dict{{"name", name.toStdString()}, {"elo", static_cast<int>(_links.server.account().elo)}}));
}
