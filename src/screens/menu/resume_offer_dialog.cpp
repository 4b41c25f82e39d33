/*
 * Supplies the shared confirm overlay with the wording and button names of the rejoin question;
 * this class adds no behaviour of its own.
 */
#include "screens/menu/resume_offer_dialog.h"

#include <QPushButton>

#include "model/data/i18n_manager.h"
#include "services/app/content_scope.h"

namespace {

// Without a text table in the scope of the given object, the English fallback is shown.
QString text(const QObject* from, const char* key, const char* fallback) {
  const I18nManager* i18n = ContentScope::of(from).i18n;
  return QString::fromStdString(i18n ? i18n->t(key, Dict::object(), fallback) : fallback);
}

ConfirmOverlay::Texts texts(const QObject* from) {
  return {text(from, "ui.online.resume_title", "Match interrupted"),
          text(from, "ui.online.resume_text", "Your online match was interrupted. Rejoin it?"),
          text(from, "ui.online.resume_ok", "Rejoin"), text(from, "ui.lobby.cancel", "Cancel")};
}

}  // namespace

// Texts are looked up through the parent, because this object is not yet built while the base's
// arguments are evaluated.
ResumeOfferDialog::ResumeOfferDialog(QWidget* parent)
    : ConfirmOverlay(parent, QStringLiteral("ResumeMatchDialog"), texts(parent), 440) {
  ok_button()->setObjectName("ResumeOkButton");
  cancel_button()->setObjectName("ResumeCancelButton");
}
