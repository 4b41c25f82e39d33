// Model headers first: their Signal has a member named like Qt's Q_EMIT macro.
#include "model/data/i18n_manager.h"
#include "services/app/content_scope.h"
// (the Qt side)
#include "screens/shell/notification_manager.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

#include "screens/theme/theme_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"

namespace {

// Shows short texts as animated toasts on an overlay that covers its host widget. Each toast is a
// holder with a hidden banner: a tween changes the holder's scale, opacity and rise, and the
// holder paints the banner from them. The public calls and the match events end in show_toast,
// which builds the toast, adds it to the active list and restacks. A toast leaves that list when
// its tween finishes, when it is dismissed, or when all are cleared. Phase changes set the combat
// flag that decides which notes replace one another.
QString localised(const QObject* from, const char* key) {
  I18nManager* i18n = ContentScope::of(from).i18n;
  return QString::fromStdString(i18n ? i18n->t(key) : std::string(key));
}
}  // namespace

ToastHolder::ToastHolder(QWidget* parent) : QWidget(parent) {
  setObjectName("ToastHolder");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _banner = new ThemedPanel(this, "GlassPanel");
  _banner->setObjectName("ToastBanner");
  _banner->set_style_override(ThemeManager::make_capsule(NotificationManager::TOAST_PAD_H,
                                                         NotificationManager::TOAST_PAD_V, 0.92));
  auto* lay = new QVBoxLayout(_banner);
  _label = new QLabel(_banner);
  _label->setObjectName("ToastLabel");
  _label->setProperty(ThemedStyle::VARIATION_PROPERTY, "DisplayTitle");
  _label->setAlignment(Qt::AlignCenter);
  lay->addWidget(_label);
  _banner->refresh_layout_margins();
}

// Renders the banner and its text into one pixmap and draws that with the holder's current scale
// and opacity. Fading the two separately would let the capsule show through the text.
void ToastHolder::paintEvent(QPaintEvent*) {
  // The banner is drawn here, so its scale about its centre and its fade
  // apply to the capsule and the text together.
  if (opacity <= 0.0 || !_banner) return;
  QPainter p(this);
  auto* layer = qobject_cast<NotificationManager*>(parentWidget());
  if (under_popups && layer) {
    // The cover is in the layer's coordinates, so it is shifted by the holder's position into the
    // holder's own. What remains is the part not under a menu or popup; if nothing remains,
    // nothing is drawn.
    const QRegion open = QRegion(rect()) - layer->banner_cover().translated(-pos());
    if (open.isEmpty()) return;
    p.setClipRegion(open);
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The pixmap is sized in device pixels, so the text stays sharp on a scaled display: at a ratio
  // of 2, a 200 by 50 banner gets 400 by 100 pixels.
  QPixmap face(_banner->size() * devicePixelRatioF());
  face.setDevicePixelRatio(devicePixelRatioF());
  face.fill(Qt::transparent);
  _banner->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
  QPointF centre(_banner->width() / 2.0, _banner->height() / 2.0);
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-centre);
  // The opacity is eased in with BackOut, which overshoots its target, so it can pass 1 for a
  // moment.
  p.setOpacity(std::clamp(opacity, 0.0, 1.0));
  p.drawPixmap(0, 0, face);
}

NotificationManager::NotificationManager(QWidget* host) : QWidget(host) {
  setObjectName("NotificationManager");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  if (host) {
    host->installEventFilter(this);
    follow_host();
  }
}

// Looks only among the direct children of the widget's window, so a layer mounted deeper is not
// found. A null widget gives nullptr.
NotificationManager* NotificationManager::of(const QWidget* widget) {
  const QWidget* top = widget ? widget->window() : nullptr;
  return top ? top->findChild<NotificationManager*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A child added to the host would lie above this overlay, so that event, like a resize, fits and
// raises the layer again. The event itself is passed on.
bool NotificationManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
    follow_host();
  return QWidget::eventFilter(watched, event);
}

void NotificationManager::follow_host() {
  if (!parentWidget()) return;
  setGeometry(parentWidget()->rect());
  raise();  // above the mounted screens
}

void NotificationManager::clear_combat_banners() {
  // One banner of the fight at a time: a newer one replaces the phase, the
  // turn and the notes before it instead of stacking over the boards.
  if (!_in_combat) return;
  // The list is emptied before the walk, so it never keeps notes that are already dismissed.
  // Entries whose toast was deleted in the meantime read as null and are skipped.
  for (const QPointer<ToastHolder>& note : std::exchange(_combat_infos, {}))
    if (note) dismiss(note);
  if (_turn_toast) dismiss(_turn_toast);
  _turn_toast = nullptr;
  dismiss_phase_banner();
}

// Clearing comes first, or the new note would be dismissed with the old ones. Only notes shown
// during combat are recorded; outside it, info toasts stack.
ToastHolder* NotificationManager::show_info(const QString& text, double duration) {
  clear_combat_banners();
  ToastHolder* holder = show_toast(text, duration, UITokens::GOLD, false);
  if (_in_combat && holder) _combat_infos.emplace_back(holder);
  return holder;
}

