#pragma once
// The end of a match: the place, a title, a line about the match, the final
// board, the best unit and six statistics, with a way back to the menu, a new
// match with the same set-up and a problem report. The blocks that only an
// online match fills (rating, account progress, watching the remaining
// fights) read from what the program hands it; without it, they stay hidden.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/dict.h"
#include "screens/result/result_sources.h"

class AccountProgressView;
class CardUI;
class FrameClock;
class ResultsBar;
class MatchStats;
class ResultsVeil;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Tween;


class GameOverScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* NODE_NAME = "GameOverLayer";
  static constexpr int LAYER_INDEX = 128;
  static constexpr int STORY_REPORT_MIN_WIDTH = 420;
  static constexpr int STORY_REPORT_PX = 16;
  // A ranked rating that has not arrived by then is given up with a notice.
  static constexpr double RATING_WAIT_SEC = 30.0;

  explicit GameOverScreen(QWidget* parent, FrameClock* clock = nullptr);

  void set_results(const MatchResultSource* results) { _results = results; }
  void set_royale(RoyaleResults* royale) { _royale = royale; }
  void set_exits(ResultExits* exits) { _exits = exits; }
  void set_problem_reports(ProblemReports* reports) { _reports = reports; }
  void set_account(AccountResults* account) { _account = account; }

  void show_screen(bool is_victory);
  bool victory() const { return _victory; }
  bool waiting_for_rating() const;
  // Lines that follow the match line in the left column (a royale's
  // play-out finale); they may arrive after the screen shows.
  void set_epilogue(const QString& text);
  // Late answers of the services: rating changes, the account's progress
  // (shown only while the screen is up) and a new rating of a ranked match
  // whose changes have not come.
  void on_rating_changes(const std::vector<Dict>& changes);
  void on_account_progress(const Dict& progress);
  void on_elo_updated(int new_elo);
  // The buttons again, when what they offer changed while the screen is up
  // (the royale's end leaves no fights to watch).
  void refresh_buttons();
  // "Gold II → I · 40 %": the league of a rating and the next step up.
  QString division_line(const Dict& league) const;

  static bool can_play_again(const Dict& config);
  // 1250 -> "1 250"; a minus sign before negative values.
  static QString thousands(int value);
  // The place and seats of a duel: 1 of 2 on a victory, 2 of 2 on a defeat;
  // (0, 0) for story battles and campaign combats.
  static std::pair<int, int> duel_place(const Dict& config, bool victory);
  // The story report as rich text: one marked, coloured line per objective,
  // then the fallen; "" for an empty report.
  static QString story_report_html(const Dict& report, const QString& fallen_line);

  // For tests: what the blocks show now.
  QString text_of(const char* name) const;
  bool block_visible(const char* name) const;
  std::vector<CardUI*> board_cards() const;
  CardUI* best_card() const { return _best_card; }
  const Dict& again_config() const { return _again_config; }
  double content_opacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const MatchResultSource* _results = nullptr;
  RoyaleResults* _royale = nullptr;
  ResultExits* _exits = nullptr;
  ProblemReports* _reports = nullptr;
  AccountResults* _account = nullptr;
  void build();
  void fill_place();
  void fill_match_line(int seats);
  void fill_story_report();
  void fill_rating();
  void apply_rating_changes(const std::vector<Dict>& changes);
  void show_league(int before, int after);
  void fill_board(MatchStats* stats);
  void fill_best(MatchStats* stats);
  void fill_summary(MatchStats* stats);
  void fill_buttons();
  void relayout();
  void roll_in();
  void set_veil(double alpha);
  void on_back();
  void on_again();
  CardUI* preview_card(const Dict& record, QWidget* parent);

  QPointer<FrameClock> _clock;
  bool _victory = false;
  bool _built = false;
  Dict _again_config = Dict::object();
  QPointer<Tween> _roll;
  QPointer<Tween> _count;
  double _bar_offset = 0.0;
  double _numeral_scale = 1.0;

  QWidget* _top_bar = nullptr;
  QWidget* _bottom_bar = nullptr;
  QWidget* _content = nullptr;
  ResultsVeil* _veil = nullptr;
  QWidget* _left = nullptr;
  QVBoxLayout* _left_layout = nullptr;
  QWidget* _right = nullptr;
  QVBoxLayout* _right_layout = nullptr;
  QWidget* _numeral_box = nullptr;
  QLabel* _numeral = nullptr;
  QLabel* _suffix = nullptr;
  QLabel* _title = nullptr;
  QLabel* _match_line = nullptr;
  QLabel* _epilogue = nullptr;
  QLabel* _story_report = nullptr;
  QWidget* _rating_box = nullptr;
  QLabel* _rating_eyebrow = nullptr;
  QLabel* _rating_value = nullptr;
  QLabel* _rating_was = nullptr;
  QLabel* _rating_delta = nullptr;
  QLabel* _rating_label = nullptr;
  QWidget* _league_row = nullptr;
  QLabel* _league_icon = nullptr;
  ResultsBar* _league_bar = nullptr;
  QLabel* _league_text = nullptr;
  QPointer<Tween> _league_fill;
  AccountProgressView* _progress = nullptr;
  bool _changes_arrived = false;
  class FrameTimer* _rating_wait = nullptr;
  QLabel* _board_eyebrow = nullptr;
  QWidget* _board_row = nullptr;
  QLabel* _best_eyebrow = nullptr;
  QWidget* _best_holder = nullptr;
  CardUI* _best_card = nullptr;
  QLabel* _best_line = nullptr;
  QLabel* _summary_eyebrow = nullptr;
  QWidget* _summary = nullptr;
  QGridLayout* _summary_grid = nullptr;
  std::vector<QLabel*> _summary_values, _summary_captions;
  QPushButton* _menu_button = nullptr;
  QPushButton* _watch_button = nullptr;
  QPushButton* _again_button = nullptr;
  QPushButton* _feedback_button = nullptr;
  std::vector<Dict> _board_records;
};
