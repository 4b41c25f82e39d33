/*
 * Shows a side column of the match's opponents, with portrait, name, status and hit points, that
 * fits its height to its parent and scrolls to the current opponent. Rows are plain dictionaries,
 * read from the active royale source or, without one, from the match's single duel row. Signals
 * from the sources go through queue_refresh, while setters and phase changes call refresh
 * directly; refresh sorts the rows, reuses or rebuilds the entries and hands each row to show_row.
 * The flags _royale, _mixed and _compact are set early in refresh because show_row, status_text
 * and title_text read them. Standings that arrive during the player's own online fight are held
 * until the fight is no longer shown. Presses on an entry come back as summary_wanted and end in a
 * tooltip text.
 */
#include "screens/table/opponent_roster_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/outside_values.h"
#include "core/paths.h"
#include "core/saturating.h"
#include "model/data/i18n_manager.h"
#include "model/royale/royale_names.h"
#include "model/royale/royale_standings_source.h"
#include "screens/card/touch_input.h"
#include "screens/table/portrait_ring.h"
#include "screens/table/rail_feed.h"
#include "screens/table/rail_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_asset_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

QColor with_alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// Fails on empty text and on numbers too long for 64 bits; fit_name uses it to recognise names
// that end in a number.
bool is_number_text(const QString& s) {
  bool ok = false;
  s.toLongLong(&ok);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- entry

RosterEntry::RosterEntry(bool is_compact, QWidget* parent) : QWidget(parent), compact(is_compact) {
  setObjectName("RosterEntry");
  const int h = compact ? OpponentRosterBar::ENTRY_HEIGHT_COMPACT : OpponentRosterBar::ENTRY_HEIGHT;
  setFixedHeight(h);
  auto* row = new QHBoxLayout(this);
  if (compact) row->setContentsMargins(3, 2, 7, 2);
  else row->setContentsMargins(5, 2, 10, 2);
  row->setSpacing(compact ? 6 : 8);
  ring = new PortraitRing(this);
  const int px = compact ? OpponentRosterBar::PORTRAIT_PX_COMPACT : OpponentRosterBar::PORTRAIT_PX;
  ring->setFixedSize(px, px);
  ring->ring_width = compact ? 2.0 : 2.5;
  row->addWidget(ring, 0, Qt::AlignVCenter);
  auto* text = new QVBoxLayout();
  text->setContentsMargins(0, 0, 0, 0);
  text->setSpacing(0);
  name = RailStyle::label("Name", compact ? 11 : 12, UITokens::TEXT_PRIMARY, "body", 700);
  status = RailStyle::label("Status", compact ? 7 : 8, UITokens::TEXT_MUTED, "body", 700, 1);
  // A label normally claims the width of its text as its minimum. With 10 px the layout may
  // squeeze name and status, so a long name cannot push the hit points out, and fit_name then
  // picks a text for the width that is left.
  name->setMinimumWidth(10);
  status->setMinimumWidth(10);
  text->addStretch(1);
  text->addWidget(name);
  text->addWidget(status);
  text->addStretch(1);
  row->addLayout(text, 1);
  // The gold edge: a coin and a signed figure in the body face, whose plus
  // and minus read at this size (the numeral face's do not).
  edge_coin = new QLabel(this);
  edge_coin->setObjectName("GoldEdgeCoin");
  const int coin = compact ? 10 : 12;
  edge_coin->setFixedSize(coin, coin);
  edge_coin->setScaledContents(true);
  edge_coin->hide();
  edge = RailStyle::label("GoldEdge", compact ? 9 : 11, UITokens::GOLD, "body", 800);
  edge->hide();
  auto* badge = new QHBoxLayout();
  badge->setContentsMargins(0, 0, 0, 0);
  badge->setSpacing(1);
  badge->addWidget(edge_coin, 0, Qt::AlignVCenter);
  badge->addWidget(edge, 0, Qt::AlignVCenter);
  row->addLayout(badge);
  hp = RailStyle::label("HitPoints", compact ? 15 : 20, UITokens::TEXT_PRIMARY, "numeral", 700);
  hp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(hp, 0, Qt::AlignVCenter);
}

// Fits the name to the label's current width. The search starts again from the base size (the one
// set in the constructor), not from the last fitted one, so a name that was shrunk grows back when
// the entry widens. An empty result, from a missing name or a label under 2 px wide, keeps the
// text already shown.
void RosterEntry::fit_name() {
  int px = 0;
  QFont base = name->font();
  const int base_px = compact ? 11 : 12;
  const QString shown = OpponentRosterBar::fit_name(full_name, short_name, name->width(), base, base_px, &px);
  if (shown.isEmpty()) return;
  base.setPixelSize(px);
  name->setFont(base);
  name->setText(shown);
}

void RosterEntry::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit_name();
}

