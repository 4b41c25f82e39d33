/*
 * Draws a tournament record as a plain list of participants or, once it has a bracket array, as a
 * row of columns with one frame per match. Each render throws the old columns away and builds new
 * ones, and make_box puts into a frame what its handlers will need later, since the record itself
 * is not kept. The static line functions decide the texts, and a non-empty watch line is what
 * makes a box tappable. Mouse events of such boxes pass through eventFilter, which tells a tap
 * from a sideways drag and emits watch_requested for a tap.
 */
#include "screens/tournament/tournament_bracket.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString tr_of(const I18nManager& i18n, const std::string& key, const Dict& values = Dict::object()) {
  return QString::fromStdString(i18n.t(key, values));
}


// Palette and font rather than a style sheet each: a big bracket has hundreds of these.
QLabel* caption(const QString& text, QWidget* parent, const QColor& color, int px = UITokens::FONT_CAPTION) {
  auto* l = new QLabel(text, parent);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  QFont f = l->font();
  f.setPixelSize(px);
  l->setFont(f);
  return l;
}

// A flat panel painted in code (a style sheet per box is too slow for a big bracket).
class MatchBoxFrame : public QFrame {
 public:
  using QFrame::QFrame;
  // The default is a faint white; make_box replaces it for live matches and for the player's own.
  // It is read at paint time, so a change after the box was shown needs an update().
  QColor edge = QColor(255, 255, 255, 38);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 2));
    p.setBrush(QColor::fromRgbF(0.06f, 0.06f, 0.08f, 0.85f));
    // The pen is 2 px wide and centred on the path, so the rectangle is drawn in by 1 px on each
    // side; otherwise the outer half of the outline would be cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), UITokens::RADIUS_SM, UITokens::RADIUS_SM);
  }
};

bool has_name(const Dict& match, const char* side) { return !dict_str(match, side, "").empty(); }

}  // namespace

// The participants label and the scroll area live as long as this widget, and render shows one and
// hides the other. The translation manager is held by reference and must outlive the widget.
TournamentBracket::TournamentBracket(const I18nManager& i18n, QWidget* parent) : QWidget(parent), _i18n(i18n) {
  setObjectName("TournamentBracket");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _participants = new QLabel(this);
  _participants->setObjectName("Participants");
  _participants->setWordWrap(true);
  layout->addWidget(_participants);
  _scroll = ClearScroll::make(this, "BracketScroll", ClearScroll::Axis::Sideways);
  layout->addWidget(_scroll);
}

// Each round doubles the 18 px part: round 2 gives 8 + 4 * 18 - 18 = 62. The clamp treats a
// negative round as 0 and stops the shift at 20, which keeps the product within an int.
int TournamentBracket::round_gap(int r) { return UITokens::SPACE_SM + (1 << std::clamp(r, 0, 20)) * 18 - 18; }

// The last column is tested first, so a bracket of one column is a final. With five columns,
// indexes 0 to 2 are rounds 1 to 3, index 3 is the semifinal and index 4 the final. Values is
// written only for a numbered round and may be null.
std::string TournamentBracket::column_key(int index, int columns, Dict* values) {
  if (index == columns - 1) return "ui.tournament.final";
  if (index == columns - 2) return "ui.tournament.semifinal";
  if (values) *values = Dict{{"n", index + 1}};
  return "ui.tournament.round";
}

QString TournamentBracket::side_line(const Dict& match, bool side_a, const I18nManager& i18n) {
  const char* side = side_a ? "a" : "b";
  const std::string status = dict_str(match, "status", "");
  // An empty seat reads as a bye only once the match is done; before that it is a player not yet
  // known and shows an ellipsis.
  QString line = has_name(match, side) ? QString::fromStdString(dict_str(match, side, ""))
                 : status == "done"    ? tr_of(i18n, "ui.tournament.bye")
                                       : QStringLiteral("…");
  const int wins_a = dict_int(match, "wins_a", 0), wins_b = dict_int(match, "wins_b", 0);
  // The score appears only in series, and for a waiting match only if a win is already recorded.
  // For an open best of 3 where side a, "Red", has one win and is ready, the line is "Red  1 ✓".
  if (dict_int(match, "best_of", 1) > 1 && (status != "waiting" || wins_a + wins_b > 0))
    line += QStringLiteral("  %1").arg(side_a ? wins_a : wins_b);
  if (status == "open" && dict_bool(match, side_a ? "ready_a" : "ready_b", false)) line += QStringLiteral(" ✓");
  return line;
}

QString TournamentBracket::note_line(const Dict& match, const I18nManager& i18n) {
  const std::string status = dict_str(match, "status", "");
  if (status == "playing") return tr_of(i18n, "ui.tournament.live");
  if (status == "open") return tr_of(i18n, "ui.tournament.waiting_ready");
  if (status == "done" && dict_str(match, "reason", "") == "walkover") return tr_of(i18n, "ui.tournament.walkover");
  return {};
}

