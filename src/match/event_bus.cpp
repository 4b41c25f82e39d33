/*
 * Keeps one program-wide bus pointer: the first bus built claims it, set_instance replaces it, and
 * destroying the bus it names clears it.
 */
#include "match/event_bus.h"

namespace {
QPointer<EventBus> g_instance;
}  // namespace

EventBus::EventBus(QObject* parent) : QObject(parent) {
  setObjectName("EventBus");
  if (!g_instance) g_instance = this;
}

EventBus::~EventBus() {
  if (g_instance == this) g_instance = nullptr;
}

EventBus* EventBus::instance() { return g_instance; }

void EventBus::set_instance(EventBus* bus) { g_instance = bus; }

void EventBus::change_phase(int new_phase) { Q_EMIT phase_changed(new_phase); }
