/*
 * Builds the reward dialog once in its constructor and then reacts to presses, keys and a single
 * server answer. Every offered id that resolves to a card becomes a button, whose click runs
 * pick(). That call sends the milestone number with the id and reports progress in the status
 * line. An answer holding a path object raises the alert, emits picked() and closes, while any
 * other answer leaves the dialog open for another try. Later, Escape and a press on the dim all
 * end in close_dialog(), which works only once.
 */
#include "screens/social/path_reward_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_ui.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/server_api.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// A milestone that is not an object is replaced by an empty one, so the lookups of "choices" and
// "milestone" work; the dialog then shows no choices, only its texts and the Later button.
PathRewardDialog::PathRewardDialog(Links links, const Dict& milestone, QWidget* parent)
    : QWidget(parent), _links(std::move(links)), _milestone(milestone.is_object() ? milestone : Dict::object()) {
  setObjectName("PathRewardDialog");
  setFocusPolicy(Qt::StrongFocus);
  if (parent) setGeometry(parent->rect());
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  _panel = new QWidget(this);
  _panel->setObjectName("RewardPanel");
  _panel->setAttribute(Qt::WA_StyledBackground);
  // The selector names the panel by its object name, so the border and rounding do not spread to
  // the labels and buttons inside it.
  _panel->setStyleSheet(
      "#RewardPanel { background: rgba(18,15,20,245); border: 1px solid rgba(240,200,122,90); border-radius: 18px; }");
  outer->addWidget(_panel, 0, Qt::AlignCenter);
  auto* col = new QVBoxLayout(_panel);
  col->setContentsMargins(28, 28, 28, 28);
  col->setSpacing(14);
  auto label = [this](const QString& text, int px, const QColor& color) {
    auto* l = new QLabel(text, _panel);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(px).arg(color.name()));
    return l;
  };
  QLabel* eyebrow = label(t("ui.path.title").toUpper(), 11, UITokens::GOLD);
  // setStyleSheet() replaces the whole sheet, so the spacing is appended to what label() set;
  // otherwise size and colour would be lost.
  eyebrow->setStyleSheet(eyebrow->styleSheet() + "letter-spacing: 2px;");
  col->addWidget(eyebrow);
  col->addWidget(label(t("ui.path.pick_title"), 34, UITokens::TEXT_PRIMARY));
  col->addWidget(label(t("ui.path.pick_hint"), 13, UITokens::TEXT_SECONDARY));

  auto* row = new QHBoxLayout();
  row->setSpacing(22);
  row->setAlignment(Qt::AlignHCenter);
  const auto choices = _milestone.find("choices");
  if (choices != _milestone.end() && choices->is_array()) {
    for (const Dict& c : *choices) {
      if (!c.is_string()) continue;
      const QString id = qs(c.get<std::string>());
      // Calling an empty std::function throws, so an unset lookup gives an empty item instead, and
      // the choice is then skipped below.
      const LivingArtItem item = _links.items.item ? _links.items.item(id) : LivingArtItem{};
      // A choice whose item or card cannot be found is left out.
      const CardPtr card = item.empty() || !_links.items.cards ? nullptr : _links.items.cards->get_card(item.card_id.toStdString());
      if (!card) continue;
      auto* cell = new QVBoxLayout();
      auto* b = new QPushButton(_panel);
      b->setObjectName("RewardChoice");
      // The button is 12 px larger than the card each way, 188 by 268. With the preview moved to
      // (6, 6) a 6 px rim stays free on every side, where the 2 px hover and focus border can be
      // seen.
      b->setFixedSize(CARD_W + 12, CARD_H + 12);
      b->setCursor(Qt::PointingHandCursor);
      b->setFocusPolicy(Qt::StrongFocus);
      b->setStyleSheet(
          "QPushButton { background: transparent; border: 2px solid transparent; border-radius: 10px; }"
          "QPushButton:hover, QPushButton:pressed, QPushButton:focus { background: rgba(231,182,92,30);"
          " border: 2px solid rgba(231,182,92,220); }");
      auto* preview = new CardUI(b);
      preview->setObjectName("RewardPreview");
      preview->adopt_services_of(this);
      preview->preview_mode = true;
      // The offered animation shows even where the player switched living art off.
      preview->living_item_override = id.toStdString();
      preview->setFixedSize(CARD_W, CARD_H);
      preview->move(6, 6);
      preview->setup(card);
      // The preview covers nearly the whole button; without this it would be the target of the
      // mouse and the button's click would not fire.
      preview->setAttribute(Qt::WA_TransparentForMouseEvents);
      cell->addWidget(b, 0, Qt::AlignHCenter);
      auto* name = new QLabel(_links.items.display_name ? _links.items.display_name(id) : id, _panel);
      name->setObjectName("RewardName");
      name->setFixedWidth(CARD_W);
      name->setWordWrap(true);
      name->setAlignment(Qt::AlignHCenter);
      name->setStyleSheet(QStringLiteral("font-size: 18px; color: %1;").arg(UITokens::GOLD_HOVER.name()));
      cell->addWidget(name, 0, Qt::AlignHCenter);
      row->addLayout(cell);
      connect(b, &QPushButton::clicked, this, [this, id] { pick(id); });
      // The three lists grow together and only for shown choices, so one index means the same
      // choice in each. If the second of three offers is skipped, index 1 is the third offer.
      _shown.push_back(id);
      _buttons.push_back(b);
      _previews.push_back(preview);
    }
  }
  col->addLayout(row);
  _status = label({}, 12, UITokens::TEXT_MUTED);
  _status->setObjectName("RewardStatus");
  col->addWidget(_status);
  _later = new QPushButton(t("ui.path.later"), _panel);
  _later->setObjectName("RewardLater");
  _later->setFixedSize(180, 40);
  col->addWidget(_later, 0, Qt::AlignHCenter);
  connect(_later, &QPushButton::clicked, this, [this] { close_dialog(); });
}

