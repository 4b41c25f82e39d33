#pragma once
// The rail at the left edge of the match screen: one entry per participant
// (the player's own row too in a royale) with the hero's portrait in a
// hit-point ring, the name, a status line, the hit points and the bot's gold
// edge; from 12 opponents on the entries are compact and the own row is
// pinned above the scrolling list. Below the list the results feed.
//
// It reads the running royale through RoyaleStandingsSource (the online
// royale before the offline one) and, in a duel, the opponent row of the
// match (RosterMatch); a tap on an entry shows its summary in the program's
// tap tooltip.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dict.h"

class I18nManager;
class OpponentRosterBar;
class PortraitRing;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RailFeed;
class RoyaleStandingsSource;
struct TapTooltip;
struct TouchLayout;

// The match the rail stands in: the duel's opponent row and whether its fight
// runs (the royale's focus row reads "fighting" then). The match services fill it.
struct RosterMatch {
  virtual ~RosterMatch() = default;
  // The duel's opponent row (a StandingRow); null or empty: none.
  virtual Dict duel_row() const = 0;
  virtual bool combat_phase() const = 0;
  // The player's own fight is still on the screen (its last moves may still be shown).
  virtual bool own_fight_shown() const { return false; }
};

class RosterEntry : public QWidget {
  Q_OBJECT
 public:
  RosterEntry(bool compact, QWidget* parent);
  std::string id;
  std::string shown_signature;
  bool compact = false;
  PortraitRing* ring = nullptr;
  QLabel* name = nullptr;
  QLabel* status = nullptr;
  QLabel* edge = nullptr;
  QLabel* edge_coin = nullptr;  // the badge's coin, beside its figure
  QLabel* hp = nullptr;
  QString full_name;
  QString short_name;
  double dim = 1.0;
  // Set by the bar: it says whether the touch layout is on and where its list
  // is scrolled (a release after the list moved under the finger is a drag, not a tap).
  QPointer<OpponentRosterBar> bar;

  void fit_name();

 Q_SIGNALS:
  void summary_wanted(const QString& id, QPoint global);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint _press;
  int _press_scroll = 0;
  bool _pressed = false;
};

class OpponentRosterBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int BAR_WIDTH = 176;
  static constexpr int BAR_TOP = 10;
  static constexpr int BAR_BOTTOM_GAP = 96;
  static constexpr int ENTRY_HEIGHT = 44;
  static constexpr int ENTRY_HEIGHT_COMPACT = 34;
  static constexpr int COMPACT_THRESHOLD = 12;
  static constexpr int PORTRAIT_PX = 36;
  static constexpr int PORTRAIT_PX_COMPACT = 24;
  static constexpr int LONG_PRESS_MOVE_PX = 12;
  static constexpr const char* HERO_PORTRAIT_DIR = "assets/images/heroes/";

  explicit OpponentRosterBar(QWidget* parent = nullptr);
  ~OpponentRosterBar() override;
  // The running royale, none in a duel; each change refreshes the rail.
  void set_royale(RoyaleStandingsSource* royale);
  // The online royale the server runs; while it is active its seats are listed, not the offline royale's.
  void set_online_royale(RoyaleStandingsSource* royale);
  // The match's duel row and phase; none: no duel row, never "fighting".
  void set_match(RosterMatch* match);
  // The touch layout (none: a desktop's) and where a tap shows an entry's summary (none: nowhere).
  void set_touch(TouchLayout* touch) { _touch = touch; }
  void set_tap_tooltip(TapTooltip* tip) { _tap_tooltip = tip; }
  RoyaleStandingsSource* royale() const { return _royale_source; }
  RoyaleStandingsSource* online_royale() const { return _online_source; }
  // The royale listed now: the online one while active, else the offline one while active; none in a duel.
  RoyaleStandingsSource* active_royale() const;
  RosterMatch* match() const { return _match; }
  TouchLayout* touch() const { return _touch; }
  TapTooltip* tap_tooltip() const { return _tap_tooltip; }
  bool touch_ui() const;
  int scroll_value() const;

  void refresh();
  // Sits at the left edge of its parent, only as tall as its content needs.
  void place() { fit_height(); }
  // One refresh at the end of the frame, however many ask in it.
  void queue_refresh();
  // The phase changed: the duel feed hears it first, then the bar refreshes.
  void on_phase_changed(bool combat, int own_hp, int foe_hp);
  void on_language_changed();

  static std::vector<Dict> sort_rows(std::vector<Dict> rows);
  static std::string side_key(const Dict& rec, const std::string& side);
  static bool in_danger(const Dict& row);
  QStringList edge_lines(const Dict& row) const;
  QString summary_text(const Dict& row) const;
  QString last_fight_line(const std::string& participant_id) const;
  QString display_name(const Dict& row, bool with_ghost_label) const;
  QString status_text(const Dict& row) const;
  // The first candidate and pixel size that fit: the full name, then its first
  // and last word when it ends in a number, at the base size and up to 3 px
  // smaller; else the shortened name at the base size.
  static QString fit_name(const QString& full, const QString& shortened, int width, const QFont& base, int base_px,
                          int* px_out = nullptr);

  const std::map<std::string, int>& places() const { return _places; }
  bool compact() const { return _compact; }
  RailFeed* feed() const { return _feed; }
  QString title_text() const;
  std::vector<RosterEntry*> entries() const { return _entries; }
  RosterEntry* pinned() const { return _pinned; }
  QScrollArea* list_area() const { return _scroll; }
  // What a tap on an entry opened last (tests read it).
  QString last_summary() const { return _last_summary; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Dict> collect_rows() const;
  void follow(RoyaleStandingsSource* royale);
  // A change of the royale's standings or pairs; the online royale's wait while the own fight is shown.
  void standings_moved(RoyaleStandingsSource* from);
  bool held_for_fight() const;
  void note_places(const std::vector<Dict>& rows, bool duel);
  void show_row(RosterEntry* entry, const Dict& row);
  RosterEntry* make_entry(bool compact, QWidget* parent);
  void open_summary(const QString& id, QPoint global);
  void scroll_to_focus();
  void fit_height();
  QString tr(const std::string& key, const Dict& params, const std::string& fallback) const;
  QImage portrait(const std::string& hero_id);

  class I18nManager* _language_texts = nullptr;  // whose language changes _language_conn follows
  uint64_t _language_conn = 0;
  RoyaleStandingsSource* _royale_source = nullptr;
  RoyaleStandingsSource* _online_source = nullptr;
  std::set<RoyaleStandingsSource*> _followed;  // each source's signals are connected once
  RosterMatch* _match = nullptr;
  TouchLayout* _touch = nullptr;
  TapTooltip* _tap_tooltip = nullptr;
  QLabel* _title = nullptr;
  QWidget* _self_slot = nullptr;
  QVBoxLayout* _self_layout = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _list_layout = nullptr;
  QWidget* _separator = nullptr;
  RailFeed* _feed = nullptr;
  std::vector<RosterEntry*> _entries;
  RosterEntry* _pinned = nullptr;
  std::string _pinned_id;
  bool _compact = false;
  bool _mixed = false;
  bool _royale = false;
  std::map<std::string, int> _places;
  std::set<std::string> _seen_alive;
  std::vector<Dict> _last_rows;
  bool _refresh_queued = false;
  bool _fight_hold = false;  // standings came while the own fight was still shown
  QMetaObject::Connection _fight_watch;
  bool _scroll_queued = false;
  bool _range_scroll_queued = false;
  int _wanted_height = 0;
  std::map<std::string, QImage> _portraits;
  QString _last_summary;
};
