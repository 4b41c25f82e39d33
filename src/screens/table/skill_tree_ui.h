#pragma once
// The window in which the player spends skill points on the hero's skills:
// three tiers of skill buttons (icon, kind, cost, rules text), the unlocked
// ones marked, and the hero's comeback rule below. Any locked skill of any
// tier can be unlocked once its cost is paid; there are no prerequisites.
// The labels follow the player's points and unlocks while the window lives.
// Mouse: press a skill (a long press shows its text instead); keyboard: the
// arrow keys move between the skills, Return or Space unlocks the focused
// one, Escape closes.
#include <QPushButton>
#include <QPointer>
#include <map>
#include <string>

#include "core/dict.h"
#include "screens/table/match_screen_services.h"
#include "screens/theme/themed_panel.h"

class FrameTimer;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One skill of the tree; keeps its own copy of the skill record.
class SkillTreeButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr int MIN_WIDTH = 210;
  static constexpr int MIN_HEIGHT = 120;
  static constexpr int CONTENT_MARGIN = 8;
  static inline const QColor UNLOCKED_FILL = QColor::fromRgbF(0.22f, 0.18f, 0.08f);
  // The bright warm tint of an unlocked skill, per channel (above 1 brightens).
  static constexpr double UNLOCKED_TINT[3] = {1.15, 1.05, 0.75};

  SkillTreeButton(const Dict& skill, QWidget* parent);

  const Dict& skill() const { return _skill; }
  bool unlocked() const { return _unlocked; }
  void mark_unlocked();
  QLabel* header_label() const { return _header; }
  QLabel* text_label() const { return _text; }
  // Set when the last press became a long press (its release is dropped).
  bool consume_long_press();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _on_long_press();
  Dict _skill;
  bool _unlocked = false;
  QWidget* _content = nullptr;
  QLabel* _header = nullptr;
  QLabel* _text = nullptr;
  QWidget* _tint = nullptr;
  FrameTimer* _long_press_timer = nullptr;
  QPoint _press_point;
  bool _pressed = false;
  bool _long_pressed = false;
};

// A guard on skill unlocks (the tutorial coach's, which asks for the active
// skill first): a refusal text for a skill, empty to allow it.
struct SkillUnlockGuard {
  virtual ~SkillUnlockGuard() = default;
  virtual std::string unlock_refusal(const Dict& skill) const = 0;
};

class SkillTreeUI : public ThemedPanel {
  Q_OBJECT
 public:
  static inline const char* TIER_KEYS[] = {"tier_1", "tier_2", "tier_3"};
  static inline const char* TIER_TITLES[] = {"Tier I", "Tier II", "Tier III"};
  static constexpr int SKILL_ICON_SIZE = 56;
  static constexpr int WINDOW_WIDTH = 720;
  static constexpr int WINDOW_HEIGHT = 460;
  // The room kept free round the window when the screen is smaller than it.
  static constexpr int SCREEN_MARGIN = 8;

  explicit SkillTreeUI(MatchScreenServices services = {}, QWidget* parent = nullptr);
  ~SkillTreeUI() override;

  // None: every unlock the points allow goes through.
  void set_unlock_guard(const SkillUnlockGuard* guard) { _unlock_guard = guard; }
  const SkillUnlockGuard* unlock_guard() const { return _unlock_guard; }

  void build_tree(const Dict& hero_data);
  void open_for_hero(const Dict& hero_data);
  void close_tree();
  // The handler of a skill button's press.
  void try_unlock(SkillTreeButton* button);

  SkillTreeButton* button_for(const std::string& skill_id) const;
  const std::map<std::string, QPointer<SkillTreeButton>>& skill_buttons() const { return _skill_buttons; }
  std::vector<SkillTreeButton*> all_buttons() const;
  QLabel* title_label() const { return _title; }
  QLabel* points_label() const { return _points; }
  QPushButton* close_button() const { return _close; }
  QScrollArea* tree_scroll() const { return _scroll; }
  QWidget* tree_root() const { return _root; }

 Q_SIGNALS:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MatchScreenServices _services;
  const SkillUnlockGuard* _unlock_guard = nullptr;
  void _build_frame();
  void _follow_parent();
  void _refresh_points();
  void _on_skill_unlocked(const Dict& skill);
  bool _handle_key(int key);
  QWidget* _make_tier(int index, const Dict& tier);
  QWidget* _make_comeback(const Dict& comeback);

  std::map<std::string, QPointer<SkillTreeButton>> _skill_buttons;
  QLabel* _title = nullptr;
  QLabel* _points = nullptr;
  QPushButton* _close = nullptr;
  QLabel* _hint = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _root = nullptr;
  QVBoxLayout* _root_layout = nullptr;
};