// A right press asks for the summary at once. A left press counts only in the touch interface, and
// there the decision waits for the release, because the same gesture may turn out to be a drag of
// the list.
void RosterEntry::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    Q_EMIT summary_wanted(QString::fromStdString(id), event->globalPosition().toPoint());
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && bar && bar->touch_ui()) {
    _press = event->globalPosition().toPoint();
    _press_scroll = bar->scroll_value();
    _pressed = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void RosterEntry::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && _pressed) {
    _pressed = false;
    const QPoint at = event->globalPosition().toPoint();
    // A tap must end near where it began and must leave the list's scroll value as it was at the
    // press. The second test catches a list that moved under a finger whose own start and end lie
    // close together. How long the press lasted plays no part.
    const QPoint moved = at - _press;
    const double distance = std::hypot(moved.x(), moved.y());
    const bool dragging = bar && bar->scroll_value() != _press_scroll;
    if (distance < OpponentRosterBar::LONG_PRESS_MOVE_PX && !dragging) Q_EMIT summary_wanted(QString::fromStdString(id), at);
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// The panel behind an entry comes from two dynamic properties that show_row sets; without either
// nothing is painted. The radius is capped at half the height, so a low entry becomes a pill
// instead of getting overlapping corners.
void RosterEntry::paintEvent(QPaintEvent*) {
  const QVariant fill = property("panel_fill");
  const QVariant rim = property("panel_rim");
  if (!fill.isValid() && !rim.isValid()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = compact ? 14.0 : 26.0;
  QPainterPath path;
  // The half-pixel inset puts the 1 px rim on whole pixels and keeps it inside the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), std::min(radius, height() / 2.0),
                      std::min(radius, height() / 2.0));
  if (fill.isValid()) p.fillPath(path, fill.value<QColor>());
  if (rim.isValid()) {
    p.setPen(QPen(rim.value<QColor>(), 1.0));
    p.drawPath(path);
  }
}

// ---------------------------------------------------------------- bar

OpponentRosterBar::OpponentRosterBar(QWidget* parent) : QWidget(parent) {
  setObjectName("OpponentRosterBar");
  // The text source is kept beside the connection, since the destructor must disconnect from the
  // very object that was connected, and only if it is still the current one.
  if (I18nManager* i18n = ContentScope::of(parent).i18n) {
    _language_texts = i18n;
    QPointer<OpponentRosterBar> self(this);
    _language_conn = i18n->language_changed.connect([self](const std::string&) {
      if (self) self->on_language_changed();
    });
  }
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(UITokens::SPACE_SM, UITokens::SPACE_SM, UITokens::SPACE_SM, UITokens::SPACE_SM);
  column->setSpacing(UITokens::SPACE_XS);
  _title = RailStyle::label("RosterTitle", 10, UITokens::TEXT_MUTED, "body", 700, 2);
  _title->setFixedHeight(18);
  column->addWidget(_title);
  _self_slot = new QWidget(this);
  _self_slot->setObjectName("SelfSlot");
  _self_layout = new QVBoxLayout(_self_slot);
  _self_layout->setContentsMargins(0, 0, 0, 0);
  _self_slot->hide();
  column->addWidget(_self_slot);
  _scroll = ClearScroll::make(this, "RosterList");
  _scroll->setStyleSheet("QScrollArea { background: transparent; } QScrollBar:vertical { width: 5px; background: transparent; }"
                         " QScrollBar::handle:vertical { background: rgba(255,230,190,60); border-radius: 2px; }"
                         // No step buttons: at this width they read as stray marks above and below the list.
                         " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
                         " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
  _list = new QWidget();
  _list->setObjectName("RosterEntries");
  _list->setAttribute(Qt::WA_TranslucentBackground);
  _list_layout = new QVBoxLayout(_list);
  _list_layout->setContentsMargins(0, 0, 0, 0);
  _list_layout->setSpacing(2);
  // The stretch stays the last layout item and keeps a short list at the top. It counts as an item
  // without a widget, so refresh inserts entries by index in front of it and skips it when reading
  // them back.
  _list_layout->addStretch(1);
  ClearScroll::hold(_scroll, _list);
  _scroll->viewport()->setStyleSheet("background: transparent;");
  // A range that changes after the focus scroll (the bar's height settling)
  // would leave the list clamped mid-entry: scroll to the opponent again.
  connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    // Several range changes in one pass lead to a single scroll, run from the event loop after the
    // current layout work.
    if (_range_scroll_queued) return;
    _range_scroll_queued = true;
    QPointer<OpponentRosterBar> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->_range_scroll_queued = false;
      self->scroll_to_focus();
    });
  });
  column->addWidget(_scroll, 1);
  _separator = new QWidget(this);
  _separator->setFixedHeight(1);
  _separator->setStyleSheet("background: " + css(UITokens::BORDER_SUBTLE) + ";");
  _separator->hide();
  column->addWidget(_separator);
  _feed = new RailFeed(this);
  _feed->set_i18n(ContentScope::of(this).i18n);
  column->addWidget(_feed);
  // Hidden until refresh finds at least one opponent.
  hide();
}

OpponentRosterBar::~OpponentRosterBar() {
  // Only while the texts it connected to are still the ones its tree reads (the slot itself holds a weak pointer).
  if (_language_texts && _language_conn && ContentScope::of(this).i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_conn);
}

void OpponentRosterBar::set_royale(RoyaleStandingsSource* royale) {
  _royale_source = royale;
  follow(royale);
  refresh();
}

void OpponentRosterBar::set_online_royale(RoyaleStandingsSource* royale) {
  _online_source = royale;
  follow(royale);
  refresh();
}

// Connects to a source once, however often it is set again; null is ignored. Connections to a
// replaced source stay, but a signal from it only leads to a refresh that reads whichever source
// is active by then.
void OpponentRosterBar::follow(RoyaleStandingsSource* royale) {
  if (!royale || !_followed.insert(royale).second) return;
  QPointer<OpponentRosterBar> self(this);
  // The captured source is only compared with _online_source in standings_moved; it is not read
  // through.
  auto later = [self, royale] {
    if (self) self->standings_moved(royale);
  };
  royale->standings_changed.connect(later);
  royale->pairs_changed.connect(later);
  royale->opponent_changed.connect([self](std::string, int) {
    if (self) self->queue_refresh();
  });
}

