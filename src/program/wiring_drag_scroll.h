#pragma once
// What the program's drag scrolling stands aside for: a card dragged
// anywhere in the window and the match's targeting arrow.
#include <QPointer>
#include <QWidget>

#include "screens/theme/touch_drag_scroll.h"

class PhaseFlowServices;

class ProgramOtherDrags : public OtherDrags {
 public:
  ProgramOtherDrags(QWidget* window, PhaseFlowServices& match) : _window(window), _match(match) {}
  bool card_drag_running() const override;
  bool targeting() const override;

 private:
  QPointer<QWidget> _window;
  PhaseFlowServices& _match;
};
