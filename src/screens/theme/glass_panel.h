#pragma once
// The frosted-glass surface: a panel that keeps its look in step with the
// texture skin and the effect quality for as long as it lives. Under a skin
// with a panel piece it shows that piece; under the flat skin the glass
// material (tint, warm highlight, gold rim, rounded corners); with effects
// simplified or blur off the theme's flat "GlassPanel" face.
#include "screens/theme/themed_panel.h"

class GlassPanel : public ThemedPanel {
  Q_OBJECT
 public:
  static constexpr int PANEL_RADIUS = 16;
  enum class Look { Skinned, Glass, Flat };

  explicit GlassPanel(QWidget* parent = nullptr);

  double fill_alpha() const { return _fill_alpha; }
  void set_fill_alpha(double alpha);
  void set_blur_enabled(bool enabled);
  bool blur_enabled() const { return _blur_enabled; }
  Look look() const;

  // Gives any panel the glass look once, without following later changes.
  static void apply_to(ThemedPanel* panel, bool enable_blur = true);
  // The glass material, or none when the packaged recipe is missing.
  static std::shared_ptr<GlassMaterial> make_material();
  static std::shared_ptr<class FlatStyle> invisible_style();

  void refresh_glass_mode();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void enter_tree();
  std::shared_ptr<GlassMaterial> _glass_material;
  bool _blur_enabled = true;
  double _fill_alpha = 1.0;
  bool _in_tree = false;
  bool _connected = false;
};