// The online source wins over the other one, and a source that is set but not active is passed
// over. Null means a duel, or no match at all.
RoyaleStandingsSource* OpponentRosterBar::active_royale() const {
  if (_online_source && _online_source->is_active()) return _online_source;
  if (_royale_source && _royale_source->is_active()) return _royale_source;
  return nullptr;
}

void OpponentRosterBar::set_match(RosterMatch* match) {
  _match = match;
  refresh();
}

bool OpponentRosterBar::touch_ui() const { return _touch && _touch->is_touch_ui(); }

int OpponentRosterBar::scroll_value() const { return _scroll->verticalScrollBar()->value(); }

// Without a text source the fallback is formatted with the same parameters, so its placeholders
// are still filled in.
QString OpponentRosterBar::tr(const std::string& key, const Dict& params, const std::string& fallback) const {
  const I18nManager* i18n = ContentScope::of(this).i18n;
  return QString::fromStdString(i18n ? i18n->t(key, params, fallback) : I18nManager::format(fallback, params));
}

// The server sends the next round's standings once every fight of the round
// is over, while the screen may still be showing the last moves of the
// player's own fight: the roster waits for the fight's end, so it does not
// tell the result before the blows are seen.
void OpponentRosterBar::standings_moved(RoyaleStandingsSource* from) {
  FrameClock* frames = FrameClock::of(this);
  // Only the online source's standings are held, and only with a frame clock: its ticks are what
  // ends the hold, so without one the refresh is queued straight away.
  const bool hold = from == _online_source && _online_source && _online_source->is_active() && _match &&
                    _match->own_fight_shown() && frames;
  if (!hold) return queue_refresh();
  // One watch is enough for any number of updates during a fight, as the refresh at its end reads
  // the standings as they are then.
  if (_fight_hold) return;
  _fight_hold = true;
  QPointer<OpponentRosterBar> self(this);
  _fight_watch = connect(frames, &FrameClock::ticked, this, [self](double) {
    // Polled on each tick, since the end of the fight is read from the match and not signalled
    // here. A match that has been taken away ends the hold as well.
    if (!self || (self->_match && self->_match->own_fight_shown())) return;
    QObject::disconnect(self->_fight_watch);
    self->_fight_hold = false;
    self->refresh();
  });
}

// Asks the match again instead of relying on the flag alone: a refresh that comes after the fight
// but before the next tick need not wait.
bool OpponentRosterBar::held_for_fight() const { return _fight_hold && _match && _match->own_fight_shown(); }

// Folds a burst of signals, such as standings and pairs changing together, into one refresh. The
// flag is cleared before refresh runs, so a change signalled during it queues another.
void OpponentRosterBar::queue_refresh() {
  if (_refresh_queued) return;
  _refresh_queued = true;
  QPointer<OpponentRosterBar> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->_refresh_queued = false;
    self->refresh();
  });
}

// The feed is told of duel phases only when no royale is active; in a royale it is filled by
// refresh from the standings.
void OpponentRosterBar::on_phase_changed(bool combat, int own_hp, int foe_hp) {
  if (!active_royale()) _feed->on_duel_phase(combat, own_hp, foe_hp);
  refresh();
}

void OpponentRosterBar::on_language_changed() {
  // show_row skips an entry whose signature is unchanged, and a translated name or tooltip is not
  // part of that signature. Clearing it forces a redraw, even if a held fight delays the refresh.
  for (RosterEntry* e : _entries) e->shown_signature.clear();
  if (_pinned) _pinned->shown_signature.clear();
  refresh();
  _feed->render();
}

// A royale gives its whole standings, a duel at most one row. An empty duel row counts as none,
// which makes refresh hide the bar.
std::vector<Dict> OpponentRosterBar::collect_rows() const {
  if (const RoyaleStandingsSource* royale = active_royale()) return royale->get_standings();
  if (_match) {
    Dict row = _match->duel_row();
    if (row.is_object() && !row.empty()) return {row};
  }
  return {};
}

// Living rows first, then by hit points from high to low. Living 12, dead 0 and living 30 become
// 30, 12, dead. The sort is stable, so equal rows keep the source's order and do not swap places
// between refreshes. A row without is_alive counts as living.
std::vector<Dict> OpponentRosterBar::sort_rows(std::vector<Dict> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Dict& x, const Dict& y) {
    const bool ax = dict_bool(x, "is_alive", true), ay = dict_bool(y, "is_alive", true);
    if (ax != ay) return ax;
    return dict_int(x, "hp", 0) > dict_int(y, "hp", 0);
  });
  return rows;
}

// Builds the id of one side of a fight record in the form the rows use: the explicit id first,
// then the numeric seat fields. Side "a" with seat_a_index 3 gives "seat_3"; with none of the
// fields it is "seat_-1".
std::string OpponentRosterBar::side_key(const Dict& rec, const std::string& side) {
  const std::string id = dict_str(rec, side + "_id", "");
  if (!id.empty()) return id;
  const Dict& index = dict::get(rec, "seat_" + side + "_index");
  if (index.is_number()) return "seat_" + std::to_string(index.get<int64_t>());
  const Dict& seat = dict::get(rec, "seat_" + side);
  return "seat_" + std::to_string(seat.is_number() ? seat.get<int64_t>() : -1);
}

