#pragma once
// The column of status badges along a card's right edge: gathers the visible
// keywords and statuses of a creature, sorts them by the status catalogue's
// display order and shows up to six.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "core/dict.h"

struct StatusBadgeEntry {
  std::string key;
  QString title;
  bool granted = false;
  bool active = true;
  QString count;
  QString detail;
};

class I18nManager;
class StatusIcon;

class I18nManager;

class StatusBadgeBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int MAX_ICONS = 6;
  static inline const std::vector<std::string> COUNTER_KEYS = {"streak", "fallen", "spilled"};

  explicit StatusBadgeBar(QWidget* parent = nullptr);

  void refresh(const std::vector<std::string>& live_tags, const Dict& live_statuses,
               const std::vector<std::string>& innate_tags, const std::vector<Dict>& poison_stacks,
               int blood_cost = 0);
  void set_icon_size(int px, int gap = 1);
  void set_max_icons(int count);
  int icon_size() const { return _icon_size; }
  int gap() const { return _gap; }
  int max_icons() const { return _max_icons; }
  // The badges and the "+N" label shown now, top to bottom.
  std::vector<StatusIcon*> icons() const;
  QLabel* more_label() const { return _more; }
  int entry_count() const { return _entry_count; }
  // The height the shown badges take.
  int content_height() const;

  // The badges' details and tooltips are worded in `i18n` (the built-in
  // fallbacks when it is null).
  static std::vector<StatusBadgeEntry> collect(const I18nManager* i18n, const std::vector<std::string>& live_tags,
                                               const Dict& live_statuses, const std::vector<std::string>& innate_tags,
                                               const std::vector<Dict>& poison_stacks);
  static QString tooltip_for(const I18nManager* i18n, const StatusBadgeEntry& entry);

 private:
  void redraw();
  void place();
  int _icon_size = 15;
  int _gap = 1;
  int _max_icons = MAX_ICONS;
  int _entry_count = 0;
  std::vector<std::string> _tags;
  Dict _statuses = Dict::object();
  std::vector<std::string> _innate;
  std::vector<Dict> _poison;
  int _blood_cost = 0;
  std::vector<StatusIcon*> _icons;
  QLabel* _more = nullptr;
};
