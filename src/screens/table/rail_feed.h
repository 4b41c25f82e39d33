#pragma once
// The results feed under the opponent roster: after each royale round at
// most four lines (the player's own fight, up to two eliminations, then the
// other fights by damage dealt); in a duel the round's exchange of hero damage.
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class I18nManager;
class QLabel;
class QVBoxLayout;
class RoyaleStandingsSource;

class RailFeed : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MAX_LINES = 4;
  static constexpr int MAX_ELIMINATIONS = 2;
  static constexpr int LINE_PX = 11;
  static constexpr int MAX_NAME_CHARS = 10;

  struct FightEntry {
    bool a_you = false;
    bool b_you = false;
    std::string a_name;
    std::string b_name;
    int loser = -1;
    int dmg = -1;
    bool ghost = false;
    // A ghost side: whose board it copies (its display name; the player's own when ghost_of_you).
    std::string ghost_of;
    bool ghost_of_you = false;
  };
  struct Elimination {
    std::string id;
    int place = -1;
  };
  // One line as chosen: a fight, or an elimination.
  struct Line {
    bool out = false;
    bool you = false;
    FightEntry fight;
    std::string name;
    int place = -1;
    QString text;
  };

  explicit RailFeed(QWidget* parent = nullptr);
  void set_i18n(const I18nManager* i18n) { _i18n = i18n; }

  void update_royale(const std::vector<Dict>& rows, const std::map<std::string, int>& places,
                     const RoyaleStandingsSource& source);
  void update_duel(const std::string& foe_name);
  // The duel's phases: at combat the hit points are remembered, at the next buy phase reported.
  void on_duel_phase(bool combat, int own_hp, int foe_hp);
  void render();

  std::vector<Line> choose_lines() const;
  int feed_round() const { return _feed_round; }
  QString title_text() const;
  // The line widgets as last built (rendering twice keeps them).
  std::vector<QWidget*> line_widgets() const { return _line_widgets; }

 private:
  FightEntry entry_of(const Dict& rec) const;
  QString name_markup(const std::string& name, bool you) const;
  QString line_text(const Line& line) const;
  QString tr(const std::string& key, const Dict& params, const std::string& fallback) const;
  QString ghost_markup(const FightEntry& f) const;

  const I18nManager* _i18n = nullptr;
  std::map<std::string, std::string> _names;
  std::set<std::string> _own;
  bool _primed = false;
  std::set<std::string> _dead;
  std::vector<Elimination> _pending;
  std::vector<Elimination> _eliminations;
  std::vector<FightEntry> _fights;
  std::set<std::string> _taken;
  int _feed_round = -1;
  std::map<std::string, int> _hp_seen;
  bool _duel_remembered = false;
  int _duel_own = 0;
  int _duel_foe = 0;
  std::string _duel_foe_name;
  int _duel_count = 0;
  QStringList _shown;
  QLabel* _title = nullptr;
  QWidget* _lines = nullptr;
  QVBoxLayout* _lines_layout = nullptr;
  std::vector<QWidget*> _line_widgets;
};
