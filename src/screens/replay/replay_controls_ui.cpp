/*
 * Lays a layer over its parent with text lines at the top, a transport bar at the bottom and an
 * end panel above both. It plays nothing itself: clicks and keys leave as signals, and the
 * playback state comes in through calls such as set_paused() and show_ended(). setup() fills the
 * layer for a recording and setup_live() for a running match, reusing the same widgets. Both
 * finish in place(), which computes the geometry and then has update_mask() cut the layer down to
 * its visible parts. The layer starts hidden until set_shown().
 */
#include "screens/replay/replay_controls_ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "model/data/i18n_manager.h"
#include "screens/theme/ui_tokens.h"

namespace {
// Writes the alpha as a fraction with two decimals: red 10, green 20, blue 30, alpha 128 gives
// "rgba(10,20,30,0.50)".
QString rgba(const QColor& c) {
  return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 2);
}

// Set on the layer itself, so it reaches the buttons of the bar and of the end panel alike.
QString button_sheet() {
  return QString(
             "QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:6px;padding:4px 10px;}"
             "QPushButton:hover{border-color:%4;color:%4;}"
             "QCheckBox{color:%1;spacing:6px;}")
      .arg(rgba(UITokens::TEXT_PRIMARY), rgba(UITokens::SURFACE_HOVER), rgba(UITokens::GOLD_RIM),
           rgba(UITokens::GOLD_HOVER));
}

// The step glyph as text where the font has it; else the same sign painted
// (a bar and a triangle), the glyph kept as the button's accessible name.
void set_step_face(QPushButton* b, const QString& glyph, bool forward) {
  // Name and tooltip come before the early return, so the button has them with either face.
  b->setAccessibleName(glyph);
  b->setToolTip(glyph);
  if (QFontMetrics(b->font()).inFontUcs4(glyph.toUcs4().value(0))) {
    b->setText(glyph);
    return;
  }
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(UITokens::TEXT_PRIMARY);
  // The two pictures mirror each other about x = 9: forward has its triangle on 2 to 12 and its
  // bar on 13 to 16, back has the bar on 2 to 5 and the triangle on 6 to 16.
  const double bar_x = forward ? 13.0 : 2.0;
  p.drawRect(QRectF(bar_x, 3, 3, 12));
  QPolygonF tri;
  if (forward) tri << QPointF(2, 3) << QPointF(12, 9) << QPointF(2, 15);
  else tri << QPointF(16, 3) << QPointF(6, 9) << QPointF(16, 15);
  p.drawPolygon(tri);
  // The painter has to let go of the pixmap before the icon takes its copy.
  p.end();
  b->setIcon(QIcon(pm));
  b->setIconSize(QSize(18, 18));
}

// 0.5 -> "0.5", 1.0 -> "1.0": the speed as a decimal number.
QString decimal(double v) { return QString::number(v, 'f', std::fabs(v * 10 - std::round(v * 10)) < 1e-9 ? 1 : 2); }
}  // namespace

