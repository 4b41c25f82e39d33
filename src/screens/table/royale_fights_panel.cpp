/*
 * Lists one royale round's fights in a modal box over the board and turns a click on a row into a
 * request to watch that fight. active() picks the source anew at each use, so the round number,
 * the rows and the watching calls follow the royale that is active at that moment. refill()
 * rebuilds the rows from _round; open(), the arrow buttons, a language change and the queued
 * refill_later() all lead to it. place() fits the overlay to the board and the opener to the rail,
 * and the event filter runs it again when either of them moves or resizes.
 */
#include "screens/table/royale_fights_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dict.h"
#include "model/data/i18n_manager.h"
#include "model/royale/offline_royale.h"
#include "model/royale/royale_standings_source.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "screens/theme/clear_scroll.h"

namespace {

// The texts are found through the content scope of the given object. Without a text manager the
// fallback is formatted with the same values, so "Round {n}" with n = 3 still reads "Round 3".
QString text_of(const QObject* from, const std::string& key, const std::string& fallback, const Dict& values = Dict::object()) {
  const I18nManager* i18n = ContentScope::of(from).i18n;
  return QString::fromStdString(i18n ? i18n->t(key, values, fallback) : I18nManager::format(fallback, values));
}

// HexArgb writes #AARRGGBB, the order in which Qt style sheets read a colour with alpha, so
// translucent tokens keep their transparency.
QString colour_css(const QColor& c) { return c.name(QColor::HexArgb); }

// A rounded panel in one fill with a one-pixel rim.
class FlatBox : public QWidget {
 public:
  FlatBox(QWidget* parent, QColor fill, QColor rim, int radius) : QWidget(parent), _fill(fill), _rim(rim), _radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel pen on the pixels' middles: in a box 100 wide the
    // path runs from 0.5 to 99.5 and the rim covers 0 to 100, sharp and inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
    p.fillPath(path, _fill);
    p.setPen(QPen(_rim, 1));
    p.drawPath(path);
  }

 private:
  QColor _fill, _rim;
  int _radius;
};

}  // namespace

