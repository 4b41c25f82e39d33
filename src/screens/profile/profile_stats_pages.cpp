// The overview tab (nine statistic tiles, the rating chart, past-season
// badges, tournament awards) and the three statistics tables.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/paths.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/profile/profile_hero.h"
#include "screens/profile/profile_stats_pages.h"
#include "screens/profile/profile_ui.h"
#include "screens/profile/text_button.h"
#include "screens/theme/elided_label.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"
#include "services/app/ranked_manager.h"
#include "services/app/ui_asset_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

// Multiplies the alpha the colour already has instead of replacing it: a colour at alpha 0.5 faded
// by 0.5 ends at 0.25, an opaque one at 0.5.
QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

const QColor LIGHT_INK = QColor::fromRgbF(0.97f, 0.94f, 0.88f, 1.0f);

// Empties a layout but leaves the layout itself in place for refilling. Deleting a layout item
// does not delete its widget, so the widget is released separately; it is hidden at once because
// deleteLater waits for the event loop, and the old tiles would otherwise still show among the new
// ones. For a nested layout the item is the layout itself, so it has to be emptied before the
// delete, or its widgets would stay behind as children of the page.
void clear_layout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clear_layout(inner);
    delete item;
  }
}

// The rating history: grid, the area under the line, the line, the last point and the bounds.
class RatingChart : public QWidget {
 public:
  // The emptiness of the history is passed separately from the values, because the values hold
  // just the usable rows: the text appears when there was no history at all.
  RatingChart(std::vector<double> values, bool empty_history, QString empty_text, QWidget* parent)
      : QWidget(parent), _values(std::move(values)), _empty(empty_history), _empty_text(std::move(empty_text)) {
    setMinimumHeight(150);
    setObjectName("RatingChart");
  }
  const std::vector<double>& values() const { return _values; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_empty) {
      p.setPen(faded(LIGHT_INK, 0.5));
      p.drawText(rect(), Qt::AlignCenter, _empty_text);
      return;
    }
    // Reached when the history had rows but none of them was an object. min_element would then
    // return end(), which must not be dereferenced, and n - 1 further down would wrap round.
    if (_values.empty()) return;
    const double lo = *std::min_element(_values.begin(), _values.end());
    double hi = *std::max_element(_values.begin(), _values.end());
    // A flat history gets a span of 1, because point() divides by hi - lo. With 1500 throughout,
    // the scale runs from 1500 to 1501 and the line lies on the bottom edge.
    if (hi == lo) hi = lo + 1;
    const double left = 48, top = 10;
    // The 48 px on the left hold the bound labels, the other sides keep 10 px. A widget of 500 x
    // 150 leaves a plot of 442 x 130; the floor of 10 keeps the plot's size positive in a very
    // small widget.
    const double w = std::max(10.0, width() - 10 - left), h = std::max(10.0, height() - 10 - top);
    const double bottom = top + h;
    const QColor grid = QColor::fromRgbF(1.0f, 0.92f, 0.78f, 0.07f);
    for (double y : {top, top + h / 2, bottom}) p.fillRect(QRectF(left, y, w, 1), grid);
    const size_t n = _values.size();
    // Maps value i to the plot: x is spread evenly by index, not by time, and y is subtracted from
    // the bottom because widget coordinates grow downwards. For 1000, 1050, 1100 the middle value
    // lands at left + w / 2 and half the height. The divisor is at least 1, so a single value sits
    // at the left edge instead of dividing by zero.
    auto point = [&](size_t i) {
      return QPointF(left + w * static_cast<double>(i) / std::max<size_t>(1, n - 1),
                     bottom - h * (_values[i] - lo) / (hi - lo));
    };
    if (n >= 2) {
      QPainterPath area, line;
      // Two paths run over the same points: the area is taken down to the bottom edge and closed
      // for the fill, while the line stays open, so the pen does not trace the sides and the base.
      area.moveTo(point(0));
      line.moveTo(point(0));
      for (size_t i = 1; i < n; ++i) {
        area.lineTo(point(i));
        line.lineTo(point(i));
      }
      area.lineTo(QPointF(point(n - 1).x(), bottom));
      area.lineTo(QPointF(point(0).x(), bottom));
      area.closeSubpath();
      QLinearGradient fill(0, top, 0, bottom);
      fill.setColorAt(0, QColor::fromRgbF(0.96f, 0.75f, 0.4f, 0.22f));
      fill.setColorAt(1, QColor::fromRgbF(0.96f, 0.75f, 0.4f, 0.0f));
      p.fillPath(area, fill);
      p.setPen(QPen(MenuStyle::CHAMPAGNE, 2.0));
      p.drawPath(line);
    }
    // The pen is switched off so that the marker is a plain filled disc. It is drawn for a single
    // value too, where there is no line to show.
    p.setPen(Qt::NoPen);
    p.setBrush(MenuStyle::TITLE);
    p.drawEllipse(point(n - 1), 4, 4);
    QFont f = MenuStyle::body(500, 0, true)->to_qfont(11);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(faded(LIGHT_INK, 0.5));
    // The cast cuts off the fraction, so a bound of 1523.7 is labelled 1523.
    p.drawText(QRectF(0, top - 6, left - 8, 14), Qt::AlignLeft | Qt::AlignVCenter, QString::number(static_cast<long long>(hi)));
    p.drawText(QRectF(0, bottom - 8, left - 8, 14), Qt::AlignLeft | Qt::AlignVCenter, QString::number(static_cast<long long>(lo)));
  }

 private:
  std::vector<double> _values;
  bool _empty;
  QString _empty_text;
};

