/*
 * Covers its parent with a dimmed layer, lays out a title and a row of options, and reports one
 * pick per round. show_remote_choice stores the options and the callback, unlocks and rebuilds the
 * row. A left press on an option is caught by the overlay's event filter, which calls pick; pick
 * locks, hides, emits the signal and then runs the callback. The same filter watches the parent,
 * so the overlay follows its size.
 */
#include "screens/table/mutation_draft_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/text.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/theme/ui_effects.h"
#include "screens/theme/ui_tokens.h"

namespace {

// One option: a flat panel that a left press picks; gold rim under the pointer.
class MutationOption : public QWidget {
 public:
  // The option only draws itself and carries its id; the overlay's event filter handles the left
  // press.
  MutationOption(QWidget* parent, const std::string& id) : QWidget(parent), id(id) {
    setObjectName(QString::fromStdString("Mutation_" + id));
    setMinimumSize(MutationDraftUI::CARD_W, MutationDraftUI::CARD_H);
    // WA_Hover makes Qt send the HoverEnter and HoverLeave events that event() turns into a
    // repaint of the rim.
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);
    column->addStretch();
    auto* name = new QLabel(card_t(this, "mutation." + id + ".name", id), this);
    name->setObjectName("MutationName");
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    QFont f = name->font();
    f.setPixelSize(26);
    f.setBold(true);
    name->setFont(f);
    QPalette pal = name->palette();
    pal.setColor(QPalette::WindowText, UITokens::GOLD);
    name->setPalette(pal);
    column->addWidget(name);
    auto* hint = new QLabel(card_t(this, "ui.mutation.pick", "Choose"), this);
    hint->setAlignment(Qt::AlignCenter);
    QFont hf = hint->font();
    hf.setPixelSize(16);
    hint->setFont(hf);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::WindowText, UITokens::TEXT_SECONDARY);
    hint->setPalette(hp);
    column->addWidget(hint);
    column->addStretch();
  }
  std::string id;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(UITokens::SURFACE_SOLID);
    p.setPen(QPen(underMouse() ? UITokens::GOLD_HOVER : UITokens::BORDER_STRONG, 1));
    // The half-pixel inset keeps the whole 1-pixel rim inside the widget: at 260 by 340 its line
    // runs from 0.5 to 259.5 across and to 339.5 down.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), UITokens::RADIUS_MD, UITokens::RADIUS_MD);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
    return QWidget::event(e);
  }
};

}  // namespace

MutationDraftUI::MutationDraftUI(QWidget* parent) : QWidget(parent) {
  setObjectName("MutationDraftUI");
  auto* column = new QVBoxLayout(this);
  column->setSpacing(24);
  column->addStretch();
  _title = new QLabel(card_t(this, "ui.mutation.title", "MUTATION"), this);
  _title->setObjectName("MutationTitle");
  _title->setAlignment(Qt::AlignCenter);
  QFont f = _title->font();
  f.setPixelSize(36);
  f.setBold(true);
  _title->setFont(f);
  QPalette pal = _title->palette();
  pal.setColor(QPalette::WindowText, UITokens::GOLD);
  _title->setPalette(pal);
  column->addWidget(_title);
  _row = new QWidget(this);
  _row->setObjectName("MutationChoices");
  _row_layout = new QHBoxLayout(_row);
  _row_layout->setSpacing(28);
  column->addWidget(_row, 0, Qt::AlignHCenter);
  column->addStretch();
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  hide();
}

QString MutationDraftUI::title_text() const { return _title->text(); }

// Starts a round. A callback still waiting from an earlier round is replaced without being called.
// The remaining count only feeds the title and drafts_left; it does not limit the options.
void MutationDraftUI::show_remote_choice(const std::vector<std::string>& option_ids, int remaining,
                                         std::function<void(const std::string&)> on_pick) {
  _remote_pick = std::move(on_pick);
  _locked = false;
  _drafts_left = remaining;
  _options = option_ids;
  rebuild(remaining);
}

void MutationDraftUI::rebuild(int count) {
  // takeAt hands over the layout item but not its widget, so both are deleted here. The old
  // options are gone at once, and no pointer to one may be used after a rebuild.
  while (QLayoutItem* item = _row_layout->takeAt(0)) {
    if (item->widget()) delete item->widget();
    delete item;
  }
  for (const std::string& id : _options) {
    auto* option = new MutationOption(_row, id);
    option->installEventFilter(this);
    _row_layout->addWidget(option);
  }
  _title->setText(card_t(this, "ui.mutation.title_count", Dict{{"count", count}}, "MUTATION ({count})"));
  // Parent resizes are ignored while the overlay is hidden, so its size is brought up to date
  // before it shows.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
  // With simplified effects the options stand at once (UIEffects reads the window's setting).
  UIEffects::stagger_in(_row, 0.2, 0.045);
}

void MutationDraftUI::pick(const std::string& mutation_id) {
  // Only the seat's options are shown, and each is picked once.
  if (_locked || !isVisible() || !_remote_pick) return;
  // Locking and hiding come before the signal and the callback, because either may start the next
  // round at once; hiding afterwards would hide that new round.
  _locked = true;
  // The callback is moved out and cleared before it runs. If it calls show_remote_choice, a new
  // callback is stored, and clearing after the call would wipe that one.
  auto send = std::move(_remote_pick);
  _remote_pick = nullptr;
  hide();
  Q_EMIT mutation_selected(mutation_id);
  send(mutation_id);
}

// Only a left press on an option is consumed here; other events go on to the widget they were
// meant for.
bool MutationDraftUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) setGeometry(parentWidget()->rect());
  if (event->type() == QEvent::MouseButtonPress) {
    auto* option = dynamic_cast<MutationOption*>(watched);
    auto* press = static_cast<QMouseEvent*>(event);
    if (option && press->button() == Qt::LeftButton) {
      const std::string id = option->id;  // the option goes with the next round
      pick(id);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MutationDraftUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0.02f, 0.02f, 0.05f, 0.88f));
}

// An accepted press stops here instead of travelling on to the parent widget under the overlay.
void MutationDraftUI::mousePressEvent(QMouseEvent* event) { event->accept(); }
