#pragma once
// What the portraits and hit feedback ask of the effects and the match flow:
// an effect played on a widget (VFXManager.play_vfx of VFXDefaults.library_path),
// the screen shake and the current phase (the simplified-effects setting is
// the widget's window's own display settings). Each window has its own set:
// the match wiring attaches one to the window it paints effects over, and a
// widget reads the set of its window. A widget under no set plays nothing
// and answers as outside a match.
#include <QObject>
#include <string>

class QWidget;

struct TableEffects {
  virtual ~TableEffects() = default;
  virtual void play_vfx(const std::string& effect_id, QWidget* target) = 0;
  virtual void shake_screen() = 0;
  virtual int current_phase() const = 0;  // GameManager.current_phase()
};

// Test seam: the side of a hit kick (true: positive); a fair coin when none.
struct KickCoin {
  virtual ~KickCoin() = default;
  virtual bool flip() = 0;
};

// Makes one window's effects (and coin) the set of that window.
class TableFx : public QObject {
  Q_OBJECT
 public:
  explicit TableFx(TableEffects* effects = nullptr, QObject* parent = nullptr) : QObject(parent), effects(effects) {}
  void attach_to(QObject* root);

  // The set attached nearest to the object; null when none is.
  static const TableFx* of(const QObject* object);
  static TableEffects* effects_of(const QObject* object) {
    const TableFx* fx = of(object);
    return fx ? fx->effects : nullptr;
  }

  TableEffects* effects = nullptr;
  KickCoin* coin = nullptr;
};
