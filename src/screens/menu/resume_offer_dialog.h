#pragma once
// The offer to rejoin an interrupted online match, over the main menu:
// "Rejoin" and "Cancel", reported by the overlay's signals.
#include "screens/menu/confirm_overlay.h"

class ResumeOfferDialog : public ConfirmOverlay {
  Q_OBJECT
 public:
  explicit ResumeOfferDialog(QWidget* parent);
};
