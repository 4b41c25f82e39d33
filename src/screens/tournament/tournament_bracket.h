#pragma once
// The bracket area of a tournament's detail: the participants before the
// draw, then one column per round with a box per match. A box whose match
// can be watched (live, or its recording) is a tap target: a press and a
// release within TAP_SLOP_PX of it watches; a longer movement drags the
// bracket sideways instead. A series with two or more recorded games gets
// one button per game. Rebuilt from scratch on every render.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "core/dict.h"

class I18nManager;
class QLabel;
class QScrollArea;

class TournamentBracket : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MATCH_W = 210;
  static constexpr int TAP_SLOP_PX = 16;

  explicit TournamentBracket(const I18nManager& i18n, QWidget* parent = nullptr);

  // Replaces the whole area with the record's participants or bracket; own
  // is the player's username (its boxes are framed in gold).
  void render(const Dict& record, const QString& own);

  // The vertical gap between the boxes of round r (0-based): 8, 26, 62, 134 ...
  static int round_gap(int r);
  // The locale key and values of a column caption among `columns` columns.
  static std::string column_key(int index, int columns, Dict* values);
  // A side's line of a match box: the name (or its empty-seat text), the
  // series score and the ready mark, as the box shows them.
  static QString side_line(const Dict& match, bool side_a, const I18nManager& i18n);
  // The box's watch line ("" when it is no tap target) and note.
  static QString watch_line(const Dict& match, int delay_sec, const I18nManager& i18n);
  static QString note_line(const Dict& match, const I18nManager& i18n);

  // ---- for tests and the page
  QLabel* participants_label() const { return _participants; }
  QScrollArea* scroll() const { return _scroll; }
  // The box of a match id; none when not drawn.
  QWidget* box(const QString& match_id) const;

 Q_SIGNALS:
  // A tap on a watchable box.
  void watch_requested(const Dict& match);
  // A game button of a series.
  void game_requested(const QString& match_id, int game);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* make_box(const Dict& match, int delay_sec, const QString& own);
  const I18nManager& _i18n;
  QLabel* _participants = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _columns = nullptr;
  QPoint _press_pos;
  QPointer<QWidget> _pressed;
  int _press_scroll = 0;
};
