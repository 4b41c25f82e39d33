#pragma once
// The home screen's quests card: the daily and weekly quests with their
// progress and the time to their reset, and below them the reward path with
// the button that opens a reached milestone's pick. The board comes from the
// game server and is cached for every card for CACHE_SEC, for the account it
// was fetched for only.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/dict.h"
#include "screens/social/path_reward_dialog.h"

class Clock;
class I18nManager;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ServerAPI;

Q_MOC_INCLUDE("core/dict.h")

class QuestsPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr double CACHE_SEC = 90.0;
  static constexpr int DESIGN_WIDTH = 360;
  static inline const char* const KINDS[] = {"daily", "weekly"};
  static constexpr int OVERLAY_LEVEL = 90;

  struct Links {
    ServerAPI& server;
    I18nManager& i18n;
    const Clock& clock;  // monotonic time for the cache, Unix time for the resets
    PathRewardDialog::Items items = {};  // what a milestone's pick shows
  };

  explicit QuestsPanel(Links links, QWidget* parent = nullptr);
  ~QuestsPanel() override;

  void layout(double k);
  void set_room(bool has_room);
  void refresh(bool force = false);
  void show_data(const Dict& board);
  void select_tab(const QString& kind);
  void open_reward();

  static QString quest_text(const I18nManager& i18n, const Dict& quest);
  static QString reset_text(const I18nManager& i18n, const QString& iso, int64_t now_unix);

  // The class-wide cache: its board and the account it belongs to.
  static const Dict& cached_board();
  static void drop_cache();

  const Dict& board() const { return _board; }
  const QString& tab() const { return _tab; }
  bool loading() const { return _loading; }
  bool has_room() const { return _room; }
  // What the card shows now, for the host and tests.
  QStringList quest_lines() const { return _quest_lines; }
  QString footer_text() const;
  QString path_count_text() const;
  double path_ratio() const { return _path_ratio; }
  QPushButton* pick_button() const { return _pick; }
  QPushButton* tab_button(int i) const { return _tabs[i]; }
  PathRewardDialog* dialog() const { return _dialog; }

 Q_SIGNALS:
  // A milestone's reward was taken: the account owns one more item.
  void reward_taken();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QString t(const std::string& key, const Dict& values = Dict::object()) const;
  void rebuild();
  void clear_body();
  QString account_key() const;
  void on_picked(const Dict& path);

  Links _links;
  Dict _board = Dict::object();
  QString _tab = "daily";
  bool _loading = false;
  bool _ask_again = false;
  bool _room = true;
  double _k = 1.0;
  bool _in_tree = false;
  bool _showing = false;
  bool _rebuilding = false;  // showing the card refreshes it, which must not build a second body
  size_t _language_conn = 0;
  QStringList _quest_lines;
  double _path_ratio = 0.0;
  QVBoxLayout* _col = nullptr;
  QLabel* _eyebrow = nullptr;
  QPushButton* _tabs[2] = {};
  QWidget* _body = nullptr;
  QLabel* _footer = nullptr;
  QLabel* _path_title = nullptr;
  QLabel* _path_count = nullptr;
  QWidget* _path_bar = nullptr;
  QPushButton* _pick = nullptr;
  QPointer<PathRewardDialog> _dialog;
};
