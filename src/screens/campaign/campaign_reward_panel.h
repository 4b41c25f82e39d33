#pragma once
// The overlay on which the player takes one reward of the pending offer. It
// covers the story scene and takes every pointer event until a pick succeeds.
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "screens/campaign/campaign_screen_services.h"

class CampaignRewardPanel : public QWidget {
  Q_OBJECT
 public:
  CampaignRewardPanel(const CampaignScreenServices& services, QWidget* parent);
  std::vector<QPushButton*> choice_buttons() const { return _buttons; }
  static void style_card_button(QPushButton* button);
  // The smallest reward tile; a tile grows to its face.
  static constexpr int TILE_W = 220;
  static constexpr int TILE_H = 250;

 Q_SIGNALS:
  void reward_claimed(const QString& reward_id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void on_pick(const std::string& reward_id);
  void fit_width();
  void fit_tiles();

  CampaignScreenServices _services;
  std::vector<QPushButton*> _buttons;
  QWidget* _panel = nullptr;
};
