#pragma once
// The profile screen: the own profile or another player's, loaded from the
// game server with three filters, under the profile header. Seven tabs
// (overview, match history, faction, hero and card tables, the account and
// the device's own games), a status line with Retry and Create-account, and
// in place of the tabs the card of one match with its replay actions.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/profile/history_view.h"
#include "screens/profile/profile_links.h"
#include "services/app/profile_history.h"

class I18nManager;
class LocalHistory;
class LookPictures;
class NotificationManager;
class ProfileHero;
class ProfileMatchCard;
class ProfileReplays;
class ProfileStatsPages;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RankedManager;
class ReplayCache;
class ReplayShare;
class ServerAPI;
class UIAssetManager;

Q_MOC_INCLUDE("core/dict.h")

class ProfileUI : public QWidget {
  Q_OBJECT
 public:
  enum Tab { OVERVIEW = 0, HISTORY = 1, FACTIONS = 2, HEROES = 3, CARDS = 4, ACCOUNT_TAB = 5, DEVICE_TAB = 6 };
  static constexpr int TAB_COUNT = 7;
  static constexpr int TAB_GAP = 24;
  static constexpr int COMPACT_WIDTH = 1040, COMPACT_HEIGHT = 440, NARROW_WIDTH = 760, LOW_HEIGHT = 600;
  static constexpr int NARROW_ROWS = 1000;
  static constexpr int CARD_PLAYERS_OPEN = 8;
  static constexpr int LOW_SAMPLE = 5;
  static constexpr double TABLE_NAME_RATIO = 2.2;
  static inline const char* const TABLE_TABS[] = {"factions", "heroes", "cards"};
  static inline const char* const FILTERS[] = {"queue", "period", "version"};

  struct Links {
    ServerAPI& server;
    I18nManager& i18n;
    RankedManager& ranks;
    HistoryContext history;  // catalogues, pictures and local time of the rows
    UIAssetManager* assets = nullptr;
    const LookPictures* pictures = nullptr;
    LocalHistory* local_history = nullptr;  // none: no device games
    ReplayCache* cache = nullptr;
    ReplayShare* share = nullptr;
    ProfileReplayHost* replays = nullptr;
    ProfileClipboard* clipboard = nullptr;
    ReplayFileChooser* files = nullptr;
    NotificationManager* notices = nullptr;
    std::function<QString()> display_name = {};              // the name an account is created under
    std::function<QWidget*(QWidget* parent)> account_panel = {};  // the account tab's content
    std::string royale_log_dir = {};                        // the offline royale's archived fight logs
  };

  explicit ProfileUI(Links links, QWidget* parent = nullptr);
  ~ProfileUI() override;

  // ---- for the host
  void open_me();
  void open_player_name(const QString& player_name, bool from_leaderboard = false);
  void go_back();

  // ---- state
  const QString& viewing_name() const { return _viewing_name; }
  bool return_to_leaderboard() const { return _return_to_leaderboard; }
  const Dict& filters() const { return _filters; }
  const Dict& profile() const { return _profile; }
  int current_tab() const;
  void set_current_tab(int tab);
  bool card_open() const;
  QString status_text() const;
  const ProfileHistory& history_list() const { return _history; }
  const std::string& table_kind() const { return _table_kind; }
  const std::string& sort_key() const { return _sort_key; }
  bool sort_ascending() const { return _sort_asc; }
  const QString& pending_replay() const;
  QString share_pending_match() const;

  // ---- parts, for tests and the host
  ProfileHero* hero() const { return _hero; }
  QPushButton* retry_button() const { return _retry; }
  QPushButton* back_button() const { return _back; }
  QPushButton* create_account_button() const { return _create; }
  QPushButton* tab_button(int tab) const { return _tab_buttons[static_cast<size_t>(tab)]; }
  QComboBox* filter_box(int index) const { return _filter_boxes[static_cast<size_t>(index)]; }
  QWidget* tab_bar() const { return _tab_bar; }
  QWidget* tab_page(int tab) const;
  QWidget* card() const;
  ProfileMatchCard* match_card() const { return _match_card; }
  ProfileReplays* replays() const { return _replays; }
  QScrollArea* history_scroll() const { return _history_scroll; }
  QWidget* table_page() const;

  // ---- pieces with rules of their own
  // "—" for no id; the locale's name of "<kind>.<id>.name", else the id.
  QString localize_id(const std::string& kind, const std::string& id) const;
  // The player records of a card in placement order, the open ones first.
  struct CardPlayers {
    std::vector<Dict> open, folded;
  };

 Q_SIGNALS:
  void back_requested();
  void open_player(const QString& username);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // shell
  void build();
  void build_tab_strip();
  void restyle_strip();
  void retranslate();
  void fit_head();
  void show_main();
  void reload();
  void on_profile(const Dict& data);
  void on_profile_failed(const QString& reason);
  void on_tab_changed(int tab);
  void create_account();
  void set_status(const QString& text);
  QString t(const std::string& key, const Dict& values = Dict::object()) const;
  QString t_or(const std::string& key, const std::string& fallback, const Dict& values = Dict::object()) const;
  bool own() const { return _viewing_name.isEmpty(); }


  // history
  void build_history_tab(QWidget* page);
  void load_matches(bool append);
  void on_matches(const Dict& data);
  void render_history();
  void on_history_scrolled();
  void open_row(const Dict& item);
  std::vector<Dict> device_entries() const;

  // The match card and the replays live in parts of their own.
  friend class ProfileMatchCard;
  friend class ProfileReplays;
  friend class ProfileStatsPages;
  ProfileStatsPages* _stats = nullptr;
  ProfileMatchCard* _match_card = nullptr;
  ProfileReplays* _replays = nullptr;

  // device
  void build_device_tab(QWidget* page);
  void render_device();


  Links _links;
  QString _viewing_name;
  bool _return_to_leaderboard = false;
  Dict _filters = Dict{{"queue", "all"}, {"period", "all"}, {"version", "all"}};
  Dict _profile = Dict::object();
  ProfileHistory _history;
  Dict _card_item = Dict::object();
  std::string _table_kind = "factions";
  std::string _sort_key = "games";
  bool _sort_asc = false;
  uint64_t _language_conn = 0;
  uint64_t _history_conn = 0;
  bool _history_hooked = false;

  QVBoxLayout* _root = nullptr;
  ProfileHero* _hero = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _retry = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _create = nullptr;
  QWidget* _tab_bar = nullptr;
  QWidget* _strip = nullptr;
  std::vector<QPushButton*> _tab_buttons;
  std::vector<QComboBox*> _filter_boxes;
  QStackedWidget* _pages = nullptr;
  QWidget* _overview_body = nullptr;
  QVBoxLayout* _overview_col = nullptr;
  // history tab
  QPushButton* _open_file = nullptr;
  QPushButton* _open_link = nullptr;
  QScrollArea* _history_scroll = nullptr;
  QWidget* _history_body = nullptr;
  QVBoxLayout* _history_col = nullptr;
  // tables: one page shared by the three table tabs
  std::vector<QWidget*> _table_pages;
  // device tab
  QLabel* _device_hint = nullptr;
  QLabel* _device_empty = nullptr;
  QWidget* _device_body = nullptr;
  QVBoxLayout* _device_col = nullptr;
  QWidget* _account_page = nullptr;
};