// Takes the id of the first object in the list and compares nothing, so the order of the profile's
// list decides which entry counts as the favourite. The result is empty when the value is no array
// or holds no object; localize_id turns that into a dash.
QString first_id(const Dict& rows) {
  if (!rows.is_array()) return {};
  for (const Dict& r : rows)
    if (r.is_object()) return QString::fromStdString(dict_str(r, "id"));
  return {};
}

}  // namespace

// The profile is both the QObject parent and the object behind _p: Qt deletes the pages along with
// it, so _p is used without a check.
ProfileStatsPages::ProfileStatsPages(ProfileUI& profile) : QObject(&profile), _p(profile) {}

QWidget* ProfileStatsPages::section_caption(const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("SectionCaption");
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 0);
  h->setSpacing(12);
  auto* line = new QWidget(row);
  line->setFixedSize(28, 1);
  // A plain child QWidget paints no background of its own; without this flag the palette colour
  // set below would not show and the rule would be invisible.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.85f, 0.7f, 0.42f, 0.7f));
  line->setPalette(pal);
  h->addWidget(line, 0, Qt::AlignVCenter);
  QLabel* label = MenuStyle::make_label(text.toUpper(), MenuStyle::body(700, 3), 11, UITokens::GOLD_DIM, row);
  label->setTextFormat(Qt::PlainText);
  h->addWidget(label);
  h->addStretch();
  return row;
}

// Builds one tile of a fixed 184 px, so that the tiles line up in columns when the grid wraps. An
// empty faction_emblem means a tile without a picture; if the emblem can't be had, the tile still
// works with its text alone.
QWidget* ProfileStatsPages::stat_tile(const QString& caption, const QString& value, const std::string& faction_emblem,
                              QWidget* parent) {
  QWidget* tile = ProfileHero::tile_panel(parent);
  tile->setObjectName("StatTile");
  tile->setMinimumWidth(184);
  tile->setFixedWidth(184);
  auto* v = new QVBoxLayout(tile);
  v->setContentsMargins(ProfileHero::tile_style().margins);
  v->setSpacing(2);
  auto* line = new QHBoxLayout();
  line->setSpacing(8);
  bool emblem_shown = false;
  if (!faction_emblem.empty()) {
    if (auto emblem = FactionStyle::emblem(_p._links.assets, faction_emblem, 30)) {
      auto* pic = new QLabel(tile);
      pic->setObjectName("StatEmblem");
      pic->setFixedSize(30, 30);
      pic->setScaledContents(true);
      pic->setPixmap(QPixmap::fromImage(*emblem));
      line->addWidget(pic);
      emblem_shown = true;
    }
  }
  (void)emblem_shown;
  auto* value_label = new ElidedLabel(value, tile);
  value_label->setObjectName("StatValue");
  value_label->setMinimumHeight(40);
  value_label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  // The width is fixed, so the font gives way: a value of nine or more characters, or one that
  // shares the line with an emblem, is set at 22 instead of 30. "+12" gets 30, a ten-letter hero
  // name 22.
  const bool small = !faction_emblem.empty() || value.size() >= 9;
  MenuStyle::style_text(value_label, MenuStyle::display(500), small ? 22 : 30, MenuStyle::TITLE);
  line->addWidget(value_label, 1);
  v->addLayout(line);
  auto* cap = new ElidedLabel(caption.toUpper(), tile);
  cap->setObjectName("StatCaption");
  MenuStyle::style_text(cap, MenuStyle::body(700, 2), 10, faded(LIGHT_INK, 0.55));
  // The label shows the caption in capitals; the tooltip keeps its own spelling.
  cap->setToolTip(caption);
  v->addWidget(cap);
  return tile;
}

