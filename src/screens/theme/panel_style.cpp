/*
 * Paints nothing, and answers a fit request with a copy, whatever the room.
 */
#include "screens/theme/panel_style.h"

void PanelStyle::draw(QPainter&, const QRectF&) const {}

std::shared_ptr<PanelStyle> PanelStyle::clone() const { return std::make_shared<PanelStyle>(*this); }

std::shared_ptr<const PanelStyle> PanelStyle::fitted(double) const { return clone(); }
