// The match card (facts, finale, players in placement with their boards, the
// round log) and the replay actions on it: watch, share and send, and the
// history tab's openers of a replay file or a pasted link.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/replay/replay_format.h"
#include "screens/card/card_art_manager.h"
#include "screens/profile/profile_hero.h"
#include "screens/profile/profile_ui.h"
#include "screens/profile/text_button.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/menu_style.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"
#include "services/app/replay_share.h"
#include "services/app/server_api.h"
#include "services/replay/local_history.h"
#include "screens/theme/clear_scroll.h"

namespace {

// The colour comes in by value, so the caller's own stays untouched. Alpha is multiplied rather
// than replaced: a colour at 0.5 faded by 0.5 ends at 0.25, while LIGHT_INK, which is opaque,
// takes on exactly the factor given.
QColor faded(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
  return c;
}

const QColor LIGHT_INK = QColor::fromRgbF(0.97f, 0.94f, 0.88f, 1.0f);

// A read-only link that is all selected whenever it takes focus.
class SelectAllLine : public QLineEdit {
 public:
  SelectAllLine(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

 protected:
  // The selection waits for the next turn of the event loop because a mouse press that gives focus
  // also places the cursor afterwards, which would clear a selection made here. With the line
  // itself as the timer's context, the call is dropped if the line is deleted first.
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    QTimer::singleShot(0, this, [this] { selectAll(); });
  }
};

}  // namespace

// Builds the frame that open_card fills. The title sits outside the scroll area and stays put,
// while everything belonging to one match goes into _card_col and is thrown away when the next
// card opens. The card starts hidden, since it takes the place of the tab pages.
void ProfileUI::build_card() {
  auto* panel = new GlassPanel(this);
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
  _card->hide();
}

// An answer that is no object, or that carries an "error" key, only sets the status line. The view
// is left as it was, because open_card is what swaps the pages for the card.
void ProfileUI::on_match_details(const Dict& data) {
  if (!data.is_object() || dict::has(data, "error")) {
    set_status(t("ui.profile.network_error"));
    return;
  }
  open_card(data);
}

// Sorts the players by placement and splits them into those shown at once and those behind the
// fold. With 12 players and the own one in 11th place, the first 8 are open, the own record joins
// them as the ninth, and the other 3 are folded. An empty own_name matches nobody, and a bot with
// the same name is not taken for the player.
ProfileUI::CardPlayers ProfileUI::card_players(const Dict& players, const std::string& own_name) {
  std::vector<Dict> order;
  if (players.is_array())
    for (const Dict& p : players)
      if (p.is_object()) order.push_back(p);
  // The sort is stable, so players with equal placements keep the order of the incoming list. A
  // record without a placement counts as 0 and comes before the first place.
  std::stable_sort(order.begin(), order.end(), [](const Dict& a, const Dict& b) {
    return dict_int(a, "placement", 0) < dict_int(b, "placement", 0);
  });
  CardPlayers out;
  for (size_t i = 0; i < order.size(); ++i) {
    const Dict& p = order[i];
    const bool mine = !dict_bool(p, "is_bot", false) && !own_name.empty() && dict_str(p, "name") == own_name;
    if (i < static_cast<size_t>(CARD_PLAYERS_OPEN) || mine)
      out.open.push_back(p);
    else
      out.folded.push_back(p);
  }
  return out;
}

