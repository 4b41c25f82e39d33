/*
 * Holds the process-wide pointers to the loaded catalogues, null until installed. Each pointer is
 * atomic by itself, but a set of them is not swapped in one step. Nothing here deletes a
 * catalogue, so its owner must keep it alive for as long as it may be read.
 */
#include "data/content.h"

#include <atomic>

namespace {
std::atomic<I18nManager*> g_i18n{nullptr};
std::atomic<FactionDatabase*> g_factions{nullptr};
std::atomic<HeroDatabase*> g_heroes{nullptr};
std::atomic<CardDatabase*> g_cards{nullptr};
}  // namespace

I18nManager* Content::i18n() { return g_i18n.load(); }
FactionDatabase* Content::factions() { return g_factions.load(); }
HeroDatabase* Content::heroes() { return g_heroes.load(); }
CardDatabase* Content::cards() { return g_cards.load(); }
void Content::set_i18n(I18nManager* v) { g_i18n.store(v); }
void Content::set_factions(FactionDatabase* v) { g_factions.store(v); }
void Content::set_heroes(HeroDatabase* v) { g_heroes.store(v); }
void Content::set_cards(CardDatabase* v) { g_cards.store(v); }
void Content::clear() {
  g_i18n.store(nullptr);
  g_factions.store(nullptr);
  g_heroes.store(nullptr);
  g_cards.store(nullptr);
}