ReplayControlsUI::ReplayControlsUI(QWidget* parent, const I18nManager* i18n) : QWidget(parent), _i18n(i18n) {
  setObjectName("ReplayControlsUI");
  setStyleSheet(button_sheet());

  _top = new QWidget(this);
  _top->setObjectName("TopBar");
  _top->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* top_lines = new QVBoxLayout(_top);
  top_lines->setContentsMargins(0, 0, 0, 0);
  top_lines->setSpacing(4);
  _meta = new QLabel(_top);
  _meta->setObjectName("MetaLine");
  QFont meta_font = _meta->font();
  meta_font.setPixelSize(UITokens::FONT_BODY - 1);
  _meta->setFont(meta_font);
  // The lines stand over the tavern rows and the enemy board: a dim backing keeps them legible.
  const QString backing = "background:rgba(0,0,0,0.62); border-radius:6px; padding:2px 8px;";
  _meta->setStyleSheet(QString("color:%1;").arg(rgba(UITokens::TEXT_PRIMARY)) + backing);
  _banner = new QLabel(_top);
  _banner->setObjectName("VersionBanner");
  QFont caption = _banner->font();
  caption.setPixelSize(UITokens::FONT_CAPTION);
  _banner->setFont(caption);
  _banner->setStyleSheet(QString("color:%1;").arg(rgba(UITokens::GOLD_HOVER)) + backing);
  _banner->hide();
  // One line each, cut at the width left of the round banner in the middle.
  _meta->setWordWrap(false);
  _banner->setWordWrap(false);
  top_lines->addWidget(_meta, 0, Qt::AlignLeft);
  top_lines->addWidget(_banner, 0, Qt::AlignLeft);
  top_lines->addStretch(1);

  _bar = new QWidget(this);
  _bar->setObjectName("TransportBar");
  // A plain QWidget paints a style sheet background only with this attribute.
  _bar->setAttribute(Qt::WA_StyledBackground);
  _bar->setStyleSheet(QString("#TransportBar{background:%1;border-top:1px solid %2;}")
                          .arg(rgba(UITokens::SURFACE_SOLID), rgba(UITokens::GOLD_RIM)));
  auto* rows = new QVBoxLayout(_bar);
  rows->setContentsMargins(UITokens::SPACE_MD, 6, UITokens::SPACE_MD, 6);
  rows->setSpacing(6);
  _scrubber = new QWidget(_bar);
  _scrubber->setObjectName("Scrubber");
  _scrubber_row = new QHBoxLayout(_scrubber);
  _scrubber_row->setContentsMargins(0, 0, 0, 0);
  _scrubber_row->setSpacing(4);
  rows->addWidget(_scrubber);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  _side = make_button("SideButton");
  _prev_round = make_button("PrevRound");
  _step_back = make_button("StepBack");
  _play = make_button("PlayPause");
  _step_forward = make_button("StepForward");
  _next_round = make_button("NextRound");
  _speed = make_button("Speed");
  _skip_buy = new QCheckBox(_bar);
  _skip_buy->setObjectName("SkipBuy");
  _exit = make_button("Exit");
  for (QWidget* w : std::initializer_list<QWidget*>{_side, _prev_round, _step_back, _play, _step_forward, _next_round,
                                                    _speed, _skip_buy, _exit})
    buttons->addWidget(w);
  buttons->addStretch(1);
  rows->addLayout(buttons);
  // The step faces are signs, not translated words, so they are set once here and neither setup
  // touches them.
  set_step_face(_step_back, QString::fromUtf8("⏮"), false);
  set_step_face(_step_forward, QString::fromUtf8("⏭"), true);

  _end = new QWidget(this);
  _end->setObjectName("EndPanel");
  // The dim covers the bars too: the panel is above everything of the layer.
  _end->setAttribute(Qt::WA_StyledBackground);
  _end->setStyleSheet("#EndPanel{background:rgba(0,0,0,0.7);}");
  auto* end_col = new QVBoxLayout(_end);
  end_col->setSpacing(16);
  end_col->addStretch(1);
  _end_title = new QLabel(_end);
  _end_title->setObjectName("EndTitle");
  QFont title = _end_title->font();
  title.setPixelSize(UITokens::FONT_DISPLAY + 8);
  title.setBold(true);
  _end_title->setFont(title);
  _end_title->setStyleSheet(QString("color:%1;").arg(rgba(UITokens::GOLD)));
  _end_title->setAlignment(Qt::AlignCenter);
  end_col->addWidget(_end_title, 0, Qt::AlignHCenter);
  _restart = new QPushButton(_end);
  _restart->setObjectName("Restart");
  _restart->setMinimumSize(END_BUTTON_W, END_BUTTON_H);
  _end_exit = new QPushButton(_end);
  _end_exit->setObjectName("EndExit");
  _end_exit->setMinimumSize(END_BUTTON_W, END_BUTTON_H);
  end_col->addWidget(_restart, 0, Qt::AlignHCenter);
  end_col->addWidget(_end_exit, 0, Qt::AlignHCenter);
  end_col->addStretch(1);
  _end->hide();

  // Seats are 0 and 1, and 1 - _seat swaps them, so setup() must be given one of the two. The
  // label is renewed before the signal goes out.
  connect(_side, &QPushButton::clicked, this, [this] {
    _seat = 1 - _seat;
    refresh_side();
    Q_EMIT side_changed(_seat);
  });
  connect(_prev_round, &QPushButton::clicked, this, &ReplayControlsUI::prev_round_pressed);
  connect(_step_back, &QPushButton::clicked, this, &ReplayControlsUI::step_back_pressed);
  connect(_play, &QPushButton::clicked, this, &ReplayControlsUI::play_pause_pressed);
  connect(_step_forward, &QPushButton::clicked, this, &ReplayControlsUI::step_forward_pressed);
  connect(_next_round, &QPushButton::clicked, this, &ReplayControlsUI::next_round_pressed);
  connect(_speed, &QPushButton::clicked, this, [this] {
    // Wraps round: with n speeds, index n - 1 goes back to 0.
    _speed_index = (_speed_index + 1) % static_cast<int>(SPEEDS.size());
    refresh_speed();
    Q_EMIT speed_changed(SPEEDS[static_cast<size_t>(_speed_index)]);
  });
  connect(_skip_buy, &QCheckBox::toggled, this, &ReplayControlsUI::skip_buy_toggled);
  connect(_exit, &QPushButton::clicked, this, &ReplayControlsUI::exit_pressed);
  connect(_restart, &QPushButton::clicked, this, &ReplayControlsUI::restart_pressed);
  connect(_end_exit, &QPushButton::clicked, this, &ReplayControlsUI::exit_pressed);

  // The parent is watched for its size and its window for keys. When the parent is the window, one
  // filter does both. The window is looked up only here, so the parent should already stand in its
  // final window; without a parent there are no keys and no resizing.
  if (parent) {
    parent->installEventFilter(this);
    _key_source = parent->window();
    if (_key_source && _key_source != parent) _key_source->installEventFilter(this);
    setGeometry(parent->rect());
  }
  hide();
}