// Rebuilds the whole tab from _p._profile; nothing is updated in place. The labels hold finished,
// translated texts, which is why ProfileUI calls this on a language change as well as on a new
// profile. With an empty profile the tab is cleared and left blank.
void ProfileStatsPages::render_overview() {
  clear_layout(_p._overview_col);
  if (_p._profile.empty()) return;
  _p._hero->show_profile(_p._profile);
  // The head's visibility depends on whether a profile is there, so it is fitted again once the
  // hero has its data.
  _p.fit_head();
  const Dict& pr = _p._profile;
  const Dict totals = dict_obj(pr, "totals");
  // Both kinds of game count: someone with 0 games and 3 against bots still gets the full page,
  // and just a sum of 0 leads to the single sentence.
  if (dict_int(totals, "games", 0) + dict_int(totals, "vs_bot_games", 0) == 0) {
    QLabel* empty = MenuStyle::make_label(_p.t("ui.profile.empty"), MenuStyle::body(500), 15, UITokens::TEXT_SECONDARY,
                                          _p._overview_body);
    empty->setObjectName("OverviewEmpty");
    empty->setWordWrap(true);
    _p._overview_col->addWidget(empty);
    _p._overview_col->addStretch();
    return;
  }
  const Dict by_queue = dict_obj(pr, "by_queue");
  // The win rate is taken as a percentage already, with no factor of 100: 54.26 reads "54.3%". A
  // queue without that value reads "0.0%".
  const auto rate = [&](const char* queue) {
    return QString::asprintf("%.1f%%", dict_double(dict_obj(by_queue, queue), "winrate", 0.0));
  };
  const int streak = dict_int(totals, "current_streak", 0);
  const QString faction = first_id(dict::get(pr, "factions"));
  const QString hero = first_id(dict::get(pr, "heroes"));
  QWidget* grid = WrapFlowLayout::row(_p._overview_body, 12);
  grid->setObjectName("StatGrid");
  // The tiles appear in this order. A winning streak gets its sign by hand, since QString::number
  // writes none for positive numbers: 3 becomes "+3", while -2 and 0 stay "-2" and "0".
  const std::pair<const char*, QString> tiles[] = {
      {"ui.profile.stat.winrate_ranked", rate("ranked")},
      {"ui.profile.stat.winrate_casual", rate("casual")},
      {"ui.profile.stat.games", QString::number(dict_int(totals, "games", 0))},
      {"ui.profile.stat.vs_bot_games", QString::number(dict_int(totals, "vs_bot_games", 0))},
      {"ui.profile.stat.streak", streak > 0 ? QStringLiteral("+%1").arg(streak) : QString::number(streak)},
      {"ui.profile.stat.best_streak", QString::number(dict_int(totals, "best_streak", 0))},
      {"ui.profile.stat.avg_rounds", QString::asprintf("%.1f", dict_double(totals, "avg_rounds", 0.0))},
      {"ui.profile.stat.favorite_faction", _p.localize_id("faction", faction.toStdString())},
      {"ui.profile.stat.favorite_hero", _p.localize_id("hero", hero.toStdString())},
  };
  for (const auto& [key, value] : tiles) {
    // The key is a const char*, so it is made a std::string to compare the text and not the
    // pointers. Just this tile is handed a faction id, which brings the emblem and the smaller
    // font.
    const bool fav_faction = std::string(key) == "ui.profile.stat.favorite_faction";
    grid->layout()->addWidget(stat_tile(_p.t(key), value, fav_faction ? faction.toStdString() : std::string(), grid));
  }
  _p._overview_col->addWidget(grid);

  _p._overview_col->addWidget(section_caption(_p.t("ui.profile.mmr_chart"), _p._overview_body));
  // The rows are charted in the order they come, without sorting, and the last one gets the marked
  // end point; the list therefore has to run from the oldest to the newest.
  std::vector<double> values;
  const Dict history = dict_arr(pr, "mmr_history");
  for (const Dict& r : history)
    if (r.is_object()) values.push_back(dict_double(r, "mmr_after", 0.0));
  QWidget* chart_panel = ProfileHero::tile_panel(_p._overview_body);
  chart_panel->setObjectName("ChartPanel");
  auto* cv = new QVBoxLayout(chart_panel);
  cv->setContentsMargins(ProfileHero::tile_style().margins);
  cv->addWidget(new RatingChart(values, history.empty(), _p.t("ui.profile.mmr_empty"), chart_panel));
  _p._overview_col->addWidget(chart_panel);

  const Dict badges = dict_arr(pr, "season_badges");
  if (!badges.empty()) {
    _p._overview_col->addWidget(section_caption(_p.t_or("ui.profile.season_badges", "Past seasons"), _p._overview_body));
    // The badges sit in one row that scrolls sideways, so a long list of seasons neither widens
    // the page nor adds to its height.
    auto* scroll = ClearScroll::make(_p._overview_body, "SeasonBadges", ClearScroll::Axis::Sideways);
    scroll->setFixedHeight(64);
    auto* strip = new QWidget(scroll);
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(UITokens::SPACE_MD);
    for (const Dict& b : badges) {
      if (!b.is_object()) continue;
      const std::string league = dict_str(b, "best_league", "bronze");
      auto* icon = new QLabel(strip);
      icon->setFixedSize(40, 40);
      icon->setScaledContents(true);
      // Without assets or a texture the label stays blank but keeps its 40 x 40 px, so the season
      // texts keep their spacing.
      if (_p._links.assets)
        if (auto tex = _p._links.assets->get_crisp_texture("icon_league_" + league, 40)) icon->setPixmap(QPixmap::fromImage(*tex));
      h->addWidget(icon);
      const int season = dict_int(b, "season", 0), place = dict_int(b, "place", 0);
      const std::string mode = dict_str(b, "mode", "1v1");
      // The mode is translated first and then put into the sentence as a value. The last argument
      // is the fallback text: season 3 with place 12 gives "Season 3 · #12", which leaves out the
      // mode.
      const QString text = QString::fromStdString(_p._links.i18n.t(
          "ui.profile.season_badge", {{"n", season}, {"mode", _p._links.i18n.t("ui.season.mode." + mode)}, {"place", place}},
          "Season " + std::to_string(season) + " · #" + std::to_string(place)));
      QLabel* label = MenuStyle::make_label(text, MenuStyle::body(600), 13, RankedManager::get_league_color(league), strip);
      label->setObjectName("SeasonBadge");
      label->setTextFormat(Qt::PlainText);
      label->setToolTip(_p.t("ui.league." + league));
      // A widget that is transparent to the mouse gets no hover and would never show the tooltip
      // set above.
      label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      h->addWidget(label);
    }
    h->addStretch();
    ClearScroll::hold(scroll, strip);
    ClearScroll::dress(scroll);
    _p._overview_col->addWidget(scroll);
  }

  const Dict& tour = dict::get(pr, "tournaments");
  // A profile whose "tournaments" is missing or no object counts as having no awards and no glory,
  // which drops the section below.
  const Dict awards = tour.is_object() ? dict_arr(tour, "badges") : Dict::array();
  const int glory = tour.is_object() ? static_cast<int>(dict_double(tour, "glory", 0.0)) : 0;
  // Glory alone is enough for the section: its number stands in the caption, and the row under it
  // is then empty.
  if (!awards.empty() || glory > 0) {
    _p._overview_col->addWidget(section_caption(_p.t("ui.profile.tournaments", {{"glory", glory}}), _p._overview_body));
    QWidget* row = WrapFlowLayout::row(_p._overview_body, UITokens::SPACE_MD);
    row->setObjectName("TournamentAwards");
    for (const Dict& a : awards) {
      if (!a.is_object()) continue;
      const std::string badge = dict_str(a, "badge");
      QLabel* label = MenuStyle::make_label(_p.t("ui.badge." + badge, {{"n", dict_int(a, "number", 0)}}), MenuStyle::body(600),
                                            13, badge == "tournament_winner" ? UITokens::GOLD : UITokens::TEXT_SECONDARY, row);
      label->setObjectName("TournamentBadge");
      label->setTextFormat(Qt::PlainText);
      label->setToolTip(QString::fromStdString(dict_str(a, "tournament")));
      label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      row->layout()->addWidget(label);
    }
    _p._overview_col->addWidget(row);
  }
  _p._overview_col->addStretch();
  HistoryView::plain_texts(_p._overview_body);
}

