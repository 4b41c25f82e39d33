// The melee strike, the burn-away death and the floating texts of a card
// widget; the CardUI entry points that start them are defined here too.
#include "screens/card/card_strike_anim.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <utility>
#include <cmath>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "screens/card/card_ui.h"
#include "screens/card/card_zone.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_effects.h"
#include "services/app/frame_clock.h"
#include "services/app/service_scope.h"

namespace {

// The object name is the key by which find and land_all recognise animators, so the constructor
// must set it.
constexpr const char* ANIM_NAME = "CardStrikeAnim";

double cubic_in(double t) { return t * t * t; }
double cubic_out(double t) { return 1 - std::pow(1 - t, 3); }
double cubic_in_out(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }
QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Half the size of an upright rectangle measured along a unit direction. For 120 by 174, straight
// up gives 87, and (0.6, 0.8) gives 36 + 69.6 = 105.6.
double extent(QSizeF size, QPointF dir) {
  return std::abs(dir.x()) * size.width() / 2 + std::abs(dir.y()) * size.height() / 2;
}

QSizeF usable(QSizeF s) { return s.width() < 1 || s.height() < 1 ? CardStrikeAnim::FALLBACK_SIZE : s; }

// A slot is a panel whose zone is its parent or grandparent.
bool stands_in_slot(const QWidget* card) {
  QWidget* slot = card->parentWidget();
  // A card lying directly in a zone has no slot of its own to return to, so it does not count.
  if (!slot || dynamic_cast<CardZone*>(slot)) return false;
  QWidget* p1 = slot->parentWidget();
  QWidget* p2 = p1 ? p1->parentWidget() : nullptr;
  return dynamic_cast<CardZone*>(p1) || dynamic_cast<CardZone*>(p2);
}

constexpr const char* TEXT_MAKER_PROPERTY = "quorval_card_text_maker";

// The caller's wait must end even when the card goes away under it.
void post(std::function<void()> fn) {
  if (!fn) return;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Queued on the application and not on the card, so the call survives the card's deletion and
    // runs from the event loop, after the animator has finished changing its state. An empty
    // function is ignored, which lets callers post _landed without checking it.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  } else {
    fn();
  }
}

bool burn_recipe_present() {
  FileReadResult r = FileIO::read(Paths::content_path(CardStrikeAnim::BURN_SHADER_PATH));
  Dict d;
  // The file must be readable, parse as a dictionary and name the expected recipe; otherwise die
  // falls back to a plain fade.
  return r.ok && parse_dict(r.data, d) && dict_str(d, "recipe") == "card_burn";
}

