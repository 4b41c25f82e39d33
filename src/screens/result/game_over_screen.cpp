/*
 * Shows how a match ended: place, rating, account progress, final board, best unit, statistics and
 * the ways out. build creates the widgets once, show_screen fills them from the match, account and
 * royale sources, relayout places them by hand, and roll_in animates the entrance. Answers that
 * come later, such as rating changes or account progress, refill their own block and run relayout
 * again. The match configuration is kept in _again_config, which decides several blocks and is
 * what a new match is started with, so it has to be set before they are filled.
 */
#include "screens/result/game_over_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/frame_timer.h"
#include "screens/result/account_progress_view.h"
#include "screens/result/results_layout.h"
#include "screens/theme/frame_pacer.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/frame_clock.h"
#include "services/app/ranked_manager.h"
#include "services/match/match_stats.h"

// A flat cover in the screen's background colour, laid over the content. set_veil writes its alpha
// directly and sees to hiding and repainting it.
class ResultsVeil : public QWidget {
 public:
  explicit ResultsVeil(QWidget* parent) : QWidget(parent) {
    setObjectName("ResultsVeil");
    // Pointer events go to what lies beneath, even while the cover is still fading.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  double alpha = 0.0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (alpha <= 0.0) return;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.02f, 0.016f, 0.02f, float(std::min(1.0, alpha))));
  }
};

namespace {

// Accents for a won and a lost match: relayout gives them to the place numeral, and the cold one
// also to the title of a defeat.
const QColor CHAMPAGNE = QColor::fromRgbF(0.96f, 0.89f, 0.74f);
const QColor COLD = QColor::fromRgbF(0.72f, 0.78f, 0.86f);

QString upper(const QString& s) { return s.toUpper(); }

// The translation gets n as a separate count, which picks the plural form. The fallback has no
// such argument, so n is added to a copy of the parameters under its own name.
QString plural(const std::string& key, int64_t n, const std::string& fallback, const QObject* from,
               const Dict& params = Dict::object()) {
  const I18nManager* i18n = ContentScope::of(from).i18n;
  if (i18n && i18n->has_key(key)) return QString::fromStdString(i18n->plural(key, n, params));
  Dict with_n = params.is_object() ? params : Dict::object();
  with_n["n"] = n;
  return QString::fromStdString(I18nManager::format(fallback, with_n));
}

QLabel* label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Spacing is a percentage of the pixel size: 15 px at 20 gives 3.0 px between letters, and 280 px
// at -2 draws them 5.6 px closer. The font is set beside the sheet because relayout measures the
// numeral through font().
void text_style(QLabel* l, int px, int weight, const QColor& colour, bool italic = false, double spacing = 0.0) {
  // A style sheet, so the theme's own label rules do not override the look.
  QFont f = l->font();
  f.setPixelSize(std::max(1, px));
  f.setWeight(QFont::Weight(weight));
  f.setItalic(italic);
  l->setFont(f);
  l->setStyleSheet(QString("QLabel { color: rgba(%1,%2,%3,%4); font-size: %5px; font-weight: %6; font-style: %7; "
                           "letter-spacing: %8px; background: transparent; }")
                       .arg(colour.red())
                       .arg(colour.green())
                       .arg(colour.blue())
                       .arg(colour.alphaF(), 0, 'f', 2)
                       .arg(std::max(1, px))
                       .arg(weight)
                       .arg(italic ? "italic" : "normal")
                       .arg(px * spacing / 100.0, 0, 'f', 1));
}

QString button_sheet(bool primary, int px) {
  // The block is left open here; each branch below adds its colours, closes it and appends its own
  // hover rule.
  const QString base = QString("QPushButton { font-size: %1px; font-weight: 800; letter-spacing: 1px; border-radius: 6px; "
                               "padding: 0 14px; ")
                           .arg(px);
  if (primary)
    return base + "background: #e7b65c; color: #1d1206; border: 1px solid #f6dc9c; } QPushButton:hover { background: #f6dc9c; }";
  return base + "background: transparent; color: #f3ead9; border: 1px solid rgba(255,230,190,90); } "
                "QPushButton:hover { background: rgba(255,240,210,30); }";
}

}  // namespace

GameOverScreen::GameOverScreen(QWidget* parent, FrameClock* clock)
    : QWidget(parent), _clock(clock ? clock : FrameClock::of(parent)) {
  setObjectName(NODE_NAME);
  // Its layer, where overlays that keep raising themselves (the coach) read it and stay below.
  setProperty("layer", LAYER_INDEX);
  // Its timers run on the clock it was handed.
  if (clock) clock->attach_to(this);
  setAttribute(Qt::WA_NoMousePropagation);
  // The parent's resize events arrive in eventFilter, which keeps this screen as large as the
  // parent.
  if (parent) parent->installEventFilter(this);
  hide();
}

bool GameOverScreen::eventFilter(QObject* watched, QEvent* event) {
  // The screen covers its parent whatever size the window takes.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The resize is only observed: the parent still gets the event.
  return QWidget::eventFilter(watched, event);
}

