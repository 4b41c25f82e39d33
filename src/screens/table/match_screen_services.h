#pragma once
// The match services a match screen and its parts read and call: built and
// owned by whoever runs the match (the program's PhaseFlowServices, a test's
// own set) and handed to the screen when it is made. Any may be absent: a
// screen without a match draws as no match would.
#include <QPointer>

class EventBus;
class GameManager;
class HeroManager;
class PlayerState;

struct MatchScreenServices {
  QPointer<EventBus> bus;
  QPointer<PlayerState> player;
  QPointer<HeroManager> heroes;
  QPointer<GameManager> match;
};
