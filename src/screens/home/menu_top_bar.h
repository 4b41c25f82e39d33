#pragma once
// The strip across the top of the home screen: the wordmark, six text links,
// and on the right the profile capsule (avatar, name, league line) and the
// sound, feedback and exit round buttons. The bar routes nothing: the main
// menu reads its buttons by id and connects them; the capsule emits
// profile_pressed. The capsule is read again from the services at each refresh.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>

#include "screens/home/home_texts.h"
#include "screens/theme/menu_style.h"

class ProfileManager;
class QAbstractButton;
class QLabel;
class RankedManager;
class ServerAPI;
class UIAssetManager;
class MenuRoundButton;

struct TopBarServices {
  HomeTexts texts;
  RankedManager* ranked = nullptr;
  ProfileManager* profile = nullptr;
  ServerAPI* server = nullptr;
  UIAssetManager* assets = nullptr;
  bool web = false;  // a web build has no exit button
};

// The avatar: the player's initial in a champagne ring (no portraits yet).
class ProfileAvatar : public QWidget {
 public:
  using QWidget::QWidget;
  QString initial = "?";

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ProfileCapsule : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileCapsule(QWidget* parent);
  ProfileAvatar* avatar = nullptr;
  QLabel* name = nullptr;
  QLabel* league_icon = nullptr;
  QLabel* league = nullptr;

 Q_SIGNALS:
  void pressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class MenuTopBar : public QWidget {
  Q_OBJECT
 public:
  static inline const QStringList LINK_IDS = {"bestiary", "shop", "friends", "leaderboard", "profile", "settings"};

  explicit MenuTopBar(TopBarServices services, QWidget* parent = nullptr);

  std::map<QString, QAbstractButton*> buttons;  // all nine, by id
  std::map<QString, QAbstractButton*> links;    // the six links
  ProfileCapsule* capsule() const { return _capsule; }
  QLabel* wordmark() const { return _wordmark; }
  const QString& initial() const { return _capsule->avatar->initial; }
  double league_icon_opacity() const { return _icon_opacity; }

  void refresh_profile();
  void retranslate();
  void layout(QSize view, double k);

  // "<league label> · 1 180": plain spaces, unlike the play block's rating.
  static QString league_line(RankedManager& ranked, int elo);
  static QString initial_of(const QString& name);

 Q_SIGNALS:
  void profile_pressed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TopBarServices _s;
  QLabel* _wordmark = nullptr;
  ProfileCapsule* _capsule = nullptr;
  std::vector<MenuRoundButton*> _round;
  double _icon_opacity = 1.0;
  double _k = 1.0;
};
