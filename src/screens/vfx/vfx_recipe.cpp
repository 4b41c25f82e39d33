/*
 * Turns a recipe id into sprites and emitters, finds their textures and plays their sounds.
 * set_recipe builds the launch layers at once and holds the arrival layers back; entered_tree
 * starts the waiting sprites with the launch sound, and arrive adds the held layers with the
 * arrival sound. Textures sit in one cache for the whole process, while the times of the last
 * sounds are kept in sound_sink, which has to be set before the node enters the tree for the
 * launch sound to be heard.
 */
#include "screens/vfx/vfx_recipe.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <random>

#include "core/file_io.h"
#include "core/paths.h"
#include "core/text.h"
#include "screens/vfx/vfx_match_view.h"
#include "screens/vfx/vfx_textures.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"

namespace {

// Sprites and emitters keep plain pointers to these images. A std::map does not move its entries
// when it grows, so the pointers hold as long as no entry is erased.
std::map<std::string, QImage>& texture_cache() {
  static std::map<std::string, QImage> cache;
  return cache;
}

// One shared curve for every recipe burst.
const SizeCurve& recipe_grow_fade() {
  static const SizeCurve curve({{0.0, 0.35}, {0.15, 1.0}, {0.6, 0.85}, {1.0, 0.0}});
  return curve;
}

}  // namespace

size_t VFXRecipe::texture_cache_size() { return texture_cache().size(); }

const QImage& VFXRecipe::texture(const std::string& name) {
  auto& cache = texture_cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  QImage image;
  if (name == "shard") {
    image = VFXTextures::texture(VFXTextures::SHARD);
  } else if (name == "coin") {
    image = VFXTextures::texture(VFXTextures::COIN);
  } else {
    if (Paths::is_safe_relative(name)) {
      const QString file = QString::fromStdString(Paths::content_path(std::string(TEXTURE_DIR) + name + ".png"));
      if (FileIO::is_readable_file(file.toStdString())) image.load(file);
    }
    if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
      if (const QImage* drawn = VFXTextures::stand_in(name)) image = *drawn;
    if (image.isNull()) image = VFXTextures::texture(VFXTextures::SOFT_DISC);
  }
  // A fallback image is cached under the name too, so a missing file is looked for on disk only
  // once.
  return cache.emplace(name, image).first->second;
}

void VFXRecipe::warm_up() {
  QDir dir(QString::fromStdString(Paths::content_path(TEXTURE_DIR)));
  if (!dir.exists()) return;
  for (const QString& entry : dir.entryList(QDir::Files)) {
    std::string name = entry.toStdString();
    // Such entries stand for the image they are named after: light_01.png.import becomes
    // light_01.png and is loaded as light_01.
    if (text::ends_with(name, ".import")) name.resize(name.size() - 7);
    if (text::ends_with(name, ".remap")) name.resize(name.size() - 6);
    if (text::ends_with(name, ".png")) texture(name.substr(0, name.size() - 4));
  }
}

std::vector<RecipeLayer> VFXRecipe::layers_of(const std::string& recipe_id) {
  const auto& t = table();
  if (auto it = t.find(recipe_id); it != t.end()) return it->second;
  return {RecipeLayer::sprite("light_01", WHITE, 30, 100, 0.3)};
}

void VFXRecipe::set_recipe(const std::string& recipe_id) {
  if (_built || recipe_id.empty()) return;
  _built = true;
  _recipe = recipe_id;
  for (RecipeLayer layer : layers_of(recipe_id)) {
    if (layer.tex == "slash_0N") {
      const int pick = std::uniform_int_distribution<int>(1, 4)(rng);
      layer.tex = "slash_0" + std::to_string(pick);
    }
    // The longest span wins, held layers included, so the life is known before arrival: spans of
    // 0.3 and 0.9 give 0.9.
    _total_life = std::max(_total_life, layer.span());
    if (layer.on_arrive)
      _arrival.push_back(layer);
    else
      add_layer(layer, false);
  }
}