// Puts the button in _bar, which must exist by then. Without focus the button cannot swallow Space
// or the arrows, which handle_key() needs. A min_w of 0 or less leaves the minimum size alone.
QPushButton* ReplayControlsUI::make_button(const QString& name, int min_w, int min_h) {
  auto* b = new QPushButton(_bar);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  if (min_w > 0) b->setMinimumSize(min_w, min_h);
  return b;
}

// Without a translator the fallback is returned as it is and params are ignored. Callers therefore
// write the values into the fallback too, as in "Side: " + name.
QString ReplayControlsUI::t(const std::string& key, const std::string& fallback, const Dict& params) const {
  if (!_i18n) return QString::fromStdString(fallback);
  return QString::fromStdString(_i18n->t(key, params, fallback));
}

// Joins the players and adds the label if there is one: "A (X) vs B · L" for A with faction X, B
// without a faction and label L. Entries that are not objects are skipped.
QString ReplayControlsUI::meta_text(const std::string& balance_label) const {
  QStringList names;
  for (const Dict& p : _players) {
    if (!p.is_object()) continue;
    // The faction in the player's language; a player recorded without one shows the name alone.
    const std::string faction = dict_str(p, "faction", "");
    // Without a _faction_name function the stored faction id is shown; if the function returns an
    // empty string, the brackets are left out.
    const std::string shown = faction.empty() ? "" : (_faction_name ? _faction_name(faction) : faction);
    names << QString::fromStdString(shown.empty() ? dict_str(p, "name", "") : dict_str(p, "name", "") + " (" + shown + ")");
  }
  QString text = names.join(" vs ");
  if (!balance_label.empty()) text += QString::fromUtf8(" · ") + QString::fromStdString(balance_label);
  return text;
}

