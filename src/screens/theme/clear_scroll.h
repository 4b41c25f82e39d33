#pragma once
// The scroll area the screens lay over their glass and backdrops: no frame,
// nothing painted behind its content, so the panel under it shows through.
// Cleared through autoFillBackground rather than a style sheet: a sheet on the
// area would restyle every widget under it.
#include <QScrollArea>

class ClearScroll {
 public:
  enum class Axis { Down, Sideways, Both };

  // A frameless, clear area; Down never scrolls sideways, Sideways never
  // down. resizable: the content follows the area's size (the usual case).
  static QScrollArea* make(QWidget* parent, const char* name = nullptr, Axis axis = Axis::Down, bool resizable = true);
  // Makes an existing area (a subclass, or one built elsewhere) frameless
  // and clear, and its content when it already has one.
  static void clear(QScrollArea* scroll);
  // clear, and the thin gold vertical bar of the glass panels.
  static void dress(QScrollArea* scroll);
  // Sets the area's content and keeps it clear: setWidget turns its fill on.
  static void hold(QScrollArea* scroll, QWidget* content);
};
