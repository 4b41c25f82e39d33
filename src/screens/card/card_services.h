#pragma once
// What a card face reads besides its record: the interface art table (badge,
// emblem and icon art), the card art, the frame clock, the theme and the
// match's event hub. The program attaches them to its window; a screen that
// builds cards before they are mounted (the match board, its shop and fight
// rows) carries its own attachment, and each card it makes takes them over
// before its set-up reads any art.
#include <QPointer>

class ArtManager;
class ContentScope;
class EventBus;
class FrameClock;
class ThemeManager;
class QObject;
class UIAssetManager;

struct CardServices {
  UIAssetManager* assets = nullptr;
  ArtManager* art = nullptr;
  FrameClock* frames = nullptr;  // the clock its animations and timers run on
  ThemeManager* theme = nullptr;  // the skin its panels and bars wear
  // The hub a match screen's cards announce themselves, their clicks and
  // spawned units on (the match board's own).
  EventBus* bus = nullptr;
  ContentScope* content = nullptr;  // the catalogues and texts its cards read

  // Makes these the services found from root and everything under it.
  void attach_to(QObject* root) const;
  // The services attached nearest to the object (each null when none).
  static CardServices of(const QObject* object);
  static EventBus* bus_of(const QObject* object);
};
