#pragma once
// An authored effect scene: particle emitters with their own emission
// settings, restyled when the scene enters the overlay with the procedural
// textures, size curves and blend modes chosen by words in the emitters'
// names, plus one shape (a slash, cleave, ring or portal drawn by its shape
// program, or a flash). Only packaged scene files make these.
#include <QColor>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

#include "core/dict_fwd.h"
#include "screens/vfx/vfx_node.h"
#include "screens/vfx/vfx_shader.h"
#include "screens/vfx/vfx_textures.h"

class VFXEffect : public VFXNode {
 public:
  enum ShapeKind { NONE, SLASH, HEAVY_RING, CLEAVE, PORTAL, AURA_RING, CRACK_FLASH, IMPACT_FLASH };

  int particle_kind = VFXTextures::SOFT_DISC;
  int trail_kind = VFXTextures::SOFT_DISC;
  ShapeKind shape = NONE;
  bool additive = true;
  bool align_velocity = false;
  QColor shape_color = QColor::fromRgbF(1.0f, 0.9f, 0.7f, 1.0f);
  double shape_duration = 0.45;
  QSizeF shape_size{96, 72};
  double shape_thickness = 0.14;
  double shape_delay = 0.0;

  // One drawn shape: a program quad or a flash.
  struct Shape {
    bool flash = false;
    const VFXShader* program = nullptr;
    QSizeF drawn;  // quad: its drawn size; flash: 2 r at the start
    QColor colour;
    double duration = 0.45;
    double elapsed = 0.0;
    double rotation = 0.0;  // radians
    VFXShader::Params params;
    double radius = 0.0;  // flash
    double progress() const;     // quad: 0 to 1, easing out (quadratic)
    double flash_scale() const;  // 1 to 1.6, linear
    double flash_alpha() const;  // the colour's alpha to 0, linear
    bool done() const { return elapsed >= duration - 1e-9; }
  };

  // A child emitter of the scene; `restyled` for the processor emitters
  // that are direct children of the root (the only ones restyling touches).
  ParticleEmitter* add_emitter(const std::string& name, bool restyled);
  const std::string& emitter_name(size_t index) const { return _names.at(index); }

  // The texture kind an emitter's name asks for (trail emitters take trail_kind).
  static int kind_for_name(const std::string& name, int particle_kind, int trail_kind);

  void entered_tree() override;
  void step(double dt) override;
  void paint(QPainter& p) const override;
  bool has_visible_content() const override;

  const std::vector<Shape>& shapes() const { return _shapes; }
  bool shape_scheduled() const { return _delay_left >= 0; }

  // A scene file's dictionary, nullptr when it is none: "type" "VFXEffect",
  // the settings above by name (kinds and shapes as their upper-case names,
  // colours as [r, g, b, a] from 0 to 1, the size as [w, h]) and "children":
  // emitters {"type": "particles" or "cpu_particles", "name", "amount",
  // "lifetime", "explosiveness", "one_shot", "local_coords", "radius",
  // "direction" [x, y], "spread", "speed" [lo, hi], "gravity", "drag" [lo, hi],
  // "size" [lo, hi], "angle" [lo, hi], "color", "offset" [x, y], "children"}.
  static std::unique_ptr<VFXEffect> from_scene(const Dict& scene);
  static ShapeKind shape_from_name(const std::string& name);
  static int particle_kind_from_name(const std::string& name);

 private:
  void restyle();
  void start_shape();
  void add_quad(const VFXShader* program, QSizeF size, const QColor& colour, double duration,
                VFXShader::Params params, double rotation = 0.0);
  void add_flash(const QColor& colour, double duration, double radius);
  std::vector<std::string> _names;
  std::vector<bool> _restyled;
  std::vector<Shape> _shapes;
  double _delay_left = -1.0;
};
