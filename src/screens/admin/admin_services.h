#pragma once
// What the admin panel works with, handed down by the program: the running
// catalogues it reloads after a write, the locale tables it edits, the
// content root whose packaged files it writes (tests give a temporary copy),
// the protected store holding the services' keys, the clocks the translation
// tool's time-out reads and the screen switcher it leaves through.
#include <string>

#include "screens/admin/translation_settings.h"

class AIGenerator;
class AudioManager;
class ArtGeneration;
class ArtManager;
class AudioManager;
class CardDatabase;
class Clock;
class FactionDatabase;
class FrameClock;
struct FightTimerSettings;
class GameVersion;
class HeroDatabase;
class I18nManager;
class RankedManager;
class SceneManager;
class SecretStore;
class UIAssetManager;
class UISettings;

struct AdminServices {
  SceneManager* scenes = nullptr;
  I18nManager* i18n = nullptr;
  CardDatabase* cards = nullptr;
  FactionDatabase* factions = nullptr;
  HeroDatabase* heroes = nullptr;
  GameVersion* version = nullptr;
  SecretStore* secrets = nullptr;
  RankedManager* ranked = nullptr;  // takes the leagues of a saved rules file
  FightTimerSettings* fight_timers = nullptr;  // takes the fight timers of a saved rules file
  const Clock* clock = nullptr;
  FrameClock* frames = nullptr;
  // The art store's generation side (settings, import) and the image service.
  ArtGeneration* art = nullptr;
  AIGenerator* generator = nullptr;
  // The card art store: art files, the art cache and art_generated.
  ArtManager* card_art = nullptr;
  // The interface asset table the UI Assets tab edits.
  UIAssetManager* ui_assets = nullptr;
  // The packaged display options the UI Assets tab edits.
  UISettings* ui_settings = nullptr;
  // Plays the sound pickers' and the asset rows' previews on its "SFX" bus.
  AudioManager* audio = nullptr;
  std::string content_root;  // the packaged folder the panel writes
  TranslationSettings translation;
};