// ---- tables

QString ProfileStatsPages::table_cell_text(const std::string& key, double value) {
  // Both rates are percentages already and are rounded to whole numbers: 54.6 gives "55 %". An
  // average placement keeps one decimal, 3.26 giving "3.3", because whole places would hide the
  // differences. Any other key is shown as a rounded count.
  if (key == "winrate" || key == "on_final_board_rate") return QStringLiteral("%1 %").arg(std::llround(value));
  if (key == "avg_placement") return QString::asprintf("%.1f", value);
  return QString::number(std::llround(value));
}

// Builds a new body for the table page in view and swaps it in at the end. It does nothing unless
// one of the three table tabs is current, since table_page() is null elsewhere and the cast passes
// the null on. The sort key and direction live in ProfileUI, so they outlast the rebuild.
void ProfileStatsPages::render_table() {
  QWidget* page_widget = _p.table_page();
  auto* page = qobject_cast<QScrollArea*>(page_widget);
  if (!page) return;
  auto* body = new QWidget(page);
  body->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 6, 0);
  col->setSpacing(2);
  // The kind is also the name of the profile's list that the rows are read from further down, so
  // its spelling has to match the profile's data.
  const std::string kind = _p._table_kind;
  const bool cards = kind == "cards";
  // Header and rows both walk this list, so a key added here brings its column, its sort button
  // and its cells at once. "id" must stay first: the cell loop skips index 0.
  std::vector<std::string> keys = {"id", "games", "winrate", "avg_placement"};
  if (cards) {
    keys.push_back("times_bought");
    keys.push_back("on_final_board_rate");
  }
  // Shares of the width, not pixels: the name gets 22 of 52 parts with four columns and 22 of 72
  // with the six of the cards.
  const auto stretch = [](const std::string& key) { return key == "id" ? 22 : 10; };

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  for (const std::string& key : keys) {
    QString text = _p.t(key == "id" ? std::string("ui.profile.col.name") : "ui.profile.col." + key).toUpper();
    const bool sorted = key == _p._sort_key;
    if (sorted) text += _p._sort_asc ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
    auto* b = new TextButton(text, body, key == "id" ? Qt::AlignLeft : Qt::AlignCenter);
    b->setObjectName(QStringLiteral("SortButton_%1").arg(QString::fromStdString(key)));
    b->setMinimumHeight(32);
    b->setCursor(Qt::PointingHandCursor);
    MenuStyle::style_text(b, MenuStyle::body(700, 2), 11, sorted ? MenuStyle::CHAMPAGNE : faded(LIGHT_INK, 0.55));
    b->set_hover_color(MenuStyle::CHAMPAGNE_SOFT);
    // The header and every row are separate layouts. With the width hint ignored, the stretch
    // factors alone set the widths; otherwise a long title or name would push its column out of
    // line with the others.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The key is copied into the lambda, because the list it comes from is a local that is gone by
    // the time of a click. A click on the sorted column turns the direction round; another column
    // starts descending, with the largest value on top.
    connect(b, &QPushButton::clicked, this, [this, key] {
      if (_p._sort_key == key) {
        _p._sort_asc = !_p._sort_asc;
      } else {
        _p._sort_key = key;
        _p._sort_asc = false;
      }
      render_table();
    });
    header->addWidget(b, stretch(key));
  }
  col->addLayout(header);

  // The rows are copied, so sorting leaves the order inside _profile alone. That order matters:
  // the overview takes its favourites from the first entry.
  std::vector<Dict> rows;
  for (const Dict& r : dict_arr(_p._profile, kind))
    if (r.is_object()) rows.push_back(r);
  const std::string sort_key = _p._sort_key;
  const bool asc = _p._sort_asc;
  // Texts are compared as texts, other values as numbers with 0 for a missing one. Descending
  // order swaps the operands instead of negating the result, so equal rows compare false both
  // ways, as the sort requires, and keep the profile's order in either direction.
  std::stable_sort(rows.begin(), rows.end(), [&](const Dict& a, const Dict& b) {
    const Dict& va = dict::get(a, sort_key);
    if (va.is_string()) {
      const std::string x = dict_str(a, sort_key), y = dict_str(b, sort_key);
      return asc ? x < y : y < x;
    }
    const double x = dict_double(a, sort_key, 0.0), y = dict_double(b, sort_key, 0.0);
    return asc ? x < y : y < x;
  });
  const std::string id_kind = kind == "factions" ? "faction" : kind == "heroes" ? "hero" : "card";
  for (const Dict& r : rows) {
    // A row with fewer games than LOW_SAMPLE is muted and explains itself in the tooltip; one with
    // exactly that many counts as a full sample.
    const bool sparse = dict_int(r, "games", 0) < ProfileUI::LOW_SAMPLE;
    const QColor ink = sparse ? UITokens::TEXT_MUTED : MenuStyle::TITLE;
    auto* row = new QWidget(body);
    row->setObjectName(sparse ? "TableRowSparse" : "TableRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* name_cell = new QWidget(row);
    name_cell->setMinimumHeight(40);
    name_cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* nh = new QHBoxLayout(name_cell);
    nh->setContentsMargins(0, 0, 0, 0);
    nh->setSpacing(8);
    const std::string id = dict_str(r, "id");
    if (kind == "heroes" && _p._links.history.heroes) {
      auto* pic = new QLabel(name_cell);
      pic->setFixedSize(32, 32);
      pic->setScaledContents(true);
      const QImage image(QString::fromStdString(Paths::content_path(_p._links.history.heroes->portrait_path(id))));
      // The picture gets twice the label's size, so that it has pixels enough for a screen with a
      // pixel ratio of 2. A portrait that can't be read leaves the label blank, which keeps the
      // names aligned.
      if (!image.isNull()) pic->setPixmap(QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
      nh->addWidget(pic);
    } else if (cards && _p._links.history.art) {
      auto* pic = new QLabel(name_cell);
      pic->setFixedSize(24, 36);
      pic->setScaledContents(true);
      ArtTexture art = _p._links.history.art->get_card_art(id, "", "");
      // Placeholder art is passed over and the space stays blank. The table is not drawn again
      // from here when the real art turns up later.
      if (art && !art->placeholder) pic->setPixmap(QPixmap::fromImage(art->image.scaled(48, 72, Qt::KeepAspectRatioByExpanding)));
      nh->addWidget(pic);
    }
    const QString name = _p.localize_id(id_kind, id);
    auto* name_label = new ElidedLabel(name, name_cell);
    name_label->setObjectName("TableName");
    MenuStyle::style_text(name_label, MenuStyle::body(600), 14, ink);
    name_label->setToolTip(sparse ? _p.t("ui.profile.low_sample") : name);
    nh->addWidget(name_label, 1);
    h->addWidget(name_cell, stretch("id"));
    for (size_t k = 1; k < keys.size(); ++k) {
      QLabel* cell = MenuStyle::make_label(table_cell_text(keys[k], dict_double(r, keys[k], 0.0)), MenuStyle::body(600, 0, true),
                                           14, ink, row);
      cell->setObjectName(QStringLiteral("Cell_%1").arg(QString::fromStdString(keys[k])));
      cell->setAlignment(Qt::AlignCenter);
      cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      h->addWidget(cell, stretch(keys[k]));
    }
    col->addWidget(row);
  }
  col->addStretch();
  HistoryView::plain_texts(body);
  // The old body goes with the scroll area's own replacement.
  // The old body holds the header button that may have asked for this: it goes later.
  if (QWidget* old = page->takeWidget()) {
    // QScrollArea deletes the widget it holds as soon as it is given another. Taking the old body
    // out first passes its ownership here, so that it can outlive the click still running in its
    // button.
    old->hide();
    old->deleteLater();
  }
  ClearScroll::hold(page, body);
  ClearScroll::dress(page);
}
