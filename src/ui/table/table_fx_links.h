#pragma once
// What the portraits and hit feedback ask of the effects and the match flow:
// an effect played on a widget (VFXManager.play_vfx of VFXDefaults.library_path),
// the screen shake, the current phase and the coin of a hit kick (the
// simplified-effects setting is the widget's window's own display settings). Unset entries play nothing and answer as outside a match.
#include <functional>
#include <string>

class QWidget;

struct TableFxLinks {
  std::function<void(const std::string& effect_id, QWidget* target)> play_vfx;
  std::function<void()> shake_screen;
  std::function<int()> current_phase;    // GameManager.current_phase; the card hooks' phase when unset
  std::function<bool()> coin;            // the kick's side; a fair coin when unset

  static TableFxLinks& shared() {
    static TableFxLinks links;
    return links;
  }
};