// A ratio of exactly 0.25 counts as danger. A row without max_hp is measured against its own hit
// points. The player's row and dead rows are left out, as they have their own look in show_row.
bool OpponentRosterBar::in_danger(const Dict& row) {
  if (dict_bool(row, "is_self", false) || !dict_bool(row, "is_alive", true)) return false;
  const int64_t hp = dict_int(row, "hp", 0);
  const int64_t max_hp = dict_int(row, "max_hp", hp);
  return RailStyle::hp_ratio(static_cast<double>(hp), static_cast<double>(max_hp)) <= 0.25;
}

// Records the final place of each fallen row for status_text and the feed, so it must run before
// any row is shown. A place once recorded is not changed by later refreshes.
void OpponentRosterBar::note_places(const std::vector<Dict>& rows, bool duel) {
  // A duel's rows hold only the foe, so the player is added by hand: a beaten foe then gets place
  // 2.
  int living = duel ? 1 : 0;
  for (const Dict& r : rows) living += dict_bool(r, "is_alive", true) ? 1 : 0;
  for (const Dict& r : rows) {
    const std::string id = dict_str(r, "id", "");
    if (dict_bool(r, "is_alive", true)) {
      _seen_alive.insert(id);
      continue;
    }
    if (_places.count(id)) continue;
    // A placement given by the source wins. Otherwise the place is one below the living: with 5 of
    // 8 still alive, a row that just fell is 6th, and two that fell in the same refresh are both
    // 6th. A row never seen alive gets no place, because the moment it fell is unknown.
    const int64_t given = dict_int(r, "placement", 0);
    if (given > 0) _places[id] = static_cast<int>(given);
    else if (_seen_alive.count(id)) _places[id] = living + 1;
  }
}

// The literal name "You" marks a player without a name of their own: it becomes the hero's
// translated name if there is one, else the translated "You". For a ghost row a ready ghost_label
// is preferred to the composed copy text; callers that want the plain name pass false.
QString OpponentRosterBar::display_name(const Dict& row, bool with_ghost_label) const {
  const std::string name = dict_str(row, "name", "Foe");
  if (dict_bool(row, "is_self", false)) {
    if (name != "You") return QString::fromStdString(name);
    const std::string hero = dict_str(row, "hero_id", "");
    const I18nManager* i18n = ContentScope::of(this).i18n;
    const std::string key = "hero." + hero + ".name";
    if (!hero.empty() && i18n && i18n->has_key(key)) return QString::fromStdString(i18n->t(key));
    return tr("ui.royale.you", Dict::object(), "You");
  }
  const QString plain = QString::fromStdString(RoyaleNames::localized(name, ContentScope::of(this).i18n));
  if (!with_ghost_label || !dict_bool(row, "is_ghost", false)) return plain;
  const std::string label = dict_str(row, "ghost_label", "");
  if (!label.empty()) return QString::fromStdString(label);
  return tr("ui.royale.ghost_of", Dict{{"name", plain.toStdString()}}, "Copy: {name}");
}

// The order decides which status wins: out, then copy, then the player, then the current opponent,
// and the tavern tier for the rest. The focus is shown only in a royale, since in a duel there is
// just one opponent to point at.
QString OpponentRosterBar::status_text(const Dict& row) const {
  const std::string id = dict_str(row, "id", "");
  if (!dict_bool(row, "is_alive", true)) {
    const auto it = _places.find(id);
    if (it != _places.end()) return tr("ui.rail.out_place", Dict{{"place", it->second}}, "OUT");
    return tr("ui.rail.out", Dict::object(), "OUT");
  }
  if (dict_bool(row, "is_ghost", false)) return tr("ui.royale.ghost_tag", Dict::object(), "Copy").toUpper();
  if (dict_bool(row, "is_self", false)) return tr("ui.rail.you", Dict::object(), "YOU");
  if (_royale && dict_bool(row, "is_focus", false)) {
    const bool combat = _match && _match->combat_phase();
    return combat ? tr("ui.rail.fighting", Dict::object(), "NEXT") : tr("ui.rail.next", Dict::object(), "NEXT");
  }
  return tr("ui.rail.tavern", Dict{{"tier", RailStyle::roman(static_cast<int>(dict_int(row, "tavern_tier", 1))).toStdString()}},
            "TAVERN {tier}");
}

QStringList OpponentRosterBar::edge_lines(const Dict& row) const {
  QStringList lines;
  const int64_t edge = dict_int(row, "gold_edge", 0);
  if (edge > 0) lines << tr("ui.rail.gold_edge_plus", Dict{{"n", edge}}, "Bot advantage: +{n} gold every turn");
  // The minus text receives the amount without its sign: an edge of -2 fills in 2. An edge of zero
  // adds no line.
  if (edge < 0) lines << tr("ui.rail.gold_edge_minus", Dict{{"n", -edge}}, "Weaker bot: {n} gold less every turn");
  if (dict_bool(row, "tavern_early", false)) lines << tr("ui.rail.tavern_early", Dict::object(), "Upgrades the tavern a turn earlier");
  return lines;
}

