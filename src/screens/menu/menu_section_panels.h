#pragma once
// The home screen's sections, built once with the menu: the section page and
// its panels (the match set-up forms, the campaign and challenge tiles, the
// leaderboard, tournaments, profile and shop pages), the bestiary overlay and
// the friends popup. A screen the build does not have yet leaves a page that
// says so.
#include <QMouseEvent>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>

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
  explicit MenuSectionPanels(MainMenuUI& menu);

  void build_sections();
  // The page of a section whose screen the menu looks up by name.
  QWidget* build_screen_panel(const QString& id, QWidget* host);

 private:
  void build_skirmish(QWidget* host);
  QWidget* build_tiles_panel(const QString& id, const char* heading, const char* blurb, TrialTiles** tiles);
  QWidget* build_profile_panel();
  void add_unavailable_note(QWidget* panel, const QString& id);

  MainMenuUI& _m;
};
