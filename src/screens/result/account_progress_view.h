#pragma once
// The results screen's account row: the experience the match gave the
// account (level, bar, parts, a level-up) and, beside it, the reward path's
// steps (count, bar, quests done, a reward reached). Both fill in from the
// account service's answer, which may come after the screen shows.
#include <QPointer>
#include <QWidget>

#include "core/dict.h"

class FrameClock;
class QLabel;
class Tween;

// A thin horizontal bar filled to a fraction (0..1).
class ResultsBar : public QWidget {
 public:
  explicit ResultsBar(const char* name, QWidget* parent);
  double value() const { return _value; }
  void set_value(double v);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _value = 0.0;
};

class AccountProgressView : public QWidget {
 public:
  static constexpr const char* NODE_NAME = "ProgressRow";

  struct PathSpan {
    int per = 10;
    int into_before = 0;
    int into = 0;
    double from = 0.0;
    double to = 0.0;
    int gained = 0;
    bool crossed = false;
    bool full = false;
  };
  static PathSpan path_span(const Dict& path);
  // into / need with the divisor at least 1, clamped to 0..1.
  static double account_ratio(int64_t into, int64_t need);
  // The parts that gave experience, largest first: "Victory +40 · Match +20".
  static QString account_parts_line(const Dict& parts, const QObject* texts);
  // "✓ " and each quest's text, joined by " · ".
  static QString path_quests_line(const Dict& quests);

  AccountProgressView(QWidget* parent, FrameClock* clock);
  // Fills both boxes and starts their animations; hidden when the progress is empty.
  void show_progress(const Dict& progress);
  void restyle(double k);

 private:
  void show_path(const Dict& path);
  QLabel* add_label(QWidget* box, const char* name);

  QPointer<FrameClock> _clock;
  QPointer<Tween> _xp_tween;
  QPointer<Tween> _path_tween;
  QWidget* _xp_box = nullptr;
  QLabel* _xp_eyebrow = nullptr;
  QLabel* _xp_gain = nullptr;
  QLabel* _xp_level = nullptr;
  ResultsBar* _xp_bar = nullptr;
  QLabel* _xp_parts = nullptr;
  QLabel* _xp_level_up = nullptr;
  QWidget* _path_box = nullptr;
  QLabel* _path_eyebrow = nullptr;
  QLabel* _path_gain = nullptr;
  QLabel* _path_count = nullptr;
  ResultsBar* _path_bar = nullptr;
  QLabel* _path_quests = nullptr;
  QLabel* _path_reward = nullptr;
};
