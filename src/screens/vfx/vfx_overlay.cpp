/*
 * Keeps the effects and floating texts of one host widget, ages them on each clock tick and paints
 * them. add_effect and add_text fill two lists, step ages the entries and drops the expired ones,
 * and paintEvent draws what remains, texts over effects. When a step leaves both lists empty the
 * overlay retires for good, and the next call of of() with create set builds a new one.
 */
#include "screens/vfx/vfx_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "screens/theme/ui_tokens.h"
#include "services/app/frame_clock.h"

QPointF VFXOverlay::FloatingText::centre() const {
  const double k = std::clamp(age / TEXT_LIFE_SEC, 0.0, 1.0);
  // At age 0.4 of 0.8, k is 0.5, so a rise of 60 has lifted the text by 60 * 0.75 = 45 pixels.
  return start - QPointF(0, rise * (1 - (1 - k) * (1 - k)));  // ease-out rise
}

double VFXOverlay::FloatingText::opacity() const {
  const double k = std::clamp(age / TEXT_LIFE_SEC, 0.0, 1.0);
  return 1 - k * k;  // ease-in fade
}

VFXOverlay* VFXOverlay::of(QWidget* host, bool create) {
  if (!host) return nullptr;
  for (QObject* child : host->children()) {
    auto* overlay = qobject_cast<VFXOverlay*>(child);
    // A retiring overlay stays a child of the host until its deferred deletion runs; it no longer
    // steps, so it must not be handed out again.
    if (overlay && !overlay->_retiring) return overlay;
  }
  return create ? new VFXOverlay(host) : nullptr;
}

VFXOverlay::VFXOverlay(QWidget* host) : QWidget(host) {
  setObjectName(OBJECT_NAME);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  host->installEventFilter(this);
  fit_host();
  set_clock(FrameClock::of(host));
  show();
  raise();
}

VFXOverlay::~VFXOverlay() { disconnect(_tick); }

void VFXOverlay::set_clock(FrameClock* clock) {
  if (clock == _clock && _tick) return;
  disconnect(_tick);
  _clock = clock;
  if (clock) _tick = connect(clock, &FrameClock::ticked, this, &VFXOverlay::step);
}

void VFXOverlay::fit_host() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
}

bool VFXOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize) fit_host();
    // Qt sends ChildAdded before the new child is fully set up, so the raise is queued and runs
    // once control is back in the event loop.
    if (event->type() == QEvent::ChildAdded) QMetaObject::invokeMethod(this, [this] { raise(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

VFXNode* VFXOverlay::add_effect(std::unique_ptr<VFXNode> node, double life_seconds) {
  if (!node) return nullptr;
  VFXNode* raw = node.get();
  _effects.push_back({std::move(node), life_seconds});
  raw->entered_tree();
  fit_host();
  raise();
  update();
  return raw;
}

void VFXOverlay::clear_texts() {
  if (_texts.empty()) return;
  _texts.clear();
  update();
}

void VFXOverlay::add_text(const FloatingText& text) {
  _texts.push_back(text);
  fit_host();
  raise();
  update();
}

void VFXOverlay::step(double dt) {
  if (_retiring) return;
  // Effects added while these run wait for the next frame.
  const size_t count = _effects.size();
  // Entries are read by index each time, since an effect added during a step can make the vector
  // move its storage.
  for (size_t i = 0; i < count && i < _effects.size(); ++i) {
    _effects[i].node->step(dt);
    _effects[i].time_left -= dt;
  }
  // The small tolerance absorbs the rounding of many subtracted frame times, which could otherwise
  // keep an effect one frame longer.
  _effects.erase(std::remove_if(_effects.begin(), _effects.end(),
                                [](const Effect& e) { return e.time_left <= 1e-9; }),
                 _effects.end());
  for (FloatingText& t : _texts) t.age += dt;
  _texts.erase(std::remove_if(_texts.begin(), _texts.end(),
                              [](const FloatingText& t) { return t.age >= TEXT_LIFE_SEC - 1e-9; }),
               _texts.end());
  update();
  if (idle()) {
    // Nothing left to show: the overlay goes too, so effects leave no widget behind.
    _retiring = true;
    disconnect(_tick);
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
  }
}

void VFXOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  std::vector<const Effect*> order;
  for (const Effect& e : _effects) order.push_back(&e);
  // Equal z_index keeps the order of adding, so later effects cover earlier ones.
  std::stable_sort(order.begin(), order.end(),
                   [](const Effect* a, const Effect* b) { return a->node->z_index < b->node->z_index; });
  for (const Effect* e : order) e->node->paint(p);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const FloatingText& t : _texts) {
    QFont font;
    if (auto face = UITokens::make_numeral_font(700)) font = face->to_qfont(t.font_px);
    font.setPixelSize(t.font_px);
    font.setBold(true);
    QFontMetricsF fm(font);
    const QPointF c = t.centre();
    QPainterPath path;
    path.addText(QPointF(c.x() - fm.horizontalAdvance(t.text) / 2, c.y() + (fm.ascent() - fm.descent()) / 2), font,
                 t.text);
    p.save();
    p.setOpacity(std::clamp(t.opacity(), 0.0, 1.0));
    // The pen straddles the glyph edge and the fill drawn next covers its inner half: at 22 px the
    // pen is 1.5 * 3 = 4.5 wide, of which about 2.25 stays visible.
    p.setPen(QPen(Qt::black, 1.5 * t.outline_px(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.fillPath(path, t.color);
    p.restore();
  }
}