uint32_t millis_since_start() {
  static const auto start = std::chrono::steady_clock::now();
  return uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

// ---------------------------------------------------------------- geometry

CardStrikeAnim::Plan CardStrikeAnim::plan(QPointF start, QSizeF card_size, QRectF target) {
  // Works out the whole strike up front, in the coordinate space shared by start and target. A 120
  // by 174 card at (0, 300) striking an equal one at (0, 0) has centres 300 apart and direction
  // (0, -1); it travels 300 - 87 - 87 * TARGET_EXTENT_FACTOR plus the overshoot, with no side
  // extra and no tilt because x is 0.
  Plan p;
  const QSizeF size = usable(card_size);
  const QSizeF target_size = usable(target.size());
  const QPointF centre = start + QPointF(size.width() / 2, size.height() / 2);
  const QPointF target_centre = target.topLeft() + QPointF(target_size.width() / 2, target_size.height() / 2);
  const QPointF v = target_centre - centre;
  const double len2 = QPointF::dotProduct(v, v);
  const double dist = std::sqrt(len2);
  // Centres within a pixel of each other give no usable direction; straight up is taken, which
  // also avoids dividing by zero.
  p.direction = len2 <= 1.0 ? QPointF(0, -1) : v / dist;
  const double own = extent(size, p.direction);
  const double other = extent(target_size, p.direction) * TARGET_EXTENT_FACTOR;
  const double overshoot = MELEE_EDGE_OVERSHOOT_PX + std::abs(p.direction.x()) * MELEE_SIDE_EXTRA_OVERSHOOT_PX;
  // The lower bound keeps a card that already overlaps its target from being sent backwards.
  p.travel = std::max(0.0, dist - own - other + overshoot);
  p.impact = start + p.direction * p.travel;
  p.windup = start - p.direction * MELEE_WINDUP_PX;
  p.tilt = std::clamp(TILT_PER_X_DEG * p.direction.x(), -TILT_MAX_DEG, TILT_MAX_DEG);
  return p;
}

QImage CardStrikeAnim::make_noise(uint32_t seed) {
  // Value noise on a wrapped lattice, smoothly interpolated: two octaves.
  auto lattice = [seed](int x, int y, int period) {
    // The double modulo wraps negative coordinates too: with a period of 8, -1 becomes 7. Opposite
    // edges therefore use the same lattice values and the noise tiles.
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t((x % period + period) % period) * 0x85EBCA77u ^
                 uint32_t((y % period + period) % period) * 0xC2B2AE3Du ^ uint32_t(period) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return double(h & 0xFFFF) / 65535.0;
  };
  auto smooth = [&](double x, double y, int period) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Easing the fraction flattens the slope at the lattice points, which would otherwise show as
    // creases.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double a = lerp(lattice(x0, y0, period), lattice(x0 + 1, y0, period), fx);
    const double b = lerp(lattice(x0, y0 + 1, period), lattice(x0 + 1, y0 + 1, period), fx);
    return lerp(a, b, fy);
  };
  const int period = std::max(1, int(std::lround(NOISE_SIZE * NOISE_FREQUENCY)));
  QImage img(NOISE_SIZE, NOISE_SIZE, QImage::Format_Grayscale8);
  for (int y = 0; y < NOISE_SIZE; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < NOISE_SIZE; ++x) {
      const double u = double(x) * period / NOISE_SIZE, v = double(y) * period / NOISE_SIZE;
      // The second octave doubles both the coordinates and the period, so it wraps at the same
      // image edge. The weights add up to 1, keeping the sum in range.
      const double n = 0.7 * smooth(u, v, period) + 0.3 * smooth(u * 2, v * 2, period * 2);
      row[x] = uchar(std::clamp(n, 0.0, 1.0) * 255);
    }
  }
  return img;
}

// ---------------------------------------------------------------- animator

CardStrikeAnim::CardStrikeAnim(CardUI* card) : QObject(card), _card(card) {
  setObjectName(ANIM_NAME);
}

// Listens to the frame clock only while something runs.
void CardStrikeAnim::listen(bool on) {
  // Checking the stored connection makes repeated calls harmless: a second strike or a death
  // during a strike does not connect tick twice.
  if (on && !_conn)
    if (FrameClock* clock = FrameClock::of(this)) _conn = connect(clock, &FrameClock::ticked, this, &CardStrikeAnim::tick);
  if (!on && _conn) {
    disconnect(_conn);
    _conn = {};
  }
}

// A strike cut short by the card's deletion still reports to its caller; the exchange empties
// _landed so that it cannot be posted again.
CardStrikeAnim::~CardStrikeAnim() { post(std::exchange(_landed, nullptr)); }

CardStrikeAnim* CardStrikeAnim::of(CardUI* card) {
  if (!card) return nullptr;
  if (CardStrikeAnim* a = find(card)) return a;
  // The card becomes the animator's QObject parent, so it owns and deletes it, and find meets it
  // on the next call.
  return new CardStrikeAnim(card);
}

CardStrikeAnim* CardStrikeAnim::find(const CardUI* card) {
  // The search stops at direct children, so an animator belonging to a card nested deeper is not
  // mistaken for this card's own.
  return card ? card->findChild<CardStrikeAnim*>(ANIM_NAME, Qt::FindDirectChildrenOnly) : nullptr;
}

CardTextMaker::CardTextMaker(Make make, QObject* parent) : QObject(parent), make(std::move(make)) {
  setObjectName("CardTextMaker");
}

void CardTextMaker::attach_to(QObject* root) { ServiceScope::attach(root, TEXT_MAKER_PROPERTY, this); }

CardTextMaker* CardTextMaker::of(const QObject* object) {
  return ServiceScope::find_as<CardTextMaker>(object, TEXT_MAKER_PROPERTY);
}

double CardStrikeAnim::rotation() const { return _card->_rotation; }

void CardStrikeAnim::set_rotation(double degrees) {
  _card->_rotation = degrees;
  _card->update();
}

