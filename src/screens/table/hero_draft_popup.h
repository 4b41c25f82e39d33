#pragma once
// The full-screen window in which the local player chooses the match's hero:
// every hero of the catalogue as a card (portrait, name, hit points, first
// skill), heroes already taken marked, a random choice, and after the choice
// the bot's pick of an offline duel, the offline royale's preparation and the
// start of the buy phase. Online the choice goes out with the hero_selected
// announcement the match flow listens to, and the window closes at once.
// Choices work by mouse (a card's button) and keyboard (arrow keys between
// the cards, Return or Space on the focused one).
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/signal.h"
#include "model/data/hero_data.h"
#include "screens/table/match_screen_services.h"
#include "services/match/match_config.h"

class FrameTimer;
class HeroDatabase;
class I18nManager;
class QLabel;
class QPushButton;
class QScrollArea;
class ThemedPanel;

class HeroDraftPopup : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CARD_WIDTH = 210;
  // The skill line of a hero card as drawn, line by line.
  static QStringList skill_lines_of(const QWidget* card);
  static constexpr int CARD_HEIGHT = 320;
  static constexpr int PORTRAIT_SIZE = 190;
  static constexpr int GRID_COLUMNS = 5;
  static constexpr int DRAFT_SIDE_PAD = 136;
  static constexpr int FACTION_EMBLEM_SIZE = 40;
  static inline const QColor TAKEN_MODULATE = QColor::fromRgbF(0.42f, 0.42f, 0.46f, 1.0f);
  static constexpr double AI_PICK_PAUSE_SEC = 0.4;
  static constexpr double DRAFT_CLOSE_PAUSE_SEC = 0.55;
  static constexpr int GRID_GAP = 12;
  static constexpr int MIN_SLOT = 150;
  static constexpr const char* EMPTY_POOL_WARNING = "HeroDraftPopup: empty draft pool; skipping to buy phase.";

  enum class CardState { FREE, TAKEN, MINE };

  struct Fit {
    QSize card;
    int columns = 1;
  };
  // Card size and columns for a view width and a number of heroes.
  static Fit fit_for(int view_width, int hero_count);
  // Natural, case-insensitive order: runs of digits compare by value.
  static bool natural_less(const QString& a, const QString& b);
  // Every catalogue record that yields a hero, sorted by display name.
  static std::vector<HeroData> collect_heroes(const HeroDatabase* db, const I18nManager* i18n);

  explicit HeroDraftPopup(MatchScreenServices services = {}, QWidget* parent = nullptr);
  ~HeroDraftPopup() override;

  void setup_draft(const MatchConfig& match_config);
  void present(const std::vector<HeroData>& heroes);
  void hide_draft();
  void pick_random();
  // The handler of a card's button.
  void choose_hero(const HeroData& hero);

  // Read by the match screen and tests.
  bool selection_locked() const { return _selection_locked; }
  const std::string& my_pick_id() const { return _my_pick_id; }
  QWidget* card_for(const std::string& hero_id) const;
  std::vector<QWidget*> cards() const;
  CardState card_state(const std::string& hero_id) const;
  QPushButton* random_button() const { return _random_button; }
  QScrollArea* scroll_area() const { return _scroll; }
  QWidget* panel() const;
  QLabel* faction_label() const { return _faction_label; }
  QLabel* title_label() const { return _title; }
  const Fit& current_fit() const { return _fit; }

 Q_SIGNALS:
  void hero_chosen(const HeroData& hero);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Card;

  void _build_layout();
  void _follow_parent();
  void _refresh_texts();
  void _refresh_faction_line();
  void _refresh_card_states();
  void _free_cards();
  void _make_cards(bool animate);
  void _on_language_changed();
  bool _is_taken(const std::string& hero_id) const;
  void _bot_pick();
  void _finish(const HeroData& hero);
  void _after(double seconds, std::function<void()> then);
  bool _handle_key(int key);
  int _view_width() const;
  std::vector<QWidget*> _focus_items() const;

  MatchConfig _match_config;
  MatchScreenServices _services;
  bool _selection_locked = false;
  std::string _my_pick_id;
  bool _layout_built = false;
  std::vector<HeroData> _heroes;
  std::vector<Card*> _cards;
  Fit _fit;

  QWidget* _backdrop = nullptr;
  ThemedPanel* _panel = nullptr;
  QLabel* _title = nullptr;
  QWidget* _faction_line = nullptr;
  QLabel* _emblem = nullptr;
  QLabel* _faction_label = nullptr;
  QPushButton* _random_button = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _grid_holder = nullptr;
  QPointer<FrameTimer> _wait;

  I18nManager* _i18n = nullptr;
  Signal<const std::string&>::Id _language_conn = 0;
};