// Everything but the fight rows is built here once. The opener is a child of the board, not of the
// panel, so that it stays visible while the panel is hidden.
RoyaleFightsPanel::RoyaleFightsPanel(QWidget* board) : QWidget(board), _board(board) {
  setObjectName("RoyaleFightsPanel");
  setProperty("layer", LAYER);
  setAttribute(Qt::WA_NoSystemBackground);
  QColor fill = UITokens::GLASS_TINT_STRONG;
  fill.setAlpha(250);  // what lies under the panel does not show through its text
  _panel = new FlatBox(this, fill, UITokens::BORDER_STRONG, UITokens::RADIUS_MD);
  _panel->setObjectName("FightsPanelBox");
  auto* column = new QVBoxLayout(_panel);
  column->setContentsMargins(UITokens::SPACE_SM * 2, UITokens::SPACE_SM * 2, UITokens::SPACE_SM * 2, UITokens::SPACE_SM * 2);
  column->setSpacing(UITokens::SPACE_SM);
  const QString muted_css = "color:" + colour_css(UITokens::TEXT_SECONDARY) + ";";

  auto* header = new QHBoxLayout;
  _title = new QLabel(_panel);
  _title->setStyleSheet("color:" + colour_css(UITokens::GOLD) + "; font-size:" + QString::number(UITokens::FONT_TITLE - 4) + "px; font-weight:600;");
  header->addWidget(_title, 1);
  auto* close = new QPushButton(QString::fromUtf8("\u00d7"), _panel);
  close->setObjectName("CloseButton");
  close->setMinimumSize(32, 28);
  connect(close, &QPushButton::clicked, this, &RoyaleFightsPanel::close_panel);
  header->addWidget(close);
  column->addLayout(header);

  _round_label = new QLabel(_panel);
  _round_label->setObjectName("RoundLabel");
  _round_label->setStyleSheet(muted_css);
  column->addWidget(_round_label);
  _hint = new QLabel(_panel);
  _hint->setWordWrap(true);
  _hint->setStyleSheet(muted_css + "font-size:" + QString::number(UITokens::FONT_CAPTION) + "px;");
  column->addWidget(_hint);

  auto* nav = new QHBoxLayout;
  _prev = new QPushButton(QString::fromUtf8("\u2190"), _panel);
  _prev->setObjectName("PrevRound");
  _next = new QPushButton(QString::fromUtf8("\u2192"), _panel);
  _next->setObjectName("NextRound");
  _back = new QPushButton(_panel);
  _back->setObjectName("BackToGame");
  nav->addWidget(_prev);
  nav->addWidget(_next);
  nav->addWidget(_back, 1);
  column->addLayout(nav);
  connect(_prev, &QPushButton::clicked, this, [this] {
    // Round indices start at 0, so stepping back stops there.
    _round = std::max(0, _round - 1);
    refill();
  });
  connect(_next, &QPushButton::clicked, this, [this] {
    // Stepping forward stops at the round in progress: with current round 3, a press on round 3
    // stays on 3.
    _round = std::min(current_round(), _round + 1);
    refill();
  });
  connect(_back, &QPushButton::clicked, this, [this] {
    // The online watch first; else the viewer, which may still hold what an online watch left on the board.
    RoyaleFightWatching* online = active() == _online ? _online : nullptr;
    if (online && online->watching()) online->stop_watching();
    else if (_watching && _watching->watching()) _watching->stop_watching();
    close_panel();
  });

  auto* scroll = ClearScroll::make(_panel, "FightsScroll");
  _list = new QWidget;
  _list->setObjectName("FightsList");
  _list->setAttribute(Qt::WA_TranslucentBackground);
  _rows = new QVBoxLayout(_list);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(6);
  // The stretch stays the last item of the layout: refill() inserts its rows before it and removes
  // items until only it is left.
  _rows->addStretch(1);
  ClearScroll::hold(scroll, _list);
  column->addWidget(scroll, 1);

  // The opener sits beside the opponent rail, on the board.
  _opener = new QPushButton(board);
  _opener->setObjectName("RoyaleFightsButton");
  connect(_opener, &QPushButton::clicked, this, [this] { open(-1); });
  _opener->show();
  if (board) board->installEventFilter(this);
  // The texts go first because place() reads the opener's height, which retext() settles with
  // adjustSize().
  retext();
  place();
  hide();
  if (I18nManager* i18n = ContentScope::of(this).i18n) {
    _language_texts = i18n;
    QPointer<RoyaleFightsPanel> self(this);
    _language_conn = i18n->language_changed.connect([self](const std::string&) {
      if (!self) return;
      self->retext();
      // A hidden panel keeps its old rows, since open() rebuilds them anyway.
      if (self->isVisible()) self->refill();
    });
  }
}

RoyaleFightsPanel::~RoyaleFightsPanel() {
  // Only while the texts it connected to are still the ones its tree reads (the slot itself holds a weak pointer).
  if (_language_texts && _language_conn && ContentScope::of(this).i18n == _language_texts)
    _language_texts->language_changed.disconnect(_language_conn);
  if (_board) _board->removeEventFilter(this);
  // The opener belongs to the board and would stay there without the panel. If the board has
  // already freed it, the pointer is null and the delete does nothing.
  delete _opener.data();
}

void RoyaleFightsPanel::retext() {
  _title->setText(text_of(this, "ui.royale.fights_title", "Round fights"));
  _hint->setText(text_of(this, "ui.royale.fights_hint", "Open any fight from either side. Watching is available during the Buy phase."));
  _back->setText(text_of(this, "ui.royale.back_to_game", "Back to my game"));
  _opener->setText(text_of(this, "ui.royale.fights_title", "Round fights"));
  _opener->adjustSize();
}

