#pragma once
// The profile's statistics pages: the overview tab (the statistic tiles, the
// rating chart, past-season badges, tournament awards) and the faction, hero
// and card tables with their sorting.
#include <QObject>
#include <QString>
#include <string>

class ProfileUI;
class QWidget;

class ProfileStatsPages : public QObject {
  Q_OBJECT
 public:
  explicit ProfileStatsPages(ProfileUI& profile);

  void render_overview();
  // The shown table (factions, heroes or cards) as the profile's data and sort stand.
  void render_table();
  static QString table_cell_text(const std::string& key, double value);

 private:
  QWidget* stat_tile(const QString& caption, const QString& value, const std::string& faction_emblem, QWidget* parent);
  QWidget* section_caption(const QString& text, QWidget* parent);

  ProfileUI& _p;
};