// An empty result also means that the box is no tap target: make_box uses this one answer for the
// text, the cursor and the event filter.
QString TournamentBracket::watch_line(const Dict& match, int delay_sec, const I18nManager& i18n) {
  const std::string status = dict_str(match, "status", "");
  if (status == "playing")
    return delay_sec > 0 ? tr_of(i18n, "ui.tournament.watch_live", Dict{{"sec", delay_sec}})
                         : tr_of(i18n, "ui.tournament.watch_live_now");
  // A walkover was never played, whatever its replay flag says.
  if (status == "done" && dict_str(match, "reason", "") != "walkover" && dict_bool(match, "replay", false))
    return tr_of(i18n, "ui.tournament.watch_replay");
  return {};
}

// Searches by object name at any depth below the current columns. Columns waiting for deletion are
// not found, because render has already let go of them.
QWidget* TournamentBracket::box(const QString& match_id) const {
  if (!_columns) return nullptr;
  for (QFrame* f : _columns->findChildren<QFrame*>("MatchBox"))
    if (f->property("match_id").toString() == match_id) return f;
  return nullptr;
}

void TournamentBracket::render(const Dict& record, const QString& own) {
  // The pressed box is about to be replaced, so a press in progress is dropped and its release
  // will not count as a tap on the new bracket.
  _pressed = nullptr;
  if (_columns) {
    // takeWidget hands ownership back from the scroll area. The deletion is deferred because
    // render can be reached from a signal that one of these boxes or its buttons is still
    // emitting.
    _scroll->takeWidget();
    _columns->deleteLater();
    _columns = nullptr;
  }
  const Dict& bracket = dict::get(record, "bracket");
  if (!bracket.is_array() || bracket.empty()) {
    QStringList lines{tr_of(_i18n, "ui.tournament.participants")};
    const Dict& people = dict::get(record, "participants");
    if (people.is_array())
      for (const Dict& p : people)
        if (p.is_object())
          lines.append((dict_bool(p, "checked_in", false) ? QStringLiteral("✓ ") : QStringLiteral("• ")) +
                       QString::fromStdString(dict_str(p, "username", "")));
    // Only the heading is in the list, so a dash stands for no participants.
    if (lines.size() == 1) lines.append(QStringLiteral("—"));
    _participants->setText(lines.join(u'\n'));
    _participants->show();
    _scroll->hide();
    return;
  }
  _participants->hide();
  _scroll->show();
  const int delay = dict_int(record, "spectator_delay_sec", 0);
  // Created without a parent; setWidget below gives it to the scroll area.
  _columns = new QWidget;
  _columns->setObjectName("BracketColumns");
  auto* row = new QHBoxLayout(_columns);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(UITokens::SPACE_LG);
  const int count = static_cast<int>(bracket.size());
  int max_h = 0;
  for (int r = 0; r < count; ++r) {
    auto* column = new QWidget(_columns);
    column->setObjectName(QStringLiteral("Round%1").arg(r + 1));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(round_gap(r));
    // Together with the stretch after the boxes, this centres the column vertically, so the fewer
    // boxes of a later round sit around the middle of the earlier ones.
    col->addStretch(1);
    Dict values = Dict::object();
    const std::string key = column_key(r, count, &values);
    QLabel* title = caption(tr_of(_i18n, key, values), column, UITokens::GOLD, UITokens::FONT_BODY);
    title->setObjectName("RoundCaption");
    col->addWidget(title);
    const Dict& matches = bracket[static_cast<size_t>(r)];
    if (matches.is_array())
      for (const Dict& m : matches)
        if (m.is_object()) col->addWidget(make_box(m, delay, own));
    col->addStretch(1);
    row->addWidget(column);
    // Measured after the column has been filled. The tallest one sets the minimum height of the
    // scroll area further down.
    max_h = std::max(max_h, column->sizeHint().height());
  }
  row->addStretch(1);
  _scroll->setWidget(_columns);
  _columns->setAutoFillBackground(false);  // the scroll area turned it on
  _scroll->setMinimumHeight(max_h + UITokens::SPACE_LG);
}