// Players that are not an array become an empty one, so the loops over them do nothing and the
// side reads "?". The transport and side button are shown explicitly because an earlier
// setup_live() may have hidden them. The chosen speed is kept, and an open end panel stays until
// hide_ended().
void ReplayControlsUI::setup(const Dict& players, int seat, const std::vector<int>& rounds,
                             const std::string& balance_label, bool content_mismatch) {
  _players = players.is_array() ? players : Dict::array();
  _seat = seat;
  _rounds = rounds;
  _meta->setText(meta_text(balance_label));
  _banner->setText(t("ui.replay.version_mismatch", "Recorded with other game content."));
  _banner->setVisible(content_mismatch);
  refresh_side();
  rebuild_scrubber();
  show_transport(true);
  _side->show();
  // Playback is taken to be running at this point; set_paused() changes the text later.
  _play->setText(t("ui.replay.pause", "Pause"));
  _prev_round->setText(t("ui.replay.prev_round", "Previous round"));
  _next_round->setText(t("ui.replay.next_round", "Next round"));
  refresh_speed();
  _skip_buy->setText(t("ui.replay.skip_buy", "Skip buy phases"));
  _exit->setText(t("ui.replay.exit", "Leave replay"));
  _exit->show();
  place();
}

// Clears the rounds, so the scrubber is rebuilt empty, and hides the transport. A friend's name
// replaces both the live mark and the delay. Without one, a delay of 30 gives "LIVE · 30 s delay —
// A vs B" in the fallback texts.
void ReplayControlsUI::setup_live(const Dict& players, int seat, const std::string& balance_label,
                                  bool content_mismatch, int delay_sec, const std::string& friend_name,
                                  bool lock_side) {
  _players = players.is_array() ? players : Dict::array();
  _seat = seat;
  _rounds.clear();
  QString live = friend_name.empty() ? t("ui.spectator.live", "LIVE")
                                     : t("ui.friends.watching", "Watching " + friend_name, {{"name", friend_name}});
  if (friend_name.empty() && delay_sec > 0)
    live += QString::fromUtf8(" · ") + t("ui.spectator.delay", std::to_string(delay_sec) + " s delay",
                                          {{"sec", delay_sec}});
  const QString meta = meta_text(balance_label);
  _meta->setText(meta.isEmpty() ? live : live + QString::fromUtf8(" — ") + meta);
  _banner->setText(t("ui.replay.version_mismatch", "Recorded with other game content."));
  _banner->setVisible(content_mismatch);
  refresh_side();
  rebuild_scrubber();
  show_transport(false);
  // With a locked side the button is hidden, so _seat stays as given here.
  _side->setVisible(!lock_side);
  _exit->setText(t("ui.spectator.exit_watch", "Stop watching"));
  _exit->show();
  place();
}

// The side and exit buttons are left out: each setup decides on them itself.
void ReplayControlsUI::show_transport(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{_scrubber, _play, _speed, _skip_buy, _prev_round, _next_round,
                                                    _step_back, _step_forward})
    w->setVisible(shown);
}

// Takes the first player whose seat matches. A player without a seat counts as -1 and so matches
// neither 0 nor 1; with no match the name stays "?".
void ReplayControlsUI::refresh_side() {
  std::string name = "?";
  for (const Dict& p : _players) {
    if (p.is_object() && dict_int(p, "seat", -1) == _seat) {
      name = dict_str(p, "name", "?");
      break;
    }
  }
  _side->setText(t("ui.replay.side", "Side: " + name, {{"name", name}}));
}

void ReplayControlsUI::refresh_speed() {
  // A second decimal appears only where it is needed: 0.5 gives "0.5" and 0.25 gives "0.25".
  const QString mult = decimal(SPEEDS[static_cast<size_t>(_speed_index)]);
  _speed->setText(t("ui.replay.speed", mult.toStdString() + "x", {{"mult", mult.toStdString()}}));
}

