#pragma once
// Observer callbacks for the model, which has no Qt. Listeners run at once,
// in connection order; a listener may disconnect itself (or others) while the
// signal is being emitted.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;
  using Id = uint64_t;

  Signal() = default;
  // A copied owner starts without listeners: connections belong to one object.
  Signal(const Signal&) : Signal() {}
  Signal& operator=(const Signal&) { return *this; }

  Id connect(Slot slot) {
    Id id = ++_next_id;
    _slots.push_back(std::make_shared<Entry>(Entry{id, std::move(slot), true}));
    return id;
  }

  bool disconnect(Id id) {
    for (auto it = _slots.begin(); it != _slots.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->alive = false;
        _slots.erase(it);
        return true;
      }
    }
    return false;
  }

  void disconnect_all() {
    for (auto& e : _slots) e->alive = false;
    _slots.clear();
  }

  size_t size() const { return _slots.size(); }

  void emit(Args... args) const {
    // Snapshot so connects and disconnects during emission are safe.
    auto snapshot = _slots;
    for (const auto& e : snapshot) {
      if (e->alive) e->slot(args...);
    }
  }

 private:
  struct Entry {
    Id id;
    Slot slot;
    bool alive;
  };
  std::vector<std::shared_ptr<Entry>> _slots;
  Id _next_id = 0;
};
