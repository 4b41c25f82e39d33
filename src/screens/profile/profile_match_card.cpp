// The match card (facts, finale, players in placement with their boards, the
// round log).
#include "screens/profile/profile_match_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/profile/profile_hero.h"
#include "screens/profile/profile_replays.h"
#include "screens/profile/profile_ui.h"
#include "screens/profile/text_button.h"
#include "screens/theme/clear_scroll.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"

namespace {

QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

const QColor LIGHT_INK = QColor::fromRgbF(0.97f, 0.94f, 0.88f, 1.0f);

}  // namespace

// Being a QObject child of the profile, the card object is deleted with it, so the reference in _p
// stays valid for as long as slots can run. No widget exists yet: build_card must run before
// open_card, which uses _card and _card_col without checking them.
ProfileMatchCard::ProfileMatchCard(ProfileUI& profile) : QObject(&profile), _p(profile) {}

// Builds the parts that stay for the life of the screen: panel, title and scroll area. Only the
// contents of _card_col change afterwards, when open_card empties and refills that column.
void ProfileMatchCard::build_card() {
  auto* panel = new GlassPanel(&_p);
  _card = panel;
  _card->setObjectName("MatchCard");
  auto* v = new QVBoxLayout(_card);
  v->setContentsMargins(UITokens::SPACE_MD, UITokens::SPACE_MD, UITokens::SPACE_MD, UITokens::SPACE_MD);
  v->setSpacing(10);
  _card_title = MenuStyle::make_label({}, MenuStyle::display(600), 28, MenuStyle::TITLE, _card);
  _card_title->setObjectName("MatchCardTitle");
  v->addWidget(_card_title);
  auto* scroll = ClearScroll::make(_card, "MatchCardScroll");
  _card_body = new QWidget(scroll);
  _card_col = new QVBoxLayout(_card_body);
  _card_col->setContentsMargins(0, 0, 6, 0);
  _card_col->setSpacing(10);
  ClearScroll::hold(scroll, _card_body);
  ClearScroll::dress(scroll);
  v->addWidget(scroll, 1);
  // Starts hidden because the card takes the place of the tab pages; open_card swaps the two.
  _card->hide();
}

// A reply that is not an object, or that carries an "error" key, only sets the status line. The
// pages, or a card that is already open, stay as they were.
void ProfileMatchCard::on_match_details(const Dict& data) {
  if (!data.is_object() || dict::has(data, "error")) {
    _p.set_status(_p.t("ui.profile.network_error"));
    return;
  }
  open_card(data);
}

// Splits the records into open and folded ones, both still in placement order. If
// CARD_PLAYERS_OPEN were 3 and the own player came sixth of eight, open would hold places 1, 2, 3
// and 6, and folded 4, 5, 7 and 8.
ProfileUI::CardPlayers ProfileMatchCard::card_players(const Dict& players, const std::string& own_name) {
  std::vector<Dict> order;
  if (players.is_array())
    for (const Dict& p : players)
      if (p.is_object()) order.push_back(p);
  // The stable sort keeps records with equal placement in the order they arrived. A record without
  // a placement counts as 0 and so comes before the winner.
  std::stable_sort(order.begin(), order.end(), [](const Dict& a, const Dict& b) {
    return dict_int(a, "placement", 0) < dict_int(b, "placement", 0);
  });
  ProfileUI::CardPlayers out;
  for (size_t i = 0; i < order.size(); ++i) {
    const Dict& p = order[i];
    // The own record is open at whatever place it finished. A bot with the same name does not
    // count, and an empty own_name matches nobody; without that check each nameless human record
    // would count as the own one.
    const bool mine = !dict_bool(p, "is_bot", false) && !own_name.empty() && dict_str(p, "name") == own_name;
    if (i < static_cast<size_t>(ProfileUI::CARD_PLAYERS_OPEN) || mine)
      out.open.push_back(p);
    else
      out.folded.push_back(p);
  }
  return out;
}

