/*
 * Draws the quests card and keeps its board current. A refresh shows the board shared by all
 * cards, asks the server, or does both, and each way ends in show_data, which stores the board and
 * calls rebuild. That replaces the body widget with a new one made from the board, the chosen tab
 * and the scale. Flags allow one load at a time, one repeat after it and no rebuild inside a
 * rebuild. A pending path reward opens a dialog on a layer over the window, and its pick is
 * written to the card's board and the shared one.
 */
#include "screens/social/quests_panel.h"

#include <utility>

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/clock.h"
#include "services/app/server_api.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The one board every card shows, kept across home screens.
struct QuestCache {
  Dict board = Dict::object();
  double stored_ms = 0.0;
  QString account;
};
// Built on first use and living as long as the process. drop_cache assigns over this same object,
// so a reference taken before a drop stays valid and then reads an empty board; refresh relies on
// that.
QuestCache& cache() {
  static QuestCache c;
  return c;
}

bool non_empty(const Dict& d) { return d.is_object() && !d.empty(); }

// A pill progress bar: a faint track, an amber-to-gold fill with a glow at its
// leading end, or a flat gold fill when done.
class QuestBar : public QWidget {
 public:
  QuestBar(double ratio, bool done, int h, QWidget* parent) : QWidget(parent), _ratio(ratio), _done(done) {
    setObjectName("QuestBar");
    setFixedHeight(h);
    setMinimumWidth(40);
  }
  double ratio() const { return _ratio; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height(), r = h / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1.0f, 0.95f, 0.85f, 0.09f));
    p.drawRoundedRect(QRectF(0, 0, width(), h), r, r);
    if (_ratio <= 0.0) return;
    // The fill is at least as wide as it is high, so its round ends stay whole: at 4 px high and
    // 200 px wide, a ratio of 0.01 gives 2 px and is drawn as 4.
    const double w = std::max(h, width() * std::clamp(_ratio, 0.0, 1.0));
    const QRectF fill(0, 0, w, h);
    if (_done) {
      QColor g = UITokens::GOLD;
      g.setAlphaF(0.45f);
      p.setBrush(g);
      p.drawRoundedRect(fill, r, r);
      return;
    }
    QRadialGradient glow(QPointF(w - r, r), r * 2.2);
    glow.setColorAt(0, QColor::fromRgbF(0.99f, 0.91f, 0.70f, 0.18f));
    glow.setColorAt(1, QColor::fromRgbF(0.99f, 0.91f, 0.70f, 0.0f));
    p.setBrush(glow);
    p.drawEllipse(QPointF(w - r, r), r * 2.2, r * 2.2);
    QLinearGradient grad(0, 0, w, 0);
    grad.setColorAt(0, QColor::fromRgbF(0.65f, 0.44f, 0.12f));
    grad.setColorAt(1, QColor::fromRgbF(0.99f, 0.91f, 0.70f));
    p.setBrush(grad);
    p.drawRoundedRect(fill, r, r);
  }

 private:
  double _ratio;
  bool _done;
};

