#pragma once
// The card of a full-window modal overlay of the menus: a glass panel of a
// fixed width with a plain page inside, whose layout the dialog fills, kept
// in the middle of the overlay.
class QVBoxLayout;
class QWidget;

struct ModalCard {
  QWidget* card = nullptr;
  QWidget* page = nullptr;
  QVBoxLayout* box = nullptr;

  static ModalCard make(QWidget* overlay, const char* name, int width);
  // Sizes the card to its content and centres it in the overlay.
  static void center(QWidget* card, QWidget* overlay);
};