void GameOverScreen::build() {
  // Built on first use, and later calls do nothing, so every entry that touches the widgets can
  // call it first. Until then the widget pointers must not be used.
  if (_built) return;
  _built = true;
  _content = new QWidget(this);
  _content->setObjectName("ResultsContent");
  // The content fades in under a veil of the screen's own dark: an opacity
  // effect would hide the theme's text shadows, which are effects too.
  _veil = new ResultsVeil(this);
  _top_bar = new QWidget(this);
  _bottom_bar = new QWidget(this);
  // A plain widget paints no background of its own, so the bars are filled through their palette.
  for (QWidget* bar : {_top_bar, _bottom_bar}) {
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, Qt::black);
    bar->setPalette(pal);
  }

  _left = new QWidget(_content);
  _left_layout = new QVBoxLayout(_left);
  _left_layout->setContentsMargins(0, 0, 0, 0);
  _numeral_box = new QWidget(_left);
  _numeral_box->setObjectName("PlaceNumeralBox");
  auto* place_row = new QHBoxLayout(_numeral_box);
  place_row->setContentsMargins(0, 0, 0, 0);
  _numeral = label(_numeral_box, "PlaceNumeral");
  _suffix = label(_numeral_box, "PlaceSuffix");
  place_row->addWidget(_numeral, 0, Qt::AlignVCenter);
  place_row->addWidget(_suffix, 0, Qt::AlignBottom);
  place_row->addStretch();
  _left_layout->addWidget(_numeral_box);
  _title = label(_left, "Title");
  _left_layout->addWidget(_title);
  _match_line = label(_left, "PlaceLabel");
  _left_layout->addWidget(_match_line);
  _epilogue = label(_left, "Epilogue");
  _epilogue->setWordWrap(true);
  _epilogue->hide();
  _left_layout->addWidget(_epilogue);
  // Made without label(), which forces plain text: the report is coloured markup from
  // story_report_html, which escapes the texts it puts in.
  _story_report = new QLabel(_left);
  _story_report->setObjectName("StoryReport");
  _story_report->setTextFormat(Qt::RichText);
  _story_report->setWordWrap(true);
  _story_report->setMinimumWidth(STORY_REPORT_MIN_WIDTH);
  _story_report->setStyleSheet("QLabel { background: transparent; }");
  _story_report->hide();
  _left_layout->addWidget(_story_report);

  _rating_box = new QWidget(_left);
  _rating_box->setObjectName("RatingBox");
  auto* rating = new QVBoxLayout(_rating_box);
  rating->setContentsMargins(0, 0, 0, 0);
  _rating_eyebrow = label(_rating_box, "RatingEyebrow");
  rating->addWidget(_rating_eyebrow);
  auto* rating_row = new QHBoxLayout;
  _rating_value = label(_rating_box, "RatingValue");
  _rating_was = label(_rating_box, "RatingWas");
  _rating_delta = label(_rating_box, "RatingDelta");
  rating_row->addWidget(_rating_value);
  rating_row->addWidget(_rating_was);
  rating_row->addWidget(_rating_delta);
  rating_row->addStretch();
  rating->addLayout(rating_row);
  _league_row = new QWidget(_rating_box);
  _league_row->setObjectName("LeagueRow");
  auto* league = new QHBoxLayout(_league_row);
  league->setContentsMargins(0, 0, 0, 0);
  _league_icon = label(_league_row, "LeagueIcon");
  _league_bar = new ResultsBar("LeagueBar", _league_row);
  _league_text = label(_league_row, "LeagueText");
  league->addWidget(_league_icon, 0, Qt::AlignVCenter);
  auto* league_col = new QVBoxLayout;
  league_col->addWidget(_league_text);
  league_col->addWidget(_league_bar);
  league->addLayout(league_col, 1);
  rating->addWidget(_league_row);
  _rating_label = label(_rating_box, "RatingLabel");
  _rating_label->setWordWrap(true);
  rating->addWidget(_rating_label);
  _rating_wait = new FrameTimer(RATING_WAIT_SEC, this);
  // Running out only changes the message. Changes that arrive later still replace it, because
  // apply_rating_changes clears the label first.
  connect(_rating_wait, &FrameTimer::timeout, this, [this] {
    _rating_label->setText(card_t(this, "ui.game_over.rating_timeout", "The rating could not be updated now"));
    relayout();
  });
  _left_layout->addWidget(_rating_box);
  _progress = new AccountProgressView(_left, _clock);
  _left_layout->addWidget(_progress);

  _board_eyebrow = label(_left, "BoardEyebrow");
  _left_layout->addWidget(_board_eyebrow);
  _board_row = new QWidget(_left);
  _board_row->setObjectName("FinalBoard");
  auto* board = new QHBoxLayout(_board_row);
  board->setContentsMargins(0, 0, 0, 0);
  // Aligned left, so a few cards stand together instead of being spread over the column.
  _left_layout->addWidget(_board_row, 0, Qt::AlignLeft);
  _left_layout->addStretch();

  _right = new QWidget(_content);
  _right_layout = new QVBoxLayout(_right);
  _right_layout->setContentsMargins(0, 0, 0, 0);
  _best_eyebrow = label(_right, "BestEyebrow");
  _right_layout->addWidget(_best_eyebrow);
  // Has no layout: relayout gives the holder and the card inside it the same size.
  _best_holder = new QWidget(_right);
  _best_holder->setObjectName("BestCardHolder");
  _right_layout->addWidget(_best_holder, 0, Qt::AlignLeft);
  _best_line = label(_right, "BestLine");
  _best_line->setWordWrap(true);
  _right_layout->addWidget(_best_line);
  _summary_eyebrow = label(_right, "SummaryEyebrow");
  _right_layout->addWidget(_summary_eyebrow);
  _summary = new QWidget(_right);
  _summary->setObjectName("Summary");
  _summary_grid = new QGridLayout(_summary);
  _summary_grid->setContentsMargins(0, 0, 0, 0);
  // Two rows of three: index 4 lands in row 1, column 1. The values and captions are stored in
  // this order, and the arrays in fill_summary must match it.
  for (int i = 0; i < 6; ++i) {
    auto* cell = new QWidget(_summary);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    QLabel* value = label(cell, "SummaryValue");
    QLabel* caption = label(cell, "SummaryCaption");
    caption->setWordWrap(true);
    v->addWidget(value);
    v->addWidget(caption);
    _summary_values.push_back(value);
    _summary_captions.push_back(caption);
    _summary_grid->addWidget(cell, i / 3, i % 3);
  }
  _right_layout->addWidget(_summary);
  _right_layout->addStretch();

  // Children of the screen, not of the content, so the veil does not cover them during the
  // entrance.
  _menu_button = new QPushButton(this);
  _menu_button->setObjectName("BackToMainMenuButton");
  _watch_button = new QPushButton(this);
  _watch_button->setObjectName("WatchRemainingButton");
  _again_button = new QPushButton(this);
  _again_button->setObjectName("PlayAgainButton");
  _feedback_button = new QPushButton(_top_bar);
  _feedback_button->setObjectName("FeedbackButton");
  connect(_menu_button, &QPushButton::clicked, this, &GameOverScreen::on_back);
  connect(_again_button, &QPushButton::clicked, this, &GameOverScreen::on_again);
  connect(_watch_button, &QPushButton::clicked, this, [this] {
    if (!_royale) return;
    hide();
    // The screen may be destroyed while the remaining fights are shown, so the callback checks a
    // guarded pointer before bringing it back.
    QPointer<GameOverScreen> self(this);
    _royale->watch_remaining([self] {
      if (!self) return;
      self->show();
      self->raise();
    });
  });
  connect(_feedback_button, &QPushButton::clicked, this, [this] {
    if (_reports) _reports->open_feedback(this, "result");
  });
}

