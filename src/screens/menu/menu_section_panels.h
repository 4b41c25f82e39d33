#pragma once
// The home screen's sections: the section page and its panels (the match
// set-up forms, the campaign and challenge tiles, the leaderboard,
// tournaments, profile and shop pages), the bestiary overlay and the friends
// popup, each built the first time it is asked for and kept while the menu
// lives. A screen the build does not have yet leaves a page that says so.
#include <QMouseEvent>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <set>
#include <vector>

#include "core/dict.h"

class BestiaryUI;
class MainMenuUI;
class TrialTiles;

// The friends popup: a dark glass card over a dimmed screen.
class FriendsPopup : public QWidget {
 public:
  using QWidget::QWidget;
  QRect card;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

class MenuSectionPanels : public QObject {
  Q_OBJECT
 public:
  // The sections whose panels the page holds, each built at its first opening.
  static inline const std::vector<QString> SECTION_IDS = {"skirmish",    "campaign", "challenges", "leaderboard",
                                                          "tournaments", "profile",  "shop"};

  explicit MenuSectionPanels(MainMenuUI& menu);

  // The section page, empty: every repaint of the window walks all of the
  // stage's widgets, hidden ones too, so a panel joins it only when first asked for.
  void build_page();
  // The panel of that section, built at the first call; none for an id the menu has no section of.
  QWidget* panel(const QString& id);
  bool built(const QString& id) const { return _built.count(id) > 0; }
  // The bestiary overlay and the friends popup, likewise built at their first call.
  BestiaryUI* bestiary();
  QWidget* friends();
  bool friends_built() const { return _friends_built; }
  bool bestiary_built() const { return _bestiary_built; }

 private:
  QWidget* build_panel(const QString& id);
  // The page of a section whose screen the menu looks up by name.
  QWidget* build_screen_panel(const QString& id, QWidget* host);
  void build_skirmish(QWidget* host);
  QWidget* build_tiles_panel(const QString& id, const char* heading, const char* blurb, TrialTiles** tiles);
  QWidget* build_profile_panel();
  QWidget* build_shop_panel();
  void build_friends();
  void add_unavailable_note(QWidget* panel, const QString& id);
  // A tournament's match found before its page was built starts as the page would start it.
  void on_match_found(const Dict& payload);

  MainMenuUI& _m;
  std::set<QString> _built;
  bool _bestiary_built = false;
  bool _friends_built = false;
};