// A faint success disc with a tick: a done quest.
class CheckMark : public QWidget {
 public:
  CheckMark(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor disc = UITokens::SUCCESS;
    disc.setAlphaF(0.18f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(rect());
    QPen pen(UITokens::SUCCESS, std::max(1.5, width() / 8.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double s = width();
    p.drawPolyline(QPolygonF{{s * 0.28, s * 0.52}, {s * 0.44, s * 0.68}, {s * 0.74, s * 0.34}});
  }
};

int fs(double k, double size, int minimum) { return std::max(minimum, static_cast<int>(std::lround(size * k))); }

}  // namespace

QuestsPanel::QuestsPanel(Links links, QWidget* parent) : QWidget(parent), _links(std::move(links)) {
  setObjectName("QuestsPanel");
  hide();
  _col = new QVBoxLayout(this);
  auto* head = new QHBoxLayout();
  _eyebrow = new QLabel(this);
  _eyebrow->setObjectName("QuestsTitle");
  head->addWidget(_eyebrow, 1);
  for (int i = 0; i < 2; ++i) {
    _tabs[i] = new QPushButton(this);
    _tabs[i]->setObjectName(QStringLiteral("QuestsTab_%1").arg(KINDS[i]));
    _tabs[i]->setProperty("no_press_juice", true);
    _tabs[i]->setFlat(true);
    _tabs[i]->setCursor(Qt::PointingHandCursor);
    const QString kind = KINDS[i];
    connect(_tabs[i], &QPushButton::clicked, this, [this, kind] { select_tab(kind); });
    head->addWidget(_tabs[i]);
  }
  _col->addLayout(head);
  ServerAPI* api = &_links.server;
  connect(api, &ServerAPI::account_ready, this, [this](const QString&) {
    // A board of another account never shows: it goes before anything is drawn.
    if (cache().account != account_key()) drop_cache();
    refresh(true);
  });
  connect(&api->player_data(), &ServerPlayerData::offline_match_counted, this, [this] {
    drop_cache();
    if (_in_tree) refresh(true);
  });
  // The lambda holds a bare this, and the destructor ends the connection through the stored id;
  // without that a later language change would call into a freed card.
  _language_conn = _links.i18n.language_changed.connect([this](const std::string&) { rebuild(); });
  _in_tree = parent != nullptr;
  rebuild();
  if (_in_tree) refresh();
}

QuestsPanel::~QuestsPanel() {
  _links.i18n.language_changed.disconnect(_language_conn);
  // The pick belongs to this card: when the card goes (its screen left), so does the dialog and its layer.
  if (_dialog) _dialog->close_dialog();
}

bool QuestsPanel::eventFilter(QObject* watched, QEvent* event) {
  // The overlay covers the whole window at every size it takes.
  if (event->type() == QEvent::Resize && _dialog && watched == _dialog->parentWidget()->parentWidget()) {
    QWidget* layer = _dialog->parentWidget();
    layer->setGeometry(layer->parentWidget()->rect());
    _dialog->setGeometry(layer->rect());
  }
  return QWidget::eventFilter(watched, event);
}

QString QuestsPanel::t(const std::string& key, const Dict& values) const { return qs(_links.i18n.t(key, values)); }

const Dict& QuestsPanel::cached_board() { return cache().board; }

void QuestsPanel::drop_cache() { cache() = QuestCache{}; }

// Names the holder of a board as server and player, such as "s1|42"; the user name stands in while
// there is no player id. The server is part of it because the same id on two servers would
// otherwise share a board.
QString QuestsPanel::account_key() const {
  const AccountState& a = _links.server.account();
  return a.server + u'|' + (a.player_id.isEmpty() ? a.username : a.player_id);
}

void QuestsPanel::layout(double k) {
  _k = k > 0.0 ? k : 1.0;
  rebuild();
}

void QuestsPanel::set_room(bool has_room) {
  if (_room == has_room) return;
  _room = has_room;
  rebuild();
}

// Shows what is known at once and asks the server only when needed. Without an account the card is
// emptied and so hidden. A board younger than CACHE_SEC ends the call unless force is set: stored
// at 10,000 ms, it is still fresh at 95 s (85 s old) and stale at 100 s. An older board stays on
// screen while the load runs.
void QuestsPanel::refresh(bool force) {
  if (!_links.server.has_account()) {
    show_data(Dict::object());
    return;
  }
  QuestCache& c = cache();
  if (non_empty(c.board) && c.account != account_key()) drop_cache();
  const double now_ms = _links.clock.now_seconds() * 1000.0;
  const bool fresh = non_empty(c.board) && (now_ms - c.stored_ms) / 1000.0 < CACHE_SEC;
  if (!force && fresh) {
    show_data(c.board);
    return;
  }
  if (non_empty(c.board)) show_data(c.board);
  // A forced refresh while a load is out asks again once that answer is in:
  // the answer on its way may predate what the caller knows has changed.
  if (_loading) {
    _ask_again = _ask_again || force;
    return;
  }
  _loading = true;
  // The answer can arrive after the card is deleted or the account has changed, so the lambda
  // keeps a guarded pointer and the account as it was when asking.
  QPointer<QuestsPanel> guard(this);
  const QString asked_for = account_key();
  _links.server.player_data().get_quests([guard, asked_for](const Dict& answer) {
    if (!guard) return;
    // Cleared before the account check, since a return there would otherwise leave later refreshes
    // waiting on a load that has ended.
    guard->_loading = false;
    // An answer for an account no longer held is not this player's board.
    if (asked_for != guard->account_key()) return;
    QuestCache& c = cache();
    // An empty answer leaves the cached board and its time as they are, so the old board stays
    // visible and, once stale, the next refresh asks again.
    if (non_empty(answer)) {
      c.board = answer;
      c.stored_ms = guard->_links.clock.now_seconds() * 1000.0;
      c.account = asked_for;
    }
    guard->show_data(c.account == asked_for ? c.board : Dict::object());
    // The flag is cleared before the call, so however many forced refreshes came in during the
    // load, one more request follows.
    if (std::exchange(guard->_ask_again, false)) guard->refresh(true);
  });
}

void QuestsPanel::show_data(const Dict& board) {
  _board = board.is_object() ? board : Dict::object();
  rebuild();
}

// Other kinds are ignored, because _tab serves as a key into the board and as the start of the
// reset time's key.
void QuestsPanel::select_tab(const QString& kind) {
  if (kind != KINDS[0] && kind != KINDS[1]) return;
  _tab = kind;
  rebuild();
}

void QuestsPanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Coming on screen refreshes (from the cache while it is fresh); the
  // rebuild this leads to must not ask again.
  if (_showing || !_in_tree) return;
  _showing = true;
  refresh();
  _showing = false;
}

// Builds the translated sentence for a quest. The number shown is params.n when given, else the
// target; tier falls back to that number and units to 6. For n of 1 a text of its own is
// preferred: metric "win" looks up "ui.quests.metric.win_one" and goes to the plural form if that
// key does not exist.
QString QuestsPanel::quest_text(const I18nManager& i18n, const Dict& quest) {
  const auto pit = quest.find("params");
  const Dict params = pit != quest.end() && pit->is_object() ? *pit : Dict::object();
  const int target = std::max(1, dict_int(quest, "target", 1));
  const int n = params.contains("n") ? dict_int(params, "n", target) : target;
  Dict values{{"n", n},
              {"tier", params.contains("tier") ? params["tier"] : Dict(n)},
              {"units", params.contains("units") ? params["units"] : Dict(6)}};
  if (params.contains("faction")) values["faction"] = i18n.t("faction." + dict_str(params, "faction") + ".name");
  const std::string metric = dict_str(quest, "metric");
  const std::string one = text::replace_all("ui.quests.metric.%s_one", "%s", metric);
  if (n == 1 && i18n.has_key(one)) return qs(i18n.t(one, values));
  return qs(i18n.plural("ui.quests.metric." + metric, n, values));
}

// Says how long until the reset, in the largest fitting unit and rounded up: 90000 s left gives 2
// days, 3601 s gives 2 hours, and zero or a moment already past gives 1 minute. Text too short or
// unreadable as a date returns an empty string, and rebuild then hides the footer. A negative
// now_unix stands for the system clock.
QString QuestsPanel::reset_text(const I18nManager& i18n, const QString& iso, int64_t now_unix) {
  if (iso.size() < 19) return {};
  const QDateTime local = QDateTime::fromString(iso.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (!local.isValid()) return {};
  // The first 19 characters hold date and time without a zone, so parsing takes them as local
  // time; the same digits are put together here as UTC, and anything after them is not read.
  const QDateTime at(local.date(), local.time(), Qt::UTC);
  const int64_t now = now_unix >= 0 ? now_unix : QDateTime::currentSecsSinceEpoch();
  const int64_t left = std::max<int64_t>(0, at.toSecsSinceEpoch() - now);
  auto up = [left](int64_t unit) { return (left + unit - 1) / unit; };
  std::string span;
  if (left >= 86400) span = i18n.plural("ui.quests.days", up(86400));
  else if (left >= 3600) span = i18n.plural("ui.quests.hours", up(3600));
  else span = i18n.plural("ui.quests.minutes", std::max<int64_t>(1, up(60)));
  return qs(i18n.t("ui.quests.resets_in", Dict{{"time", span}}));
}

QString QuestsPanel::footer_text() const { return _footer && !_footer->isHidden() ? _footer->text() : QString(); }
QString QuestsPanel::path_count_text() const { return _path_count ? _path_count->text() : QString(); }

void QuestsPanel::clear_body() {
  // Takes the widgets of the body with it, as its children, so the pointers below would dangle if
  // they were not cleared; the text accessors test them for null.
  delete _body;
  _body = nullptr;
  _footer = nullptr;
  _path_title = _path_count = nullptr;
  _path_bar = nullptr;
  _pick = nullptr;
  _quest_lines.clear();
  _path_ratio = 0.0;
}

void QuestsPanel::rebuild() {
  // Becoming visible below refreshes from the cache, which lands here again:
  // that inner pass would leave its body beside this one's.
  if (_rebuilding) return;
  _rebuilding = true;
  // Resets the flag on both ways out, the early return for an empty board included.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{_rebuilding};
  const double k = _k;
  const int margin = static_cast<int>(std::max(12.0, 18 * k));
  const int gap = static_cast<int>(std::max(8.0, 12 * k));
  _col->setContentsMargins(margin, margin, margin, margin);
  _col->setSpacing(gap);
  setMinimumWidth(static_cast<int>(std::max(260.0, DESIGN_WIDTH * k)));
  _eyebrow->setText(t("ui.quests.title").toUpper());
  _eyebrow->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; letter-spacing: 2px;")
                              .arg(UITokens::GOLD.name())
                              .arg(fs(k, 11, 9)));
  for (int i = 0; i < 2; ++i) {
    const bool on = _tab == KINDS[i];
    _tabs[i]->setText(t(std::string("ui.quests.") + KINDS[i]).toUpper());
    _tabs[i]->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: %2px; border: none; border-bottom: %3; padding: 2px 4px; }"
                       "QPushButton:hover { border-bottom: 1px solid rgba(231,182,92,80); }")
            .arg(on ? UITokens::GOLD_HOVER.name() : UITokens::TEXT_MUTED.name())
            .arg(fs(k, 10.5, 9))
            .arg(on ? QStringLiteral("2px solid %1").arg(UITokens::GOLD.name()) : QStringLiteral("1px solid transparent")));
  }
  clear_body();
  // Showing can run showEvent and refresh on the spot, which may put another board into _board;
  // the code below reads it only after this point, so it builds from the newer one. Without a
  // parent the card stays hidden and does not become a window of its own.
  setVisible(_room && non_empty(_board) && parentWidget());
  if (!non_empty(_board)) return;

  _body = new QWidget(this);
  auto* body = new QVBoxLayout(_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(gap);
  const auto list = _board.find(_tab.toStdString());
  if (list != _board.end() && list->is_array()) {
    for (const Dict& q : *list) {
      if (!q.is_object()) continue;
      // A target of at least 1 keeps the division for the bar valid, and progress is held within
      // it: 7 of 5 shows as 5 / 5.
      const int target = std::max(1, dict_int(q, "target", 1));
      const int progress = std::clamp(dict_int(q, "progress", 0), 0, target);
      const bool done = dict_bool(q, "done", false);
      auto* row = new QWidget(_body);
      row->setObjectName("QuestRow");
      auto* rc = new QVBoxLayout(row);
      rc->setContentsMargins(0, 0, 0, 0);
      rc->setSpacing(static_cast<int>(std::max(4.0, 6 * k)));
      auto* line = new QHBoxLayout();
      line->setSpacing(static_cast<int>(std::max(6.0, 8 * k)));
      if (done) line->addWidget(new CheckMark(static_cast<int>(std::max(12.0, 16 * k)), row), 0, Qt::AlignTop);
      const QString text = quest_text(_links.i18n, q);
      auto* label = new QLabel(text, row);
      label->setObjectName("QuestText");
      label->setWordWrap(true);
      label->setMinimumWidth(60);
      label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                               .arg(done ? UITokens::TEXT_MUTED.name() : UITokens::TEXT_PRIMARY.name())
                               .arg(fs(k, 13.5, 11)));
      line->addWidget(label, 1);
      const QString count = done ? t("ui.quests.done") : QStringLiteral("%1 / %2").arg(progress).arg(target);
      auto* c = new QLabel(count, row);
      c->setObjectName("QuestCount");
      c->setAlignment(Qt::AlignRight | Qt::AlignTop);
      c->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                           .arg(done ? UITokens::SUCCESS.name() : UITokens::TEXT_SECONDARY.name())
                           .arg(fs(k, 12, 10)));
      line->addWidget(c, 0, Qt::AlignTop);
      rc->addLayout(line);
      rc->addWidget(new QuestBar(double(progress) / target, done, static_cast<int>(std::max(3.0, 4 * k)), row));
      body->addWidget(row);
      _quest_lines << text + " | " + count;
    }
  }
  _footer = new QLabel(reset_text(_links.i18n, qs(dict_str(_board, _tab.toStdString() + "_resets_at")),
                                  _links.clock.unix_seconds()),
                       _body);
  _footer->setObjectName("QuestsFooter");
  _footer->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(UITokens::TEXT_MUTED.name()).arg(fs(k, 11, 9)));
  _footer->setVisible(!_footer->text().isEmpty());
  body->addWidget(_footer);

  const auto pit = _board.find("path");
  if (pit != _board.end() && pit->is_object()) {
    const Dict& path = *pit;
    const int per = std::max(1, dict_int(path, "step_per_reward", 10));
    const int steps = std::max(0, dict_int(path, "steps", 0));
    const int next = std::max(per, dict_int(path, "next_reward_at", per));
    // The part of the current stretch already covered: with 10 steps per reward, 23 steps and the
    // next reward at 30, 7 are left and 3 of 10 are shown. The clamp keeps it between 0 and per
    // when steps have passed the milestone or it lies more than one stretch away.
    const int into = std::clamp(per - (next - steps), 0, per);
    const auto pend = path.find("pending");
    const bool pending = pend != path.end() && pend->is_object();
    auto* block = new QWidget(_body);
    block->setObjectName("RewardPath");
    auto* pc = new QVBoxLayout(block);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(static_cast<int>(std::max(5.0, 7 * k)));
    auto* head = new QHBoxLayout();
    _path_title = new QLabel(t("ui.path.title").toUpper(), block);
    _path_title->setToolTip(t("ui.path.how", Dict{{"daily", dict_int(path, "step_daily", 1)},
                                                  {"weekly", dict_int(path, "step_weekly", 3)}}));
    _path_title->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(UITokens::GOLD.name()).arg(fs(k, 10.5, 9)));
    _path_count = new QLabel(t("ui.path.steps", Dict{{"n", into}, {"of", per}}), block);
    _path_count->setObjectName("PathCount");
    _path_count->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(UITokens::TEXT_SECONDARY.name()).arg(fs(k, 12, 10)));
    head->addWidget(_path_title, 1);
    head->addWidget(_path_count);
    pc->addLayout(head);
    // A reward waiting to be picked fills the bar whatever the step count says; the label keeps
    // showing the count.
    _path_ratio = pending ? 1.0 : double(into) / per;
    _path_bar = new QuestBar(_path_ratio, false, static_cast<int>(std::max(3.0, 4 * k)), block);
    pc->addWidget(_path_bar);
    if (pending) {
      _pick = new QPushButton(t("ui.path.pick"), block);
      _pick->setObjectName("PathPick");
      _pick->setMinimumHeight(static_cast<int>(std::max(30.0, 36 * k)));
      _pick->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #1a1206; font-size: %2px; border-radius: 8px; }")
                               .arg(UITokens::GOLD.name())
                               .arg(fs(k, 13, 11)));
      connect(_pick, &QPushButton::clicked, this, [this] { open_reward(); });
      pc->addWidget(_pick);
    }
    body->addWidget(block);
  }
  _col->addWidget(_body);
  _body->show();  // shown now, so the size below counts it
  adjustSize();
}