// ------------------------------------------------------------------ showing

void GameOverScreen::set_epilogue(const QString& text) {
  // The text can be set before the results are first shown, so the widgets may have to be made
  // here. An empty text hides the line and gives its room back.
  build();
  _epilogue->setText(text);
  _epilogue->setVisible(!text.isEmpty());
  relayout();
}

void GameOverScreen::show_screen(bool is_victory) {
  build();
  _victory = is_victory;
  MatchStats* stats = _results ? _results->stats() : nullptr;
  // Must precede the fills: fill_board and fill_best read the final board from these statistics.
  if (stats) stats->finish_with_board(_results->final_board());
  const Dict config = _results ? _results->match_config() : Dict::object();
  // Anything but an object becomes an empty one, for which can_play_again says no.
  _again_config = config.is_object() ? config : Dict::object();

  _title->setText(upper(is_victory ? card_t(this, "ui.result.victory", "Victory") : card_t(this, "ui.result.defeat", "Defeat")));
  _menu_button->setText(upper(dict_bool(config, "is_campaign_combat", false)
                                  ? card_t(this, "ui.campaign.continue_story", "Continue the story")
                                  : card_t(this, "ui.result.to_menu", "Menu")));
  _again_button->setText(upper(card_t(this, "ui.result.again", "Play again")));
  _watch_button->setText(upper(card_t(this, "ui.result.watch_remaining", "Watch the remaining fights")));
  _feedback_button->setText(card_t(this, "ui.feedback.button", "Report a problem"));
  // A replay offers no problem report, and neither does a screen without a report service.
  _feedback_button->setVisible(!dict_bool(config, "replay", false) && _reports != nullptr);

  fill_place();
  // The play-out line as it stands; later rounds and the finale follow (set_epilogue).
  if (_royale) {
    const QString line = QString::fromStdString(_royale->playout_line());
    _epilogue->setText(line);
    _epilogue->setVisible(!line.isEmpty());
  }
  fill_story_report();
  fill_buttons();
  fill_rating();
  // An empty answer hides the progress row; on_account_progress fills it when the numbers arrive.
  if (_progress) _progress->show_progress(_account ? _account->account_progress() : Dict::object());
  fill_board(stats);
  fill_best(stats);
  fill_summary(stats);
  if (parentWidget()) setGeometry(parentWidget()->rect());
  // A hovered card's lifted copy is drawn on the window above every screen;
  // it ends here rather than on the pointer's next move.
  if (QWidget* w = window())
    for (CardUI* card : w->findChildren<CardUI*>()) card->end_hover();
  // Shown before the layout pass, because relayout skips buttons that are not visible, and
  // children of a hidden screen never are.
  show();
  raise();
  // The results stand over the whole board: what moves on it stops.
  FramePacer::set_covers_below(this, true);
  relayout();
  QPointer<GameOverScreen> self(this);
  // A second pass on the next turn of the event loop, when the new texts and styles may have
  // changed the size hints.
  QTimer::singleShot(0, this, [self] {
    if (self) self->relayout();
  });
  // Last, since it starts from the filled and placed widgets and calls relayout itself while the
  // bars move.
  roll_in();
}

// Place and number of seats. A zero place means there is none to show, as in story and campaign
// fights; fill_place then hides the numeral.
std::pair<int, int> GameOverScreen::duel_place(const Dict& config, bool victory) {
  if (dict_bool(config, "story_battle", false) || dict_bool(config, "is_campaign_combat", false)) return {0, 0};
  return {victory ? 1 : 2, 2};
}

void GameOverScreen::fill_place() {
  std::pair<int, int> place = _royale ? _royale->royale_place(_victory) : std::pair<int, int>{0, 0};
  // A royale without a place for this player falls back to the duel rule, which replaces the
  // number of seats as well.
  if (place.first <= 0) place = duel_place(_again_config, _victory);
  const bool shown = place.first > 0;
  _numeral_box->setVisible(shown);
  _numeral->setText(QString::number(place.first));
  _suffix->setText(card_t(this, "ui.result.place_suffix", "place"));
  fill_match_line(place.second);
}

void GameOverScreen::fill_match_line(int seats) {
  QStringList parts;
  // A duel does not name its size: with 8 seats, 12 rounds and 21 minutes the fallback texts give
  // "of 8 heroes · 12 rounds · 21 min", with 2 seats the line starts at the rounds.
  if (seats > 2) parts << plural("ui.result.of_heroes", seats, "of {n} heroes", this);
  if (MatchStats* stats = _results ? _results->stats() : nullptr) {
    // Two sources count the rounds, and the higher count is shown; at zero the part is left out.
    const int rounds = std::max(stats->rounds, _results->match_round());
    if (rounds > 0) parts << plural("ui.result.rounds", rounds, "{n} rounds", this);
    parts << plural("ui.result.minutes", stats->minutes(), "{n} min", this);
  }
  _match_line->setText(parts.join(" · "));
  _match_line->setVisible(!parts.isEmpty());
}

void GameOverScreen::fill_rating() {
  const std::vector<Dict> changes = _results ? _results->rating_changes() : std::vector<Dict>{};
  // Cleared for each showing, so a detailed answer from an earlier one does not block
  // on_elo_updated.
  _changes_arrived = false;
  apply_rating_changes(changes);
}

void GameOverScreen::on_rating_changes(const std::vector<Dict>& changes) {
  // Changes can arrive before the screen has ever been shown. show_screen later reads them afresh
  // from the match source.
  build();
  apply_rating_changes(changes);
  if (isVisible()) relayout();
}

void GameOverScreen::on_account_progress(const Dict& progress) {
  // Dropped while hidden: show_screen asks the account for the progress itself when it opens.
  if (!isVisible() || !_progress) return;
  _progress->show_progress(progress);
  relayout();
  QPointer<GameOverScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->relayout();
  });
}

