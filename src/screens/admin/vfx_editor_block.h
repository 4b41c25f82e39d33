#pragma once
// An effect picker of the editor: one of the packaged effects (the library's
// code-built recipes, then the authored scenes) and where it plays. A stored
// path that names no packaged effect stays as a "[missing]" entry and is
// written back unchanged. Built once, on first use (shown, or the first setup).
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/dict_fwd.h"

class QComboBox;

class VFXEditorBlock : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* NONE_TEXT = "None (default)";
  static const std::vector<std::string> POSITIONS;  // "TARGET", "CASTER", "CENTER", "TRAVEL"

  explicit VFXEditorBlock(QWidget* parent = nullptr);

  // Selects the path and position of an {"path", "position"} object without
  // raising data_changed; anything else selects nothing and "TARGET".
  void setup(const Dict& vfx_data);
  // {"path": the chosen effect ("" for none), "position": the chosen place}.
  Dict get_data() const;

  // The effect paths offered, in list order.
  static std::vector<std::string> packaged_effects();
  // Offers this list (of packaged_effects) instead of reading it afresh: an
  // editor showing many pickers reads the scene files once for all of them.
  // Takes effect when the picker is built.
  void set_effects(std::shared_ptr<const std::vector<std::string>> effects) { _effects = std::move(effects); }

  // Built on first call.
  QComboBox* effect_box();
  QComboBox* position_box();

 Q_SIGNALS:
  void data_changed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ensure_built();
  void changed();

  bool _filling = false;
  std::shared_ptr<const std::vector<std::string>> _effects;
  QComboBox* _effect = nullptr;
  QComboBox* _position = nullptr;
};
