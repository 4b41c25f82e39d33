#pragma once
// Which picture a card shows. Path scheme (shared with the art tools):
//
//   packaged art   <content root>/assets/images/cards/<id>.png
//   user art       <user data>/arts/<id>.png   (overrides the packaged file
//                  only when written or noted in this run, or, in an editor
//                  build, when at least as new as the packaged file)
//
// <id> is a card id (hero ids use the same folders) and must match
// ^[a-z0-9_]+$; anything else is refused before a path is formed, and a
// path that resolves (through links) outside its art folder is never read.
// A card without usable art gets a placeholder: an empty 512 x 768 texture
// that draws nothing. One texture per id is cached for the whole run.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "services/app/gen/art_generation.h"

// A card's art: a decoded image, or the placeholder (no image, art size).
struct CardArtTexture {
  QImage image;
  bool placeholder = true;
  QSize size() const { return placeholder ? QSize(512, 768) : image.size(); }
};
using ArtTexture = std::shared_ptr<const CardArtTexture>;

class ArtManager : public QObject, public CardArtStore {
  Q_OBJECT
 public:
  static constexpr const char* ART_DIR = "arts";
  static constexpr const char* PACKAGED_ART_DIR = "assets/images/cards";
  static constexpr int ART_WIDTH = 512;
  static constexpr int ART_HEIGHT = 768;
  static constexpr const char* ART_ASPECT_RATIO = "2:3";

  // editor: the build runs the editor (user files from earlier runs may win).
  explicit ArtManager(bool editor = false, QObject* parent = nullptr);
  // Makes this the card art of that object and everything under it.
  void attach_to(QObject* root);
  // The card art attached nearest to the object; null when none is (a card
  // then shows no picture).
  static ArtManager* of(const QObject* object);

  // Whether an id may name an art file: ^[a-z0-9_]+$.
  static bool is_valid_id(const std::string& id);
  // "" for an id that is not valid.
  static std::string get_art_path(const std::string& id);
  static std::string get_packaged_art_path(const std::string& id);
  static ArtTexture make_placeholder();

  void note_local_art(const std::string& id);
  bool has_local_art(const std::string& id) const override;
  ArtTexture get_card_art(const std::string& id, const std::string& card_name = "", const std::string& faction = "");
  ArtTexture peek_card_art(const std::string& id);
  ArtTexture reload_art_from_disk(const std::string& id);
  // Fits the image to the art size (ArtGeneration::fit_image_to_art_size) and
  // writes it whole to the user art folder; the packaged art is never touched.
  ArtTexture save_image_for_card(const std::string& id, const QImage& image);
  bool store_card_art(const std::string& id, const QImage& image) override {
    return save_image_for_card(id, image) != nullptr;
  }
  static QString get_required_size_label();

  bool editor() const { return _editor; }
  size_t cache_size() const { return _texture_cache.size(); }

 Q_SIGNALS:
  void art_generated(const QString& card_id, ArtTexture texture);
  // Emitted by the card cosmetics service when a living-art atlas was stored.
  void card_atlas_arrived(const QString& path);

 private:
  ArtTexture load_user_file(const std::string& id) const;
  ArtTexture load_id(const std::string& id) const;

  bool _editor;
  std::map<std::string, ArtTexture> _texture_cache;
  std::set<std::string> _run_art;
};