// Searches from the newest round backwards and reports the first finished fight the given id took
// part in. It relies on side_key giving the same ids as the rows.
QString OpponentRosterBar::last_fight_line(const std::string& pid) const {
  const RoyaleStandingsSource* royale = active_royale();
  if (!royale) return tr("ui.royale.info.no_fight", Dict::object(), "No fights yet");
  for (int round = royale->round_index(); round >= 0; --round) {
    for (const Dict& rec : royale->get_fights_for_round(round)) {
      if (!rec.is_object() || dict_bool(rec, "pending", false)) continue;
      // Side 0 is "a" and side 1 is "b". In a ghost record side "b" is only a copy, so that fight
      // does not count as one of its owner's.
      int side = -1;
      if (side_key(rec, "a") == pid) side = 0;
      else if (side_key(rec, "b") == pid && !dict_bool(rec, "is_ghost", false)) side = 1;
      if (side < 0) continue;
      // The outcome may sit in a nested result or directly on the record.
      const Dict& result = dict::get(rec, "result").is_object() ? rec["result"] : rec;
      const Dict& loser_v = dict::get(result, "loser_side");
      // The loser is a side number, and a missing or unusable value becomes -1, which reads as a
      // draw. For an id on side 1, loser 1 means lost and loser 0 means won.
      const int loser = static_cast<int>(dict::whole_in(loser_v, -sat::LIMIT, sat::LIMIT).value_or(-1));
      const std::string other_key = side == 0 ? "b_name" : "a_name";
      std::string other = dict_str(rec, other_key, "");
      QString name;
      if (other == "You") name = tr("ui.royale.you", Dict::object(), "You");
      else if (!other.empty()) name = QString::fromStdString(RoyaleNames::localized(other, ContentScope::of(this).i18n));
      else {
        // A record without a name falls back to the other side's id, replaced by a display name if
        // the last refreshed rows contain that id.
        const std::string other_id = side_key(rec, side == 0 ? "b" : "a");
        name = QString::fromStdString(other_id);
        for (const Dict& row : _last_rows)
          if (dict_str(row, "id", "") == other_id)
            name = dict_bool(row, "is_self", false) ? tr("ui.royale.you", Dict::object(), "You") : display_name(row, false);
      }
      const Dict p{{"name", name.toStdString()}};
      if (loser < 0) return tr("ui.royale.info.draw", p, "Last fight: draw with {name}");
      if (loser == side) return tr("ui.royale.info.lost", p, "Last fight: lost to {name}");
      return tr("ui.royale.info.won", p, "Last fight: won against {name}");
    }
  }
  return tr("ui.royale.info.no_fight", Dict::object(), "No fights yet");
}

QString OpponentRosterBar::summary_text(const Dict& row) const {
  QStringList lines;
  lines << display_name(row, false);
  lines << tr("ui.royale.info.level",
              Dict{{"level", dict_int(row, "hero_level", 1)}, {"tier", dict_int(row, "tavern_tier", 1)}},
              "Hero level {level} · tavern {tier}");
  // The default -1 stands for an unknown count and drops the line, while a known count of 0 is
  // shown.
  const int64_t creatures = dict_int(row, "creatures", -1);
  if (creatures >= 0) lines << tr("ui.royale.info.creatures", Dict{{"count", creatures}}, "Creatures on the board: {count}");
  lines << edge_lines(row);
  lines << last_fight_line(dict_str(row, "id", ""));
  return lines.join("\n");
}

// Tries the gentlest change first: the full name at shrinking sizes, then a shorter form of a
// numbered name, then a cut in the middle, and last the given short name at full size. With a base
// of 12 the sizes are 12, 11, 10 and 9. When it returns an empty string px_out is left untouched,
// so callers must check the text first.
QString OpponentRosterBar::fit_name(const QString& full, const QString& shortened, int width, const QFont& base,
                                    int base_px, int* px_out) {
  if (full.isEmpty() || width < 2) return QString();
  QStringList candidates{full};
  const QStringList words = full.split(' ', Qt::SkipEmptyParts);
  // Keeps the number that tells such names apart: "Ashen Warden 12" may become "Ashen 12". With
  // only two words there is no middle to drop.
  if (words.size() > 2 && is_number_text(words.last())) candidates << words.first() + " " + words.last();
  for (const QString& c : candidates) {
    for (int px = base_px; px >= base_px - 3; --px) {
      QFont f = base;
      f.setPixelSize(px);
      if (QFontMetrics(f).horizontalAdvance(c) <= width) {
        if (px_out) *px_out = px;
        return c;
      }
    }
  }
  // Cut in the middle with an ellipsis: names that share their first word
  // ("Ashen Warden", "Ashen Monk") still differ by their ends. At the
  // smallest size tried, like the names beside it, so it keeps most letters.
  const int smallest_px = std::max(1, base_px - 3);
  QFont f = base;
  f.setPixelSize(smallest_px);
  const QString cut = QFontMetrics(f).elidedText(full, Qt::ElideMiddle, width);
  const QString ellipsis = QString::fromUtf8("\u2026");
  // Accepts the cut only if at least four characters remain beside the ellipsis; a shorter one
  // says less than the short name.
  if (cut.size() > 4 && cut.contains(ellipsis)) {
    if (px_out) *px_out = smallest_px;
    return cut;
  }
  if (px_out) *px_out = base_px;
  return shortened;
}

QString OpponentRosterBar::title_text() const {
  if (!_royale) return tr("ui.rail.foe", Dict::object(), "OPPONENT");
  int alive = 0;
  // Counts the rows of the last refresh, the player's included, so refresh must store them before
  // it sets the title.
  for (const Dict& r : _last_rows) alive += dict_bool(r, "is_alive", true) ? 1 : 0;
  return tr("ui.rail.alive_of", Dict{{"alive", alive}, {"total", static_cast<int>(_last_rows.size())}},
            "ALIVE {alive} OF {total}");
}

