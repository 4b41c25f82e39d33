/*
 * Hangs a set of catalogue pointers on a root object under one key and finds it again from objects
 * below it. Outside such a tree, find() gives null and of() a set of null pointers.
 */
#include "services/app/content_scope.h"

#include "services/app/service_scope.h"

namespace {
constexpr const char* CONTENT_KEY = "quorvalContent";
}  // namespace

void ContentScope::attach_to(QObject* root) { ServiceScope::attach(root, CONTENT_KEY, this); }

ContentScope* ContentScope::find(const QObject* object) {
  // Only a ContentScope is ever attached under this key.
  return static_cast<ContentScope*>(ServiceScope::find(object, CONTENT_KEY));
}

ContentRefs ContentScope::of(const QObject* object) {
  if (const ContentScope* scope = find(object)) return scope->refs;
  return ContentRefs{};
}
