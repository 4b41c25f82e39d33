#pragma once
// What the portraits and hit feedback ask of the effects and the match flow:
// an effect played on a widget (VFXManager.play_vfx of VFXDefaults.library_path),
// the screen shake, the current phase and the coin of a hit kick (the
// simplified-effects setting is the widget's window's own display settings).
// Each window has its own set: the match wiring attaches one to the window it
// paints effects over, and a widget reads the set of its window. Unset
// entries, and a widget under no set, play nothing and answer as outside a
// match.
#include <QObject>
#include <functional>
#include <string>

class QWidget;

struct TableFxLinks {
  std::function<void(const std::string& effect_id, QWidget* target)> play_vfx;
  std::function<void()> shake_screen;
  std::function<int()> current_phase;    // GameManager.current_phase; the card hooks' phase when unset
  std::function<bool()> coin;            // the kick's side; a fair coin when unset

  // The set attached nearest to the object (an empty one when none is).
  static const TableFxLinks& of(const QObject* object);
};

// Owns one set of links and makes it the set of a window.
class TableFx : public QObject {
  Q_OBJECT
 public:
  explicit TableFx(QObject* parent = nullptr) : QObject(parent) {}
  void attach_to(QObject* root);

  TableFxLinks links;
};
