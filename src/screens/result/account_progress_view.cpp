/*
 * Shows the experience and the reward-path steps a match gave, each as a box of labels around a
 * thin bar. show_progress reads the account service's dictionary, writes the starting texts and
 * fractions, then hands the path entry to show_path, where path_span turns step counts into bar
 * positions. With a frame clock each box runs on its own tween; without one the same closures are
 * applied at once, so both ways end in the same state. A new call kills the earlier tweens before
 * it resets the bars they write to.
 */
#include "screens/result/account_progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "screens/card/card_text.h"
#include "screens/result/results_layout.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/frame_clock.h"

namespace {

// Looks the translations up through the content scope of the given object. Without them, or
// without this key, the fallback text is formatted with n, so "+{n} steps" and 3 give "+3 steps".
QString plural(const std::string& key, int64_t n, const std::string& fallback, const QObject* from) {
  const I18nManager* i18n = ContentScope::of(from).i18n;
  if (i18n && i18n->has_key(key)) return QString::fromStdString(i18n->plural(key, n, Dict{{"n", n}}));
  return QString::fromStdString(I18nManager::format(fallback, Dict{{"n", n}}));
}

// Alpha is written as a fraction with two decimals: a colour at half opacity ends in 0.50.
QString css(const QColor& c) {
  return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 2);
}

// Replaces the label's whole sheet, so repeated calls do not pile up. The extra text lands inside
// the same block, after the transparent background, which is how chip() can override that
// background.
void label_style(QLabel* l, int px, int weight, const QColor& colour, const QString& extra = QString()) {
  l->setStyleSheet(QString("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; %4 }")
                       .arg(css(colour))
                       .arg(std::max(1, px))
                       .arg(weight)
                       .arg(extra));
}

// The positive chip: gold ink on gold.
QString chip() { return QString("background: %1; border-radius: 9px; padding: 2px 10px;").arg(UITokens::GOLD.name()); }

}  // namespace

// ------------------------------------------------------------------ bar

ResultsBar::ResultsBar(const char* name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  setFixedHeight(8);
  setMinimumWidth(120);
}

void ResultsBar::set_value(double v) {
  // Painting relies on this range; a value outside it would draw the fill past the track.
  _value = std::clamp(v, 0.0, 1.0);
  update();
}

void ResultsBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = r.height() / 2.0;
  QPainterPath track;
  track.addRoundedRect(r, radius, radius);
  p.fillPath(track, QColor(255, 240, 210, 28));
  // Zero must draw nothing: the minimum width below would otherwise leave a gold dot in an empty
  // bar.
  if (_value > 0.0) {
    QPainterPath fill;
    // Never narrower than it is high, so the rounded ends keep their shape. In a bar 120 by 8 the
    // inner rectangle is 119 by 7, and a value of 0.01 draws 7 pixels instead of 1.19.
    fill.addRoundedRect(QRectF(r.left(), r.top(), std::max(r.height(), r.width() * _value), r.height()), radius, radius);
    p.fillPath(fill, UITokens::GOLD);
  }
}

// ------------------------------------------------------------------ computations

AccountProgressView::PathSpan AccountProgressView::path_span(const Dict& path) {
  // With 10 steps per reward, going from 18 to 23 gives from 0.8, to 0.3, gained 5 and crossed.
  // Going from 17 to 20 with a reward is full: the count reads 10 / 10 and the bar stays at 1.0.
  PathSpan s;
  s.per = std::max<int>(1, static_cast<int>(dict_int(path, "step_per_reward", 10)));
  const int after = std::max<int>(0, static_cast<int>(dict_int(path, "steps", 0)));
  // A missing earlier count equals the new one, so nothing was gained. Held to at most the new
  // count, it also keeps the gain from going negative.
  const int before = std::clamp<int>(static_cast<int>(dict_int(path, "steps_before", after)), 0, after);
  s.crossed = after / s.per > before / s.per;
  const int into = after % s.per;
  // Landing exactly on a boundary counts as full only when a reward came with it; otherwise the
  // remainder of 0 shows as a fresh, empty stretch.
  s.full = s.crossed && into == 0 && dict_bool(path, "reward", false);
  s.into_before = before % s.per;
  s.into = s.full ? s.per : into;
  s.from = double(before % s.per) / s.per;
  s.to = s.full ? 1.0 : double(into) / s.per;
  s.gained = after - before;
  return s;
}

double AccountProgressView::account_ratio(int64_t into, int64_t need) {
  // A need of 0 with 5 points in gives 5 / 1, which is clamped to a full bar.
  return std::clamp(double(into) / double(std::max<int64_t>(1, need)), 0.0, 1.0);
}

QString AccountProgressView::account_parts_line(const Dict& parts, const QObject* texts) {
  std::vector<std::pair<std::string, int64_t>> kept;
  if (parts.is_array())
    for (const Dict& p : parts)
      if (p.is_object() && dict_int(p, "xp", 0) > 0) kept.emplace_back(dict_str(p, "key", ""), dict_int(p, "xp", 0));
  // A stable sort, so parts with equal experience keep the order they came in.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  QStringList out;
  for (const auto& [key, xp] : kept)
    out << card_t(texts, "ui.result.xp_part." + key, key) + " +" + QString::number(xp);
  return out.join(QString::fromUtf8(" · "));
}