// The short form of the rating answer, with only the new number. It is used in ranked matches
// until the detailed changes arrive; after that it is ignored, so it cannot overwrite them.
void GameOverScreen::on_elo_updated(int new_elo) {
  if (!_built || !dict_bool(_again_config, "is_ranked", false) || _changes_arrived) return;
  // The answer is here, so the timeout message must not replace it.
  _rating_wait->stop();
  const Dict league = _account ? _account->league_of(new_elo) : Dict::object();
  const QString name = QString::fromStdString(dict_str(league, "label", ""));
  _rating_label->setText((name.isEmpty() ? QString() : name + QString::fromUtf8(" — ")) + QString::number(new_elo) +
                         " ELO");
  _rating_label->show();
  _rating_box->show();
  if (isVisible()) relayout();
}

// Gives the league's label alone when no next threshold is known. Otherwise it adds the next step
// and the progress: 0.5 becomes "50 %".
QString GameOverScreen::division_line(const Dict& league) const {
  const QString label = QString::fromStdString(dict_str(league, "label", ""));
  const int next_mmr = static_cast<int>(dict_int(league, "division_next_mmr", -1));
  if (next_mmr < 0) return label;
  const int division = static_cast<int>(dict_int(league, "division", 0));
  QString next;
  // Divisions count down, so the next after 3 is 2, taken from ROMAN[2]; the second test keeps the
  // index below 6. From division 1, or with no division, the next step is whatever league the
  // threshold itself falls in.
  if (division > 1 && division - 1 < 6) next = QString::fromLatin1(RankedManager::ROMAN[division - 1]);
  else if (_account) next = QString::fromStdString(dict_str(_account->league_of(next_mmr), "label", ""));
  const int pct = int(std::lround(100.0 * std::clamp(dict_double(league, "division_progress", 0.0), 0.0, 1.0)));
  return label + QString::fromUtf8(" → ") + next + QString::fromUtf8(" · ") + QString::number(pct) + " %";
}

void GameOverScreen::show_league(int before, int after) {
  // An earlier fill would keep writing to the bar that is set below.
  if (_league_fill) _league_fill->kill();
  const Dict now = _account ? _account->league_of(after) : Dict::object();
  _league_row->setVisible(!now.empty());
  if (now.empty()) return;
  // The account is known to exist here: without it the league above is empty and the method has
  // returned.
  const Dict was = _account->league_of(before);
  const QImage icon = _account->icon(dict_str(now, "icon", "icon_league_bronze"), 64);
  // Asked for at 64 and scaled smoothly to fit 32 by 32, keeping its proportions. With no image
  // the icon is hidden and the text moves up to the edge.
  _league_icon->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon).scaled(32, 32, Qt::KeepAspectRatio,
                                                                                      Qt::SmoothTransformation));
  _league_icon->setVisible(!icon.isNull());
  _league_text->setText(division_line(now));
  // A new division or league starts its bar empty.
  const bool same = dict_str(was, "label", "") == dict_str(now, "label", "");
  _league_bar->set_value(same ? dict_double(was, "division_progress", 0.0) : 0.0);
  const double target = dict_double(now, "division_progress", 0.0);
  if (!_clock) {
    _league_bar->set_value(target);
    return;
  }
  auto* fill = new Tween(this, _clock);
  // Same delay and length as the count in apply_rating_changes, so bar and number move together.
  fill->track([this] { return _league_bar->value(); }, [this](double v) { _league_bar->set_value(v); }, target, 1.2,
              Tween::Ease::CubicOut, 0.5);
  _league_fill = fill;
  fill->start();
}

// Three cases: no changes in an unranked match hide the box, no changes in a ranked one show a
// waiting message under a timer, and changes show the old rating counting up or down to the new
// one.
void GameOverScreen::apply_rating_changes(const std::vector<Dict>& changes) {
  const bool ranked = dict_bool(_again_config, "is_ranked", false);
  _rating_eyebrow->setText(upper(card_t(this, "ui.result.rating", "Rating")));
  // Stopped before anything is written, so a timeout from an earlier wait cannot replace the new
  // text.
  _rating_wait->stop();
  _rating_label->clear();
  _rating_box->setVisible(!changes.empty() || ranked);
  for (QLabel* l : {_rating_value, _rating_was, _rating_delta}) l->setVisible(!changes.empty());
  // Stays hidden unless show_league finds a league for the new rating.
  _league_row->hide();
  if (changes.empty()) {
    if (!ranked) return;
    // Ranked: the rating comes from the server; wait for it, but not forever.
    _rating_label->setText(card_t(this, "ui.game_over.updating_rating", "Updating ranked rating..."));
    _rating_wait->start();
    return;
  }
  _changes_arrived = true;
  // The server's ratings are held to what the game counts in: the change is their difference.
  auto rating = [&changes](const char* key) {
    // Only the first entry is shown. The early return above guarantees there is one.
    return static_cast<int>(dict::rounded_in(dict::get(changes.front(), key), -sat::LIMIT, sat::LIMIT).value_or(0));
  };
  const int before = rating("before");
  const int after = rating("after");
  _rating_was->setText(card_t(this, "ui.result.was", Dict{{"n", thousands(before).toStdString()}}, "was {n}"));
  // The subtraction saturates, so even two extreme ratings cannot overflow.
  const int delta = sat::sub(after, before);
  // From 1480 to 1505 gives "+25", and no change gives "+0". A negative number brings its own
  // minus, which relayout looks for when it colours the chip.
  _rating_delta->setText((delta >= 0 ? "+" : "") + QString::number(delta));
  _rating_value->setText(thousands(before));
  show_league(before, after);
  if (_count) _count->kill();
  if (!_clock) {
    _rating_value->setText(thousands(after));
    return;
  }
  auto* count = new Tween(this, _clock);
  // The getter and the setter share this value. It keeps the fraction between frames while the
  // label shows the rounded number, and lives as long as the closures do.
  auto value = std::make_shared<double>(before);
  count->track([value] { return *value; },
               [this, value](double v) {
                 *value = v;
                 _rating_value->setText(thousands(int(std::lround(v))));
               },
               after, 1.2, Tween::Ease::CubicOut, 0.5);
  _count = count;
  count->start();
}

