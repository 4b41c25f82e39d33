/*
 * Builds a visual effect from scene data and plays its particles together with drawn shapes.
 * from_scene() reads the settings and collects emitters from the whole child tree, marking those
 * to be restyled. entered_tree() then restyles the marked ones by name and starts the shape, at
 * once or after a delay that step() counts down. A shape is one or more timed quads and flashes in
 * a shared list; step() ages and removes them, and paint() draws them over the base node's
 * content. Settings must be in place before entered_tree(), which reads them once.
 */
#include "screens/vfx/vfx_effect.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "core/dict.h"
#include "core/text.h"

namespace {

// Matches anywhere in the name and is case-sensitive, so callers pass the name lower-cased.
bool has(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (name.find(w) != std::string::npos) return true;
  return false;
}

// Accepts three or four numbers, or a colour name Qt can parse. Numbers are clamped to 0..1 and a
// missing fourth means full opacity. One non-numeric component rejects the whole array rather than
// mixing it with the default.
QColor colour_of(const Dict& d, const char* key, const QColor& def) {
  if (!d.contains(key)) return def;
  const Dict& c = d[key];
  if (c.is_array() && (c.size() == 3 || c.size() == 4)) {
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < c.size(); ++i) {
      if (!c[i].is_number()) return def;
      v[i] = std::clamp(c[i].get<float>(), 0.0f, 1.0f);
    }
    return QColor::fromRgbF(v[0], v[1], v[2], v[3]);
  }
  if (c.is_string()) {
    const QColor named(QString::fromStdString(c.get<std::string>()));
    if (named.isValid()) return named;
  }
  return def;
}

// Both values come from the scene or neither does; a list of the wrong length or type leaves the
// default pair.
std::pair<double, double> pair_of(const Dict& d, const char* key, std::pair<double, double> def) {
  if (!d.contains(key) || !d[key].is_array() || d[key].size() != 2 || !d[key][0].is_number() ||
      !d[key][1].is_number())
    return def;
  return {d[key][0].get<double>(), d[key][1].get<double>()};
}

// An emitter's emission settings as the scene gives them; what the
// restyling replaces (texture, blend, curve, alignment, rotation) is left at
// the emitter's defaults.
void read_emitter(ParticleEmitter& e, const Dict& d) {
  // Limits keep scene data in a workable range: at most 64 particles, and a lifetime that stays
  // above zero. A missing key keeps the emitter's own default.
  e.amount = std::clamp(dict_int(d, "amount", e.amount), 1, 64);
  e.lifetime = std::clamp(dict_double(d, "lifetime", e.lifetime), 0.05, 3.0);
  e.explosiveness = std::clamp(dict_double(d, "explosiveness", e.explosiveness), 0.0, 1.0);
  e.one_shot = dict_bool(d, "one_shot", true);
  e.local_coords = dict_bool(d, "local_coords", true);
  e.emission_radius = std::clamp(dict_double(d, "radius", e.emission_radius), 0.0, 400.0);
  const auto dir = pair_of(d, "direction", {e.direction.x(), e.direction.y()});
  e.direction = QPointF(dir.first, dir.second);
  e.spread_deg = std::clamp(dict_double(d, "spread", e.spread_deg), 0.0, 180.0);
  // Pairs are stored in the given order. For a reversed one such as [120, 40] the emitter's
  // uniform() returns the first value, so every particle gets 120.
  std::tie(e.speed_min, e.speed_max) = pair_of(d, "speed", {e.speed_min, e.speed_max});
  e.gravity = dict_double(d, "gravity", e.gravity);
  std::tie(e.drag_min, e.drag_max) = pair_of(d, "drag", {e.drag_min, e.drag_max});
  std::tie(e.size_min, e.size_max) = pair_of(d, "size", {e.size_min, e.size_max});
  std::tie(e.angle_min, e.angle_max) = pair_of(d, "angle", {e.angle_min, e.angle_max});
  e.color = colour_of(d, "color", e.color);
  const auto off = pair_of(d, "offset", {0, 0});
  e.offset = QPointF(off.first, off.second);
}

}  // namespace

// Eases out: half the time gives 0.75, so the shape moves fast first and then settles. A duration
// of zero or less counts as finished, which avoids the division.
double VFXEffect::Shape::progress() const {
  const double k = duration <= 0 ? 1.0 : std::clamp(elapsed / duration, 0.0, 1.0);
  return 1 - (1 - k) * (1 - k);
}

