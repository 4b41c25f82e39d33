#pragma once
// The pictures of avatar ids: a hero's portrait (square-cropped when tall)
// or a card's art. Ids of another form and missing files give none.
#include <QImage>
#include <QString>

class CardDatabase;
class HeroDatabase;
class ArtManager;

class LookPictures {
 public:
  LookPictures(const CardDatabase& cards, const HeroDatabase& heroes, ArtManager& art);
  // A null image when the id has no picture.
  QImage portrait_texture(const QString& avatar_id) const;

 private:
  const CardDatabase& _cards;
  const HeroDatabase& _heroes;
  ArtManager& _art;
};