// Images are kept per hero id. A failed load is stored too, as a null image, so a missing file is
// not read again on every refresh.
QImage OpponentRosterBar::portrait(const std::string& hero_id) {
  if (hero_id.empty()) return QImage();
  auto it = _portraits.find(hero_id);
  if (it != _portraits.end()) return it->second;
  QImage img(QString::fromStdString(Paths::content_path(std::string(HERO_PORTRAIT_DIR) + hero_id + ".png")));
  return _portraits.emplace(hero_id, img).first->second;
}

RosterEntry* OpponentRosterBar::make_entry(bool compact, QWidget* parent) {
  auto* e = new RosterEntry(compact, parent);
  e->bar = this;
  connect(e, &RosterEntry::summary_wanted, this, &OpponentRosterBar::open_summary);
  return e;
}

// The entry passes only its id, so the row is looked up again; an id no longer in the match does
// nothing. The text is stored even when there is no tooltip to show it.
void OpponentRosterBar::open_summary(const QString& id, QPoint global) {
  for (const Dict& row : collect_rows()) {
    if (dict_str(row, "id", "") != id.toStdString()) continue;
    _last_summary = summary_text(row);
    if (_tap_tooltip) _tap_tooltip->show_tap_tooltip(_last_summary, global);
    return;
  }
}

void OpponentRosterBar::show_row(RosterEntry* e, const Dict& row) {
  // Everything the look depends on: the row itself, the three mode flags, and the status text,
  // which can change with the combat phase or a recorded place while the row stays the same. An
  // equal signature saves setting the style sheets again.
  const std::string signature = row.dump() + (_mixed ? "m" : "") + (_compact ? "c" : "") + (_royale ? "r" : "") +
                                status_text(row).toStdString();
  if (e->shown_signature == signature) return;
  e->shown_signature = signature;
  e->id = dict_str(row, "id", "");
  const bool self = dict_bool(row, "is_self", false);
  const bool alive = dict_bool(row, "is_alive", true);
  // Human opponents stand out only in a mixed field; if the opponents are all human or all bots
  // the mark would tell nothing.
  const bool human = _mixed && !dict_bool(row, "is_bot", false) && !self;
  // Hit points are clamped to at least 0 and the maximum to at least 1, so an overkill is not
  // shown as a negative figure and the ring gets no zero maximum.
  const int hp = static_cast<int>(std::max<int64_t>(0, dict_int(row, "hp", 0)));
  const int max_hp = static_cast<int>(std::max<int64_t>(1, dict_int(row, "max_hp", hp)));
  e->ring->set_texture(portrait(dict_str(row, "hero_id", "")));
  e->ring->set_hp(hp, max_hp);
  e->ring->set_ring_color(self ? RailStyle::RING_SELF : RailStyle::RING_FOE);
  e->ring->set_dead(!alive);
  e->full_name = display_name(row, true);
  e->short_name = RailStyle::short_name(e->full_name, _compact ? 9 : 10);
  const QColor name_colour = (human || self) && alive ? UITokens::GOLD : UITokens::TEXT_PRIMARY;
  e->name->setStyleSheet("color: " + css(name_colour) + ";");
  // The short name goes in first because a new entry may have no usable width yet; fit_name
  // replaces it now or at the next resize.
  e->name->setText(e->short_name);
  e->fit_name();
  QColor hp_colour = UITokens::TEXT_PRIMARY;
  if (self) hp_colour = UITokens::GOLD_HOVER;
  else if (in_danger(row)) hp_colour = UITokens::DANGER;
  e->hp->setText(QString::number(hp));
  e->hp->setStyleSheet("color: " + css(hp_colour) + ";");
  const int64_t edge = dict_int(row, "gold_edge", 0);
  e->edge->setVisible(edge != 0 && !self);
  e->edge_coin->setVisible(edge != 0 && !self);
  // Loaded once per entry and kept while the badge is hidden. The picture has twice the label's
  // size, 20 px for a 10 px coin, and the label scales it down, which keeps it sharp on dense
  // screens.
  if (edge != 0 && !self && e->edge_coin->pixmap().isNull()) {
    const int coin = e->edge_coin->width();
    UIAssetManager* assets = UIAssetManager::of(this);
    const UIAssetManager::Texture icon = assets ? assets->get_crisp_texture("icon_gold", 2 * coin) : nullptr;
    QPixmap pm(2 * coin, 2 * coin);
    if (icon && !icon->isNull()) {
      pm = QPixmap::fromImage(*icon);
    } else {
      // No icon table: a drawn coin.
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(UITokens::GOLD);
      p.setPen(QPen(UITokens::GOLD_DIM, 2));
      p.drawEllipse(QRectF(1, 1, 2 * coin - 2, 2 * coin - 2));
    }
    e->edge_coin->setPixmap(pm);
  }
  if (edge != 0 && !self) {
    // Only the plus needs adding, as the number brings its own minus: 2 gives "+2" and -1 gives
    // "-1".
    e->edge->setText((edge > 0 ? "+" : "") + QString::number(edge));
    e->edge->setStyleSheet("color: " + css(edge > 0 ? UITokens::GOLD : UITokens::TEXT_MUTED) + ";");
    e->edge->setToolTip(edge_lines(row).join("\n"));
  }
  QColor status_colour = UITokens::TEXT_MUTED;
  if (alive && dict_bool(row, "is_ghost", false)) status_colour = RailStyle::GHOST;
  else if (alive && self) status_colour = UITokens::GOLD_DIM;
  else if (alive && _royale && dict_bool(row, "is_focus", false)) status_colour = UITokens::EMBER;
  e->status->setText(status_text(row));
  e->status->setStyleSheet("color: " + css(status_colour) + ";");
  const bool focus = _royale && dict_bool(row, "is_focus", false);
  double opacity = 1.0;
  if (!alive) opacity = 0.5;
  else if (dict_bool(row, "pair_finished", false) && !focus && !self) opacity = 0.78;
  e->dim = opacity;
  // Entries are reused for later states of a row, so the old panel is removed first; otherwise a
  // fallen player would keep the panel of the living.
  e->setProperty("panel_fill", QVariant());
  e->setProperty("panel_rim", QVariant());
  // At most one panel applies, in the order player, current opponent, ghost, human. The dead get
  // none.
  if (alive && self) {
    e->setProperty("panel_fill", with_alpha(UITokens::GOLD, 0.06));
    e->setProperty("panel_rim", with_alpha(UITokens::GOLD, 0.35));
  } else if (alive && focus) {
    e->setProperty("panel_fill", with_alpha(UITokens::EMBER, 0.07));
    e->setProperty("panel_rim", with_alpha(UITokens::EMBER, 0.34));
  } else if (alive && dict_bool(row, "is_ghost", false)) {
    e->setProperty("panel_fill", with_alpha(RailStyle::GHOST, 0.06));
    e->setProperty("panel_rim", with_alpha(RailStyle::GHOST, 0.45));
  } else if (alive && human) {
    e->setProperty("panel_rim", with_alpha(UITokens::GOLD, 0.55));
  }
  // Must follow the style sheets above, since it replaces them with the same colours at a lower
  // alpha.
  if (opacity < 1.0) {
    // Dimmed by fading the colours: opacity effects are costly in a list of a hundred.
    e->name->setStyleSheet("color: " + css(with_alpha(name_colour, name_colour.alphaF() * opacity)) + ";");
    e->status->setStyleSheet("color: " + css(with_alpha(status_colour, status_colour.alphaF() * opacity)) + ";");
    e->hp->setStyleSheet("color: " + css(with_alpha(hp_colour, hp_colour.alphaF() * opacity)) + ";");
  }
  e->update();
}