// Grows linearly from 1 to 1.6 times the starting size while flash_alpha() fades the flash to
// nothing.
double VFXEffect::Shape::flash_scale() const {
  const double k = duration <= 0 ? 1.0 : std::clamp(elapsed / duration, 0.0, 1.0);
  return 1.0 + 0.6 * k;
}

double VFXEffect::Shape::flash_alpha() const {
  const double k = duration <= 0 ? 1.0 : std::clamp(elapsed / duration, 0.0, 1.0);
  return colour.alphaF() * (1.0 - k);
}

// The three lists run in parallel and restyle() reads them by one index, so every emitter has to
// be added here. The returned pointer stays valid as the list grows, because the emitter itself
// lives on the heap.
ParticleEmitter* VFXEffect::add_emitter(const std::string& name, bool restyled) {
  emitters.push_back(std::make_unique<ParticleEmitter>());
  _names.push_back(name);
  _restyled.push_back(restyled);
  return emitters.back().get();
}

int VFXEffect::kind_for_name(const std::string& raw, int particle_kind, int trail_kind) {
  const std::string name = text::lower(raw);
  // The first match wins, so "ember_trail" takes the trail kind and "coin_glow" is a coin. A name
  // with no known word gets the effect's own particle kind.
  if (has(name, {"trail"})) return trail_kind;
  if (has(name, {"chevron"})) return VFXTextures::CHEVRON;
  if (has(name, {"shard", "debris"})) return VFXTextures::SHARD;
  if (has(name, {"droplet"})) return VFXTextures::DROPLET;
  if (has(name, {"coin"})) return VFXTextures::COIN;
  if (has(name, {"ash", "ember"})) return VFXTextures::ASH;
  if (has(name, {"head", "streak"})) return VFXTextures::STREAK;
  if (has(name, {"glow", "mist", "dust", "spark", "mote", "wisp", "glint"})) return VFXTextures::SOFT_DISC;
  return particle_kind;
}

void VFXEffect::restyle() {
  for (size_t i = 0; i < emitters.size(); ++i) {
    if (!_restyled[i]) continue;
    ParticleEmitter* e = emitters[i].get();
    const std::string name = text::lower(_names[i]);
    const bool trail = has(name, {"trail"});
    const int kind = kind_for_name(name, particle_kind, trail_kind);
    // Mist and droplets are never additive, even in an additive effect.
    const bool add = additive && !has(name, {"mist", "droplet"});
    const bool align = align_velocity || kind == VFXTextures::STREAK || kind == VFXTextures::DROPLET ||
                       kind == VFXTextures::CHEVRON;
    VFXTextures::polish_particles(e, kind, add, trail ? &VFXTextures::scale_fade() : &VFXTextures::scale_grow_fade(),
                                  align);
    // Set after polish_particles(), so these ranges stand whatever that call wrote.
    if (kind == VFXTextures::STREAK) {
      e->angle_min = -8, e->angle_max = 8;
      e->spin_min = -20, e->spin_max = 20;
    } else if (kind == VFXTextures::CHEVRON) {
      e->angle_min = -12, e->angle_max = 12;
      e->spin_min = 0, e->spin_max = 0;
      // While a particle moves, the emitter's paint() replaces its own angle with the direction of
      // travel; the range above then matters only at rest.
      e->align_velocity = true;
    }
  }
}

void VFXEffect::entered_tree() {
  VFXNode::entered_tree();
  restyle();
  if (shape == NONE) return;
  // A positive _delay_left is the running countdown; step() starts the shape when it runs out.
  if (shape_delay > 0)
    _delay_left = shape_delay;
  else
    start_shape();
}

void VFXEffect::add_quad(const VFXShader* program, QSizeF size, const QColor& colour, double duration,
                         VFXShader::Params params, double rotation) {
  if (!program) return;  // a missing program leaves its quad out
  Shape s;
  // Only the pointer is kept, so the program must outlive the shape.
  s.program = program;
  s.drawn = size * 1.1;  // the 2 px square scaled by 0.55 x the size
  s.colour = colour;
  s.duration = duration;
  s.rotation = rotation;
  // Gives the program a progress value for a paint that comes before the first step(), which
  // updates it from then on.
  params["progress"] = 0.0;
  s.params = std::move(params);
  _shapes.push_back(s);
}

void VFXEffect::add_flash(const QColor& colour, double duration, double radius) {
  Shape s;
  s.flash = true;
  s.colour = colour;
  s.duration = duration;
  s.radius = radius;
  // The square encloses the starting circle: radius 28 gives 56 px, which flash_scale() widens to
  // 89.6 px by the end.
  s.drawn = QSizeF(2 * radius, 2 * radius);
  _shapes.push_back(s);
}

