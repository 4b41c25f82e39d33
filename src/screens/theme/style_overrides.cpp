/*
 * Keeps the overrides of all widgets in one shared map, which set fills, get reads and a widget's
 * destroyed signal trims.
 */
#include "screens/theme/style_overrides.h"

#include <map>

namespace {
// Keyed by widget; entries leave when the widget is destroyed.
std::map<const QObject*, std::map<std::string, PanelStylePtr>>& table() {
  static std::map<const QObject*, std::map<std::string, PanelStylePtr>> t;
  return t;
}
}  // namespace

void StyleOverrides::set(QWidget* w, const std::string& name, PanelStylePtr style) {
  if (!w) return;
  auto& t = table();
  // Has to come before t[w] creates the entry, so that a widget is connected once. clear leaves
  // the emptied inner map in place, and a later set therefore adds no second connection.
  if (!t.count(w)) QObject::connect(w, &QObject::destroyed, [](QObject* o) { table().erase(o); });
  t[w][name] = std::move(style);
  w->update();
}

void StyleOverrides::clear(QWidget* w, const std::string& name) {
  auto it = table().find(w);
  if (it == table().end()) return;
  it->second.erase(name);
  w->update();
}

PanelStylePtr StyleOverrides::get(const QWidget* w, const std::string& name) {
  auto it = table().find(w);
  if (it == table().end()) return nullptr;
  auto e = it->second.find(name);
  return e == it->second.end() ? nullptr : e->second;
}