// Warnings are not recorded among the combat notes, so neither a later note nor the end of the
// fight removes them. An invalid colour selects the default one.
ToastHolder* NotificationManager::show_warning(const QString& text, double duration, const QColor& color) {
  return show_toast(text, duration, color.isValid() ? color : UITokens::DANGER, true);
}

ToastHolder* NotificationManager::show_alert(const QString& text, double duration, const QColor& color) {
  ToastHolder* holder = show_toast(text, duration, color.isValid() ? color : UITokens::TEXT_PRIMARY, false);
  if (holder) holder->under_popups = true;
  return holder;
}

ToastHolder* NotificationManager::show_toast(const QString& text, double duration, const QColor& color,
                                             bool warning) {
  if (warning) {
    // The signal goes out for every warning, even when the asset manager, the sound or the player
    // is absent.
    Q_EMIT action_error(text);
    if (auto* assets = UIAssetManager::of(this))
      if (auto sound = assets->get_audio("sfx_error"); sound && _sounds) _sounds->play_sfx(sound);
  }
  follow_host();
  auto* holder = new ToastHolder(this);
  if (auto* tm = ThemeManager::of(this)) tm->apply_style_to(holder);
  QLabel* label = holder->label();
  label->setText(text);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  auto* shadow = new QGraphicsDropShadowEffect(label);
  shadow->setBlurRadius(0);
  shadow->setOffset(1, 1);
  shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.75f));
  label->setGraphicsEffect(shadow);

  QFont font = label->font();
  font.setPixelSize(TOAST_FONT);
  label->setFont(font);
  // Before the layer has a width, 1152 stands in for it. The widest text is then 1152 * 0.7 - 2 *
  // 30 = 746.4 pixels; a longer one gets the smaller font and wraps at 746.
  const double visible_w = width() > 0 ? width() : 1152;
  const double widest = visible_w * TOAST_MAX_WIDTH_RATIO - 2 * TOAST_PAD_H;
  double text_w = QFontMetrics(font).horizontalAdvance(text);
  if (text_w > widest) {
    font.setPixelSize(TOAST_FONT_WRAPPED);
    label->setFont(font);
    label->setWordWrap(true);
    label->setMinimumWidth(int(widest));
    label->setMaximumWidth(int(widest));
  }
  holder->banner()->adjustSize();
  QSize size = holder->banner()->sizeHint().expandedTo(holder->banner()->minimumSizeHint());
  // The height of wrapped text depends on its width, so the size is worked out from the fixed text
  // width plus the layout's margins.
  if (label->wordWrap()) {
    int h = label->heightForWidth(int(widest));
    QMargins m = holder->banner()->layout()->contentsMargins();
    size = QSize(int(widest) + m.left() + m.right(), h + m.top() + m.bottom());
  }
  holder->banner()->resize(size);
  holder->banner()->hide();  // painted by its holder
  holder->resize(size);
  holder->move(int((visible_w - size.width()) / 2), 0);
  holder->scale = 0.8;
  holder->opacity = 0.0;
  holder->show();

  _active.push_back(holder);
  restack();

  // The floor of 0.35 keeps the start of the fade-out behind the 0.2 second pop-in, as both drive
  // the opacity. With a duration of 1.2 the rise runs from 0.2 to 1.4 and the fade from 1.1 to
  // 1.4; with 0.35 the fade starts at 0.25.
  const double F = std::max(duration, 0.35);
  auto* tween = new Tween(holder);
  holder->tween = tween;
  // The tween's callbacks hold a guarded pointer, so a step that arrives after the holder is gone
  // does nothing.
  QPointer<ToastHolder> h(holder);
  auto setter = [h](double ToastHolder::*field) {
    return [h, field](double v) {
      if (!h) return;
      (*h).*field = v;
      h->update();
    };
  };
  auto getter = [h](double ToastHolder::*field) { return [h, field] { return h ? (*h).*field : 0.0; }; };
  auto set_rise = [h](double v) {
    if (!h) return;
    h->rise = v;
    h->place();
  };
  tween->track(getter(&ToastHolder::scale), setter(&ToastHolder::scale), 1.0, 0.2, Tween::Ease::BackOut)
      ->track(getter(&ToastHolder::opacity), setter(&ToastHolder::opacity), 1.0, 0.2, Tween::Ease::BackOut)
      ->track(getter(&ToastHolder::rise), set_rise, -40.0, F, Tween::Ease::QuadOut, 0.2)
      ->track(getter(&ToastHolder::opacity), setter(&ToastHolder::opacity), 0.0, 0.3, Tween::Ease::QuadIn,
              0.2 + std::max(F - 0.3, 0.0));
  connect(tween, &Tween::finished, this, [this, h] {
    if (h) end_toast(h);
  });
  tween->start();
  return holder;
}