void VFXEffect::start_shape() {
  const double w = shape_size.width(), h = shape_size.height();
  auto rgba = [](double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); };
  switch (shape) {
    case NONE: break;
    case SLASH:
      add_quad(VFXTextures::slash_shader(), {w, h}, shape_color, shape_duration,
               {{"thickness", shape_thickness}, {"curvature", 0.5}, {"sweep", 1.15}});
      break;
    case CLEAVE:
      // Wider, flatter and thicker than a slash: a 96 x 72 shape becomes 139.2 x 82.8 before
      // add_quad() enlarges it.
      add_quad(VFXTextures::slash_shader(), {1.45 * w, 1.15 * h}, shape_color, shape_duration,
               {{"thickness", 1.35 * shape_thickness}, {"curvature", 0.28}, {"sweep", 1.35}});
      break;
    case HEAVY_RING:
      // Rings and portals are square and use the width alone. The flash added here has its own
      // colour and time, independent of the shape's settings.
      add_quad(VFXTextures::ring_shader(), {w, w}, shape_color, shape_duration,
               {{"thickness", 0.07}, {"max_radius", 0.9}});
      add_flash(rgba(1.0, 0.95, 0.7, 0.85), 0.18, 28);
      break;
    case AURA_RING:
      add_quad(VFXTextures::ring_shader(), {w, w}, shape_color, shape_duration,
               {{"thickness", 0.055}, {"max_radius", 0.95}});
      break;
    case PORTAL:
      add_quad(VFXTextures::portal_shader(), {w, w}, shape_color, shape_duration, {{"spin_speed", 4.5}});
      break;
    case CRACK_FLASH:
      // Uses fixed sizes, colours and times throughout; the second crack is turned by 1.15
      // radians, about 66 degrees, to cross the first.
      add_flash(rgba(0.95, 0.97, 1.0, 0.95), 0.16, 22);
      add_quad(VFXTextures::slash_shader(), {70, 40}, rgba(0.9, 0.95, 1.0, 1.0), 0.35,
               {{"thickness", 0.06}, {"curvature", 0.1}, {"sweep", 1.0}});
      add_quad(VFXTextures::slash_shader(), {60, 36}, rgba(0.75, 0.85, 1.0, 1.0), 0.35,
               {{"thickness", 0.05}, {"curvature", -0.15}, {"sweep", 1.0}}, 1.15);
      break;
    case IMPACT_FLASH:
      // A width of 96 gives a radius of 21.12 px, and the flash lasts under half the shape's
      // duration.
      add_flash(shape_color, 0.45 * shape_duration, 0.22 * w);
      break;
  }
}

void VFXEffect::step(double dt) {
  VFXNode::step(dt);
  if (_delay_left >= 0) {
    _delay_left -= dt;
    // The tolerance absorbs rounding, so a delay of 0.1 s ends after two steps of 0.05 s and not a
    // step later.
    if (_delay_left <= 1e-9) {
      _delay_left = -1;
      start_shape();
      // Returning here keeps this step's dt off the new shapes, which are first painted at zero
      // elapsed time.
      return;
    }
  }
  for (Shape& s : _shapes) {
    s.elapsed += dt;
    if (!s.flash) s.params["progress"] = s.progress();
  }
  _shapes.erase(std::remove_if(_shapes.begin(), _shapes.end(), [](const Shape& s) { return s.done(); }),
                _shapes.end());
}

bool VFXEffect::has_visible_content() const { return VFXNode::has_visible_content() || !_shapes.empty(); }

void VFXEffect::paint(QPainter& p) const {
  VFXNode::paint(p);
  // Quads above the particles, flashes above the quads.
  for (int pass = 0; pass < 2; ++pass)
    for (const Shape& s : _shapes) {
      if (s.flash != (pass == 1)) continue;
      p.save();
      // Moves the origin to the effect's position, so the rectangles below are centred on it and
      // rotation turns about the centre.
      p.translate(position);
      if (s.flash) {
        const QImage& disc = VFXTextures::texture(VFXTextures::SOFT_DISC);
        QColor opaque = s.colour;
        opaque.setAlphaF(1.0f);
        const double side = s.drawn.width() * s.flash_scale();
        p.setCompositionMode(VFXTextures::material_add());
        // The tint is opaque and the fade goes through the painter's opacity, so the same tinted
        // disc serves the whole flash.
        p.setOpacity(std::clamp(s.flash_alpha(), 0.0, 1.0));
        p.drawImage(QRectF(-side / 2, -side / 2, side, side), VFXTextures::tinted(disc, opaque));
      } else {
        // Rotation is stored in radians, while QPainter takes degrees.
        p.rotate(s.rotation * 180.0 / M_PI);
        s.program->paint(p, QRectF(-s.drawn.width() / 2, -s.drawn.height() / 2, s.drawn.width(), s.drawn.height()),
                         s.colour, s.params);
      }
      p.restore();
    }
}

