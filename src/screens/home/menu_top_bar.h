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
#include <functional>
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

// The player's chosen look as the top bar shows it: the avatar's picture and
// the frame drawn over the avatar. The program answers from the account's look.
class TopBarLook : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The chosen avatar's picture; null: the initial stands in.
  virtual QImage portrait() const = 0;
  // Whether a frame with a drawn style is chosen.
  virtual bool framed() const = 0;
  // Puts the chosen frame over the avatar, or takes it off.
  virtual void attach_frame(QWidget* avatar) const = 0;
  // Reads the look from the server once a run (with an account); done runs after the answer.
  virtual void sync_once(std::function<void()> done) = 0;

 Q_SIGNALS:
  void changed();
};

struct TopBarServices {
  HomeTexts texts;
  RankedManager* ranked = nullptr;
  ProfileManager* profile = nullptr;
  ServerAPI* server = nullptr;
  UIAssetManager* assets = nullptr;
  bool web = false;  // a web build has no exit button
  TopBarLook* look = nullptr;  // none: the initial in a ring
};

// The avatar: the chosen avatar's picture, else the player's initial; a
// champagne ring unless a frame is drawn over it.
class ProfileAvatar : public QWidget {
 public:
  using QWidget::QWidget;
  QString initial = "?";
  QImage portrait;
  bool framed = false;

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
  const ProfileAvatar* avatar() const { return _capsule->avatar; }
  void layout(QSize view, double k);

  // "<league label> · 1 180": plain spaces, unlike the play block's rating.
  static QString league_line(RankedManager& ranked, int elo);
  static QString initial_of(const QString& name);

 Q_SIGNALS:
  void profile_pressed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void sync_look();
  TopBarServices _s;
  QLabel* _wordmark = nullptr;
  ProfileCapsule* _capsule = nullptr;
  std::vector<MenuRoundButton*> _round;
  double _icon_opacity = 1.0;
  double _k = 1.0;
};