void OpponentRosterBar::refresh() {
  // Every other cause of a refresh waits with the held standings too.
  if (held_for_fight()) return;
  std::vector<Dict> rows = collect_rows();
  RoyaleStandingsSource* royale = active_royale();
  _royale = royale != nullptr;
  Dict own;
  std::vector<Dict> opponents;
  // The player's row is taken out first, because it can end up in the list or pinned above it, and
  // because opponents alone decide whether the bar shows.
  for (const Dict& r : rows) {
    if (dict_bool(r, "is_self", false)) own = r;
    else opponents.push_back(r);
  }
  opponents = sort_rows(std::move(opponents));
  if (opponents.empty()) {
    hide();
    return;
  }
  show();
  raise();
  const bool compact = static_cast<int>(opponents.size()) >= COMPACT_THRESHOLD;
  int bots = 0;
  for (const Dict& r : opponents) bots += dict_bool(r, "is_bot", false) ? 1 : 0;
  _mixed = bots > 0 && bots < static_cast<int>(opponents.size());
  note_places(rows, !_royale);
  std::vector<Dict> list = opponents;
  const bool has_own = own.is_object() && !own.empty();
  // In a short list the player is ranked among the opponents. In a compact list, which can be
  // long, the own row is pinned above it instead, so it does not scroll away.
  if (has_own && !compact) list = sort_rows([&] {
    std::vector<Dict> all = opponents;
    all.push_back(own);
    return all;
  }());
  // Widgets are made anew only if the number of rows, the entry size or the set of ids changed. A
  // mere change of order keeps them and moves them below.
  bool rebuild = list.size() != _entries.size() || compact != _compact;
  if (!rebuild) {
    std::set<std::string> ids;
    for (RosterEntry* e : _entries) ids.insert(e->id);
    for (const Dict& r : list) rebuild = rebuild || !ids.count(dict_str(r, "id", ""));
  }
  const bool mode_changed = compact != _compact;
  // Set before any entry is made or shown: show_row reads the size, and title_text,
  // scroll_to_focus and last_fight_line read the rows.
  _compact = compact;
  _last_rows = rows;
  if (rebuild) {
    for (RosterEntry* e : _entries) e->deleteLater();
    _entries.clear();
    _list_layout->setSpacing(compact ? 1 : 2);
    for (size_t i = 0; i < list.size(); ++i) {
      RosterEntry* e = make_entry(compact, _list);
      _list_layout->insertWidget(static_cast<int>(i), e);
      _entries.push_back(e);
    }
  }
  // Entries follow the rows' order: an entry moves to its row's place.
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string id = dict_str(list[i], "id", "");
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](RosterEntry* e) { return e->id == id; });
    RosterEntry* e = rebuild ? _entries[i] : (it != _entries.end() ? *it : _entries[i]);
    // Places before i are already settled, so moving an entry to i does not disturb them. With A,
    // B, C shown and rows C, A, B, the first step moves C to the front and the other two already
    // stand right.
    if (!rebuild && _list_layout->indexOf(e) != static_cast<int>(i)) {
      _list_layout->removeWidget(e);
      _list_layout->insertWidget(static_cast<int>(i), e);
    }
    e->id = id;
    show_row(e, list[i]);
  }
  // Read back from the layout so that _entries has the order on screen; scroll_to_focus turns an
  // entry's position in it into a scroll value.
  if (!rebuild) {
    std::vector<RosterEntry*> ordered;
    for (int i = 0; i < _list_layout->count(); ++i)
      if (auto* e = qobject_cast<RosterEntry*>(_list_layout->itemAt(i)->widget())) ordered.push_back(e);
    _entries = ordered;
  }
  if (compact && has_own) {
    const std::string own_id = dict_str(own, "id", "");
    // The pinned entry is kept across refreshes and replaced only with a rebuilt list, on a change
    // of size, or when the own id changes.
    if (!_pinned || rebuild || mode_changed || own_id != _pinned_id) {
      if (_pinned) _pinned->deleteLater();
      _pinned = make_entry(true, _self_slot);
      _self_layout->addWidget(_pinned);
      _pinned_id = own_id;
    }
    _pinned->id = own_id;
    show_row(_pinned, own);
    _self_slot->show();
  } else {
    if (_pinned) _pinned->deleteLater();
    _pinned = nullptr;
    _pinned_id.clear();
    _self_slot->hide();
  }
  _title->setText(title_text());
  if (_royale) {
    // The source is not null here, since _royale was set from that very test above.
    _feed->update_royale(rows, _places, *royale);
  } else {
    _feed->update_duel(RoyaleNames::localized(dict_str(opponents.front(), "name", "Foe"), ContentScope::of(this).i18n));
  }
  // Read after the feed's update, which may have changed whether it is visible.
  _separator->setVisible(_feed->isVisible());
  // The geometry is set at once below, and once more from the event loop when the new entries have
  // been laid out; only then does the scroll bar have a range to scroll in. The flag keeps several
  // refreshes to one such pass.
  if (!_scroll_queued) {
    _scroll_queued = true;
    QPointer<OpponentRosterBar> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->_scroll_queued = false;
      // The height first: the scroll range follows it.
      self->fit_height();
      self->scroll_to_focus();
    });
  }
  fit_height();
}