void ProfileUI::open_card(const Dict& data) {
  _pages->hide();
  _card->show();
  set_status({});
  _retry->hide();
  fit_head();
  // Empties the column left by the previous card. Taking an item from a layout does not delete its
  // widget, so both are disposed of here. deleteLater acts only once control is back in the event
  // loop, so each widget is hidden first to vanish at once.
  while (QLayoutItem* item = _card_col->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The card is headed by the same row the history list draws for this match. It ignores the mouse
  // and shows the plain arrow cursor, since a click on it has nothing more to open. With an empty
  // _card_item the card simply starts with the facts.
  if (!_card_item.empty()) {
    QPushButton* head = HistoryView::make_row(_links.history, _card_item, true, _card_body);
    head->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->setCursor(Qt::ArrowCursor);
    head->setObjectName("CardHead");
    _card_col->addWidget(head);
  }
  _card_col->addWidget(card_facts(data, _card_body));
  const Dict& finale = dict::get(data, "finale");
  if (finale.is_object() && !finale.empty()) {
    const QString line = QString::fromStdString(ProfileHistory::finale_text(
        finale, [this](const std::string& k, const Dict& values) { return _links.i18n.t(k, values); }));
    if (!line.isEmpty()) {
      QLabel* label = MenuStyle::make_label(line, MenuStyle::body(500), 14, UITokens::GOLD_DIM, _card_body);
      label->setObjectName("FinaleLine");
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      _card_col->addWidget(label);
    }
  }
  _card_col->addWidget(card_actions(data, _card_body));

  const Dict players = dict_arr(data, "players");
  int seats = 0;
  // Counts only real records, the same test card_players applies, so seats equals the open and
  // folded players together. It is needed before any plate is built, because each plate may show
  // its place out of this number.
  for (const Dict& p : players) seats += p.is_object() ? 1 : 0;
  const CardPlayers groups = card_players(players, dict_str(_profile, "username"));
  // Maps seat to shown name while the plates are built, for the round log further down, whose
  // entries carry only a seat. Folded players must be entered too, or their rounds would appear
  // without a name.
  std::map<int, QString> names;
  auto shown_name = [this](const Dict& p) {
    const QString name = QString::fromStdString(dict_str(p, "name"));
    const QString bot = t("ui.profile.bot");
    if (name.isEmpty()) return bot;
    return dict_bool(p, "is_bot", false) ? QStringLiteral("%1 (%2)").arg(name, bot) : name;
  };
  for (const Dict& p : groups.open) {
    names[dict_int(p, "seat", 0)] = shown_name(p);
    _card_col->addWidget(player_plate(p, seats, _card_body));
  }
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
    // fold_box hides the box and returns just the button, so the box has to be added to the column
    // separately. It goes directly after the button so that it unfolds beneath its own heading.
    _card_col->addWidget(fold_box(t("ui.profile.match.more_players"), static_cast<int>(groups.folded.size()), box,
                                  _card_body));
    _card_col->addWidget(box);
  }
  if (seats > 0) {
    QLabel* hint = MenuStyle::make_label(t("ui.profile.match.board_hint"), MenuStyle::body(500), 12,
                                         faded(LIGHT_INK, 0.45), _card_body);
    hint->setWordWrap(true);
    _card_col->addWidget(hint);
  }
  const Dict log = dict_arr(data, "rounds_log");
  // Entries that are no objects are left out of the count as well as the list, so the number in
  // the fold's heading matches the lines inside. A log without a usable entry gets no heading at
  // all.
  int lines = 0;
  for (const Dict& r : log) lines += r.is_object() ? 1 : 0;
  if (lines > 0) {
    auto* box = new QWidget(_card_body);
    box->setObjectName("RoundLog");
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(2);
    for (const Dict& r : log) {
      if (!r.is_object()) continue;
      // A seat that no player record claimed gives an empty name instead of dropping the line. A
      // missing seat is read as 0, here and when the map is filled.
      const auto at = names.find(dict_int(r, "seat", 0));
      const QString who = at == names.end() ? QString() : at->second;
      QLabel* line = MenuStyle::make_label(
          t("ui.profile.match.round_line", {{"round", dict_int(r, "round")}, {"name", who.toStdString()},
                                            {"hp", dict_int(r, "hero_hp_after")}, {"dealt", dict_int(r, "damage_dealt")},
                                            {"taken", dict_int(r, "damage_taken")}, {"units", dict_int(r, "units_on_board")}}),
          MenuStyle::body(500), 12, faded(LIGHT_INK, 0.7), box);
      line->setObjectName("RoundLine");
      line->setTextFormat(Qt::PlainText);
      bv->addWidget(line);
    }
    _card_col->addWidget(fold_box(t("ui.profile.match.rounds"), lines, box, _card_body));
    _card_col->addWidget(box);
  }
  // The stretch takes up the spare height, so a short card keeps its contents together at the top
  // instead of spreading them out.
  _card_col->addStretch();
  HistoryView::plain_texts(_card_body);
}

