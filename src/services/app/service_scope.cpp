/*
 * Links services to objects through dynamic properties holding weak pointers, which find reads
 * from the starting object up to its root.
 */
#include "services/app/service_scope.h"

#include <QVariant>

void ServiceScope::attach(QObject* target, const char* key, QObject* service) {
  if (!target) return;
  target->setProperty(key, service ? QVariant::fromValue(QPointer<QObject>(service)) : QVariant());
}

QObject* ServiceScope::find(const QObject* from, const char* key) {
  for (const QObject* o = from; o; o = o->parent()) {
    const QVariant v = o->property(key);
    if (!v.isValid()) continue;
    // A link whose service has died is passed over, so a farther parent can still answer.
    if (QObject* service = v.value<QPointer<QObject>>().data()) return service;
  }
  return nullptr;
}