void ReplayControlsUI::rebuild_scrubber() {
  while (QLayoutItem* item = _scrubber_row->takeAt(0)) {
    // A round button may be the sender of the call that rebuilds: freed later.
    if (QWidget* w = item->widget()) {
      w->hide();
      // Old buttons leave the scrubber at once, so a search there by a name such as "Round1" finds
      // only the new one, although the old is freed later.
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  for (int n : _rounds) {
    auto* b = new QPushButton(QString::number(n), _scrubber);
    b->setObjectName(QString("Round%1").arg(n));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(ROUND_BUTTON_W, ROUND_BUTTON_H);
    // A click asks for the start of the round's "buy" phase; n is copied, so later changes to
    // _rounds do not matter.
    connect(b, &QPushButton::clicked, this, [this, n] { Q_EMIT seek_round_pressed(n, "buy"); });
    _scrubber_row->addWidget(b);
  }
  _scrubber_row->addStretch(1);
}

// Out-of-range values are clamped, so -1 becomes 0. Unlike a click on the button this emits no
// speed_changed, so the caller applies the speed itself.
void ReplayControlsUI::set_speed_index(int index) {
  _speed_index = std::clamp(index, 0, static_cast<int>(SPEEDS.size()) - 1);
  refresh_speed();
}

// The button names what a press will do, not the current state.
void ReplayControlsUI::set_paused(bool paused) {
  _play->setText(paused ? t("ui.replay.play", "Play") : t("ui.replay.pause", "Pause"));
}

void ReplayControlsUI::show_ended() {
  _end_title->setText(t("ui.replay.ended", "Replay over"));
  _restart->setText(t("ui.replay.restart", "Watch again"));
  // Needed because show_ended_live() hides this button.
  _restart->show();
  _end_exit->setText(t("ui.replay.exit", "Leave replay"));
  _end->show();
  place();
}

void ReplayControlsUI::show_ended_live(bool back_to_friends, bool back_to_tournament) {
  _end_title->setText(t("ui.spectator.match_ended", "The match is over"));
  _restart->hide();
  // If both flags are set, the friends text wins.
  if (back_to_friends) _end_exit->setText(t("ui.friends.back_to_friends", "Back to friends"));
  else if (back_to_tournament) _end_exit->setText(t("ui.spectator.back_to_tournament", "Back to the tournament"));
  else _end_exit->setText(t("ui.spectator.back_to_lobby", "Back to the lobby"));
  _end->show();
  place();
}

void ReplayControlsUI::hide_ended() {
  _end->hide();
  // The open panel had removed the mask; unless it is cut again, the hidden panel's area would go
  // on taking the mouse.
  update_mask();
}

// isHidden() reads the panel's own flag, so the answer stays right while the whole layer is
// hidden, where isVisible() would be false.
bool ReplayControlsUI::ended_shown() const { return !_end->isHidden(); }

QString ReplayControlsUI::meta_text_shown() const { return _meta->text(); }

void ReplayControlsUI::set_shown(bool shown) {
  setVisible(shown);
  if (shown) {
    place();
    // Siblings created or raised since the last time would otherwise lie over the controls.
    raise();
  }
}

// Returns true only for a key it has used, so the others travel on. Auto-repeat is refused:
// holding an arrow makes one step, not a run of them.
bool ReplayControlsUI::handle_key(int key, bool auto_repeat) {
  if (isHidden() || auto_repeat) return false;
  switch (key) {
    case Qt::Key_Space: Q_EMIT play_pause_pressed(); return true;
    case Qt::Key_Left: Q_EMIT step_back_pressed(); return true;
    case Qt::Key_Right: Q_EMIT step_forward_pressed(); return true;
    case Qt::Key_BracketLeft: Q_EMIT prev_round_pressed(); return true;
    case Qt::Key_BracketRight: Q_EMIT next_round_pressed(); return true;
    case Qt::Key_Escape: Q_EMIT exit_pressed(); return true;
    default: return false;
  }
}

// One filter serves the parent, the key window and the widget to keep clear of. These can be the
// same object, so the tests are separate and not an else chain. Only a used key stops its event.
bool ReplayControlsUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  if (watched == _clear_of) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) place();
  }
  // Keys the focused widget did not take reach the window last.
  if (watched == _key_source && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (handle_key(key->key(), key->isAutoRepeat())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ReplayControlsUI::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // This is also how a parent's resize reaches the layout: eventFilter() sets the geometry, and
  // the change of size leads here.
  place();
}

// Watches one part at a time; null ends it. The part must not be the parent or the key window, as
// changing it later would remove the filter those two depend on.
void ReplayControlsUI::keep_clear_of(QWidget* part) {
  if (_clear_of == part) return;
  if (_clear_of) _clear_of->removeEventFilter(this);
  _clear_of = part;
  if (part) part->installEventFilter(this);
  place();
}

// right() is the last pixel inside a rectangle, hence the + 1. A part at x = 0 that is 100 wide
// has right() 99, so the text starts at 99 + 1 + 12 = 112, or at TOP_BAR_LEFT if that is larger.
int ReplayControlsUI::top_bar_left() const {
  constexpr int GAP = 12;
  if (!_clear_of || !_clear_of->isVisible()) return TOP_BAR_LEFT;
  // Goes through global coordinates because the part may have a different parent.
  const QRect local(mapFromGlobal(_clear_of->mapToGlobal(QPoint(0, 0))), _clear_of->size());
  // Only a part standing in the top bar's band and reaching past its start moves it.
  if (local.top() >= TOP_BAR_BOTTOM || local.bottom() < TOP_BAR_TOP || local.right() + GAP < TOP_BAR_LEFT)
    return TOP_BAR_LEFT;
  return std::max(TOP_BAR_LEFT, local.right() + 1 + GAP);
}

void ReplayControlsUI::set_insets(const QMargins& insets) {
  if (_insets == insets) return;
  _insets = insets;
  place();
}

void ReplayControlsUI::place() {
  // The bars keep inside the display's safe area; the end panel dims the whole screen.
  const QRect safe = rect().marginsRemoved(_insets);
  const int w = safe.width(), h = safe.height();
  // Both values are in the layer's coordinates, and the larger one clears the part as well as the
  // inset.
  const int left = std::max(top_bar_left(), safe.left() + TOP_BAR_LEFT);
  // On a very narrow layer the subtraction can go below zero, so the width stops at 0.
  _top->setGeometry(left, safe.top() + TOP_BAR_TOP, std::max(0, safe.right() + 1 - left - TOP_BAR_RIGHT),
                    TOP_BAR_BOTTOM - TOP_BAR_TOP);
  // Room from the start of the text to the left edge of the round banner, which is centred in the
  // safe area. With no left inset and w = 1000 that is 500 - ROUND_BANNER_HALF - left, but not
  // less than LINES_MIN_WIDTH.
  const int lines_width = std::max(LINES_MIN_WIDTH, safe.left() + w / 2 - ROUND_BANNER_HALF - left);
  for (QLabel* line : {_meta, _banner}) {
    // As wide as its text up to the width left of the banner; a longer line is cut there.
    const int padding = 2 * 8 + 10;  // the backing's padding and the label's own frame
    // A text 200 pixels wide asks for 200 + 26 = 226 and gets it if lines_width allows.
    const int natural = line->fontMetrics().horizontalAdvance(line->text()) + padding;
    const int width = std::max(1, std::min(natural, lines_width));
    line->setFixedWidth(width);
    line->setFixedHeight(line->fontMetrics().height() + 4 + 2);
  }
  // New fixed sizes only mark the layout as outdated. Activating it now moves the labels at once,
  // so update_mask() below reads their new geometry.
  if (QLayout* lines = _top->layout()) lines->activate();
  _bar->setGeometry(safe.left(), safe.top() + h - BAR_HEIGHT, w, BAR_HEIGHT);
  _end->setGeometry(rect());
  _end->raise();
  update_mask();
}

void ReplayControlsUI::update_mask() {
  // Only the bar, the text lines and the end panel take the pointer; the
  // rest of the match screen stays playable to the eye and the mouse.
  if (!_end->isHidden()) {
    // With the panel open the whole layer takes the pointer, which keeps clicks from the match
    // underneath.
    clearMask();
    return;
  }
  QRegion region(_bar->geometry());
  // A mask clips the painting as well as the mouse, so whatever should be seen has to be in the
  // region. The labels' geometry is relative to _top, so it is moved by _top's position: (0, 0) in
  // a _top at (12, 8) becomes (12, 8).
  region += _meta->geometry().translated(_top->pos());
  // A hidden label keeps its old geometry, which would leave a dead patch over the match.
  if (!_banner->isHidden()) region += _banner->geometry().translated(_top->pos());
  setMask(region);
}

