/*
 * Keeps the choices for one match in two places: single picks sit in combo, spin and check boxes,
 * while the bot seats are plain OpponentSpec values in a vector, apart from the row widgets that
 * show them. Callers open the form with a mode id, address seats by their index in that vector,
 * and hear back through signals for leaving, a changed search state and a friend lobby request.
 * Local and online starts share the same widgets and the same current mode, so the search flag is
 * what tells an idle form from one in a queue.
 */
#pragma once
// The match set-up form of the home menu: opened for a play mode, it shows
// the choices the mode allows (bot difficulty, the player's and the duel
// bot's faction and hero, the match rules, the offline royale's seats and
// bots, the online seat count, the account line) and turns them into a
// match configuration: a local match starts at once, an online mode runs a
// matchmaking search and starts the match the server assigns.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "core/dict.h"
#include "screens/lobby/lobby_links.h"

// Forward declarations are enough because this header only stores and returns pointers to these
// classes; code that calls into one of them has to include its Qt header itself.
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

// Makes the source that moc generates include this header too, so the code it writes sees Dict as
// a complete type.
Q_MOC_INCLUDE("core/dict.h")

// One bot seat of the offline royale: "" is a random faction or hero, or the form's difficulty.
struct OpponentSpec {
  std::string faction;
  std::string hero;
  std::string difficulty;
  // Compares the three strings exactly. A seat left random ("") is therefore unequal to a seat
  // that names a hero, even if the random draw would later land on that same hero.
  bool operator==(const OpponentSpec&) const = default;
};

// The widget pointers start out null and the accessors return them unchecked, so a caller that
// asks before the layout exists gets null.
class LobbySetupUI : public QWidget {
  Q_OBJECT
 public:
  // A vector of strings is filled at program start-up, not at compile time, so static initialisers
  // in other source files must not count on it being ready.
  static inline const std::vector<std::string> DIFFICULTIES = {"easy", "normal", "hard"};
  static constexpr int OPPONENTS_PER_PAGE = 12;

  explicit LobbySetupUI(const LobbyLinks& links, QWidget* parent = nullptr);
  ~LobbySetupUI() override;

  void open_lobby(const std::string& mode_id, const std::string& display_title = "");
  void _ensure_layout();

  bool is_online_mode() const;
  bool is_solo_server_mode() const;
  bool is_battle_royale_mode() const;
  bool is_online_royale_mode() const;
  bool is_llm_mode() const;
  bool is_ranked_mode() const;

  // Start side.
  void start_match();
  void cancel_search();
  // Reads a local flag only; asking costs nothing and does not contact the matchmaking service.
  bool is_searching() const { return _is_online_queue; }
  void _on_back_pressed();
  void _on_player_race_changed(int index);

  // This helper and the next are static and work on whatever combo box they are given, so they
  // need no form instance.
  static void _select_meta(QComboBox* option, const QString& value);
  static QString _get_option_meta(const QComboBox* option);

  // The configuration of the current choices for an engine mode; random picks are drawn here.
  Dict _build_local_match_config(const std::string& engine_mode);

  std::string current_mode;
  std::string mode_title;
  QComboBox* player_race_option = nullptr;
  QComboBox* player_hero_option = nullptr;
  QComboBox* ai_race_option = nullptr;
  QComboBox* ai_hero_option = nullptr;
  QComboBox* difficulty_option = nullptr;
  QComboBox* online_size_option = nullptr;
  QComboBox* fill_faction_option = nullptr;
  QSpinBox* br_player_count_spin = nullptr;
  QCheckBox* draft_check = nullptr;
  QCheckBox* duplicates_check = nullptr;

  // Returns a reference to the live list, not a copy. Element references and iterators taken from
  // it can become invalid once the number of seats changes.
  const std::vector<OpponentSpec>& opponents() const { return _opponents; }
  int opponents_page() const { return _page; }
  int page_count() const;
  // The row widgets of the shown page, in order.
  std::vector<QWidget*> opponent_rows() const;
  // The index counts through the whole seat list and not within the shown page, as the range check
  // in is_opponent_index is made against the full vector.
  void set_opponent_faction(int index, const std::string& faction);
  void set_opponent_hero(int index, const std::string& hero);
  void set_opponent_difficulty(int index, const std::string& difficulty);
  void next_page();
  void previous_page();
  void set_all_random();
  void fill_faction();

