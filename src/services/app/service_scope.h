#pragma once
// A service a widget tree finds by walking up its parents: the program
// attaches its settings, art table and theme to its window, and a screen
// built before it is mounted (a match board, a card set up before it is
// placed) carries its own attachment. Two windows, two service sets.
#include <QObject>
#include <QPointer>

namespace ServiceScope {

// Makes `service` the one found from `target` and everything below it under
// `key` (null detaches). The link is weak: a service gone reads as none.
void attach(QObject* target, const char* key, QObject* service);

// The service attached under `key` to the nearest of `from` and its parents.
QObject* find(const QObject* from, const char* key);

template <class T>
T* find_as(const QObject* from, const char* key) {
  return qobject_cast<T*>(find(from, key));
}

}  // namespace ServiceScope

// A bundle of hooks (a plain struct with a SCOPE_KEY) that a widget tree
// finds as it finds a service: its owner keeps the scope and attaches it to
// the screens it makes. A widget outside every attached tree reads the empty
// bundle, which answers as outside a match.
template <class Hooks>
class HookScope : public QObject {
 public:
  explicit HookScope(QObject* parent = nullptr) : QObject(parent) {}
  Hooks hooks;
  void attach_to(QObject* root) { ServiceScope::attach(root, Hooks::SCOPE_KEY, this); }
  static const Hooks& of(const QObject* object) {
    static const Hooks none;
    // Only a HookScope<Hooks> is ever attached under this key.
    auto* scope = static_cast<HookScope*>(ServiceScope::find(object, Hooks::SCOPE_KEY));
    return scope ? scope->hooks : none;
  }
};