// Opens the pick for a pending reward. It does nothing without one, while a dialog is already
// open, or when the card is itself the window, since the layer needs a window around the card to
// cover.
void QuestsPanel::open_reward() {
  const auto pit = _board.find("path");
  if (pit == _board.end() || !pit->is_object()) return;
  const auto pend = pit->find("pending");
  if (pend == pit->end() || !pend->is_object() || !window() || window() == this || _dialog) return;
  // The overlay layer over the whole window, freed with the dialog.
  auto* layer = new QWidget(window());
  layer->setObjectName("QuestsOverlay");
  layer->setProperty("level", OVERLAY_LEVEL);
  layer->setGeometry(window()->rect());
  PathRewardDialog::Links links{_links.server, _links.i18n, _links.items};
  auto* dialog = new PathRewardDialog(links, *pend, layer);
  dialog->setGeometry(layer->rect());
  connect(dialog, &PathRewardDialog::picked, this, [this](const Dict& path) { on_picked(path); });
  // The dialog is a child of the layer and is still being destroyed here, so the layer's own end
  // is put off to the event loop.
  connect(dialog, &QObject::destroyed, layer, [layer] { layer->deleteLater(); });
  // Lets eventFilter follow the window's size. Installing it again for a later dialog leaves a
  // single filter, and it stays quiet while _dialog is null.
  window()->installEventFilter(this);
  layer->show();
  layer->raise();
  dialog->show();
  dialog->setFocus();
  _dialog = dialog;
}

// Puts the path that follows the pick into the shared board as well, otherwise a refresh within
// CACHE_SEC would bring back the reward just taken. An empty cache is left empty: a board holding
// only a path would pass for a full one.
void QuestsPanel::on_picked(const Dict& path) {
  _board["path"] = path;
  QuestCache& c = cache();
  if (non_empty(c.board)) c.board["path"] = path;
  rebuild();
  Q_EMIT reward_taken();
}

void QuestsPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = std::clamp(14.0 * _k, 8.0, 16.0);
  p.setPen(QPen(QColor(240, 200, 122, 70), 1));
  p.setBrush(QColor(14, 12, 16, 214));
  // The half-pixel inset centres the 1 px outline on whole pixels, so it stays sharp and inside
  // the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}