// Runs from the finished signal of the holder's own tween, hence deleteLater and not an immediate
// delete. The remaining toasts are not restacked here.
void NotificationManager::end_toast(ToastHolder* holder) {
  _active.erase(std::remove(_active.begin(), _active.end(), QPointer<ToastHolder>(holder)), _active.end());
  if (_phase_toast == holder) _phase_toast = nullptr;
  if (_turn_toast == holder) _turn_toast = nullptr;
  holder->hide();
  holder->deleteLater();
}

void NotificationManager::dismiss(ToastHolder* holder) {
  if (!holder) return;
  auto it = std::find(_active.begin(), _active.end(), QPointer<ToastHolder>(holder));
  // A toast that has already ended or been dismissed is no longer listed, so a second call changes
  // nothing.
  if (it == _active.end()) return;
  _active.erase(it);
  if (holder->tween) holder->tween->kill();
  holder->hide();
  holder->setParent(nullptr);
  holder->deleteLater();
  restack();
}

// Places the newest toast with its centre at y and the older ones above it. In a layer 600 high
// with two toasts of 50, the newest gets base_y 275; y then drops by 58 to 242, and the older one
// gets 217.
void NotificationManager::restack() {
  double y = height() / 2.0;
  // The stack stands above (or below) a widget that keeps toasts clear of it (the coach's bubble).
  if (QWidget* host = parentWidget(); host && !_active.empty()) {
    double stack_h = 0;
    for (const QPointer<ToastHolder>& h : _active)
      if (h) stack_h += h->height() + STACK_GAP;
    for (QWidget* w : host->findChildren<QWidget*>()) {
      if (!w->property(KEEP_CLEAR_PROPERTY).toBool() || !w->isVisible()) continue;
      // Both lie on the host: its coordinates, less this overlay's corner on it.
      const QRect clear(w->mapTo(host, QPoint(0, 0)) - pos(), w->size());
      const QRectF band(0, y - stack_h, width(), stack_h + _active.back()->height() / 2.0);
      if (!band.intersects(clear)) continue;
      // Puts the newest toast's lower edge one gap above the widget. If the whole stack does not
      // fit there, it goes below the widget. The next widget is tested against the moved position.
      const double above = clear.top() - STACK_GAP - _active.back()->height() / 2.0;
      y = above - stack_h >= 0 ? above : clear.bottom() + STACK_GAP + stack_h;
    }
  }
  for (auto it = _active.rbegin(); it != _active.rend(); ++it) {
    ToastHolder* h = *it;
    if (!h) continue;
    h->base_y = int(std::lround(y - h->height() / 2.0));
    // Keeps the rise reached so far, so a toast that is already floating does not jump back to its
    // start.
    h->place();
    y -= h->height() + STACK_GAP;
  }
}

void NotificationManager::dismiss_phase_banner() {
  if (_phase_toast) dismiss(_phase_toast);
  // The dismissed holder is deleted later, so the guarded pointer would still be set here without
  // this.
  _phase_toast = nullptr;
}

void NotificationManager::clear_all_toasts() {
  for (auto& h : _active)
    if (h) {
      if (h->tween) h->tween->kill();
      h->hide();
      h->deleteLater();
    }
  _active.clear();
  _combat_infos.clear();
  // Notes shown after this stack as usual until the next combat phase sets the flag again.
  _in_combat = false;
  _phase_toast = nullptr;
  _turn_toast = nullptr;
}

void NotificationManager::on_phase_changed(const QString& phase) {
  if (!_match || !_match->match_active()) return;
  QString p = phase.trimmed().toLower();
  const char* key = p == "buy" ? "ui.board.phase_buy" : p == "combat" ? "ui.board.phase_combat" : nullptr;
  // Any other phase name leaves the banners and the combat flag as they are. Case and outer spaces
  // do not matter: " Combat " counts as "combat".
  if (!key) return;
  dismiss_phase_banner();
  _in_combat = p == "combat";
  if (!_in_combat) {
    // A short fight's notes would otherwise stand over the tavern; alerts and warnings stay.
    for (const QPointer<ToastHolder>& note : std::exchange(_combat_infos, {}))
      if (note) dismiss(note);
    if (_turn_toast) dismiss(_turn_toast);
  }
  // The gate holds back only the new banner; the old one is gone and the combat flag is set by
  // now.
  if (_gate && _gate->phase_banner_blocked()) return;
  _phase_toast = show_toast(localised(this, key), PHASE_ALERT_DURATION, UITokens::GOLD, false);
  if (_phase_toast) _phase_toast->under_popups = true;
}

void NotificationManager::on_combat_turn_changed(bool is_player_turn, double) {
  if (!_match || !_match->match_active() || !is_player_turn) return;
  // Takes away the phase banner and earlier notes, but only while the combat flag is set.
  clear_combat_banners();
  _turn_toast = show_toast(localised(this, "ui.board.your_turn"), YOUR_TURN_DURATION, UITokens::SUCCESS, false);
  if (_turn_toast) _turn_toast->under_popups = true;
}
