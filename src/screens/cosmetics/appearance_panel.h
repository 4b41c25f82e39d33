#pragma once
// The look picker: the avatars and frames the server unlocked as tiles, the
// catalogue's locked frames with how to earn them; a tapped (or, with the
// keyboard, Enter or Space on a focused) tile is worn through the server.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <vector>

class Appearance;
class CosmeticsCatalog;
class EventBus;
class HeroDatabase;
class I18nManager;
class LookPictures;
class ProfileManager;
class QLabel;
class QVBoxLayout;
class ServerAPI;

// One tile of the picker.
class LookTile : public QFrame {
  Q_OBJECT
 public:
  LookTile(QString item_id, bool is_frame, bool locked, bool selected, QWidget* parent = nullptr);
  const QString& item_id() const { return _id; }
  bool is_frame() const { return _is_frame; }
  bool locked() const { return _locked; }
  bool selected() const { return _selected; }

 Q_SIGNALS:
  void tapped();
  // A locked tile tapped: it wears nothing, and the panel says how to earn it.
  void locked_tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString _id;
  bool _is_frame, _locked, _selected;
};

class AppearancePanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int TILE = 132;
  static constexpr int CIRCLE = 82;

  struct Links {
    Appearance& look;
    ServerAPI& server;
    ProfileManager& profile;
    EventBus& bus;
    const HeroDatabase& heroes;
    CosmeticsCatalog& catalog;
    const LookPictures* pictures;
    const I18nManager& i18n;
  };
  AppearancePanel(Links links, QWidget* parent = nullptr);

  // Reads the look first when an account exists and it was not read since
  // the last account change; then rebuilds the tiles.
  void refresh();
  void rebuild();
  void retranslate();

  std::vector<LookTile*> avatar_tiles() const;
  std::vector<LookTile*> frame_tiles() const;
  QString status_text() const;
  bool busy() const { return _busy; }

 private:
  void wear(const QString& item_id, bool is_frame);
  void send_look(const QString& avatar, const QString& frame);
  LookTile* add_tile(QWidget* flow, const QString& id, bool is_frame, bool locked, bool selected,
                     const QString& label, const QString& tooltip, QWidget* picture);
  // Without a texture: the default avatar, the player's initial on a dark disc.
  QWidget* avatar_picture(const QImage& texture);
  QWidget* frame_picture(const QString& frame_id, const QImage& preview);

  Links _l;
  bool _busy = false;
  QLabel* _hint = nullptr;
  QLabel* _avatars_title = nullptr;
  QLabel* _frames_title = nullptr;
  QLabel* _status = nullptr;
  QWidget* _avatar_flow = nullptr;
  QWidget* _frame_flow = nullptr;
};
