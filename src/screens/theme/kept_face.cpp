/*
 * Draws a widget's face through a cached picture that is repainted when its key changes, and tells
 * the caller to draw directly when the painter's state rules the picture out.
 */
#include "screens/theme/kept_face.h"

#include <QWidget>

#include "screens/theme/device_bands.h"

namespace {
constexpr const char* KEPT_NAME = "_kept_face";
}  // namespace

bool KeptFace::draw(QWidget* w, const PanelStylePtr& face, QPainter* p, const QRectF& rect, double ui_scale,
                    uint64_t generation, const std::function<void(QPainter&)>& paint) {
  if (!w || !face || !p) return false;
  const std::optional<PixelPlacement> at = PixelPlacement::of(*p);
  if (!at || p->opacity() < 1.0 || p->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  // The cache is a named direct child of w, so it is found again on the next call and destroyed
  // with w.
  auto* kept = w->findChild<KeptFace*>(KEPT_NAME, Qt::FindDirectChildrenOnly);
  if (!kept) {
    kept = new KeptFace(w);
    kept->setObjectName(KEPT_NAME);
  }
  const Key key{face, generation, w->size(), rect, ui_scale, at->scale, at->fraction, p->renderHints()};
  if (kept->_picture.isNull() || !(kept->_key == key)) {
    kept->_key = key;
    kept->_picture = at->picture(w->size());
    // q lives in this block so that painting on the picture has ended before it is blitted below.
    QPainter q(&kept->_picture);
    at->begin(q);
    q.setRenderHints(p->renderHints());
    paint(q);
    ++kept->_made;
  }
  DeviceBands::paint(*p, [&] { at->blit(*p, kept->_picture); });
  return true;
}

int KeptFace::made(const QWidget* w) {
  const auto* kept = w ? w->findChild<KeptFace*>(KEPT_NAME, Qt::FindDirectChildrenOnly) : nullptr;
  return kept ? kept->_made : 0;
}
