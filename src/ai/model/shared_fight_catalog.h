#pragma once
// The one combat card catalogue that every headless board and fight uses.
// Walking the card database is costly, so the catalogue is built on first use
// and then handed out unchanged until an offline royale is set up anew.
// Worker tasks receive it inside their fight runs and only read it.
#include <memory>

class CombatCatalog;

class SharedFightCatalog {
 public:
  // Built from every card of the installed card database (none installed:
  // an empty catalogue) with the faction resolver; the same object after that.
  static std::shared_ptr<const CombatCatalog> get_catalog();
  // Forget the catalogue, so the next call sees the card database as it then stands.
  static void drop();
};