void VFXRecipe::add_layer(const RecipeLayer& layer, bool start_now) {
  const QImage* image = &texture(layer.tex);
  const auto blend = layer.additive ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;
  if (layer.kind == RecipeLayer::SPRITE) {
    auto s = std::make_unique<VFXSprite>();
    s->texture = image;
    s->color = layer.color;
    s->offset = layer.offset;
    s->blend = blend;
    s->from_px = layer.from_px;
    s->to_px = layer.to_px;
    s->duration = layer.duration;
    s->fade_in = layer.fade_in_sec();
    s->delay = layer.delay_sec;
    s->hold = layer.holds;
    s->spin = layer.spin_deg;
    s->rise = layer.rise_px;
    s->squash = layer.squash_x;
    s->turn_along_travel = layer.rot_mode == "travel";
    if (layer.rot_mode == "random") s->start_rotation = std::uniform_real_distribution<double>(0, 360)(rng);
    // A sprite starts when the effect is in the tree; one built before waits for that.
    if (start_now || in_tree()) s->start(travel_heading);
    sprites.push_back(std::move(s));
    return;
  }
  if (layer.kind != RecipeLayer::BURST) return;
  auto e = std::make_unique<ParticleEmitter>();
  e->texture = image;
  e->color = layer.color;
  e->offset = layer.offset;
  e->blend = blend;
  e->amount = std::max(1, layer.amount);
  e->lifetime = layer.lifetime;
  e->explosiveness = layer.explosive;
  e->local_coords = !layer.world;
  e->emission_radius = layer.radius_px;
  e->direction = layer.dir;
  e->spread_deg = layer.spread_deg;
  e->speed_min = layer.speed_lo;
  e->speed_max = layer.speed_hi;
  e->gravity = layer.gravity;
  // The drag range runs from 70 % to 100 % of the layer's value: 50 gives 35 to 50.
  e->drag_min = 0.7 * layer.drag_px;
  e->drag_max = layer.drag_px;
  e->size_min = layer.size_lo;
  e->size_max = layer.size_hi;
  e->size_curve = &recipe_grow_fade();
  // Smoke gets start angles from 0 to 360 even without spin. The spin range goes both ways: 90
  // gives -90 to 90.
  const bool turned = layer.spin_deg != 0 || text::starts_with(layer.tex, "smoke");
  e->angle_min = 0;
  e->angle_max = turned ? 360 : 0;
  e->spin_min = -std::abs(layer.spin_deg);
  e->spin_max = std::abs(layer.spin_deg);
  e->align_velocity = layer.aligned;
  e->one_shot = true;
  if (start_now) e->start();
  emitters.push_back(std::move(e));
}

void VFXRecipe::entered_tree() {
  VFXNode::entered_tree();
  play_sound(0);
  // Sprites built earlier wait until here because start() takes travel_heading, which may be set
  // after the layers were built.
  for (auto& s : sprites)
    if (!s->started()) s->start(travel_heading);
}

void VFXRecipe::arrive() {
  play_sound(1);
  std::vector<RecipeLayer> held;
  // Emptying the list first means a second arrive() adds no layer twice.
  held.swap(_arrival);
  for (const RecipeLayer& layer : held) add_layer(layer, true);
}

void VFXRecipe::play_sound(int moment) {
  const auto& table = sounds();
  auto it = table.find(_recipe);
  if (it == table.end()) return;
  const std::vector<std::string>& files = moment == 0 ? it->second.launch : it->second.arrival;
  if (files.empty() || !sound_sink) return;
  const std::string& file = files[std::uniform_int_distribution<size_t>(0, files.size() - 1)(rng)];
  const double now_ms = FrameClock::wall_of(sound_sink->frames).now_seconds() * 1000.0;
  auto& times = sound_sink->last_ms;
  auto last = times.find(file);
  // A file that has not sounded yet gets a time so far back that the gap test lets it through.
  const double last_ms = last == times.end() ? -100000.0 : last->second;
  // A dropped sound leaves the stored time alone, so a steady stream is still heard: after one at
  // 1000 ms, a request at 1080 is dropped and one at 1090 plays.
  if (now_ms - last_ms < SOUND_GAP_MS) return;
  times[file] = now_ms;
  if (sound_sink->sounds) sound_sink->sounds->play_effect_sound(std::string("fx/") + file);
}