// Puts the entry above the current opponent at the top of the list. With entries 40 high and 2
// apart, the one at index 5 gives 4 * 42 = 168; index 0 gives 0. Without a focused row the list
// stays where it is.
void OpponentRosterBar::scroll_to_focus() {
  int index = 0;
  for (RosterEntry* e : _entries) {
    bool focus = false;
    for (const Dict& r : _last_rows)
      if (dict_str(r, "id", "") == e->id) focus = dict_bool(r, "is_focus", false);
    if (focus) {
      const int h = e->height() > 0 ? e->height() : e->minimumHeight();
      const int step = h + _list_layout->spacing();
      // The entry above the opponent shows whole, and so does the top one
      // when the list cannot scroll that far: no entry is cut under the title.
      QScrollBar* bar = _scroll->verticalScrollBar();
      int value = std::max(0, (index - 1) * step);
      if (value > bar->maximum()) {
        // Rounds down to a whole entry: a maximum of 150 and a step of 42 give 126. In a view 100
        // high the opponent at index 5 ends at 5 * 42 + 40 = 250, past 226, so the value becomes
        // 150 after all.
        value = bar->maximum() / step * step;
        // Unless that would cut the opponent at the bottom: then the list's end.
        if (index * step + h > value + _scroll->viewport()->height()) value = bar->maximum();
      }
      bar->setValue(value);
      return;
    }
    ++index;
  }
}

// Places the bar in its parent by hand: as high as its content needs, but no higher than the room
// between the top and bottom gaps, beyond which the list scrolls. Without a parent there is
// nothing to measure against.
void OpponentRosterBar::fit_height() {
  QWidget* area = parentWidget();
  if (!area) return;
  const int room = std::max(0, area->height() - BAR_TOP - BAR_BOTTOM_GAP);
  int list_h = 0;
  // Uses the minimum height, which setFixedHeight already set in the constructor, so the sum is
  // right even before the entries have been laid out.
  for (RosterEntry* e : _entries) list_h += e->minimumHeight() + _list_layout->spacing();
  int need = _title->height() + UITokens::SPACE_XS + list_h + 2 * UITokens::SPACE_SM + 2;
  if (_self_slot->isVisible() && _pinned) need += _pinned->minimumHeight() + UITokens::SPACE_XS;
  // The larger of the two hints keeps the feed from being squeezed; the rest is for the gaps
  // around the 1 px separator.
  if (_feed->isVisible()) need += std::max(_feed->minimumSizeHint().height(), _feed->sizeHint().height()) + 2 * UITokens::SPACE_XS + 1;
  _wanted_height = std::min(need, room);
  setGeometry(4, BAR_TOP, BAR_WIDTH, std::max(0, _wanted_height));
}

void OpponentRosterBar::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

// Paints the translucent rounded panel by hand, as the styled background is switched off in the
// constructor.
void OpponentRosterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(path, QColor::fromRgbF(0.06f, 0.05f, 0.05f, 0.78f));
  p.setPen(QPen(QColor::fromRgbF(1.0f, 0.85f, 0.6f, 0.16f), 1.0));
  p.drawPath(path);
}