// Rebuilds the whole column from the data, so it can be called again while a card is showing. The
// order of the blocks matters in one place: the players must come before the round log, which
// takes its names from them.
void ProfileMatchCard::open_card(const Dict& data) {
  _p._pages->hide();
  _card->show();
  _p.set_status({});
  _p._retry->hide();
  _p.fit_head();
  // takeAt hands over the layout item but not its widget, which still belongs to _card_body, so
  // both need deleting. The widget is hidden at once because deleteLater waits for the event loop,
  // and until then the old row would stay on screen. The stretch at the end has no widget, only an
  // item.
  while (QLayoutItem* item = _card_col->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The head repeats the history row the card was opened from, if there is one. It is still a
  // button, so mouse events are switched off and the cursor reset to keep it from acting like a
  // link.
  if (!_p._card_item.empty()) {
    QPushButton* head = HistoryView::make_row(_p._links.history, _p._card_item, true, _card_body);
    head->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->setCursor(Qt::ArrowCursor);
    head->setObjectName("CardHead");
    _card_col->addWidget(head);
  }
  _card_col->addWidget(card_facts(data, _card_body));
  const Dict& finale = dict::get(data, "finale");
  if (finale.is_object() && !finale.empty()) {
    const QString line = QString::fromStdString(ProfileHistory::finale_text(
        finale, [this](const std::string& k, const Dict& values) { return _p._links.i18n.t(k, values); }));
    // The finale may be present and still give no sentence; then no empty label is added.
    if (!line.isEmpty()) {
      QLabel* label = MenuStyle::make_label(line, MenuStyle::body(500), 14, UITokens::GOLD_DIM, _card_body);
      label->setObjectName("FinaleLine");
      // Without this a QLabel guesses the format, and text that looks like markup would be
      // rendered as rich text. The labels below that show names or ids from the data do the same.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      _card_col->addWidget(label);
    }
  }
  _card_col->addWidget(_p._replays->card_actions(data, _card_body));

  const Dict players = dict_arr(data, "players");
  // Counts the records that are objects, the same ones card_players keeps, so that "place 3 of 8"
  // in a plate agrees with the number of plates.
  int seats = 0;
  for (const Dict& p : players) seats += p.is_object() ? 1 : 0;
  const ProfileUI::CardPlayers groups = card_players(players, dict_str(_p._profile, "username"));
  // Maps a seat to the name shown, filled from both the open and the folded players. A record
  // without a seat lands on 0, and if two records share a seat the later one wins.
  std::map<int, QString> names;
  auto shown_name = [this](const Dict& p) {
    const QString name = QString::fromStdString(dict_str(p, "name"));
    const QString bot = _p.t("ui.profile.bot");
    if (name.isEmpty()) return bot;
    return dict_bool(p, "is_bot", false) ? QStringLiteral("%1 (%2)").arg(name, bot) : name;
  };
  for (const Dict& p : groups.open) {
    names[dict_int(p, "seat", 0)] = shown_name(p);
    _card_col->addWidget(player_plate(p, seats, _card_body));
  }
  // The button goes into the column before its box, so the folded plates open beneath it. The
  // plates are built right away and only hidden, not created on the first click.
  if (!groups.folded.empty()) {
    auto* box = new QWidget(_card_body);
    box->setObjectName("FoldedPlayers");
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(10);
    for (const Dict& p : groups.folded) {
      names[dict_int(p, "seat", 0)] = shown_name(p);
      bv->addWidget(player_plate(p, seats, box));
    }
    _card_col->addWidget(fold_box(_p.t("ui.profile.match.more_players"), static_cast<int>(groups.folded.size()), box,
                                  _card_body));
    _card_col->addWidget(box);
  }
  if (seats > 0) {
    QLabel* hint = MenuStyle::make_label(_p.t("ui.profile.match.board_hint"), MenuStyle::body(500), 12,
                                         faded(LIGHT_INK, 0.45), _card_body);
    hint->setWordWrap(true);
    _card_col->addWidget(hint);
  }
  const Dict log = dict_arr(data, "rounds_log");
  int lines = 0;
  for (const Dict& r : log) lines += r.is_object() ? 1 : 0;
  // Entries that are not objects are counted out here and skipped below, so the number on the fold
  // button equals the number of lines inside.
  if (lines > 0) {
    auto* box = new QWidget(_card_body);
    box->setObjectName("RoundLog");
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(2);
    for (const Dict& r : log) {
      if (!r.is_object()) continue;
      // Looks the seat up with find, so an unknown seat adds nothing to the map; its line is still
      // shown, with an empty name.
      const auto at = names.find(dict_int(r, "seat", 0));
      const QString who = at == names.end() ? QString() : at->second;
      QLabel* line = MenuStyle::make_label(
          _p.t("ui.profile.match.round_line", {{"round", dict_int(r, "round")}, {"name", who.toStdString()},
                                            {"hp", dict_int(r, "hero_hp_after")}, {"dealt", dict_int(r, "damage_dealt")},
                                            {"taken", dict_int(r, "damage_taken")}, {"units", dict_int(r, "units_on_board")}}),
          MenuStyle::body(500), 12, faded(LIGHT_INK, 0.7), box);
      line->setObjectName("RoundLine");
      line->setTextFormat(Qt::PlainText);
      bv->addWidget(line);
    }
    _card_col->addWidget(fold_box(_p.t("ui.profile.match.rounds"), lines, box, _card_body));
    _card_col->addWidget(box);
  }
  // Takes up the spare height, so a short card keeps its rows at the top instead of spreading them
  // out.
  _card_col->addStretch();
  HistoryView::plain_texts(_card_body);
}

// Makes the button that opens and closes box, and hides box to start with. The caller still has to
// put both into a layout. The count is only text: a key text of "Rounds" and a count of 12 give "▸
// Rounds (12)".
QWidget* ProfileMatchCard::fold_box(const QString& key_text, int count, QWidget* box, QWidget* parent) {
  auto* button = new TextButton(QString(), parent, Qt::AlignLeft);
  button->setObjectName("FoldButton");
  button->setCursor(Qt::PointingHandCursor);
  MenuStyle::style_text(button, MenuStyle::body(600), 14, MenuStyle::CHAMPAGNE);
  button->set_hover_color(MenuStyle::CHAMPAGNE_SOFT);
  const QString label = QStringLiteral("%1 (%2)").arg(key_text).arg(count);
  button->setText(QStringLiteral("▸ ") + label);
  box->hide();
  // The box and the button are separate children and may be destroyed in either order, so the
  // handler watches the box through a QPointer. The button needs no guard, as it is the
  // connection's own context.
  QPointer<QWidget> guard(box);
  connect(button, &QPushButton::clicked, button, [button, guard, label] {
    if (!guard) return;
    // isHidden reports the box's own flag, whereas isVisible would also be false when a parent is
    // hidden. The next line reads the flag after the change: on the first click the box is shown
    // and the arrow turns to ▾.
    guard->setVisible(guard->isHidden());
    button->setText((guard->isHidden() ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) + label);
  });
  return button;
}

// Lays the facts out as tiles that wrap to the width. The round count is shown even when it is 0;
// the other facts get a tile only if the data has them.
QWidget* ProfileMatchCard::card_facts(const Dict& data, QWidget* parent) {
  QWidget* row = WrapFlowLayout::row(parent, 8);
  row->setObjectName("CardFacts");
  auto add = [&](const std::string& caption, const QString& value) {
    QWidget* tile = ProfileHero::tile_panel(row);
    tile->setObjectName("FactTile");
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(ProfileHero::tile_style().margins);
    v->setSpacing(2);
    v->addWidget(MenuStyle::make_label(_p.t(caption).toUpper(), MenuStyle::body(700, 2), 11, faded(LIGHT_INK, 0.55), tile));
    QLabel* value_label = MenuStyle::make_label(value, MenuStyle::display(500), 22, MenuStyle::TITLE, tile);
    value_label->setObjectName("FactValue");
    value_label->setTextFormat(Qt::PlainText);
    v->addWidget(value_label);
    row->layout()->addWidget(tile);
  };
  add("ui.profile.match.rounds_count", QString::number(dict_int(data, "rounds", 0)));
  // Rounds to the nearest minute: 89 seconds give 1 and 90 give 2. Under 30 seconds the result is
  // 0 and the tile is left out, as it is when the duration is missing.
  const int64_t minutes = std::llround(dict_double(data, "duration_sec", 0.0) / 60.0);
  if (minutes > 0) add("ui.profile.match.length", QString::fromStdString(_p._links.i18n.plural("ui.result.minutes", minutes)));
  const std::string reason = dict_str(data, "end_reason");
  if (!reason.empty()) add("ui.profile.match.reason", _p.t_or("ui.profile.reason." + reason, reason));
  const std::string balance = dict_str(data, "balance_label");
  if (!balance.empty()) add("ui.profile.match.balance", QString::fromStdString(balance));
  // The content version has no tile of its own and appears only in the row's tooltip, after the
  // balance label.
  const std::string version = dict_str(data, "content_version");
  if (!version.empty())
    row->setToolTip(QStringLiteral("%1 / %2").arg(QString::fromStdString(balance), QString::fromStdString(version)));
  return row;
}

// Builds one player's panel: portrait, name, facts and rating on top, the final board below. seats
// is the number of players in the match and decides how the result is worded.
QWidget* ProfileMatchCard::player_plate(const Dict& p, int seats, QWidget* parent) {
  QWidget* plate = ProfileHero::tile_panel(parent);
  plate->setObjectName("PlayerPlate");
  auto* v = new QVBoxLayout(plate);
  v->setContentsMargins(ProfileHero::tile_style().margins);
  v->setSpacing(6);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  head->addWidget(HistoryView::portrait(_p._links.history, dict_str(p, "hero_id"), dict_str(p, "faction"), 44, plate));
  auto* col = new QVBoxLayout();
  col->setSpacing(2);
  const int place = dict_int(p, "placement", 0);
  // First place counts as a win even if the record has no "won" flag.
  const bool won = dict_bool(p, "won", false) || place == 1;
  const std::string name = dict_str(p, "name");
  const bool bot = dict_bool(p, "is_bot", false);
  const QString bot_word = _p.t("ui.profile.bot");
  const QString shown = name.empty() ? bot_word
                        : bot        ? QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), bot_word)
                                     : QString::fromStdString(name);
  auto* name_button = new TextButton(shown, plate, Qt::AlignLeft);
  name_button->setObjectName("PlayerName");
  MenuStyle::style_text(name_button, MenuStyle::display(560), 20, won ? MenuStyle::CHAMPAGNE : MenuStyle::TITLE);
  name_button->set_hover_color(MenuStyle::CHAMPAGNE_SOFT);
  // Only a named human other than the profile's own player leads to another profile. Other names
  // keep the same button, so they look alike, but it lets mouse events through.
  const bool opens = !bot && !name.empty() && name != dict_str(_p._profile, "username");
  if (opens) {
    name_button->setCursor(Qt::PointingHandCursor);
    const QString who = QString::fromStdString(name);
    connect(name_button, &QPushButton::clicked, this, [this, who] { Q_EMIT _p.open_player(who); });
  } else {
    name_button->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  col->addWidget(name_button, 0, Qt::AlignLeft);
  QStringList facts;
  // A place is worth naming only with more than two players: third of eight reads as a place,
  // while a duel shows just the win. The loser of a duel gets no result text.
  if (seats > 2 && place > 0)
    facts << _p.t("ui.history.place", {{"n", place}, {"of", seats}});
  else if (won)
    facts << _p.t("ui.history.result.win");
  facts << _p.localize_id("faction", dict_str(p, "faction"));
  if (const std::string hero = dict_str(p, "hero_id"); !hero.empty())
    facts << QString::fromStdString(HeroDatabase::hero_name(&_p._links.i18n, hero));
  facts << _p.t("ui.profile.match.hero_hp", {{"hp", dict_int(p, "final_hero_hp")}, {"max", dict_int(p, "hero_max_hp")}});
  if (const int tier = dict_int(p, "tavern_tier", 0); tier > 0) facts << _p.t("ui.profile.match.tavern", {{"n", tier}});
  QLabel* fact_line = MenuStyle::make_label(facts.join(QStringLiteral(" · ")), MenuStyle::body(500), 13,
                                            faded(LIGHT_INK, 0.7), plate);
  fact_line->setObjectName("PlayerFacts");
  fact_line->setTextFormat(Qt::PlainText);
  fact_line->setWordWrap(true);
  col->addWidget(fact_line);
  head->addLayout(col, 1);
  // The rating is wrapped in a new object under the same key because rating_column is given a
  // whole history item elsewhere in shape, not the bare rating.
  const Dict rating = dict_obj(p, "rating");
  if (!rating.empty()) head->addWidget(HistoryView::rating_column(_p._links.history, Dict{{"rating", rating}}, QString(), plate));
  v->addLayout(head);

  const Dict board = dict_arr(p, "final_board");
  // A player without a final board gets a short note in its place, and the plate ends there.
  if (board.empty()) {
    v->addWidget(MenuStyle::make_label(_p.t("ui.profile.match.no_board"), MenuStyle::body(500), 12, faded(LIGHT_INK, 0.45), plate));
    return plate;
  }
  QWidget* strip = WrapFlowLayout::row(plate, 4);
  strip->setObjectName("PlayerBoard");
  for (const Dict& unit : board) {
    if (!unit.is_object()) continue;
    const std::string id = dict_str(unit, "card_id");
    const QString card_name = _p.localize_id("card", id);
    auto* cell = new QWidget(strip);
    cell->setObjectName("BoardThumb");
    cell->setToolTip(card_name);
    auto* cv = new QVBoxLayout(cell);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(1);
    auto* pic = new QLabel(cell);
    pic->setFixedSize(48, 72);
    pic->setAlignment(Qt::AlignCenter);
    pic->setToolTip(card_name);
    // The picture is optional: with no art manager, no texture or only a placeholder, the label
    // stays empty but keeps its 48 by 72 size, so the captions still line up. A square picture is
    // scaled to 48 by 48 and centred.
    if (_p._links.history.art) {
      ArtTexture art = _p._links.history.art->get_card_art(id, "", "");
      if (art && !art->placeholder)
        pic->setPixmap(QPixmap::fromImage(art->image.scaled(48, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    cv->addWidget(pic);
    // A missing stack count means a single unit. Attack 3, health 4 and a stack of 2 give "3/4
    // ×2"; a stack of 1 adds nothing.
    const int stack = dict::has(unit, "stack_count") ? dict_int(unit, "stack_count", 1) : 1;
    QString caption = QStringLiteral("%1/%2").arg(dict_int(unit, "attack")).arg(dict_int(unit, "health"));
    if (stack > 1) caption += QStringLiteral(" ×%1").arg(stack);
    QLabel* stats = MenuStyle::make_label(caption, MenuStyle::body(700, 0, true), 11, LIGHT_INK, cell);
    stats->setObjectName("ThumbCaption");
    stats->setAlignment(Qt::AlignCenter);
    stats->setToolTip(card_name);
    cv->addWidget(stats);
    strip->layout()->addWidget(cell);
  }
  v->addWidget(strip);
  return plate;
}

