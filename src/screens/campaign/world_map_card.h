#pragma once
// The card that opens over the world map, beside its right edge: a place's
// (its picture, text, chapters and Play or Continue), a landmark's, or a
// faction's (its lore, its creatures in a scrolling grid, Show on map). One
// is open at a time; opening another or Close shuts it.
#include <QPointer>
#include <QString>
#include <string>

#include "screens/campaign/campaign_screen_services.h"

class QFrame;
class QPushButton;
class QVBoxLayout;
class WorldMapUI;

class WorldMapCard {
 public:
  static constexpr int WIDTH = 380;  // the text's column

  // services: the map's own, which outlive the card.
  WorldMapCard(const CampaignScreenServices& services, WorldMapUI& map);

  QFrame* frame() const { return _card.data(); }
  // False (and nothing opens) without a story engine.
  bool open_location(const std::string& location_id);
  void open_landmark(const QString& title, const std::string& desc_key, const std::string& art);
  void open_faction(const std::string& faction);
  void close();
  // Shows the open card at its size beside the map's right edge, over the markers.
  void place();

 private:
  // A new, empty card (the open one closes); shown once filled, by place().
  QVBoxLayout* open_frame();
  // The card's parts: a picture, the heading, a text, and its buttons (an
  // optional primary one, then Close) centred in a row.
  void add_picture(QVBoxLayout* col, const std::string& art);
  void add_heading(QVBoxLayout* col, const QString& title);
  void add_text(QVBoxLayout* col, const QString& text);
  void add_buttons(QVBoxLayout* col, QPushButton* primary);
  QString t(const std::string& key, const std::string& fallback = "") const;

  const CampaignScreenServices& _s;
  WorldMapUI& _map;
  QPointer<QFrame> _card;
};