// Makes the heading that shows and hides a box, with the box closed at first. The label is put
// together once, for example "▸ Rounds (12)" for a key text of "Rounds" and a count of 12, and a
// click changes only the arrow in front. The box stays the caller's to place in a layout.
QWidget* ProfileUI::fold_box(const QString& key_text, int count, QWidget* box, QWidget* parent) {
  auto* button = new TextButton(QString(), parent, Qt::AlignLeft);
  button->setObjectName("FoldButton");
  button->setCursor(Qt::PointingHandCursor);
  MenuStyle::style_text(button, MenuStyle::body(600), 14, MenuStyle::CHAMPAGNE);
  button->set_hover_color(MenuStyle::CHAMPAGNE_SOFT);
  const QString label = QStringLiteral("%1 (%2)").arg(key_text).arg(count);
  button->setText(QStringLiteral("▸ ") + label);
  box->hide();
  // The box is a separate widget that could be deleted before the button, so the click handler
  // checks a guarded pointer. It asks isHidden, which reflects the box's own state, whereas
  // isVisible would also be false whenever a parent is hidden.
  QPointer<QWidget> guard(box);
  connect(button, &QPushButton::clicked, button, [button, guard, label] {
    if (!guard) return;
    guard->setVisible(guard->isHidden());
    button->setText((guard->isHidden() ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) + label);
  });
  return button;
}

QWidget* ProfileUI::card_facts(const Dict& data, QWidget* parent) {
  QWidget* row = WrapFlowLayout::row(parent, 8);
  row->setObjectName("CardFacts");
  // Adds one tile with a small upper-case caption over a large value. The caption is a translation
  // key, while the value arrives ready to show and is set as plain text, so markup characters in
  // server data appear literally.
  auto add = [&](const std::string& caption, const QString& value) {
    QWidget* tile = ProfileHero::tile_panel(row);
    tile->setObjectName("FactTile");
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(ProfileHero::tile_style().margins);
    v->setSpacing(2);
    v->addWidget(MenuStyle::make_label(t(caption).toUpper(), MenuStyle::body(700, 2), 11, faded(LIGHT_INK, 0.55), tile));
    QLabel* value_label = MenuStyle::make_label(value, MenuStyle::display(500), 22, MenuStyle::TITLE, tile);
    value_label->setObjectName("FactValue");
    value_label->setTextFormat(Qt::PlainText);
    v->addWidget(value_label);
    row->layout()->addWidget(tile);
  };
  add("ui.profile.match.rounds_count", QString::number(dict_int(data, "rounds", 0)));
  // Rounds to the nearest whole minute and leaves the tile out at zero: 29 seconds give 0 and no
  // tile, 89 seconds give 1, and 90 seconds give 2.
  const int64_t minutes = std::llround(dict_double(data, "duration_sec", 0.0) / 60.0);
  if (minutes > 0) add("ui.profile.match.length", QString::fromStdString(_links.i18n.plural("ui.result.minutes", minutes)));
  const std::string reason = dict_str(data, "end_reason");
  // The reason code becomes part of the translation key. A code the locale does not know is passed
  // as the fallback, so the raw code is shown rather than a key.
  if (!reason.empty()) add("ui.profile.match.reason", t_or("ui.profile.reason." + reason, reason));
  const std::string balance = dict_str(data, "balance_label");
  if (!balance.empty()) add("ui.profile.match.balance", QString::fromStdString(balance));
  const std::string version = dict_str(data, "content_version");
  if (!version.empty())
    row->setToolTip(QStringLiteral("%1 / %2").arg(QString::fromStdString(balance), QString::fromStdString(version)));
  return row;
}