// A quest without a text is named by its title, and without that by its id; one that has none of
// them is left out.
QString AccountProgressView::path_quests_line(const Dict& quests) {
  QStringList out;
  if (quests.is_array())
    for (const Dict& q : quests) {
      if (!q.is_object()) continue;
      const std::string text = dict_str(q, "text", dict_str(q, "title", dict_str(q, "id", "")));
      if (!text.empty()) out << QString::fromUtf8("✓ ") + QString::fromStdString(text);
    }
  return out.join(QString::fromUtf8(" · "));
}

// ------------------------------------------------------------------ widgets

QLabel* AccountProgressView::add_label(QWidget* box, const char* name) {
  auto* l = new QLabel(box);
  l->setObjectName(name);
  // Plain text, because a label would otherwise guess the format and could render markup found in
  // a text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

AccountProgressView::AccountProgressView(QWidget* parent, FrameClock* clock) : QWidget(parent), _clock(clock) {
  setObjectName(NODE_NAME);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  // Builds one box and writes the new widgets into the members passed by reference, so both boxes
  // share one structure. The last label is created unnamed, and the caller names it after the
  // call.
  auto make_box = [&](const char* name, QLabel*& eyebrow, QLabel*& gain, QLabel*& count, ResultsBar*& bar,
                      const char* bar_name, QLabel*& line, QLabel*& extra, const char* names[4]) {
    auto* box = new QWidget(this);
    box->setObjectName(name);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* head = new QHBoxLayout;
    eyebrow = add_label(box, names[0]);
    gain = add_label(box, names[1]);
    head->addWidget(eyebrow);
    head->addWidget(gain);
    head->addStretch();
    col->addLayout(head);
    count = add_label(box, names[2]);
    col->addWidget(count);
    bar = new ResultsBar(bar_name, box);
    col->addWidget(bar);
    line = add_label(box, names[3]);
    line->setWordWrap(true);
    col->addWidget(line);
    extra = add_label(box, "");
    col->addWidget(extra);
    // Equal stretch: the boxes share the width evenly, and when the path box is hidden the
    // experience box takes all of it.
    row->addWidget(box, 1);
    return box;
  };
  const char* xp_names[4] = {"XpEyebrow", "XpGain", "XpLevel", "XpParts"};
  _xp_box = make_box("XpBox", _xp_eyebrow, _xp_gain, _xp_level, _xp_bar, "XpBar", _xp_parts, _xp_level_up, xp_names);
  _xp_level_up->setObjectName("XpLevelUp");
  const char* path_names[4] = {"PathEyebrow", "PathGain", "PathCount", "PathQuests"};
  _path_box = make_box("PathBox", _path_eyebrow, _path_gain, _path_count, _path_bar, "PathBar", _path_quests,
                       _path_reward, path_names);
  _path_reward->setObjectName("PathReward");
  // Sizes at scale 1 until the owner calls restyle with its own scale.
  restyle(1.0);
  hide();
}

// The results screen calls this on every layout pass, so it only sets styles and bar heights and
// leaves texts, values and running tweens alone.
void AccountProgressView::restyle(double k) {
  auto fs = [k](double d, int m) { return ResultsLayout::fs(d, m, k); };
  for (QLabel* e : {_xp_eyebrow, _path_eyebrow}) label_style(e, fs(11, 10), 700, UITokens::GOLD_DIM, "letter-spacing: 2px;");
  for (QLabel* g : {_xp_gain, _path_gain}) label_style(g, fs(13, 10), 800, UITokens::GOLD_INK, chip());
  for (QLabel* c : {_xp_level, _path_count}) label_style(c, fs(18, 12), 600, UITokens::TEXT_PRIMARY);
  for (QLabel* l : {_xp_parts, _path_quests}) label_style(l, fs(12, 10), 500, UITokens::TEXT_SECONDARY);
  for (QLabel* l : {_xp_level_up, _path_reward}) label_style(l, fs(13, 10), 700, UITokens::GOLD);
  for (ResultsBar* b : {_xp_bar, _path_bar}) b->setFixedHeight(fs(8, 6));
}

void AccountProgressView::show_progress(const Dict& progress) {
  // A tween from an earlier answer would go on writing to the bars that are reset below.
  if (_xp_tween) _xp_tween->kill();
  if (_path_tween) _path_tween->kill();
  if (!progress.is_object() || progress.empty()) {
    hide();
    return;
  }
  show();
  _xp_box->show();
  // The server's numbers, held to what the game counts in: a gain is never below none.
  auto count = [&progress](const char* key, int64_t lo, int fallback) {
    return static_cast<int>(dict::whole_in(dict::get(progress, key), lo, sat::LIMIT).value_or(fallback));
  };
  const int level_before = count("level_before", -sat::LIMIT, 1);
  // Falls back to the level before, so an answer without a level never plays a level-up.
  const int level = count("level", -sat::LIMIT, level_before);
  const double from = account_ratio(dict_int(progress, "into_before", 0), dict_int(progress, "need_before", 1));
  const double to = account_ratio(dict_int(progress, "into", 0), dict_int(progress, "need", 1));
  _xp_eyebrow->setText(card_t(this, "ui.result.xp", "Account experience").toUpper());
  _xp_level->setText(card_t(this, "ui.result.xp_level", Dict{{"level", level_before}}, "Level {level}"));
  _xp_gain->setText(card_t(this, "ui.result.xp_gain", Dict{{"n", count("gained", 0, 0)}}, "+{n} XP"));
  _xp_parts->setText(account_parts_line(dict::get(progress, "parts"), this));
  _xp_parts->setVisible(!_xp_parts->text().isEmpty());
  _xp_level_up->setText(card_t(this, "ui.result.xp_level_up", Dict{{"level", level}}, "Level {level} reached!"));
  _xp_level_up->hide();
  _xp_bar->set_value(from);
  // Shared by the animated and the immediate way. It captures the level by value, because it may
  // run long after the dictionary is gone. The bar is emptied so that the last fill starts from
  // the new level's beginning.
  auto level_up = [this, level] {
    _xp_level->setText(card_t(this, "ui.result.xp_level", Dict{{"level", level}}, "Level {level}"));
    _xp_level_up->show();
    _xp_bar->set_value(0.0);
  };
  if (!_clock) {
    // Has to come before the final value, since level_up empties the bar.
    if (level > level_before) level_up();
    _xp_bar->set_value(to);
  } else {
    auto* tween = new Tween(this, _clock);
    auto get = [this] { return _xp_bar->value(); };
    auto set = [this](double v) { _xp_bar->set_value(v); };
    double at = 0.9;
    // With a level-up the bar fills up from 0.9 to 1.7 seconds, the level changes at 1.7, and the
    // rest fills until 2.7. Without one, a single fill runs from 0.9 to 1.9. Several levels at
    // once still play one run: from 3 to 6 the text jumps straight to 6.
    if (level > level_before) {
      tween->track(get, set, 1.0, 0.8, Tween::Ease::SineOut, at);
      at += 0.8;
      // A track with no getter and no length serves as a timed call. It is added ahead of the last
      // fill, which starts at the same moment and counts on an emptied bar.
      tween->track(nullptr, [level_up](double) { level_up(); }, 1.0, 0.0, Tween::Ease::Linear, at);
    }
    tween->track(get, set, to, 1.0, Tween::Ease::CubicOut, at);
    _xp_tween = tween;
    tween->start();
  }
  const Dict& path = dict::get(progress, "path");
  _path_box->setVisible(path.is_object());
  if (path.is_object()) show_path(path);
}

void AccountProgressView::show_path(const Dict& path) {
  const PathSpan s = path_span(path);
  const bool reward = dict_bool(path, "reward", false);
  _path_eyebrow->setText(card_t(this, "ui.path.title", "Reward path").toUpper());
  // The count starts at the old position and is changed only at the crossing, so text and bar tell
  // the same story.
  _path_count->setText(card_t(this, "ui.path.steps", Dict{{"n", s.into_before}, {"of", s.per}}, "{n} / {of}"));
  _path_gain->setText(plural("ui.result.path_gain", s.gained, "+{n} steps", this));
  _path_gain->setVisible(s.gained > 0);
  _path_quests->setText(path_quests_line(dict::get(path, "quests")));
  _path_quests->setVisible(!_path_quests->text().isEmpty());
  _path_reward->setText(card_t(this, "ui.result.path_reward", "Reward reached!"));
  _path_reward->hide();
  _path_bar->set_value(s.from);
  // Everything is captured by value, because the dictionary may be gone when this runs. The bar is
  // emptied only if it has to start again; a full one stays full beside its reward line.
  auto crossed = [this, s, reward] {
    if (reward) _path_reward->show();
    if (s.to < 1.0) _path_bar->set_value(0.0);
  };
  auto count = [this, s] {
    _path_count->setText(card_t(this, "ui.path.steps", Dict{{"n", s.into}, {"of", s.per}}, "{n} / {of}"));
  };
  if (!_clock) {
    if (s.crossed) crossed();
    count();
    _path_bar->set_value(s.to);
    return;
  }
  auto* tween = new Tween(this, _clock);
  auto get = [this] { return _path_bar->value(); };
  auto set = [this](double v) { _path_bar->set_value(v); };
  // Starts after the experience bar has begun at 0.9. With a crossing the bar fills until 2.3
  // seconds, the count changes there and the rest ends at 3.1; without one the count changes at
  // 1.6 and the fill ends at 2.4.
  double at = 1.6;
  if (s.crossed) {
    tween->track(get, set, 1.0, 0.7, Tween::Ease::SineOut, at);
    at += 0.7;
    tween->track(nullptr, [crossed](double) { crossed(); }, 1.0, 0.0, Tween::Ease::Linear, at);
  }
  tween->track(nullptr, [count](double) { count(); }, 1.0, 0.0, Tween::Ease::Linear, at);
  tween->track(get, set, s.to, 0.8, Tween::Ease::CubicOut, at);
  _path_tween = tween;
  tween->start();
}