// Needs the whole name, ignoring case and outer blanks, unlike the word search on emitter names.
// Anything unknown means no shape.
VFXEffect::ShapeKind VFXEffect::shape_from_name(const std::string& raw) {
  static const std::vector<std::pair<const char*, ShapeKind>> names = {
      {"NONE", NONE}, {"SLASH", SLASH}, {"HEAVY_RING", HEAVY_RING}, {"CLEAVE", CLEAVE}, {"PORTAL", PORTAL},
      {"AURA_RING", AURA_RING}, {"CRACK_FLASH", CRACK_FLASH}, {"IMPACT_FLASH", IMPACT_FLASH}};
  const std::string key = text::upper(text::trim(raw));
  for (const auto& [name, kind] : names)
    if (key == name) return kind;
  return NONE;
}

int VFXEffect::particle_kind_from_name(const std::string& raw) {
  static const std::vector<std::pair<const char*, int>> names = {
      {"SOFT_DISC", VFXTextures::SOFT_DISC}, {"STREAK", VFXTextures::STREAK}, {"SHARD", VFXTextures::SHARD},
      {"DROPLET", VFXTextures::DROPLET},     {"CHEVRON", VFXTextures::CHEVRON}, {"COIN", VFXTextures::COIN},
      {"ASH", VFXTextures::ASH}};
  const std::string key = text::upper(text::trim(raw));
  for (const auto& [name, kind] : names)
    if (key == name) return kind;
  // An unknown kind falls back to the soft disc.
  return VFXTextures::SOFT_DISC;
}

// Returns null for anything but a VFXEffect record, so the caller must check. The result is only
// configured; restyling and the shape wait for entered_tree().
std::unique_ptr<VFXEffect> VFXEffect::from_scene(const Dict& scene) {
  if (!scene.is_object() || dict_str(scene, "type") != "VFXEffect") return nullptr;
  auto fx = std::make_unique<VFXEffect>();
  fx->particle_kind = particle_kind_from_name(dict_str(scene, "particle_kind", "SOFT_DISC"));
  fx->trail_kind = particle_kind_from_name(dict_str(scene, "trail_kind", "SOFT_DISC"));
  fx->shape = shape_from_name(dict_str(scene, "shape", "NONE"));
  fx->additive = dict_bool(scene, "additive", true);
  fx->align_velocity = dict_bool(scene, "align_velocity", false);
  fx->shape_color = colour_of(scene, "shape_color", fx->shape_color);
  // The lower bound keeps a shape from having no duration at all.
  fx->shape_duration = std::clamp(dict_double(scene, "shape_duration", fx->shape_duration), 0.01, 3.0);
  const auto size = pair_of(scene, "shape_size", {96, 72});
  fx->shape_size = QSizeF(std::clamp(size.first, 1.0, 1024.0), std::clamp(size.second, 1.0, 1024.0));
  fx->shape_thickness = std::clamp(dict_double(scene, "shape_thickness", fx->shape_thickness), 0.0, 1.0);
  fx->shape_delay = std::clamp(dict_double(scene, "shape_delay", 0.0), 0.0, 3.0);
  // Direct processor emitters are restyled; deeper ones and other kinds are only started.
  std::function<void(const Dict&, bool)> add_children = [&](const Dict& node, bool direct) {
    if (!node.contains("children") || !node["children"].is_array()) return;
    for (const Dict& child : node["children"]) {
      if (!child.is_object()) continue;
      const std::string type = dict_str(child, "type");
      if (type == "particles" || type == "cpu_particles") {
        // Both types become emitters, but only a "particles" child directly under the scene is
        // marked for restyling; "cpu_particles" keep the look read from the scene.
        ParticleEmitter* e = fx->add_emitter(dict_str(child, "name"), direct && type == "particles");
        read_emitter(*e, child);
      }
      // Runs for every child object, whatever its type, so emitters nested in plain group nodes
      // are found too.
      add_children(child, false);
    }
  };
  add_children(scene, true);
  return fx;
}