// Returns null for a card the catalogue does not know, so callers must check. The widget belongs
// to the given parent.
CardUI* GameOverScreen::preview_card(const Dict& record, QWidget* parent) {
  const CardDatabase* db = ContentScope::of(parent).cards;
  CardPtr card = db ? db->get_card(dict_str(record, "card_id", dict_str(record, "id", ""))) : nullptr;
  if (!card) return nullptr;
  auto* widget = new CardUI(parent);
  widget->preview_mode = true;
  widget->hide_price = true;
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setup(card);
  // Judged by the catalogue's stats, not the record's: a base health of 120 turns the compact form
  // on.
  widget->compact_stats = std::max(card->base_attack, card->base_health) >= 100;
  Dict snapshot = Dict::object();
  // The record's attack and health replace the catalogue's, so a unit appears as it ended the
  // match; a bare card id shows the base numbers.
  snapshot["attack"] = dict_int(record, "attack", card->base_attack);
  snapshot["health"] = dict_int(record, "health", card->base_health);
  if (record.contains("stack_count")) snapshot["stack_count"] = dict_int(record, "stack_count", 1);
  widget->apply_combat_snapshot(snapshot);
  return widget;
}

void GameOverScreen::fill_board(MatchStats* stats) {
  // board_cards returns its own list, so deleting the widgets does not disturb the loop. Deleting
  // them also takes them out of the row's layout.
  for (CardUI* c : board_cards()) delete c;
  // Kept as a member because fill_best looks here for the best unit; this method has to run first.
  _board_records = stats ? stats->final_board : std::vector<Dict>{};
  _board_eyebrow->setText(upper(card_t(this, "ui.result.final_board", "Final board")));
  for (const Dict& record : _board_records) {
    if (CardUI* c = preview_card(record, _board_row)) _board_row->layout()->addWidget(c);
  }
}

void GameOverScreen::fill_best(MatchStats* stats) {
  delete _best_card;
  _best_card = nullptr;
  const std::string best = stats ? stats->best_card() : "";
  Dict record = Dict::object();
  if (!best.empty()) {
    // The first copy on the final board is taken, so the preview carries the stats it had grown
    // to.
    for (const Dict& r : _board_records)
      if (dict_str(r, "card_id", dict_str(r, "id", "")) == best) {
        record = r;
        break;
      }
    if (record.empty()) record = Dict{{"card_id", best}};  // sold or fallen: the catalogue card
    _best_card = preview_card(record, _best_holder);
  }
  _best_eyebrow->setText(upper(card_t(this, "ui.result.best_unit", "Best unit")));
  if (_best_card && stats) {
    // at() throws for a missing key, so this relies on best_card naming a card that has a tally.
    const MatchStats::CardTally& t = stats->by_card.at(best);
    QStringList parts;
    parts << card_t(this, "ui.result.damage_n", Dict{{"n", t.damage}}, "{n} damage");
    if (t.kills > 0) parts << plural("ui.result.kills", t.kills, "{n} kills", this);
    _best_line->setText(parts.join(" · "));
  }
}

void GameOverScreen::fill_summary(MatchStats* stats) {
  _summary_eyebrow->setText(upper(card_t(this, "ui.result.summary", "Summary")));
  // The old values may stay, since relayout hides the whole summary when there are no statistics.
  if (!stats) return;
  // Order matters: each value belongs to the caption and the cell with the same index. Seven
  // fights won and three lost read "7–3".
  const QString values[6] = {
      QString("%1–%2").arg(stats->fights_won).arg(stats->fights_lost), QString::number(stats->best_streak),
      QString::number(stats->damage_dealt),                            QString::number(stats->damage_taken),
      QString::number(stats->gold_spent), QString("%1 · %2").arg(stats->units_bought).arg(stats->rerolls)};
  const std::pair<const char*, const char*> captions[6] = {
      {"ui.result.stat.fights", "Fights"},     {"ui.result.stat.streak", "Best streak"},
      {"ui.result.stat.dealt", "Damage dealt"}, {"ui.result.stat.taken", "Damage taken"},
      {"ui.result.stat.gold", "Gold spent"},    {"ui.result.stat.bought", "Bought · rerolls"}};
  for (int i = 0; i < 6; ++i) {
    _summary_values[i]->setText(values[i]);
    _summary_captions[i]->setText(upper(card_t(this, captions[i].first, captions[i].second)));
  }
}

void GameOverScreen::refresh_buttons() {
  fill_buttons();
  // A button that has just appeared has no place yet, and the others move when one goes.
  relayout();
}

void GameOverScreen::fill_buttons() {
  // Needs the exits too, because on_again starts the new match through them.
  const bool again = can_play_again(_again_config) && _exits;
  _again_button->setVisible(again);
  // Watching the remaining fights: a lost royale whose fight log is not empty.
  _watch_button->setVisible(!_victory && _royale && _royale->can_watch_remaining());
  // The menu button is the highlighted one only when playing again is not offered. relayout reads
  // this property to choose its style.
  _menu_button->setProperty("primary", !again);
}

// Only a configuration with a mode can be repeated. One flagged as online, campaign, tutorial or
// replay cannot, and neither can a tournament match.
bool GameOverScreen::can_play_again(const Dict& config) {
  if (!config.is_object() || config.empty() || !config.contains("mode")) return false;
  for (const char* flag : {"online_server", "is_campaign_combat", "tutorial", "replay", "story_battle"}) {
    if (!dict_bool(config, flag, false)) continue;
    // A story battle is the exception: it can be repeated when it names a trial. The flag stands
    // last in the list, so the others have already been ruled out.
    if (std::string(flag) == "story_battle")
      return !dict_str(config, "trial", "").empty() && !dict_bool(config, "is_campaign_combat", false);
    return false;
  }
  return dict_str(config, "tournament_id", "").empty();
}