QString PathRewardDialog::t(const std::string& key, const Dict& values) const { return qs(_links.i18n.t(key, values)); }

QString PathRewardDialog::status_text() const { return _status->text(); }

QPushButton* PathRewardDialog::choice_button(int i) const {
  return i >= 0 && i < static_cast<int>(_buttons.size()) ? _buttons[static_cast<size_t>(i)] : nullptr;
}

CardUI* PathRewardDialog::preview(int i) const {
  return i >= 0 && i < static_cast<int>(_previews.size()) ? _previews[static_cast<size_t>(i)] : nullptr;
}

void PathRewardDialog::pick(const QString& item_id) {
  // One pick is in flight at a time: a second click before the answer does nothing, nor does a
  // pick after closing.
  if (_busy || _closing) return;
  _busy = true;
  _status->setText(t("ui.path.taking"));
  // The answer may come after the dialog has been destroyed, so the callback holds a QPointer,
  // which turns null then, and not a bare this.
  QPointer<PathRewardDialog> guard(this);
  const int milestone = dict_int(_milestone, "milestone", 0);
  _links.server.player_data().pick_path_reward(milestone, item_id, [guard, item_id](const Dict& answer) {
    if (!guard || guard->_closing) return;
    // Cleared before the answer is judged, so that after a failure the choices can be clicked
    // again.
    guard->_busy = false;
    const auto path = answer.find("path");
    if (path == answer.end() || !path->is_object()) {
      guard->_status->setText(guard->t("ui.path.error"));
      return;
    }
    const QString name = guard->_links.items.display_name ? guard->_links.items.display_name(item_id) : item_id;
    NotificationManager* notices = guard->_links.notices ? guard->_links.notices : NotificationManager::of(guard);
    if (notices) notices->show_alert(guard->t("ui.path.taken", Dict{{"name", name.toStdString()}}), TAKEN_ALERT_SEC);
    // A copy on the stack, which stays valid whatever the slots of picked() do. They may even
    // delete the dialog, hence the second check of guard before closing.
    const Dict taken = *path;
    Q_EMIT guard->picked(taken);
    if (guard) guard->close_dialog();
  });
}

void PathRewardDialog::close_dialog() {
  if (_closing) return;
  // Set before hide() and closed(), so a slot that calls close_dialog() again returns at once and
  // closed() is emitted a single time.
  _closing = true;
  hide();
  Q_EMIT closed();
  // Deletion waits for the event loop, because this often runs inside a click of the dialog's own
  // button, which must outlive its signal.
  deleteLater();
}

void PathRewardDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 168));  // the dim, 66 %
}

// Presses that the panel and its labels ignore travel up to here, in dialog coordinates, so the
// position must be tested. The base handler is not called, so the event stays accepted and does
// not go on to the parent.
void PathRewardDialog::mousePressEvent(QMouseEvent* e) {
  // Any press on the dim (outside the panel) closes.
  if (!_panel->geometry().contains(e->position().toPoint())) close_dialog();
}

void PathRewardDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close_dialog();
    return;
  }
  QWidget::keyPressEvent(e);
}
