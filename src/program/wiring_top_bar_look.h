#pragma once
// The home top bar's avatar from the account's look: the chosen avatar's
// picture and frame, read from the server once a run, redrawn at every change.
#include "screens/home/menu_top_bar.h"

class Appearance;
class EventBus;
class I18nManager;
class LookPictures;
class ServerAPI;

class ProgramTopBarLook : public TopBarLook {
  Q_OBJECT
 public:
  ProgramTopBarLook(Appearance& look, EventBus& bus, ServerAPI& server, const LookPictures* pictures,
                    const I18nManager& i18n, QObject* parent = nullptr);

  QImage portrait() const override;
  bool framed() const override;
  void attach_frame(QWidget* avatar) const override;
  void sync_once(std::function<void()> done) override;

 private:
  Appearance& _look;
  ServerAPI& _server;
  const LookPictures* _pictures;
  const I18nManager& _i18n;
};
