/*
 * Shows lobby invitations and supplies the name and faction a lobby is joined with. The prompt
 * does not block: ask returns at once and the answer arrives later through its callback, at most
 * once.
 */
#include "program/wiring_social.h"

#include <QMessageBox>
#include <QPushButton>

#include "model/data/i18n_manager.h"
#include "screens/home/home_mode_choice.h"
#include "screens/shell/notification_manager.h"
#include "screens/shell/scene_manager.h"
#include "services/app/profile_manager.h"

QString ProgramInviteUi::text(const char* key, const std::string& name) const {
  // Without texts the bare key is shown, and the inviter's name is lost.
  if (!_i18n) return QString::fromLatin1(key);
  return QString::fromStdString(_i18n->t(key, Dict{{"name", name}}));
}

void ProgramInviteUi::ask(const QString& from, std::function<void(Answer)> answer) {
  auto* box = new QMessageBox(_window);
  box->setObjectName("LobbyInviteDialog");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(text("ui.lobby_invite.title"));
  box->setText(text("ui.lobby_invite.body", from.toStdString()));
  QPushButton* join = box->addButton(text("ui.lobby_invite.join"), QMessageBox::AcceptRole);
  QPushButton* decline = box->addButton(text("ui.lobby_invite.decline"), QMessageBox::RejectRole);
  box->setEscapeButton(static_cast<QAbstractButton*>(nullptr));
  // The window's close control (or Escape) leaves the invitation pending.
  auto shared = std::make_shared<std::function<void(Answer)>>(std::move(answer));
  QObject::connect(box, &QMessageBox::finished, box, [box, join, decline, shared] {
    if (!*shared) return;
    const QAbstractButton* clicked = box->clickedButton();
    const Answer a = clicked == join ? Answer::Join : clicked == decline ? Answer::Decline : Answer::Closed;
    // The callback is moved out and cleared before it runs, so a second finished signal, even one
    // raised from inside the callback, finds it empty and stops.
    auto f = std::move(*shared);
    *shared = nullptr;
    f(a);
  });
  box->open();
}

void ProgramInviteUi::toast(const QString& kind, const QString& text, double seconds) {
  // Any kind other than "info" is shown as a warning, "error" included.
  if (kind == "info") _notifications.show_info(text, seconds);
  else _notifications.show_warning(text, seconds);
}

bool ProgramInviteUi::prompts_held() const {
  const QWidget* scene = _scenes.current_scene();
  // The classes are matched by name at run time, so renaming either one still compiles but stops
  // holding prompts back.
  return scene && (scene->inherits("GameBoard") || scene->inherits("StoryScene"));
}

QString ProgramLobbyJoiner::display_name() const { return _profile.display_name(); }

QString ProgramLobbyJoiner::faction() const {
  return QString::fromStdString(HomeModeChoice(_choice_path, "").faction_id());
}
