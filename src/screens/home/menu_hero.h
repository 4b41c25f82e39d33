#pragma once
// The play block on the left of the home screen: the mode group switch, the
// variants of the group, the Play button with the settings and cancel links,
// the search status and timer, the rating line, the faction and seat chips
// and the party row. It starts nothing itself: every press leaves it as a
// signal, and the main menu reports back through the setters. The choices
// live in HomeModeChoice (home_mode.cfg).
#include <QColor>
#include <QIcon>
#include <QMetaObject>
#include <QPushButton>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "screens/home/home_mode_choice.h"
#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"

class Clock;
class FactionDatabase;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class HomeChipRow;

struct PartyMember {
  QString name = "?";
  bool host = false;
  bool me = false;
};

struct MenuHeroSetup {
  HomeTexts texts;
  const FactionDatabase* factions = nullptr;
  std::string save_path;                                  // user data home_mode.cfg
  std::string default_mode = HomeModeChoice::DEFAULT_MODE;  // a player without a file starts here
  const Clock* clock = nullptr;                           // the search timer's; its window's wall clock when null
  // A faction's emblem for its entry on the faction chip (none: text only).
  std::function<QIcon(const std::string& faction_id)> emblem;
  int emblem_px = 26;
};

class MenuHero : public QWidget {
  Q_OBJECT
 public:
  explicit MenuHero(MenuHeroSetup setup, QWidget* parent = nullptr);
  ~MenuHero() override;

  const HomeModeChoice& choice() const { return _choice; }
  std::string current_mode_id() const { return _choice.current_mode_id(); }
  int mode_index() const { return _choice.mode_index(); }
  int variant_index() const { return _choice.variant_index(); }
  void set_variant(int index);
  void set_mode(int index, bool animate = true);
  bool is_lobby_mode() const { return _choice.mode_index() == 2; }
  std::string rating_kind() const { return HomeModeChoice::rating_kind(current_mode_id()); }
  void set_rating(int value, const QString& kind_name = "", const QColor& tint = MenuStyle::CHAMPAGNE,
                  const QString& label = "");
  void set_faction(const std::string& id, bool save = true);
  int seats_for(const std::string& mode_id) const { return _choice.seats_for(mode_id); }
  void set_seats(const std::string& mode_id, int seats, bool save = true);
  void set_party(const std::vector<PartyMember>& members);
  int party_size() const { return int(_party.size()); }
  void set_searching(bool active, const QString& status = "");
  bool searching() const { return _searching; }
  void set_eyebrow(const QString& text, const QString& tip = "");
  void retranslate();
  void layout(QSize view, double k);
  // Whether the rating and chips stand beside Play (else under it) since the last layout.
  bool info_beside_play() const { return _info_beside; }
  // The widest the block's rows may grow at the next layout (0: the view's width less the margins).
  void set_room_width(int px) { _room_width = px; }
  int room_width() const { return _room_width; }
  // A further squeeze of the title, the gaps and the top margin (0.55 .. 1) at the next layout.
  void set_fit(double fit) { _fit = std::clamp(fit, 0.55, 1.0); }
  double fit() const { return _fit; }

  // The parts the main menu and the tests reach.
  QPushButton* cta() const { return _cta; }
  QPushButton* segment(int i) const { return _segments.at(size_t(i)); }
  std::vector<QPushButton*> variant_chips() const { return _variant_buttons; }
  QPushButton* settings_link() const { return _settings; }
  QPushButton* cancel_link() const { return _cancel; }
  QLabel* status_line() const { return _status; }
  QLabel* rating_line() const { return _rating; }
  QComboBox* faction_chip() const { return _faction; }
  QComboBox* seat_chip() const { return _seats; }
  QWidget* party_row() const { return _party_row; }
  std::vector<QPushButton*> party_chips() const { return _member_chips; }
  QPushButton* invite_button() const { return _invite; }
  QPushButton* join_code_button() const { return _join; }
  QLabel* hint_line() const { return _hint; }
  QLabel* title_line(int i) const { return i == 0 ? _title1 : _title2; }

  // "1 180" with a no-break space between groups of three.
  static QString group_digits(int value);
  // "%d:%02d" of the whole seconds, minutes unbounded.
  static QString elapsed_text(double seconds);

 Q_SIGNALS:
  void play_pressed();
  void cancel_pressed();
  void settings_pressed();
  void invite_pressed();
  void join_code_pressed();
  void party_pressed();
  void mode_selected(int index);
  void choice_changed();
  void faction_selected(const QString& faction_id);
  void seats_selected(const QString& mode_id, int seats);
  void block_resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void fit_first_title_line();
  void place_first_title_line();
  void on_segment(int index);
  void rebuild_variants();
  void place_info(bool beside);
  void style_segments();
  void apply_lobby_look();
  void refill_factions();
  void refill_seats();
  void rebuild_party_chips();
  void update_party_visibility();
  void update_search_view();
  void update_play_text();
  void save();
  void fade_titles();
  QPushButton* link(const QString& name);

  MenuHeroSetup _setup;
  HomeModeChoice _choice;
  double _k = 1.0;
  bool _searching = false;
  double _search_started = 0;
  int _rating_value = -1;
  int _room_width = 0;
  QHBoxLayout* _play_row = nullptr;
  QVBoxLayout* _side = nullptr;
  QVBoxLayout* _below = nullptr;
  QWidget* _info = nullptr;  // status, rating and chips: beside Play, or under it when the row is too wide
  bool _info_beside = true;
  double _fit = 1.0;
  std::vector<PartyMember> _party;
  QMetaObject::Connection _search_tick;

  QVBoxLayout* _column = nullptr;
  QLabel* _eyebrow = nullptr;
  QLabel* _title1 = nullptr;
  QWidget* _title1_slot = nullptr;
  QLabel* _title2 = nullptr;
  QLabel* _tagline = nullptr;
  QWidget* _switch = nullptr;
  std::vector<QPushButton*> _segments;
  HomeChipRow* _variants = nullptr;
  std::vector<QPushButton*> _variant_buttons;
  QLabel* _hint = nullptr;
  QPushButton* _cta = nullptr;
  QPushButton* _settings = nullptr;
  QPushButton* _cancel = nullptr;
  QLabel* _status = nullptr;
  QLabel* _rating = nullptr;
  QComboBox* _faction = nullptr;
  QComboBox* _seats = nullptr;
  QWidget* _party_row = nullptr;
  HomeChipRow* _party_chips = nullptr;
  std::vector<QPushButton*> _member_chips;
  QPushButton* _invite = nullptr;
  QPushButton* _join = nullptr;
};

// A row of chips that wraps onto further lines when too narrow.
class HomeChipRow : public QWidget {
  Q_OBJECT
 public:
  explicit HomeChipRow(QWidget* parent = nullptr);
  void set_wrap_width(int width);
  void set_spacing(int spacing);
  void relayout();

 private:
  int _wrap_width = 10000;
  int _spacing = 8;
};