void CardStrikeAnim::strike(QRectF target_global, std::function<void()> landed) {
  // A refused strike still posts its callback, so the caller can wait for landed without knowing
  // whether the card moved.
  if (_burn_running || _card->is_dying()) return post(std::move(landed));
  // A strike already under way is ended first: the card goes back to its slot and the earlier
  // caller is released. Otherwise the flight host would be taken for the card's home below.
  if (_in_flight) {
    _stage = Stage::HOME;
    restore();
    post(std::exchange(_landed, nullptr));
  }
  if (!stands_in_slot(_card)) return post(std::move(landed));

  _home = _card->parentWidget();
  _in_flight = true;
  _card->_strike_flight = true;
  _landed = std::move(landed);
  // Home and global position must be read before the card changes parent, since both depend on the
  // present one.
  const QPointF start_global = _card->mapToGlobal(QPoint(0, 0));
  _size = usable(_card->size());

  const CardMatchHooks& hooks = _card->hooks();
  // The card flies under a wider parent so that its slot does not clip it: the hooks' host if
  // there is one, else the window, else its present parent when the card is itself the window.
  QWidget* host = hooks.flight_host();
  if (!host && _card->window() != _card) host = _card->window();
  if (!host) host = _card->parentWidget();
  if (host != _card->parentWidget()) _card->setParent(host);
  // A minimum size would stop setGeometry from shrinking the card in the squash stage.
  _card->setMinimumSize(0, 0);
  _card->setAttribute(Qt::WA_TransparentForMouseEvents);
  _card->raise();
  // setParent hides a widget, so it has to be shown again.
  _card->show();

  // Carries the target into the host's coordinates by the shift the start undergoes. With the host
  // at (100, 50), a global start of (500, 400) becomes (400, 350) and the target moves by (-100,
  // -50).
  const QPointF start = host->mapFromGlobal(start_global.toPoint());
  const Plan p = plan(start, _size, target_global.translated(start - start_global));
  _start = _pos = _from = start;
  _windup = p.windup;
  _impact = p.impact;
  _tilt = p.tilt;
  _rot_from = rotation();
  _sx = _sy = 1;
  _stage = Stage::WINDUP;
  _t = 0;
  apply_pose();
  listen(true);
}

void CardStrikeAnim::land_now() {
  // A dying card is left alone: die has already released the strike's caller, and the burn goes on
  // where the card is.
  if (!_in_flight || _burn_running || _card->is_dying()) return;
  _stage = Stage::HOME;
  _t = 0;
  restore();
  post(std::exchange(_landed, nullptr));
  listen(false);
}

void CardStrikeAnim::land_all(QObject* root, const QWidget* homes_within) {
  if (!root) return;
  // findChildren returns a finished list, so moving cards to other parents inside the loop does
  // not disturb it. The filter looks at the remembered home because a card in flight hangs under
  // the host.
  for (CardStrikeAnim* a : root->findChildren<CardStrikeAnim*>(ANIM_NAME))
    if (!homes_within || (a->_home && homes_within->isAncestorOf(a->_home))) a->land_now();
}

void CardStrikeAnim::tick(double delta) {
  if (_stage != Stage::HOME) step_strike(delta);
  if (_burn_running) step_burn(delta);
  // Checked after both steps, so the clock is released on the very tick in which the last
  // animation ends.
  if (_stage == Stage::HOME && !_burn_running) listen(false);
}