void RoyaleFightsPanel::place() {
  if (!_board) return;
  setGeometry(_board->rect());
  const QPoint c = rect().center();
  // A quarter of the board to each side of the centre, at least HALF_WIDTH, but with 8 px left
  // free at the edges. A board 1200 wide gives 300, so a box of 600; one 400 wide gives min(210,
  // 192) = 192, so a box of 384.
  const int hw = std::min(std::max(HALF_WIDTH, width() / 4), width() / 2 - 8);
  const int hh = std::min(std::max(HALF_HEIGHT, height() / 3), height() / 2 - 8);
  _panel->setGeometry(c.x() - hw, c.y() - hh, 2 * hw, 2 * hh);
  // The opener: under the opponent rail, at its left edge.
  QWidget* rail = _board->findChild<QWidget*>("OpponentRosterBar");
  // The rail is looked up at each placing, so one that appears after the panel is still found; the
  // filter goes on it only when it is new.
  if (rail && rail != _rail) {
    _rail = rail;
    rail->installEventFilter(this);
  }
  // With no visible rail an empty rectangle at (8, 8) stands in. Its bottom() is 7, as Qt counts
  // top + height - 1, so the opener lands at (8, 15) on a board tall enough.
  const QRect r = rail && rail->isVisible() ? QRect(rail->mapTo(_board, QPoint()), rail->size()) : QRect(8, 8, 0, 0);
  // A long rail would push the opener off the board, so it is held 8 px above the lower edge; the
  // max below keeps it from going over the top of a very low board.
  const int y = std::min(r.bottom() + 8, _board->height() - _opener->height() - 8);
  _opener->move(r.left(), std::max(0, y));
  // The opener is raised before the open panel, so the overlay ends up covering it.
  _opener->raise();
  if (isVisible()) raise();
}

bool RoyaleFightsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _board && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) place();
  // Show and Hide count too, because place() falls back to the corner while the rail is hidden.
  if (watched == _rail &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show ||
       event->type() == QEvent::Hide))
    place();
  // The events are only observed; they go on to the board and the rail.
  return QWidget::eventFilter(watched, event);
}

RoyaleFightWatching* RoyaleFightsPanel::active() const {
  if (_online && _online->standings() && _online->standings()->is_active()) return _online;
  return _watching;
}

// Gives 0 when there is no royale to ask, which the label shows as round 1.
int RoyaleFightsPanel::current_round() const {
  RoyaleFightWatching* watching = active();
  RoyaleStandingsSource* src = watching ? watching->standings() : nullptr;
  return src ? src->round_index() : 0;
}

void RoyaleFightsPanel::open(int round_i) {
  // -1 is stored as it is; refill() turns it into the current round.
  _round = round_i;
  place();
  refill();
  show();
  raise();
}

void RoyaleFightsPanel::close_panel() {
  hide();
  Q_EMIT closed();
}

// Folds a burst of changes into one rebuild: of five signals in one pass of the event loop, the
// first queues the refill and the other four return here.
void RoyaleFightsPanel::refill_later() {
  if (!isVisible() || _refill_queued) return;
  _refill_queued = true;
  QPointer<RoyaleFightsPanel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before the visibility check, so a panel closed in the meantime can queue again once
    // reopened.
    self->_refill_queued = false;
    if (self->isVisible()) self->refill();
  });
}

void RoyaleFightsPanel::listen(OfflineRoyale& royale) {
  // The cast picks the other overload; without it this function would call itself forever.
  listen(static_cast<RoyaleStandingsSource&>(royale));
  QPointer<RoyaleFightsPanel> self(this);
  royale.playout_progress.connect([self](int, int) {
    if (self) self->refill_later();
  });
}

void RoyaleFightsPanel::listen(RoyaleStandingsSource& royale) {
  QPointer<RoyaleFightsPanel> self(this);
  auto later = [self] {
    if (self) self->refill_later();
  };
  royale.pairs_changed.connect(later);
  royale.standings_changed.connect(later);
}

