#pragma once
// Living card art as the program keeps it: atlases decoded on their own
// worker pool and downloaded from beside the update manifest or the game
// server, the cosmetics the cards wear (found from the window), and the look
// picker's frames and avatars with the pictures its tiles show.
#include <QString>
#include <memory>

class ArtManager;
class AtlasCache;
class AtlasDownloads;
class CardCosmetics;
class Clock;
class CosmeticsCatalog;
class DisplaySettings;
class FrameClock;
class LookPictures;
class QNetworkAccessManager;
class QWidget;
class Services;
class TaskPool;

class ProgramLivingArtServices {
 public:
  struct Setup {
    ArtManager& card_art;
    FrameClock& frames;
    const Clock& clock;
    DisplaySettings& display;
    Services& content;
    QWidget& window;
    QString base_url;  // where the atlases are downloaded from
    bool mobile = false;
    bool web = false;
  };
  explicit ProgramLivingArtServices(const Setup& setup);
  ~ProgramLivingArtServices();

  AtlasCache& atlases() { return *_atlases; }
  AtlasDownloads& downloads() { return *_downloads; }
  CardCosmetics& cosmetics() { return *_cosmetics; }
  CosmeticsCatalog& looks_catalog() { return *_looks_catalog; }
  LookPictures* look_pictures() { return _look_pictures.get(); }

 private:
  std::unique_ptr<TaskPool> _pool;
  std::unique_ptr<QNetworkAccessManager> _net;
  std::unique_ptr<AtlasCache> _atlases;
  std::unique_ptr<AtlasDownloads> _downloads;
  std::unique_ptr<CardCosmetics> _cosmetics;
  std::unique_ptr<CosmeticsCatalog> _looks_catalog;
  std::unique_ptr<LookPictures> _look_pictures;
};
