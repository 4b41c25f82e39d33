#pragma once
// The leaderboards: one table at a time, chosen in a selector: the live duel
// board, the live solo board or the final table of one past season. Each row
// shows place, look, name, league and rating; the viewer's own row is lit and
// any row opens that player's profile. All data comes from the game server.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "core/dict.h"

class I18nManager;
class LookPictures;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RankedManager;
class ServerAPI;
class UIAssetManager;

Q_MOC_INCLUDE("core/dict.h")

class LeaderboardUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int ROW_H = 46;
  static constexpr int COL_PLACE = 64, COL_LEAGUE = 200, COL_RATING = 96;
  static constexpr int SELECTOR_H = 40, REFRESH_H = 44;

  struct Links {
    ServerAPI& server;
    I18nManager& i18n;
    RankedManager& ranks;
    UIAssetManager* assets = nullptr;
    const LookPictures* pictures = nullptr;
  };
  // One shown row, as the page decided it.
  struct Row {
    int place = 0;
    QString name, league_id, league_text;
    int rating = 0;
    bool own = false;
    QColor place_color;
  };

  explicit LeaderboardUI(Links links, QWidget* parent = nullptr);
  ~LeaderboardUI() override;

  void refresh();
  void select_view(int index);
  void press_row(int index);
  const std::vector<Dict>& views() const { return _views; }
  int selected_view() const;
  const std::vector<Row>& rows() const { return _rows; }
  QStringList row_names() const;
  QString status_text() const;
  QString standing_text() const;
  QComboBox* selector() const { return _selector; }
  QWidget* row_widget(int index) const;
  static QColor place_color(int place);

 Q_SIGNALS:
  void player_selected(const QString& username);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString t(const std::string& key, const Dict& values = Dict::object()) const;
  void build();
  void retranslate();
  void fill_selector();
  void load_view();
  void clear_rows();
  void rebuild_standing();
  void on_live(const Dict& entries);
  void on_season_board(int season, const QString& mode, const Dict& entries);
  void on_past_seasons(const Dict& seasons);
  void show_rows(std::vector<Row> rows);
  QWidget* make_row(const Row& row, int index, const Dict& look);

  Links _links;
  std::vector<Dict> _views;
  std::vector<Row> _rows;
  std::vector<Dict> _looks;
  std::vector<QWidget*> _row_widgets;
  size_t _language_conn = 0;
  bool _filling = false;
  QLabel* _title = nullptr;
  QLabel* _season = nullptr;
  QComboBox* _selector = nullptr;
  QLabel* _standing = nullptr;
  QLabel* _head[4] = {};
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _list_layout = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _refresh = nullptr;
};