  QLabel* title_label() const { return _title; }
  QLabel* message_label() const { return _message; }
  QLabel* page_label() const { return _page_label; }
  QLabel* dupes_note() const { return _dupes_note; }
  QLabel* account_line() const { return _account_line; }
  QPushButton* back_button() const { return _back; }
  QPushButton* invite_button() const { return _invite; }
  QPushButton* start_button() const { return _start; }
  QPushButton* cancel_button() const { return _cancel; }
  QPushButton* prev_page_button() const { return _prev; }
  QPushButton* next_page_button() const { return _next; }
  QWidget* block(const char* name) const;

 Q_SIGNALS:
  void back_pressed();
  void search_changed(bool active, const QString& status);
  void friend_lobby_requested(const QString& lobby_mode, int size, bool ranked);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  QWidget* build_royale_block();
  QWidget* build_columns();
  QWidget* build_rules();
  QWidget* build_online_block();
  QWidget* build_buttons();
  void apply_blocks();
  void apply_hero_visibility();
  void fill_online_sizes();
  void fill_pickers();
  void fill_factions(QComboBox* option, bool with_random, const char* random_key, const std::string& random_id);
  void fill_heroes(QComboBox* option, const std::string& faction, const char* random_key, const std::string& random_id);
  void fill_difficulties(QComboBox* option, bool with_global);
  void apply_texts();
  void apply_account_line();
  void on_language_changed();

  void size_opponents(int seats);
  void on_seats_changed(int seats);
  void rebuild_page();
  void update_dupes_note();
  int hero_count() const;
  // Valid indices run from 0 to size - 1: with 3 seats, 0 to 2 pass while -1 and 3 fail, and with
  // no seats every index fails. The cast to int keeps the comparison signed, so a negative index
  // is not turned into a huge unsigned number.
  bool is_opponent_index(int index) const { return index >= 0 && index < static_cast<int>(_opponents.size()); }

  void run_search();
  void continue_search(int generation, const std::string& token);
  void set_idle();
  void set_searching(const QString& text);
  void show_message(const QString& text);
  void on_queue_updated(int queue_size, int max_players);
  void on_match_found(const Dict& info);
  void on_search_failure(const QString& text);
  void hand_over(const Dict& config);
  void on_invite();

  // Held by value, so the form has a links object of its own rather than a reference that could
  // dangle when the caller's goes away.
  LobbyLinks _links;
  bool _built = false;
  bool _has_account = false;
  bool _rebuilding = false;
  uint64_t _language_conn = 0;
  bool _is_online_queue = false;
  int _search_generation = 0;
  std::vector<OpponentSpec> _opponents;
  // Zero-based: the first page is 0.
  int _page = 0;

  QLabel* _title = nullptr;
  QLabel* _blurb = nullptr;
  QScrollArea* _scroll = nullptr;
  QLabel* _difficulty_label = nullptr;
  QLabel* _adaptive_note = nullptr;
  QLabel* _seats_label = nullptr;
  QLabel* _seats_hint = nullptr;
  QLabel* _dupes_note = nullptr;
  QLabel* _table_header = nullptr;
  QPushButton* _all_random = nullptr;
  QPushButton* _fill = nullptr;
  QPushButton* _prev = nullptr;
  QPushButton* _next = nullptr;
  QLabel* _page_label = nullptr;
  QLabel* _col_faction = nullptr;
  QLabel* _col_hero = nullptr;
  QLabel* _col_difficulty = nullptr;
  QWidget* _rows_host = nullptr;
  QVBoxLayout* _rows_layout = nullptr;
  QLabel* _player_header = nullptr;
  QLabel* _player_faction_label = nullptr;
  QLabel* _player_hero_label = nullptr;
  QLabel* _ai_header = nullptr;
  QLabel* _ai_faction_label = nullptr;
  QLabel* _ai_hero_label = nullptr;
  QLabel* _rules_header = nullptr;
  QLabel* _online_header = nullptr;
  QLabel* _online_size_label = nullptr;
  QLabel* _account_line = nullptr;
  QLabel* _message = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _invite = nullptr;
  QPushButton* _start = nullptr;
  QPushButton* _cancel = nullptr;
  // Holds plain pointers, so clearing or destroying the vector does not delete the buttons; their
  // lifetime has to come from elsewhere, such as a Qt parent.
  std::vector<QPushButton*> _presets;
};
