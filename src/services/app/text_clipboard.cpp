/*
 * Puts text on the system clipboard when Qt offers one.
 */
#include "services/app/text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboard::put(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}
