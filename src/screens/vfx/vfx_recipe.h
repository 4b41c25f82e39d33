#pragma once
// An effect built at run time from its recipe: a short list of sprite and
// burst layers, some held back until the effect arrives at the end of its
// flight, with optional launch and arrival sounds. One recipe per effect id of
// the catalogue, plus "necrarch_blobs"; any other id builds one fallback glow.
#include <QPointer>
#include <QColor>
#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "screens/vfx/recipe_layer.h"
#include "screens/vfx/vfx_node.h"

class FrameClock;
struct EffectSounds;

// Where the sounds of an effect player's recipes go ("fx/<file>"), and when
// each file last sounded (one file sounds at most once per gap, measured on
// the wall clock of the player's frames).
struct RecipeSounds {
  EffectSounds* sounds = nullptr;  // none plays nothing
  std::map<std::string, double> last_ms;
  QPointer<FrameClock> frames;
};

class VFXRecipe : public VFXNode {
 public:
  static constexpr double MAX_LIFE = RecipeLayer::MAX_LIFE;
  static constexpr double TRAVEL_SEC = 0.3;
  static constexpr int SOUND_GAP_MS = 90;
  static constexpr const char* TEXTURE_DIR = "assets/vfx/textures/";
  static constexpr const char* EXTRA_RECIPE = "necrarch_blobs";

  static inline const QColor WARM = QColor::fromRgbF(1.0f, 0.86f, 0.6f);
  static inline const QColor WHITE = QColor::fromRgbF(1.0f, 0.97f, 0.92f);
  static inline const QColor BLOOD = QColor::fromRgbF(0.95f, 0.18f, 0.12f);
  static inline const QColor POISON = QColor::fromRgbF(0.5f, 0.95f, 0.3f);
  static inline const QColor HEAL = QColor::fromRgbF(0.55f, 1.0f, 0.65f);
  static inline const QColor GOLD = QColor::fromRgbF(1.0f, 0.8f, 0.32f);
  static inline const QColor VIOLET = QColor::fromRgbF(0.72f, 0.45f, 1.0f);
  static inline const QColor WATER = QColor::fromRgbF(0.35f, 0.7f, 1.0f);
  static inline const QColor ICE = QColor::fromRgbF(0.72f, 0.9f, 1.0f);
  static inline const QColor EMBER = QColor::fromRgbF(1.0f, 0.5f, 0.15f);
  static inline const QColor SHADOW = QColor::fromRgbF(0.12f, 0.09f, 0.1f);
  static inline const QColor TEAL = QColor::fromRgbF(0.55f, 0.85f, 0.85f);

  struct Sounds {
    std::vector<std::string> launch, arrival;
  };

  VFXRecipe() { turns_with_flight = false; }  // the sprites turn along travel_heading themselves
  explicit VFXRecipe(const std::string& recipe_id) : VFXRecipe() { set_recipe(recipe_id); }

  // The first non-empty id builds the layers; later values change nothing.
  void set_recipe(const std::string& recipe_id);
  const std::string& recipe() const { return _recipe; }
  bool built() const { return _built; }

  std::optional<double> total_life() const override { return _total_life; }
  bool can_arrive() const override { return true; }
  void arrive() override;
  void entered_tree() override;
  size_t held_arrival_layers() const { return _arrival.size(); }

  // The recipe table and the sound table.
  static const std::map<std::string, std::vector<RecipeLayer>>& table();
  static const std::map<std::string, Sounds>& sounds();
  static std::vector<RecipeLayer> layers_of(const std::string& recipe_id);
  // A texture by name: "shard" and "coin" are drawn in code; others the
  // packaged image, else a drawn stand-in, else the soft disc. Cached by name.
  static const QImage& texture(const std::string& name);
  // Loads every image of the packaged texture folder into the cache.
  static void warm_up();
  static size_t texture_cache_size();

  // The sounds of the effect player that plays this; without them it is silent.
  std::shared_ptr<RecipeSounds> sound_sink;

 private:
  void add_layer(const RecipeLayer& layer, bool start_now);
  void play_sound(int moment);
  std::string _recipe;
  bool _built = false;
  double _total_life = 0;
  std::vector<RecipeLayer> _arrival;
};
