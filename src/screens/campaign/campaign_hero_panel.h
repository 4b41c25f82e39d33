#pragma once
// The overlay on which the player looks after the campaign heroes: for one
// hero at a time the portrait, name, campaign gold and four story values,
// the slots of each kind with the rewards worn in them, and the owned
// rewards not worn. A press on a reward puts it on or takes it off. It
// covers its host and takes every pointer event until closed; it does not
// listen to the campaign state and redraws on its own presses only.
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "screens/campaign/campaign_screen_services.h"

class GlassPanel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class QBoxLayout;
class WrapFlowLayout;

class CampaignHeroPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* NAME = "CampaignHeroPanel";
  static constexpr int TILE_W = 132;
  static constexpr int TILE_H = 150;
  static constexpr int COLUMN_W = 260;
  static constexpr int PORTRAIT_H = 360;
  // A hero's portrait is its story card's picture; a reward's own picture lies apart.
  static constexpr const char* PORTRAIT_PREFIX = "assets/images/cards/card_story_";
  static constexpr const char* REWARD_DIR = "assets/images/ui/rewards/";
  static constexpr int CAPTION_W = 230;
  static constexpr int ICON_W = 74;
  static constexpr double FULL_OPACITY = 0.55;
  // Below this width the hero's column stands above the slots.
  static constexpr int NARROW_PX = 1000;
  // The height the panel keeps for everything but the portrait, and the
  // portrait's least height on a short window.
  static constexpr int PORTRAIT_ROOM_PX = 420;
  static constexpr int PORTRAIT_MIN_H = 160;

  struct StoryValue {
    const char* source;  // a flag, or "rel_" and a character
    const char* key;
  };
  // The four story values shown for a hero (none for another id).
  static std::vector<StoryValue> story_values(const std::string& hero);
  // A story value of the state: a relationship, or a flag read as a whole number (0 when never set).
  static int64_t story_value(const CampaignState& state, const std::string& source);

  // Opens on "kyle"; fills its parent and follows its size.
  CampaignHeroPanel(const CampaignScreenServices& services, QWidget* parent);

  const std::string& hero() const { return _hero; }
  void show_hero(const std::string& hero);
  void refresh();

  // The round picture of a reward: its own picture, its card's, its skill's icon; null when none.
  static QImage reward_icon(const CampaignScreenServices& services, const std::string& reward_id);

  // What a test reads and presses.
  QPushButton* tab(const std::string& hero) const;
  QPushButton* close_button() const { return _close; }
  QLabel* gold_line() const { return _gold; }
  QLabel* summary_line() const { return _summary; }
  QLabel* detail_line() const { return _detail; }
  QLabel* stock_caption() const { return _stock_caption; }
  std::vector<QLabel*> story_lines() const { return _story_lines; }
  // The reward tiles of a slot row (worn) and of the stock, and a row's empty slots.
  std::vector<QPushButton*> worn_tiles(const std::string& kind) const;
  std::vector<QPushButton*> stock_tiles() const;
  int empty_slots(const std::string& kind) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TileState { Worn, Stock, Full };
  void build();
  QPushButton* make_tile(const std::string& reward_id, TileState state, QWidget* parent);
  QWidget* make_empty_slot(QWidget* parent);
  void on_tile(const std::string& reward_id);
  void on_hover(const std::string& reward_id, TileState state);
  QString portrait_path(const std::string& hero) const;
  void refresh_portrait();

  CampaignScreenServices _services;
  std::string _hero = "kyle";
  GlassPanel* _glass = nullptr;
  QBoxLayout* _body = nullptr;
  std::vector<std::pair<std::string, QPushButton*>> _tabs;
  QPushButton* _close = nullptr;
  QLabel* _portrait = nullptr;
  QLabel* _name = nullptr;
  QLabel* _gold = nullptr;
  QVBoxLayout* _story_box = nullptr;
  std::vector<QLabel*> _story_lines;
  QLabel* _summary = nullptr;
  QVBoxLayout* _rows_box = nullptr;
  QWidget* _stock = nullptr;
  WrapFlowLayout* _stock_flow = nullptr;
  QLabel* _stock_caption = nullptr;
  QLabel* _detail = nullptr;
  std::vector<QWidget*> _row_widgets;
};
