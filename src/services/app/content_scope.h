#pragma once
// The content catalogues and the texts a widget tree reads, found by walking
// up its parents as the other services are: the program attaches its
// catalogues to its window, and the match services to every board they make
// before it is mounted. Two windows, two catalogues.
#include <QObject>

class I18nManager;
class FactionDatabase;
class HeroDatabase;
class CardDatabase;
class UISettings;

struct ContentRefs {
  I18nManager* i18n = nullptr;
  FactionDatabase* factions = nullptr;
  HeroDatabase* heroes = nullptr;
  CardDatabase* cards = nullptr;
  UISettings* ui_settings = nullptr;  // the packaged display options; their defaults when none
};

class ContentScope : public QObject {
 public:
  explicit ContentScope(QObject* parent = nullptr) : QObject(parent) {}
  ContentScope(const ContentRefs& refs, QObject* parent = nullptr) : QObject(parent), refs(refs) {}
  ContentRefs refs;
  void attach_to(QObject* root);
  // The scope attached nearest up from `object`; null outside every attached tree.
  static ContentScope* find(const QObject* object);

  // The catalogues attached nearest up from `object`; none outside every
  // attached tree (its texts then fall back to their built-in wording).
  static ContentRefs of(const QObject* object);
};
