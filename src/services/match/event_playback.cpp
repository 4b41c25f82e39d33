#include "services/match/event_playback.h"

#include "services/match/combat_board.h"

void EventPlayback::enqueue(const std::vector<Dict>& events) {
  for (const Dict& e : events)
    if (e.is_object()) _pending.push_back(e);
  if (_playing) return;
  _playing = true;
  ++_playback_id;
  _generation = _hooks.generation();
  play_next();
}

void EventPlayback::drop() {
  _pending.clear();
  _playing = false;
}

void EventPlayback::stop() {
  _playing = false;
  _hooks.stopped();
}

// Works the queue off. A presenter that answers at once is handled in this
// loop rather than by recursion, so a long batch never deepens the stack.
void EventPlayback::play_next() {
  const int playback = _playback_id;
  while (playback == _playback_id && _playing) {
    if (_hooks.generation() != _generation) return stop();
    if (_pending.empty()) {
      stop();
      _hooks.drained(_generation);
      return;
    }
    Dict event = std::move(_pending.front());
    _pending.pop_front();
    if (dict_str(event, "type") == RESYNC_EVENT) {
      _hooks.resync();
      continue;
    }
    CombatBoard* presenter = _hooks.presenter();
    if (!presenter) {
      on_presented(playback, event);
      continue;
    }
    _in_present_call = true;
    _presented_now = false;
    auto answered_flag = std::make_shared<bool>(false);
    // A match torn down mid-animation: the answer comes after the queue is gone and is dropped.
    std::weak_ptr<bool> alive = _alive;
    presenter->present(event, [this, alive, playback, event, answered_flag] {
      if (alive.expired()) return;
      if (*answered_flag) return;  // a presenter answers once
      *answered_flag = true;
      if (_in_present_call && playback == _playback_id) {
        _presented_now = true;
        return;
      }
      on_presented(playback, event);
      if (playback == _playback_id && _playing) play_next();
    });
    _in_present_call = false;
    const bool answered = _presented_now;
    _presented_now = false;
    if (!answered) return;  // the presenter calls back later
    on_presented(playback, event);
  }
}

void EventPlayback::on_presented(int playback, const Dict& event) {
  if (playback != _playback_id || !_playing) return;
  // Torn down while the event was shown: it is not applied.
  if (_hooks.generation() != _generation) return stop();
  _hooks.apply(event);
  if (_hooks.generation() != _generation && playback == _playback_id && _playing) stop();
}
