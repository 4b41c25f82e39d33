#pragma once
// Faces set on one widget in place of its theme's entry (a skinned panel, a
// skinned progress bar's frame and fill). The themed style asks here first.
#include <QWidget>
#include <string>

#include "screens/theme/panel_style.h"

class StyleOverrides {
 public:
  StyleOverrides() = delete;
  static void set(QWidget* w, const std::string& name, PanelStylePtr style);
  static void clear(QWidget* w, const std::string& name);
  static PanelStylePtr get(const QWidget* w, const std::string& name);
  static bool has(const QWidget* w, const std::string& name) { return get(w, name) != nullptr; }
};
