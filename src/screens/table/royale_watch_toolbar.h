#pragma once
// The two buttons a fallen royale player watches the remaining fights with:
// "Round fights" opens the fights panel, "Back to results" leaves. It stands
// in the board's top left corner, where the rail leaves room; centred it
// would cover the round banner's texts.
#include <QWidget>

class I18nManager;
class QPushButton;

class RoyaleWatchToolbar : public QWidget {
  Q_OBJECT
 public:
  RoyaleWatchToolbar(const I18nManager* i18n, QWidget* board);
  // Shown in its corner above the board's layers.
  void show_in_corner();

 Q_SIGNALS:
  void fights_pressed();
  void back_pressed();
};
