/*
 * Turns a requested phase change into the signal that listeners are connected to.
 */
#include "services/match/event_bus.h"

EventBus::EventBus(QObject* parent) : QObject(parent) {
  setObjectName("EventBus");
}

EventBus::~EventBus() = default;

void EventBus::change_phase(int new_phase) { Q_EMIT phase_changed(new_phase); }