// Needs _columns to exist already, as the box is created as its child.
QWidget* TournamentBracket::make_box(const Dict& match, int delay_sec, const QString& own) {
  auto* box = new MatchBoxFrame(_columns);
  box->setObjectName("MatchBox");
  const QString id = QString::fromStdString(dict_str(match, "id", ""));
  box->setProperty("match_id", id);
  box->setMinimumWidth(MATCH_W);
  box->setMaximumWidth(MATCH_W + 60);
  const std::string status = dict_str(match, "status", "");
  const QString a = QString::fromStdString(dict_str(match, "a", "")), b = QString::fromStdString(dict_str(match, "b", ""));
  // A live match takes the red edge even if it is the player's own; gold is used only when it is
  // not being played.
  if (status == "playing") box->edge = UITokens::DANGER;
  else if (!own.isEmpty() && (own == a || own == b)) box->edge = UITokens::GOLD;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(8, 8, 8, 8);
  col->setSpacing(2);
  const QString winner = QString::fromStdString(dict_str(match, "winner", ""));
  for (bool side_a : {true, false}) {
    QColor color = UITokens::TEXT_PRIMARY;
    // Colours change only for a finished match with a known winner: the winning side turns gold,
    // the other one is dimmed.
    if (status == "done" && !winner.isEmpty()) color = (side_a ? a : b) == winner ? UITokens::GOLD : UITokens::TEXT_SECONDARY;
    QLabel* name = caption(side_line(match, side_a, _i18n), box, color, UITokens::FONT_BODY);
    name->setObjectName(side_a ? "SideA" : "SideB");
    name->setMinimumWidth(0);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // clipped to the box
    col->addWidget(name);
  }
  const int best_of = dict_int(match, "best_of", 1);
  if (best_of > 1) {
    QLabel* bo = caption(tr_of(_i18n, "ui.tournament.best_of", Dict{{"n", best_of}}), box, UITokens::TEXT_SECONDARY);
    bo->setObjectName("BestOf");
    col->addWidget(bo);
  }
  const QString note = note_line(match, _i18n);
  if (!note.isEmpty()) {
    QLabel* l = caption(note, box, UITokens::TEXT_SECONDARY);
    l->setObjectName("Note");
    col->addWidget(l);
  }
  const QString watch = watch_line(match, delay_sec, _i18n);
  if (!watch.isEmpty()) {
    QLabel* l = caption(watch, box, UITokens::GOLD);
    l->setObjectName("WatchLine");
    col->addWidget(l);
  }
  const Dict& games = dict::get(match, "replays");
  // The row of buttons is for two or more recorded games. A single recording needs none, as a tap
  // on the box asks for it.
  if (games.is_array() && games.size() > 1) {
    auto* buttons = new QWidget(box);
    buttons->setObjectName("GameButtons");
    auto* r = new QHBoxLayout(buttons);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(4);
    for (const Dict& g : games) {
      if (!g.is_number_integer()) continue;
      const int n = g.get<int>();
      auto* button = new QPushButton(tr_of(_i18n, "ui.tournament.game_n", Dict{{"n", n}}), buttons);
      button->setObjectName(QStringLiteral("Game%1").arg(n));
      button->setProperty("ghost", true);
      QFont f = button->font();
      f.setPixelSize(UITokens::FONT_CAPTION);
      button->setFont(f);
      // The id and the number are captured by value, because the match belongs to the caller's
      // record, which may be gone when the button is clicked.
      connect(button, &QPushButton::clicked, this, [this, id, n] { Q_EMIT game_requested(id, n); });
      r->addWidget(button);
    }
    r->addStretch(1);
    col->addWidget(buttons);
  }
  if (!watch.isEmpty()) {
    box->setToolTip(watch);
    box->setCursor(Qt::PointingHandCursor);
    // Labels leave mouse presses to their parent, so a press on a name still arrives at the box
    // and its filter. A game button takes its own clicks, which therefore do not count as taps on
    // the box. The match travels as JSON text, so the tap does not depend on the record still
    // being there.
    box->setProperty("tap_target", true);
    box->setProperty("match", QString::fromStdString(match.dump()));
    box->installEventFilter(this);
  }
  return box;
}

bool TournamentBracket::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QWidget*>(watched);
  if (!box || !box->property("tap_target").toBool()) return QWidget::eventFilter(watched, event);
  const auto* e = static_cast<QMouseEvent*>(event);
  QScrollBar* bar = _scroll->horizontalScrollBar();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (e->button() != Qt::LeftButton) break;
      _pressed = box;
      _press_pos = e->globalPosition().toPoint();
      _press_scroll = bar->value();
      break;  // not taken: the scroll area sees the press too
    // The position is worked out from the press and not from the previous move, so rounding does
    // not add up: pressed at x 500 with the bar at 100, a pointer at 460 sets the bar to 140.
    case QEvent::MouseMove:
      // Dragging the bracket sideways.
      if (_pressed == box && (e->buttons() & Qt::LeftButton))
        bar->setValue(_press_scroll - (e->globalPosition().toPoint().x() - _press_pos.x()));
      break;
    case QEvent::MouseButtonRelease: {
      if (e->button() != Qt::LeftButton || _pressed != box) break;
      _pressed = nullptr;
      const QPoint moved = e->globalPosition().toPoint() - _press_pos;
      // A straight-line distance in screen pixels: 12 across and 9 down is 15 and still a tap, 12
      // and 12 is almost 17 and was a drag.
      if (std::hypot(moved.x(), moved.y()) > TAP_SLOP_PX) break;
      const Dict match = dict_from_text(box->property("match").toString().toStdString(), Dict::object());
      Q_EMIT watch_requested(match);
      // The tap is used up here. Its handler may have rebuilt the bracket, so the event is not
      // passed on to the box.
      return true;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}