// Builds the plate of one player: portrait, name, facts and rating in the head, and the final
// board below. The caller passes seats because a single record does not tell how many took part.
QWidget* ProfileUI::player_plate(const Dict& p, int seats, QWidget* parent) {
  QWidget* plate = ProfileHero::tile_panel(parent);
  plate->setObjectName("PlayerPlate");
  auto* v = new QVBoxLayout(plate);
  v->setContentsMargins(ProfileHero::tile_style().margins);
  v->setSpacing(6);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  head->addWidget(HistoryView::portrait(_links.history, dict_str(p, "hero_id"), dict_str(p, "faction"), 44, plate));
  auto* col = new QVBoxLayout();
  col->setSpacing(2);
  const int place = dict_int(p, "placement", 0);
  // Either sign of victory is enough, the explicit flag or a first place, so a record that carries
  // just one of them still gets the winner's colour.
  const bool won = dict_bool(p, "won", false) || place == 1;
  const std::string name = dict_str(p, "name");
  const bool bot = dict_bool(p, "is_bot", false);
  const QString bot_word = t("ui.profile.bot");
  const QString shown = name.empty() ? bot_word
                        : bot        ? QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), bot_word)
                                     : QString::fromStdString(name);
  auto* name_button = new TextButton(shown, plate, Qt::AlignLeft);
  name_button->setObjectName("PlayerName");
  MenuStyle::style_text(name_button, MenuStyle::display(560), 20, won ? MenuStyle::CHAMPAGNE : MenuStyle::TITLE);
  name_button->set_hover_color(MenuStyle::CHAMPAGNE_SOFT);
  // Only another human player's name leads to a profile. Bots, nameless records and the player
  // whose profile is already shown do not. Those names keep an enabled button that merely ignores
  // the mouse, so they are not drawn in a disabled style.
  const bool opens = !bot && !name.empty() && name != dict_str(_profile, "username");
  if (opens) {
    name_button->setCursor(Qt::PointingHandCursor);
    const QString who = QString::fromStdString(name);
    connect(name_button, &QPushButton::clicked, this, [this, who] { Q_EMIT open_player(who); });
  } else {
    name_button->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  col->addWidget(name_button, 0, Qt::AlignLeft);
  QStringList facts;
  // With more than two seats the place is given, for example third of 8. In a duel, or when the
  // placement is missing, only the winner gets a word, and the loser's facts begin with the
  // faction.
  if (seats > 2 && place > 0)
    facts << t("ui.history.place", {{"n", place}, {"of", seats}});
  else if (won)
    facts << t("ui.history.result.win");
  facts << localize_id("faction", dict_str(p, "faction"));
  if (const std::string hero = dict_str(p, "hero_id"); !hero.empty())
    facts << QString::fromStdString(HeroDatabase::hero_name(&_links.i18n, hero));
  facts << t("ui.profile.match.hero_hp", {{"hp", dict_int(p, "final_hero_hp")}, {"max", dict_int(p, "hero_max_hp")}});
  if (const int tier = dict_int(p, "tavern_tier", 0); tier > 0) facts << t("ui.profile.match.tavern", {{"n", tier}});
  QLabel* fact_line = MenuStyle::make_label(facts.join(QStringLiteral(" · ")), MenuStyle::body(500), 13,
                                            faded(LIGHT_INK, 0.7), plate);
  fact_line->setObjectName("PlayerFacts");
  fact_line->setTextFormat(Qt::PlainText);
  fact_line->setWordWrap(true);
  col->addWidget(fact_line);
  head->addLayout(col, 1);
  const Dict rating = dict_obj(p, "rating");
  if (!rating.empty()) head->addWidget(HistoryView::rating_column(_links.history, Dict{{"rating", rating}}, QString(), plate));
  v->addLayout(head);

  const Dict board = dict_arr(p, "final_board");
  // An empty or missing board ends the plate with a short note. The head with its rating is
  // already in the layout by then, so nothing else is lost by returning early.
  if (board.empty()) {
    v->addWidget(MenuStyle::make_label(t("ui.profile.match.no_board"), MenuStyle::body(500), 12, faded(LIGHT_INK, 0.45), plate));
    return plate;
  }
  QWidget* strip = WrapFlowLayout::row(plate, 4);
  strip->setObjectName("PlayerBoard");
  for (const Dict& unit : board) {
    if (!unit.is_object()) continue;
    const std::string id = dict_str(unit, "card_id");
    const QString card_name = localize_id("card", id);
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
    // The picture label has a fixed size, so a cell without art keeps its place in the strip and
    // its tooltip still names the card. Placeholder art is not drawn. Real art is fitted inside 48
    // by 72 without distortion: an image of 200 by 400 becomes 36 by 72.
    if (_links.history.art) {
      ArtTexture art = _links.history.art->get_card_art(id, "", "");
      if (art && !art->placeholder)
        pic->setPixmap(QPixmap::fromImage(art->image.scaled(48, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    cv->addWidget(pic);
    // A missing stack count means a single unit, and only larger stacks are marked: attack 4 and
    // health 5 give "4/5", and a stack of three gives "4/5 ×3".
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

// ---- replay actions

QWidget* ProfileUI::card_actions(const Dict& data, QWidget* parent) {
  // The buttons look alike for each match, but their source differs. A device game reads its bytes
  // from the local history on each click, while a server match uses the cache or starts a
  // download. The link row begins empty and hidden, and share_bytes fills it once there is a link.
  auto* block = new QWidget(parent);
  block->setObjectName("ReplayActions");
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  QWidget* row = WrapFlowLayout::row(block, 10);
  auto* watch = new QPushButton(t("ui.profile.watch_replay"), row);
  watch->setObjectName("WatchReplay");
  watch->setProperty("primary", true);
  auto* share = new QPushButton(t("ui.profile.share_replay"), row);
  share->setObjectName("ShareReplay");
  share->setToolTip(t("ui.profile.share_replay_hint"));
  row->layout()->addWidget(watch);
  row->layout()->addWidget(share);
  v->addWidget(row);
  auto* link_row = new QWidget(block);
  link_row->setObjectName("ShareLinkRow");
  new QHBoxLayout(link_row);
  link_row->layout()->setContentsMargins(0, 0, 0, 0);
  link_row->hide();
  v->addWidget(link_row);
  QPointer<QWidget> link_guard(link_row);

  // The presence of local_id marks a device game. This branch wires all three buttons and returns,
  // so the has_replay check below applies to server matches alone. The seat is kept for launch and
  // share, because the recording belongs to one player's view.
  if (dict::has(data, "local_id")) {
    const std::string id = dict_str(data, "local_id");
    const int seat = dict_int(data, "local_seat", 0);
    auto* send = new QPushButton(t("ui.profile.send_replay"), row);
    send->setObjectName("SendReplay");
    send->setToolTip(t("ui.profile.send_replay_hint"));
    send->setProperty("ghost", true);
    row->layout()->addWidget(send);
    connect(watch, &QPushButton::clicked, this, [this, id, seat] { watch_device_game(id, seat); });
    connect(share, &QPushButton::clicked, this, [this, id, seat, share, link_row] {
      const QByteArray bytes =
          _links.local_history ? QByteArray::fromStdString(_links.local_history->load_bytes(id)) : QByteArray();
      share_bytes(bytes, seat, share, link_row);
    });
    connect(send, &QPushButton::clicked, this, [this, id, send] { send_device_game(id, send); });
    return block;
  }
  // The match id is taken from "id", with "match_id" as the fallback when that key is missing.
  const QString match_id = QString::fromStdString(dict_str(data, "id", dict_str(data, "match_id")));
  if (!dict_bool(data, "has_replay", false)) {
    for (QPushButton* b : {watch, share}) {
      b->setEnabled(false);
      b->setToolTip(t("ui.profile.watch_replay_unavailable"));
    }
    return block;
  }
  connect(watch, &QPushButton::clicked, this, [this, match_id] { start_watch_replay(match_id); });
  connect(share, &QPushButton::clicked, this, [this, match_id, share, link_row] {
    const QByteArray cached = _links.cache ? _links.cache->load_cached(match_id) : QByteArray();
    if (!cached.isEmpty()) {
      share_bytes(cached, 0, share, link_row);
      return;
    }
    // The answer arrives later in on_replay_downloaded or on_replay_failed, which know only the
    // match id. The button and link row are remembered here so that those two can finish the
    // share. The button stays disabled meanwhile, so a second click cannot start the same request
    // again.
    _share_pending = {match_id, share, link_row};
    share->setEnabled(false);
    set_status(t("ui.replay.downloading"));
    end_superseded_downloads(match_id);
    _links.server.get_replay(match_id);
  });
  return block;
}

// Finds the seat of a named human player by reading the replay itself, ignoring upper and lower
// case. An empty name, unreadable bytes, no matching player or a record without a seat all yield
// the fallback, so the caller can always open the replay from some seat.
int ProfileUI::seat_in_replay(const QByteArray& bytes, const std::string& username, int fallback) {
  if (username.empty()) return fallback;
  const ReplayReadResult r = ReplayFormat::read(bytes.toStdString(), false);
  if (!r.ok) return fallback;
  const QString wanted = QString::fromStdString(username);
  for (const Dict& p : dict_arr(r.document, "players"))
    if (!dict_bool(p, "is_bot", false) &&
        QString::fromStdString(dict_str(p, "name")).compare(wanted, Qt::CaseInsensitive) == 0)
      return dict_int(p, "seat", fallback);
  return fallback;
}

void ProfileUI::launch(const QByteArray& bytes, int seat) {
  // A hosted match's replay holds every player's seat: it opens on the profile's player.
  if (_links.replays)
    _links.replays->launch_bytes(bytes, seat_in_replay(bytes, dict_str(_profile, "username"), seat), _viewing_name);
}

void ProfileUI::end_superseded_downloads(const QString& newest) {
  // The server client answers only the newest download: an older one never
  // comes back, so what waited for it ends here instead of waiting for ever.
  if (!_pending_replay_match_id.isEmpty() && _pending_replay_match_id != newest) _pending_replay_match_id.clear();
  if (!_share_pending.match_id.isEmpty() && _share_pending.match_id != newest) {
    if (_share_pending.button) {
      _share_pending.button->setEnabled(true);
      _share_pending.button->setText(t("ui.profile.share_replay"));
    }
    _share_pending = {};
  }
}

// A running match is checked first, so that neither a cached nor a downloaded replay is opened
// over it from here. A cached copy launches at once without the server. Otherwise the id is noted
// before the request goes out, since on_replay_downloaded launches only the match noted there.
void ProfileUI::start_watch_replay(const QString& match_id) {
  if (match_id.isEmpty()) return;
  if (_links.replays && _links.replays->live_match()) {
    if (_links.notices) _links.notices->show_warning(t("ui.replay.error.in_match"), 3.0);
    return;
  }
  const QByteArray cached = _links.cache ? _links.cache->load_cached(match_id) : QByteArray();
  if (!cached.isEmpty()) {
    launch(cached, 0);
    return;
  }
  end_superseded_downloads(match_id);
  _pending_replay_match_id = match_id;
  set_status(t("ui.replay.downloading"));
  _links.server.get_replay(match_id);
}

// Stores the bytes first, even when nobody waits for them any more, so a later click finds them in
// the cache. One download can then serve both a waiting share and a waiting watch, and each is
// checked against the match id by itself.
void ProfileUI::on_replay_downloaded(const QString& match_id, const QByteArray& bytes) {
  set_status({});
  if (_links.cache) _links.cache->store(match_id, bytes);
  if (!_share_pending.match_id.isEmpty() && _share_pending.match_id == match_id) {
    // The request is copied out and the member cleared before share_bytes runs, so nothing that
    // call sets off finds the old share still pending.
    SharePending pending = _share_pending;
    _share_pending = {};
    if (pending.button) share_bytes(bytes, 0, pending.button, pending.row);
    if (_pending_replay_match_id != match_id) return;
  }
  if (_pending_replay_match_id != match_id) return;  // a download nobody here waits for
  _pending_replay_match_id.clear();
  launch(bytes, 0);
}

void ProfileUI::on_replay_failed(const QString& match_id, const QString& code) {
  if (!_share_pending.match_id.isEmpty() && _share_pending.match_id == match_id) {
    if (_share_pending.button) {
      _share_pending.button->setEnabled(true);
      _share_pending.button->setText(t("ui.profile.share_replay_failed"));
    }
    _share_pending = {};
  }
  // A failure of some other match must not end the wait for the current one. When no watch is
  // pending, as after a failed share, the code goes on and the reason is still shown.
  if (!_pending_replay_match_id.isEmpty() && _pending_replay_match_id != match_id) return;
  _pending_replay_match_id.clear();
  // The server's error code selects its own message where the locale has one. Unknown codes get
  // the general download message, so the raw key never reaches the player.
  const std::string key = "ui.replay.error." + code.toStdString();
  const QString text = _links.i18n.has_key(key) ? t(key) : t("ui.replay.error.download");
  set_status(text);
  if (_links.notices) _links.notices->show_warning(text, 4.0);
}

void ProfileUI::share_bytes(const QByteArray& bytes, int seat, QPushButton* button, QWidget* link_row) {
  if (bytes.isEmpty()) {
    set_status(t("ui.history.missing"));
    return;
  }
  if (!_links.share) return;
  // The upload answers through a callback, and by then the card may have been rebuilt or the whole
  // screen closed. Guarded pointers turn null in that case. Without the screen or the button the
  // answer is dropped, while a missing link row only skips the visible link field.
  QPointer<QPushButton> guard(button);
  QPointer<QWidget> row(link_row);
  QPointer<ProfileUI> self(this);
  button->setEnabled(false);
  button->setText(t("ui.profile.share_replay_sending"));
  _links.share->share(bytes, seat, [self, guard, row](const QString& link) {
    if (!self || !guard) return;
    guard->setEnabled(true);
    // An empty link is how the share service reports failure. The button is already enabled at
    // this point, so it shows the failure and can be pressed again.
    if (link.isEmpty()) {
      guard->setText(self->t("ui.profile.share_replay_failed"));
      return;
    }
    guard->setText(self->t("ui.profile.share_replay"));
    if (self->_links.clipboard) self->_links.clipboard->put(link);
    if (self->_links.notices) self->_links.notices->show_info(self->t("ui.profile.share_replay_copied"), 4.0);
    if (!row) return;
    QLayout* h = row->layout();
    // Removes the field and copy button of an earlier share, so sharing the same match twice shows
    // one link and not two side by side.
    while (QLayoutItem* item = h->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    auto* field = new SelectAllLine(link, row);
    field->setObjectName("ShareLink");
    field->setReadOnly(true);
    field->setMinimumWidth(260);
    auto* copy = new QPushButton(self->t("ui.profile.share_replay_copy"), row);
    copy->setObjectName("CopyShareLink");
    copy->setProperty("ghost", true);
    QPointer<ProfileUI> owner = self;
    QObject::connect(copy, &QPushButton::clicked, copy, [owner, link] {
      if (!owner) return;
      if (owner->_links.clipboard) owner->_links.clipboard->put(link);
      if (owner->_links.notices) owner->_links.notices->show_info(owner->t("ui.profile.share_replay_copied"), 3.0);
    });
    h->addWidget(field);
    h->addWidget(copy);
    row->show();
  });
}

// Plays a game from the device's own history. The stored seat serves as launch's fallback and is
// used when the profile's player is not found by name in the recording.
void ProfileUI::watch_device_game(const std::string& id, int seat) {
  const QByteArray bytes =
      _links.local_history ? QByteArray::fromStdString(_links.local_history->load_bytes(id)) : QByteArray();
  if (bytes.isEmpty()) {
    set_status(t("ui.history.missing"));
    return;
  }
  launch(bytes, seat);
}

void ProfileUI::send_device_game(const std::string& id, QPushButton* button) {
  const QByteArray bytes =
      _links.local_history ? QByteArray::fromStdString(_links.local_history->load_bytes(id)) : QByteArray();
  if (bytes.isEmpty()) {
    set_status(t("ui.history.missing"));
    return;
  }
  QPointer<QPushButton> guard(button);
  QPointer<ProfileUI> self(this);
  button->setEnabled(false);
  button->setText(t("ui.profile.send_replay_sending"));
  // Shared by all outcomes of the upload below. After a success the button stays disabled, so the
  // same game is not sent twice from this card, and after a failure it is enabled for another try.
  auto finish = [self, guard](bool ok) {
    if (!self || !guard) return;
    guard->setText(self->t(ok ? "ui.profile.send_replay_done" : "ui.profile.send_replay_failed"));
    guard->setEnabled(!ok);
  };
  // Two uploads in sequence: the replay first, then the matching fight log if one is found. A
  // failed replay ends the sequence and no log is sent. The button reports success only after the
  // log's upload has answered, or at once when there is no log.
  _links.server.send_replay(bytes, QStringLiteral("replay"), [self, id, finish](bool ok) {
    if (!self) return;
    if (!ok) return finish(false);
    const std::string log = ProfileHistory::royale_log_for(self->device_entries(), id, self->_links.royale_log_dir);
    if (log.empty()) return finish(true);
    // The fight log is extra: its upload's outcome changes nothing shown.
    self->_links.server.send_replay(QByteArray::fromStdString(log), QStringLiteral("royale_log"),
                                    [finish](bool) { finish(true); });
  });
}

void ProfileUI::open_replay_file() {
  // The chooser hands its result to a callback, so the screen is checked again there. An empty
  // path means there is nothing to open, and the viewed name goes along with the file to the
  // replay host.
  if (!_links.files) return;
  QPointer<ProfileUI> self(this);
  _links.files->choose(this, t("ui.replay.open_file"), QStringLiteral("*.qreplay ; Quorval Replay"),
                       [self](const QString& path) {
                         if (!self || path.isEmpty() || !self->_links.replays) return;
                         self->_links.replays->launch_file(path, self->_viewing_name);
                       });
}

void ProfileUI::open_replay_link() {
  // The link is read from the clipboard, not from an input field. The code and the seat are both
  // parsed from the same text, and text without a code leaves only a hint in the status line.
  const QString text = _links.clipboard ? _links.clipboard->text() : QString();
  const QString code = ReplayShare::code_from_text(text);
  if (code.isEmpty()) {
    set_status(t("ui.replay.open_link_hint"));
    return;
  }
  set_status({});
  if (_links.replays) _links.replays->open_code(code, ReplayShare::seat_from_text(text));
}
