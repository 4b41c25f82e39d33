#pragma once
// The small window of the buy phase that offers up to three hero skills the
// player can unlock now, from the highest tier that has any. A pick unlocks
// it through the player state (online the server answers with its next
// state); "Later" puts the offer off for this buy phase; "Whole tree" asks for
// the skill tree. Mouse: press an option or a button; keyboard: 1 to 3 pick
// an option, the arrow keys move between the choices, Return or Space press
// the focused one, Escape is "Later".
//
// The window belongs to the group "blocks_phase_banner": while it is
// visible the notifications show no phase banner (blocks_phase_banner()).
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/dict.h"
#include "screens/table/match_screen_services.h"
#include "screens/theme/themed_panel.h"

class I18nManager;
class QBoxLayout;
class QLabel;

// One offered skill: icon, kind and rules text over a button.
class SkillPickOption : public QPushButton {
  Q_OBJECT
 public:
  static constexpr int MIN_WIDTH = 220;
  static constexpr int MIN_HEIGHT = 200;
  static constexpr int ICON_SIZE = 96;
  static constexpr int CONTENT_MARGIN = 8;

  SkillPickOption(const Dict& skill, QWidget* parent);
  const Dict& skill() const { return _skill; }
  // The kind and rules text in the current language.
  void retranslate();
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Dict _skill;
  QWidget* _content = nullptr;
};

class SkillPickPopup : public ThemedPanel {
  Q_OBJECT
 public:
  static inline const char* TIER_KEYS[] = {"tier_1", "tier_2", "tier_3"};
  static constexpr int MAX_OFFERED = 3;
  static constexpr int POPUP_WIDTH = 740;
  static constexpr int POPUP_HEIGHT = 360;
  static constexpr int SCREEN_MARGIN = 8;
  static constexpr const char* GROUP_PROPERTY = "blocks_phase_banner";

  explicit SkillPickPopup(MatchScreenServices services = {}, QWidget* parent = nullptr);
  ~SkillPickPopup() override;

  // The skills to offer, deep copies in list order.
  static std::vector<Dict> offer(const Dict& hero_data, int points, const std::vector<std::string>& unlocked,
                                 int active_count);
  // True when a visible widget of the group "blocks_phase_banner" lies under root.
  static bool blocks_phase_banner(const QWidget* root);

  bool open_for(const Dict& hero_data);
  void pick(const Dict& skill);
  // Fits the window to its parent again (the parent's parts moved).
  void refit();

  std::vector<SkillPickOption*> options() const;
  QPushButton* later_button() const { return _later; }
  QPushButton* tree_button() const { return _tree; }
  QLabel* title_label() const { return _title; }
  QLabel* hint_label() const { return _hint; }
  bool options_stacked() const;

 Q_SIGNALS:
  void open_tree_requested();
  void dismissed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MatchScreenServices _services;
  void _follow_parent();
  // The texts of an open offer in the current language.
  void _retranslate();
  bool _handle_key(int key);
  std::vector<QWidget*> _focus_items() const;

  QLabel* _title = nullptr;
  QLabel* _hint = nullptr;
  QWidget* _option_row = nullptr;
  QBoxLayout* _option_layout = nullptr;
  QPushButton* _later = nullptr;
  QPushButton* _tree = nullptr;
  I18nManager* _language_texts = nullptr;
  uint64_t _language_conn = 0;
};