void RoyaleFightsPanel::refill() {
  while (_rows->count() > 1) {
    QLayoutItem* item = _rows->takeAt(0);
    // The layout owns the item but not the widget, which is a child of _list, so each is deleted
    // separately.
    if (QWidget* w = item->widget()) delete w;
    delete item;
  }
  // A negative round is settled once here, and the arrow buttons then count from a real index.
  if (_round < 0) _round = current_round();
  _round_label->setText(text_of(this, "ui.royale.round_n", "Round {n}", Dict{{"n", _round + 1}}));
  RoyaleFightWatching* watching = active();
  RoyaleStandingsSource* src = watching ? watching->standings() : nullptr;
  std::vector<Dict> fights = src ? src->get_fights_for_round(_round) : std::vector<Dict>{};
  // Entries that are not objects go before the empty check, so a list made up only of them shows
  // the "no fights" line.
  fights.erase(std::remove_if(fights.begin(), fights.end(), [](const Dict& f) { return !f.is_object(); }), fights.end());
  if (fights.empty()) {
    auto* none = new QLabel(text_of(this, "ui.royale.no_fights", "No fights this round yet"), _list);
    none->setObjectName("NoFights");
    none->setStyleSheet("color:" + colour_css(UITokens::TEXT_SECONDARY) + ";");
    _rows->insertWidget(_rows->count() - 1, none);
    return;
  }
  auto name = [this, watching](const Dict& f, const char* key, const char* id_key) {
    // The player's own side in the player's language, whatever the record says.
    if (dict_str(f, id_key, "") == OfflineRoyale::PLAYER_ID)
      return text_of(this, "ui.royale.you", "You").toStdString();
    const std::string raw = dict_str(f, key, "");
    // A record without a name still gets a readable row, with "?" in the name's place.
    if (raw.empty()) return std::string("?");
    return watching ? watching->localized_name(raw) : raw;
  };
  for (const Dict& f : fights) {
    auto* row = new FlatBox(_list, UITokens::SURFACE_SOLID, UITokens::BORDER_SUBTLE, UITokens::RADIUS_SM);
    row->setObjectName("FightRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 6, 6, 6);
    line->setSpacing(8);
    auto* info = new QVBoxLayout;
    auto* names = new QLabel(text_of(this, "ui.royale.fight_vs", "{a}  vs  {b}",
                                     Dict{{"a", name(f, "a_name", "a_id")}, {"b", name(f, "b_name", "b_id")}}),
                             row);
    names->setObjectName("FightNames");
    names->setStyleSheet("color:" + colour_css(UITokens::TEXT_PRIMARY) + "; font-size:" + QString::number(UITokens::FONT_BODY - 1) + "px;");
    // The state tag is added to every row, the other two only when they apply: a finished fight of
    // the player against a copy reads "Copy · Your fight · Done".
    QStringList tags;
    const bool pending = dict_bool(f, "pending", false);
    if (dict_bool(f, "is_ghost", false)) tags << text_of(this, "ui.royale.ghost_tag", "Copy");
    if (dict_bool(f, "is_focus", false)) tags << text_of(this, "ui.royale.your_fight", "Your fight");
    tags << (pending ? text_of(this, "ui.royale.pending", "In progress") : text_of(this, "ui.royale.finished", "Done"));
    auto* tag_line = new QLabel(tags.join(QString::fromUtf8(" \u00b7 ")), row);
    tag_line->setStyleSheet("color:" + colour_css(UITokens::TEXT_SECONDARY) + "; font-size:" + QString::number(UITokens::FONT_CAPTION) + "px;");
    info->addWidget(names);
    info->addWidget(tag_line);
    line->addLayout(info, 1);
    const std::string id = dict_str(f, "fight_id", "");
    for (int side : {0, 1}) {
      auto* watch = new QPushButton(side == 0 ? text_of(this, "ui.royale.watch_a", "Side A") : text_of(this, "ui.royale.watch_b", "Side B"), row);
      watch->setObjectName(side == 0 ? "WatchA" : "WatchB");
      watch->setEnabled(!pending);
      // The id is captured by value, as the fight list is gone when refill() returns.
      connect(watch, &QPushButton::clicked, this, [this, id, side] {
        if (id.empty()) return;
        // The royale the row came from, even if the panel's closing changes what is active.
        RoyaleFightWatching* from = active();
        close_panel();
        if (from) from->watch(id, side);
      });
      line->addWidget(watch);
    }
    _rows->insertWidget(_rows->count() - 1, row);
  }
}

void RoyaleFightsPanel::mousePressEvent(QMouseEvent* event) {
  // A press on the dim, outside the panel, closes it.
  if (!_panel->geometry().contains(event->pos())) close_panel();
  // Accepted inside the box as well, so no press falls through to the board under the overlay.
  event->accept();
}

void RoyaleFightsPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 140));
}
