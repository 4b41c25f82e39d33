#pragma once
// The modal in which the player picks the reward of a reached reward-path
// milestone: the offered living-art items as card previews with their
// animation, one pick sent at a time, failures shown and the dialog kept
// open; a taken pick hands the server's new path back.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/dict.h"
#include "screens/card/living_art_item.h"

class CardDatabase;
class CardUI;
class I18nManager;
class NotificationManager;
class QLabel;
class QPushButton;
class ServerAPI;

Q_MOC_INCLUDE("core/dict.h")

class PathRewardDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CARD_W = 176, CARD_H = 256;
  static constexpr double TAKEN_ALERT_SEC = 2.5;

  // The shop's living-art items (the program's card cosmetics; tests a table).
  struct Items {
    std::function<LivingArtItem(const QString& id)> item = {};
    std::function<QString(const QString& id)> display_name = {};
    const CardDatabase* cards = nullptr;
  };
  struct Links {
    ServerAPI& server;
    I18nManager& i18n;
    Items items;
    NotificationManager* notices = nullptr;
  };

  PathRewardDialog(Links links, const Dict& milestone, QWidget* parent = nullptr);

  void pick(const QString& item_id);
  void close_dialog();
  bool busy() const { return _busy; }
  QString status_text() const;
  // The shown choices, in order, and their previews.
  const std::vector<QString>& choice_ids() const { return _shown; }
  QPushButton* choice_button(int i) const;
  CardUI* preview(int i) const;
  QPushButton* later_button() const { return _later; }

 Q_SIGNALS:
  void picked(const Dict& path);
  void closed();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString t(const std::string& key, const Dict& values = Dict::object()) const;
  Links _links;
  Dict _milestone;
  bool _busy = false;
  bool _closing = false;
  std::vector<QString> _shown;
  std::vector<QPushButton*> _buttons;
  std::vector<CardUI*> _previews;
  QWidget* _panel = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _later = nullptr;
};