QString GameOverScreen::thousands(int value) {
  // Widened before taking the absolute value, because the lowest int has no positive counterpart.
  const QString digits = QString::number(std::abs(static_cast<long long>(value)));
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    // A space goes in wherever a multiple of three digits remains: 1234567 becomes "1 234 567",
    // and 999 stays as it is.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// ------------------------------------------------------------------ layout

void GameOverScreen::relayout() {
  // Runs on every resize, on every frame of the bars' entrance and after each late answer, so it
  // derives all sizes anew and never builds on the previous pass. Before build, or in a window
  // under 64 pixels, there is nothing to place.
  if (!_built || width() < 64 || height() < 64) return;
  const ResultsLayout L(size());
  const double k = L.k;
  auto fs = [k](double d, int m) { return ResultsLayout::fs(d, m, k); };
  const QColor accent = _victory ? CHAMPAGNE : COLD;
  const QColor dim_gold = UITokens::GOLD_DIM;

  // The offset runs from 1, bars wholly outside, to 0, bars in place. With a 60-pixel bar and 0.5,
  // both stand 30 pixels out. The content does not depend on it, so only the bars slide.
  const int bar_shift = int(std::lround(_bar_offset * L.bar_h));
  _top_bar->setGeometry(0, -bar_shift, width(), L.bar_h);
  _bottom_bar->setGeometry(0, height() - L.bar_h + bar_shift, width(), L.bar_h);
  _content->setGeometry(0, L.bar_h, width(), height() - 2 * L.bar_h);
  _veil->setGeometry(_content->geometry());

  const int numeral_px = int(std::lround(fs(280, 110) * _numeral_scale));
  text_style(_numeral, numeral_px, 300, accent, false, -2.0);
  text_style(_suffix, fs(58, 26), 400, UITokens::TEXT_PRIMARY);
  // Capped at 0.8 of the pixel size, so the font's blank space above and below the digits does not
  // push the column down: a 280 px numeral takes at most 224.
  _numeral_box->setFixedHeight(std::min(QFontMetrics(_numeral->font()).height(), int(0.8 * numeral_px)));
  text_style(_title, fs(15, 12), 700, _victory ? dim_gold : COLD, false, 20);
  text_style(_match_line, fs(14, 11), 500, UITokens::TEXT_MUTED);
  text_style(_epilogue, fs(22, 14), 400, UITokens::GOLD);
  for (QLabel* e : {_rating_eyebrow, _board_eyebrow, _best_eyebrow, _summary_eyebrow}) text_style(e, fs(11, 10), 700, dim_gold, false, 20);
  text_style(_rating_value, fs(56, 26), 400, UITokens::TEXT_PRIMARY);
  text_style(_rating_was, fs(15, 11), 500, UITokens::TEXT_MUTED);
  text_style(_rating_label, fs(12, 10), 500, UITokens::TEXT_SECONDARY);
  text_style(_rating_delta, fs(15, 11), 800, UITokens::GOLD_INK);
  text_style(_league_text, fs(13, 10), 600, UITokens::TEXT_SECONDARY);
  _progress->restyle(k);
  // Swaps the background inside the sheet text_style has just written. It has to follow that call,
  // and it depends on the exact wording there: if that text changes, the chip loses its colour.
  _rating_delta->setStyleSheet(_rating_delta->styleSheet().replace(
      "background: transparent;", QString("background: %1; border-radius: 10px; padding: 3px 12px;")
                                      .arg(_rating_delta->text().startsWith('-') ? UITokens::DANGER.name()
                                                                                 : UITokens::GOLD.name())));
  text_style(_best_line, fs(24, 14), 400, QColor::fromRgbF(0.953f, 0.918f, 0.851f, 0.74f), true);
  for (QLabel* v : _summary_values) text_style(v, fs(26, 16), 500, UITokens::TEXT_PRIMARY);
  for (QLabel* c : _summary_captions) text_style(c, fs(10, 9), 700, UITokens::TEXT_MUTED);
  _left_layout->setSpacing(fs(18, 8));
  _right_layout->setSpacing(fs(18, 8));
  _summary_grid->setHorizontalSpacing(fs(34, 16));
  _summary_grid->setVerticalSpacing(fs(12, 6));

  // Buttons: a row at the bottom right, feedback in the top bar.
  const bool primary_menu = _menu_button->property("primary").toBool();
  _again_button->setStyleSheet(button_sheet(true, fs(14, 12)));
  _watch_button->setStyleSheet(button_sheet(true, fs(14, 12)));
  _menu_button->setStyleSheet(button_sheet(primary_menu, fs(14, 12)));
  _feedback_button->setStyleSheet(button_sheet(false, fs(13, 11)));
  // Buttons are placed from the right edge leftwards, x being the left end of the last one. Hidden
  // ones take no room; the menu button is placed even while the screen is hidden.
  int x = width() - int(0.65 * L.margin);
  const int button_y = height() - L.bar_h - fs(34, 14) - L.button_h;
  for (QPushButton* b : {_again_button, _watch_button, _menu_button}) {
    if (!b->isVisible() && b != _menu_button) continue;
    // Never narrower than its text, which a longer translation would clip.
    const int w = std::max(b == _again_button ? L.again_w : L.button_w, b->sizeHint().width());
    x -= w;
    b->setGeometry(x, button_y, w, L.button_h);
    x -= L.button_gap;
    b->raise();
  }
  const int fb_w = std::max(_feedback_button->sizeHint().width(), fs(160, 120));
  // At least as high as its text needs, but 4 pixels less than the bar, so 2 stay free above and
  // below.
  const int fb_h = std::min(L.bar_h - 4, std::max(_feedback_button->sizeHint().height(), fs(40, 28)));
  _feedback_button->setGeometry(width() - fs(20, 10) - fb_w, (L.bar_h - fb_h) / 2, fb_w, fb_h);

  // Final board and best unit only in the wide layout.
  const bool has_board = !board_cards().empty();
  auto* board_layout = static_cast<QHBoxLayout*>(_board_row->layout());
  board_layout->setSpacing(fs(10, 4));
  QSize card = L.board_card;
  // Set back to full size on every pass, because the overflow handling below may have shrunk or
  // hidden the best unit last time.
  _best_holder->setFixedSize(L.best_card);
  if (_best_card) _best_card->setFixedSize(L.best_card);
  const bool best = L.is_wide && _best_card;
  _best_eyebrow->setVisible(best);
  _best_holder->setVisible(best);
  _best_line->setVisible(best);
  MatchStats* stats = _results ? _results->stats() : nullptr;
  _summary_eyebrow->setVisible(stats);
  _summary->setVisible(stats);

  const int top = fs(20, 8);
  const int left_x = L.margin;
  int right_w = std::max(_right->sizeHint().width(), best ? L.best_card.width() : 0);
  int right_x = width() - int(0.65 * L.margin) - right_w - int(60 * k);
  const int content_h = _content->height();
  // The columns end above the button row (in the content's coordinates).
  const int buttons_top = button_y - L.bar_h - fs(16, 8);
  // The story report needs its width beside the right column, else the columns stack.
  const bool report_fits = _story_report->isHidden() || right_x - L.margin - int(28 * k) >= STORY_REPORT_MIN_WIDTH;
  if (L.is_wide && report_fits) {
    const int room = right_x - L.margin - int(28 * k);
    const int count = int(board_cards().size());
    // One factor for width and height, so the row fits the room and the cards keep their
    // proportions.
    const double fit = ResultsLayout::board_fit(count, card.width(), board_layout->spacing(), room);
    card = QSize(int(card.width() * fit), int(card.height() * fit));
    for (CardUI* c : board_cards()) c->setFixedSize(card);
    _board_row->setVisible(has_board);
    _board_eyebrow->setVisible(has_board);
    // The width is fixed before measuring, since wrapped labels only know their height for a given
    // width. activate then makes the size hint current.
    _left->setFixedWidth(std::max(100, room));
    _left_layout->activate();
    // By how many pixels the left column would run into the buttons; the board is what gives way.
    const int over = top + _left->sizeHint().height() - buttons_top;
    if (has_board && over > 0) {
      const int h = L.board_height_after_overflow(card.height(), over);
      if (h <= 0) {
        _board_row->hide();
        _board_eyebrow->hide();
      } else {
        // The width follows the new height: a card of 100 by 140 cut to 70 high becomes 50 wide.
        const QSize scaled(int(card.width() * double(h) / card.height()), h);
        for (CardUI* c : board_cards()) c->setFixedSize(scaled);
      }
    }
    // A tall window (a phone held upright) would leave the blocks at the
    // top with the lower half empty: the columns are centred together in the
    // room above the buttons.
    _left_layout->activate();
    _right_layout->activate();
    const int right_top = fs(40, 12);
    const int left_h = _left->sizeHint().height();
    int right_h = _right->sizeHint().height();
    // The best unit gives way first, so the statistics stay clear of the buttons.
    const int right_over = right_top + right_h - buttons_top;
    if (best && right_over > 0) {
      const int h = L.best_card.height() - right_over;
      // Below 45 percent of its scaled design height the card is dropped together with its heading
      // and line. Above that it shrinks by just the overflow: 300 high and 80 over leaves 220.
      if (h < 0.45 * ResultsLayout::BEST_CARD_H * k) {
        for (QWidget* w : {static_cast<QWidget*>(_best_eyebrow), _best_holder, static_cast<QWidget*>(_best_line)}) w->hide();
      } else {
        const QSize scaled(int(L.best_card.width() * double(h) / L.best_card.height()), h);
        _best_holder->setFixedSize(scaled);
        if (_best_card) _best_card->setFixedSize(scaled);
      }
      _right_layout->activate();
      right_h = _right->sizeHint().height();
    }
    const int block_h = std::max(top + left_h, right_top + right_h);
    const int room_h = button_y - L.bar_h - fs(16, 8);
    // Half the spare height goes above the taller column: 700 of room for a 500 block moves both
    // down by 100. A block too high for the room starts at the top.
    const int drop = std::max(0, (room_h - block_h) / 2);
    _left->setGeometry(left_x, top + drop, std::max(100, room), content_h - top - drop);
    _right->setGeometry(right_x, right_top + drop, right_w, content_h - right_top - drop);
  } else {
    // One column: the right block goes below the left one and the board is hidden. When a wide
    // window lands here because of the story report, the best unit stays visible.
    _board_row->hide();
    _board_eyebrow->hide();
    const int w = width() - 2 * L.margin;
    _left->setFixedWidth(std::max(100, w));
    _left_layout->activate();
    const int left_h = _left->sizeHint().height();
    _right_layout->activate();
    const int block_h = top + left_h + fs(16, 8) + _right->sizeHint().height();
    const int drop = std::max(0, (button_y - L.bar_h - fs(16, 8) - block_h) / 2);
    _left->setGeometry(left_x, top + drop, std::max(100, w), left_h);
    _right->setGeometry(left_x, top + drop + left_h + fs(16, 8), std::max(100, w),
                        std::max(0, content_h - top - drop - left_h - fs(16, 8)));
  }
  // The order is the stacking: veil over content, bars over veil, buttons on top. The feedback
  // button is a child of the top bar and rises with it.
  _veil->raise();
  _top_bar->raise();
  _bottom_bar->raise();
  for (QPushButton* b : {_again_button, _watch_button, _menu_button}) b->raise();
}

void GameOverScreen::roll_in() {
  if (_roll) _roll->kill();
  // Without a clock nothing would move these values, so they go straight to their final state.
  if (!_clock) {
    _bar_offset = 0.0;
    _numeral_scale = 1.0;
    set_veil(0.0);
    relayout();
    return;
  }
  _bar_offset = 1.0;
  _numeral_scale = 1.08;
  set_veil(1.0);
  auto* tween = new Tween(this, _clock);
  // The bars slide in during the first half second, with a full layout pass for each step.
  tween->track([this] { return _bar_offset; },
               [this](double v) {
                 _bar_offset = v;
                 relayout();
               },
               0.0, 0.5, Tween::Ease::CubicOut);
  // Tracks the content's opacity, the inverse of the veil's alpha, so it rises from 0 to 1.
  tween->track([this] { return 1.0 - _veil->alpha; }, [this](double v) { set_veil(1.0 - v); }, 1.0, 0.6,
               Tween::Ease::Linear, 0.2);
  // Shrinks from 1.08 to 1 between 0.2 and 1.6 seconds, well after the bars have stopped. The
  // scale is kept in a member, so a resize midway lays the numeral out at its current size.
  tween->track([this] { return _numeral_scale; },
               [this](double v) {
                 _numeral_scale = v;
                 const int px = int(std::lround(ResultsLayout::fs(280, 110, ResultsLayout::scale_for(size())) * v));
                 QFont f = _numeral->font();
                 f.setPixelSize(std::max(1, px));
                 _numeral->setFont(f);
               },
               1.0, 1.4, Tween::Ease::CubicOut, 0.2);
  _roll = tween;
  tween->start();
}

bool GameOverScreen::waiting_for_rating() const { return _rating_wait && _rating_wait->active(); }

double GameOverScreen::content_opacity() const { return _veil ? 1.0 - _veil->alpha : 0.0; }

void GameOverScreen::set_veil(double alpha) {
  _veil->alpha = alpha;
  // Hidden once it is clear, so a cover nobody can see is not painted. The veil exists only after
  // build.
  _veil->setVisible(alpha > 0.0);
  _veil->update();
}

// ------------------------------------------------------------------ actions

void GameOverScreen::on_back() {
  if (_exits) _exits->back_to_menu();
}

// Leaving may destroy this screen, so everything needed afterwards is copied into locals first and
// no member is touched after back_to_menu.
void GameOverScreen::on_again() {
  const Dict config = _again_config;  // a copy: the screen goes with the match
  ResultExits* exits = _exits;  // the program's: it outlives the screen, which goes with the match
  // The timer hangs on the window. Bound to this screen, it would be cancelled when the screen is
  // destroyed, and the new match would never start.
  QObject* context = parentWidget() && parentWidget()->window() ? parentWidget()->window() : nullptr;
  if (!exits) return;
  exits->back_to_menu();
  // The new match starts once the old one has been torn down.
  if (context) QTimer::singleShot(0, context, [exits, config] { exits->start_match(config); });
  else exits->start_match(config);
}

// ------------------------------------------------------------------ painting and input

void GameOverScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0.02f, 0.016f, 0.02f, 0.97f));
  const QColor glow = _victory ? QColor::fromRgbF(0.55f, 0.36f, 0.12f, 0.42f) : QColor::fromRgbF(0.25f, 0.32f, 0.42f, 0.34f);
  const QPointF from(width() * 0.18, height() * 0.30);
  const QPointF to(width() * 0.95, height() * 0.95);
  // The glow is centred in the upper left and reaches to a point near the lower right corner. In a
  // window of 1000 by 1000 it runs from (180, 300) to (950, 950), a radius of about 1008.
  QRadialGradient g(from, QLineF(from, to).length());
  QColor mid = glow;
  mid.setAlphaF(glow.alphaF() * 0.35f);
  QColor end = glow;
  // Ends in the same hue without opacity rather than in black, so the rim fades out.
  end.setAlphaF(0);
  g.setColorAt(0, glow);
  g.setColorAt(0.55, mid);
  g.setColorAt(1, end);
  p.fillRect(rect(), g);
}

void GameOverScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Takes every press that no button used, so a click on the results never reaches the match board
// below.
void GameOverScreen::mousePressEvent(QMouseEvent* event) { event->accept(); }

// ------------------------------------------------------------------ test access

Dict MatchResultSource::story_report() const { return Dict::object(); }

QString GameOverScreen::story_report_html(const Dict& report, const QString& fallen_line) {
  const Dict& lines = dict::get(report, "lines");
  const Dict& fallen = dict::get(report, "fallen");
  const bool any_line = lines.is_array() && !lines.empty();
  const bool any_fallen = fallen.is_array() && !fallen.empty();
  // An empty result tells fill_story_report to hide the label.
  if (!any_line && !any_fallen) return "";
  QStringList rows;
  for (const Dict& line : lines.is_array() ? lines : Dict::array()) {
    // An unknown or missing state gets the muted colour and no mark, the same as "info".
    const std::string state = dict_str(line, "state", "info");
    const char* colour = state == "done" ? "#73e680" : state == "failed" ? "#ff7366" : state == "pending" ? "#e8dcc0" : "#b0a890";
    const QString mark = state == "done" ? QStringLiteral("✓ ") : state == "failed" ? QStringLiteral("✗ ")
                         : state == "pending" ? QStringLiteral("• ") : QString();
    // The three values are put in by one arg call, so a "%1" inside a text is not taken for a
    // placeholder. Escaping keeps a "<" in the text from being read as markup.
    rows << QString("<span style=\"color:%1\">%2%3</span>")
                .arg(colour, mark, QString::fromStdString(dict_str(line, "text", "")).toHtmlEscaped());
  }
  if (any_fallen) rows << QString("<span style=\"color:#ff9a80\">%1</span>").arg(fallen_line.toHtmlEscaped());
  return rows.join("<br>");
}

