#pragma once
// The table lighting over the background: a warm pool of light over the
// tavern in the buy phase, a colder, darker one in combat.
#include <QWidget>

class TableSpotlight : public QWidget {
  Q_OBJECT
 public:
  explicit TableSpotlight(QWidget* parent = nullptr);
  void set_combat(bool combat);
  bool combat() const { return _combat; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _combat = false;
};