void CardStrikeAnim::step_strike(double delta) {
  double left = delta;
  // Time left over from one stage flows into the next, so a slow frame does not lengthen the
  // strike. If a stage lasts 0.10 s and 0.08 s have passed, a frame of 0.05 s spends 0.02 s here
  // and hands on 0.03 s.
  while (left > 0 && _stage != Stage::HOME) {
    const double span = _stage == Stage::WINDUP   ? MELEE_WINDUP_SEC
                        : _stage == Stage::STRIKE ? MELEE_STRIKE_SEC
                        : _stage == Stage::SQUASH ? MELEE_HIT_SQUASH_SEC
                        : _stage == Stage::RECOVER ? MELEE_RECOVER_SEC
                                                   : MELEE_RETURN_SEC;
    const double used = std::min(left, span - _t);
    _t += used;
    left -= used;
    const double k = std::clamp(_t / span, 0.0, 1.0);
    switch (_stage) {
      case Stage::WINDUP:
        _pos = lerp(_start, _windup, cubic_out(k));
        set_rotation(lerp(_rot_from, -_tilt, cubic_in_out(k)));
        break;
      case Stage::STRIKE:
        _pos = lerp(_windup, _impact, cubic_in(k));
        _sx = _sy = lerp(1.0, STRIKE_SCALE, cubic_in_out(k));
        set_rotation(lerp(-_tilt, _tilt, cubic_in_out(k)));
        break;
      case Stage::SQUASH:
        _sx = lerp(STRIKE_SCALE, SQUASH_SCALE_X, k);
        _sy = lerp(STRIKE_SCALE, SQUASH_SCALE_Y, k);
        break;
      case Stage::RECOVER:
        _sx = lerp(SQUASH_SCALE_X, 1.0, k);
        _sy = lerp(SQUASH_SCALE_Y, 1.0, k);
        break;
      case Stage::RETURN:
        _pos = lerp(_impact, _start, cubic_out(k));
        set_rotation(lerp(_tilt, 0.0, cubic_in_out(k)));
        break;
      case Stage::HOME:
        break;
    }
    apply_pose();
    // The tolerance absorbs rounding in the summed time; a stage that has truly ended has already
    // been posed at k = 1.
    if (_t < span - 1e-9) break;
    _t = 0;
    if (_stage == Stage::WINDUP) {
      _stage = Stage::STRIKE;
    } else if (_stage == Stage::STRIKE) {
      _stage = Stage::SQUASH;
    } else if (_stage == Stage::SQUASH) {
      _stage = Stage::RECOVER;
    } else if (_stage == Stage::RECOVER) {
      _stage = Stage::RETURN;
      // The caller is told once the hit has played out, not when the card is home, so it may go on
      // during the return. The exchange makes this happen once per strike.
      post(std::exchange(_landed, nullptr));
    } else {
      _stage = Stage::HOME;
      restore();
    }
  }
}

void CardStrikeAnim::apply_pose() {
  const QSizeF scaled(_size.width() * _sx, _size.height() * _sy);
  // Scaling keeps the centre fixed. A 100 by 100 card at (0, 0) with scales 1.2 and 0.8 becomes
  // 120 by 80 at (-10, 10).
  const QPointF centre = _pos + QPointF(_size.width() / 2, _size.height() / 2);
  const QPointF top_left = centre - QPointF(scaled.width() / 2, scaled.height() / 2);
  _card->setGeometry(QRect(top_left.toPoint(), scaled.toSize()));
}

// Ends the flight and puts the card back, but does not call landed; callers that cut a strike
// short post it themselves.
void CardStrikeAnim::restore() {
  _in_flight = false;
  _card->_strike_flight = false;
  _sx = _sy = 1;
  set_rotation(0);
  // A dying card must not return to its slot; it keeps its place and parent until it is deleted.
  if (_burn_running || _card->is_dying()) {
    _home = nullptr;
    apply_pose();
    return;
  }
  QWidget* home = _home;
  _home = nullptr;
  _card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  if (!home) return;
  if (_card->parentWidget() != home) {
    _card->setParent(home);
    _card->show();
  }
  _card->setMinimumSize(0, 0);
  _card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Fills the slot at once instead of waiting for a layout pass.
  _card->setGeometry(home->rect());
}

// ---------------------------------------------------------------- death

void CardStrikeAnim::die() {
  if (_burn_running) return;
  // Set before anything else, so that a strike or landing requested from now on is turned away and
  // a second call to die does nothing.
  _burn_running = true;
  _card->mark_dying();
  if (_card->_hover_tween) _card->_hover_tween->kill();
  if (_stage != Stage::HOME || _in_flight) {
    // A flying card burns where it is; its caller stops waiting.
    _stage = Stage::HOME;
    _in_flight = false;
    _card->_strike_flight = false;
    _home = nullptr;
    _sx = _sy = 1;
    apply_pose();
    post(std::exchange(_landed, nullptr));
  }
  _burn_material = burn_recipe_present();
  if (_burn_material) {
    // The overlay is the card's child and is deleted with it. Seeding from the clock gives deaths
    // at different milliseconds different burn patterns.
    _overlay = new CardBurnOverlay(_card, make_noise(millis_since_start()));
    _overlay->setGeometry(_card->rect());
    _overlay->show();
    _overlay->raise();
  } else {
    Log::warning(std::string("CardUI: failed to load burn shader at ") + BURN_SHADER_PATH);
  }
  _burn = 0;
  _burn_t = 0;
  listen(true);
}