void GameOverScreen::fill_story_report() {
  const Dict report = _results ? _results->story_report() : Dict::object();
  std::vector<std::string> names;
  const Dict& fallen = dict::get(report, "fallen");
  if (fallen.is_array())
    for (const Dict& name : fallen)
      if (name.is_string()) names.push_back(name.get<std::string>());
  QStringList joined;
  for (const std::string& name : names) joined << QString::fromStdString(name);
  const QString fallen_line =
      card_t(this, "ui.story_battle.fallen", Dict{{"names", joined.join(", ").toStdString()}}, "Fallen: {names}");
  const QString html = story_report_html(report, fallen_line);
  _story_report->setText(html);
  _story_report->setVisible(!html.isEmpty());
  QFont f = _story_report->font();
  // A fixed size: unlike the other texts, the report is not scaled with the window in relayout.
  f.setPixelSize(STORY_REPORT_PX);
  _story_report->setFont(f);
}

QString GameOverScreen::text_of(const char* name) const {
  // Names are not unique: the six summary values share one, and only a single match is returned.
  // An unknown name gives an empty text.
  auto* l = findChild<QLabel*>(name);
  return l ? l->text() : QString();
}

bool GameOverScreen::block_visible(const char* name) const {
  auto* w = findChild<QWidget*>(name);
  // Visibility relative to the screen: a block counts as visible if nothing between it and the
  // screen is hidden, even while the screen itself is not shown.
  return w && w->isVisibleTo(const_cast<GameOverScreen*>(this));
}

std::vector<CardUI*> GameOverScreen::board_cards() const {
  std::vector<CardUI*> out;
  if (!_board_row) return out;
  // The row's children include its layout object, which the cast filters out. Before build the
  // list is empty.
  for (QObject* o : _board_row->children())
    if (auto* c = qobject_cast<CardUI*>(o)) out.push_back(c);
  return out;
}
