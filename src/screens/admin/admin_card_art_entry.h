#pragma once
// One row of the Card Art tab's list: a small preview of the card, its name
// and id, the art size it needs, upload and generate buttons and a status
// line. It keeps a copy of the card's record; the panel routes status and
// busy updates to it by card id.
#include <QString>
#include <QWidget>
#include <string>

#include "core/dict.h"

class ArtManager;
class CardUI;
class I18nManager;
class QLabel;
class QPushButton;

class AdminCardArtEntry : public QWidget {
  Q_OBJECT
 public:
  static constexpr int PREVIEW_W = 120;
  static constexpr int PREVIEW_H = 160;

  AdminCardArtEntry(ArtManager* art, I18nManager* i18n, QWidget* parent = nullptr);
  // The language the editor edits texts in: the row's name and preview use it.
  std::string text_language;

  void setup(const Dict& card);
  void refresh();
  void set_busy(bool is_busy);
  void set_status(const QString& message);

  const std::string& card_id() const { return _card_id; }
  const Dict& card_dict() const { return _card; }
  QString status() const;
  QString name_text() const;
  QPushButton* upload_button() const { return _upload; }
  QPushButton* generate_button() const { return _generate; }
  CardUI* preview() const { return _preview; }

 Q_SIGNALS:
  void upload_pressed(const QString& card_id);
  void generate_pressed(const QString& card_id);

 private:
  void build();
  void refresh_preview();
  void refresh_art_status();

  ArtManager* _art;
  I18nManager* _i18n;
  std::string _card_id;
  Dict _card = Dict::object();
  CardUI* _preview = nullptr;
  QLabel* _name = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _upload = nullptr;
  QPushButton* _generate = nullptr;
};
