#pragma once
// An owned object behind a pointer that copies as a value: a class can hold a
// member whose type its header only names, and still be copied whole. The
// copy, move and destruction must be compiled where T is complete (define the
// holder's special members out of line).
#include <memory>
#include <utility>

template <class T>
class DeepPtr {
 public:
  DeepPtr() = default;
  explicit DeepPtr(std::unique_ptr<T> p) : _p(std::move(p)) {}
  DeepPtr(const DeepPtr& o) : _p(o._p ? std::make_unique<T>(*o._p) : nullptr) {}
  DeepPtr(DeepPtr&&) noexcept = default;
  DeepPtr& operator=(DeepPtr&&) noexcept = default;
  DeepPtr& operator=(const DeepPtr& o) {
    if (this != &o) _p = o._p ? std::make_unique<T>(*o._p) : nullptr;
    return *this;
  }
  ~DeepPtr() = default;

  template <class... Args>
  T& emplace(Args&&... args) {
    _p = std::make_unique<T>(std::forward<Args>(args)...);
    return *_p;
  }
  void reset() { _p.reset(); }
  T* get() const { return _p.get(); }
  T* operator->() const { return _p.get(); }
  T& operator*() const { return *_p; }
  explicit operator bool() const { return static_cast<bool>(_p); }

 private:
  std::unique_ptr<T> _p;
};
