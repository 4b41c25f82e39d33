#pragma once
// The pictures of avatar ids: a hero's portrait (square-cropped when tall)
// or a card's art. Ids of another form and missing files give none.
#include <QImage>
#include <QString>

class CardDatabase;
class HeroDatabase;
class ArtManager;
class I18nManager;

class LookPictures {
 public:
  // i18n names a card whose art is drawn as a placeholder (none: its designer name).
  LookPictures(const CardDatabase& cards, const HeroDatabase& heroes, ArtManager& art,
               const I18nManager* i18n = nullptr);
  // A null image when the id has no picture.
  QImage portrait_texture(const QString& avatar_id) const;

 private:
  const CardDatabase& _cards;
  const HeroDatabase& _heroes;
  ArtManager& _art;
  const I18nManager* _i18n;
};
