/*
 * Builds the living art services in the order they need each other: the pool and network client,
 * the atlas cache, the downloads, then the cosmetics. The members are declared in that same order,
 * so destruction runs backwards and each goes before what it was given by reference.
 */
#include "program/wiring_living_art_services.h"

#include <QNetworkAccessManager>

#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "screens/card/card_cosmetics.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "services/app/services.h"
#include "services/match/task_pool.h"

ProgramLivingArtServices::ProgramLivingArtServices(const Setup& s) {
  _pool = std::make_unique<ThreadTaskPool>(s.mobile);
  _net = std::make_unique<QNetworkAccessManager>();
  _atlases = std::make_unique<AtlasCache>(s.card_art, s.frames, *_pool, s.mobile);
  _downloads = std::make_unique<AtlasDownloads>(*_atlases, *_net, s.frames, s.clock, !s.web, s.base_url);
  _cosmetics = std::make_unique<CardCosmetics>(*_atlases, *_downloads, &s.display, s.content.i18n());
  _cosmetics->attach_to(&s.window);
  // Cards and heroes are dereferenced from here on, so the content must already hold both.
  _looks_catalog = std::make_unique<CosmeticsCatalog>(*s.content.cards());
  _look_pictures = std::make_unique<LookPictures>(*s.content.cards(), *s.content.heroes(), s.card_art, s.content.i18n());
}

ProgramLivingArtServices::~ProgramLivingArtServices() = default;