void CardStrikeAnim::step_burn(double delta) {
  // Capping the time makes the last step end at exactly k = 1, so the final opacity is
  // DEATH_FINAL_ALPHA however long the frame was.
  _burn_t = std::min(DEATH_BURN_SEC, _burn_t + delta);
  const double k = _burn_t / DEATH_BURN_SEC;
  _burn = k;
  UIEffects::set_opacity(_card, lerp(1.0, DEATH_FINAL_ALPHA, k));
  if (_overlay) {
    _overlay->progress = k;
    _overlay->setGeometry(_card->rect());
    _overlay->update();
  }
  if (_burn_t >= DEATH_BURN_SEC) {
    _burn_running = false;
    listen(false);
    // Deletion is deferred because this runs inside the animator, a child of the card: deleting at
    // once would destroy the object whose tick is still running.
    _card->deleteLater();
  }
}

// ---------------------------------------------------------------- burn overlay

CardBurnOverlay::CardBurnOverlay(CardUI* card, QImage noise) : QWidget(card), _card(card), _noise(std::move(noise)) {
  setObjectName("CardBurnOverlay");
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardBurnOverlay::paintEvent(QPaintEvent*) {
  if (progress <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor plate = QColor::fromRgbF(0.045f, 0.04f, 0.05f);
  const double corner = _card->metrics().corner;
  const QRectF art = _card->art_rect();
  if (art.width() >= 1 && art.height() >= 1 && !_noise.isNull()) {
    QImage burn(art.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    const double edge = CardStrikeAnim::BURN_EDGE_THICKNESS;
    const QColor rim = CardStrikeAnim::BURN_COLOR;
    for (int y = 0; y < burn.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(burn.scanLine(y));
      // Picks the nearest noise row, and below the nearest column, stretching the square noise
      // over art of whatever size.
      const uchar* src = _noise.constScanLine(y * _noise.height() / std::max(1, burn.height()));
      for (int x = 0; x < burn.width(); ++x) {
        const double n = src[x * _noise.width() / std::max(1, burn.width())] / 255.0;
        // Progress is a threshold rising through the noise, so low values burn first. At progress
        // 0.5 with an edge of 0.1, noise 0.4 is already plate, 0.525 is rim at 0.75 opacity and
        // 0.7 leaves the art untouched.
        if (n < progress) {
          row[x] = plate.rgba();
        } else if (n < progress + edge) {
          const double a = 1.0 - (n - progress) / edge;
          // The image format stores premultiplied colour, so the half-clear rim must be converted;
          // the plate is opaque and needs no conversion.
          row[x] = qPremultiply(qRgba(rim.red(), rim.green(), rim.blue(), int(255 * a)));
        } else {
          row[x] = 0;
        }
      }
    }
    QPainterPath clip;
    clip.addRoundedRect(art, corner, corner);
    p.save();
    p.setClipPath(clip);
    p.drawImage(art.topLeft(), burn);
    p.restore();
  }
  // The badges, name and tier plate fade into the plate as the art burns.
  p.setOpacity(std::clamp(progress, 0.0, 1.0));
  p.setPen(Qt::NoPen);
  p.setBrush(plate);
  for (const QRectF& r : {_card->cost_badge_rect(), _card->attack_badge_rect(), _card->health_badge_rect(),
                          _card->name_band_rect(), _card->tier_plate_rect()}) {
    // Grown by a pixel on each side to cover soft edges; parts with an empty rectangle are
    // skipped.
    if (r.width() >= 1 && r.height() >= 1) p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 4, 4);
  }
}

// ---------------------------------------------------------------- CardUI entry points

void CardUI::animate_melee_attack(const QRectF& target_rect, std::function<void()> landed) {
  CardStrikeAnim::of(this)->strike(target_rect, std::move(landed));
}

bool CardUI::is_in_melee_flight() const {
  // Uses find and not of, so that merely asking does not create an animator.
  const CardStrikeAnim* a = CardStrikeAnim::find(this);
  return a && a->in_flight();
}

void CardUI::play_death_animation() { CardStrikeAnim::of(this)->die(); }

void CardUI::show_floating_text(const QString& display_text, const QColor& color) {
  const CardTextMaker* maker = CardTextMaker::of(this);
  // Without an attached maker the text is dropped silently; the card draws none itself.
  if (!maker || !maker->make) return;
  QWidget* root = window();
  // The centre is in global coordinates: a 120 by 174 card at (500, 400) gives (560, 487).
  const QPoint centre = mapToGlobal(QPoint(0, 0)) + QPoint(width() / 2, height() / 2);
  maker->make(root, centre, display_text, color, 22);
}
