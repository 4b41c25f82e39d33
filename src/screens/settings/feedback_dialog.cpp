/*
 * Shows a feedback form over a window and sends what the player writes as one dictionary. open()
 * puts a layer over the window with a dialog inside it, or returns the dialog already there; the
 * dialog builds its card, fills it from the draft file and fades in. send() posts the message, and
 * on_answer() either removes the draft, gives thanks and closes, or saves the draft and lets the
 * player try again. A SendState shared by the form and the pending callback lets an answer that
 * comes after closing still settle the draft file. Closing goes through close_form(), which saves
 * unsent text first.
 */
#include "screens/settings/feedback_dialog.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <filesystem>

#include "core/config_file.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/i18n_manager.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/themed_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/game_version.h"
#include "services/app/server_post_sender.h"

namespace {

constexpr int CARD_MARGIN = 28;
constexpr int CARD_RADIUS = 18;
// The shadow is painted inside the card widget, so half of this, 12 px, lies between the widget's
// edge and the visible box on each side. The layout margins in build() and the width in
// place_card() have to include it.
constexpr int CARD_SHADOW = 24;

// The form's card: a dark rounded box with a faint warm rim and a soft shadow.
class FeedbackCard : public QWidget {
 public:
  explicit FeedbackCard(QWidget* parent) : QWidget(parent) { setObjectName("Card"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(CARD_SHADOW / 2.0, CARD_SHADOW / 2.0, -CARD_SHADOW / 2.0,
                                               -CARD_SHADOW / 2.0);
    // Six stacked boxes, grown by 12, 10 and so on down to 2 px and moved 4 px down, each at 5 %
    // opacity. Close to the card they overlap and the shade is darkest; further out fewer do,
    // which gives a soft edge without a blur.
    for (int i = CARD_SHADOW / 2; i > 0; i -= 2) {
      QColor s = UITokens::SHADOW;
      s.setAlphaF(0.05);
      p.setPen(Qt::NoPen);
      p.setBrush(s);
      p.drawRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), CARD_RADIUS + i, CARD_RADIUS + i);
    }
    // Moving the box in by half a pixel puts the 1 px pen on pixel centres, which keeps the rim
    // sharp.
    p.setPen(QPen(QColor::fromRgbF(1.0, 0.86, 0.62, 0.18), 1.0));
    p.setBrush(QColor::fromRgbF(0.055, 0.047, 0.055, 0.97));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CARD_RADIUS, CARD_RADIUS);
  }
  // Accepting the press ends it here; otherwise Qt would pass it on to the parent widgets.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

// The dimmed backdrop: a tap outside the card does nothing.
class Dim : public QWidget {
 public:
  explicit Dim(QWidget* parent) : QWidget(parent) { setObjectName("Dim"); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.7)); }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

// The overlay that holds the form; it covers its window and follows its size.
class FeedbackLayer : public QWidget {
 public:
  // No layout manages this overlay, so it would keep its old size when the window changes; the
  // event filter tells it of the window's resize.
  explicit FeedbackLayer(QWidget* root) : QWidget(root) {
    setObjectName(FeedbackDialog::LAYER_NAME);
    setGeometry(root->rect());
    root->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      // The dialog is a direct child, and its new size triggers its resizeEvent(), which places
      // the card again.
      for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
    }
    return QWidget::eventFilter(watched, event);
  }
};

// Without a face the default font is used at the same pixel size. A letter spacing of 0 leaves the
// font's own spacing.
QFont font_of(std::optional<GameFont> face, int px, int letter_spacing = 0) {
  QFont f = face ? face->to_qfont(px) : QFont();
  if (!face) f.setPixelSize(px);
  if (letter_spacing) f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
  return f;
}

void colour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(role, c);
  w->setPalette(pal);
}

const char* const FIELD_STYLE =
    "background: rgba(255,255,255,10); color: rgb(243,234,217); border: 1px solid rgba(255,230,190,40);"
    "border-radius: 12px; padding: 10px; selection-background-color: rgba(231,182,92,120);";
const char* const FIELD_FOCUS = "border: 1px solid rgba(246,220,156,170);";

}  // namespace

// One form per window: a second call returns the form found there and ignores the new services,
// context and replay. A null host gives null.
FeedbackDialog* FeedbackDialog::open(QWidget* host, FeedbackServices services, const std::string& context,
                                     const QByteArray& replay) {
  QWidget* root = host ? host->window() : nullptr;
  if (!root) return nullptr;
  if (auto* layer = root->findChild<QWidget*>(LAYER_NAME, Qt::FindDirectChildrenOnly))
    if (auto* form = layer->findChild<FeedbackDialog*>()) return form;
  auto* layer = new FeedbackLayer(root);
  auto* form = new FeedbackDialog(layer, std::move(services), context, replay);
  // The layer goes with the form.
  connect(form, &QObject::destroyed, layer, [layer] { layer->deleteLater(); });
  layer->show();
  layer->raise();
  form->show();
  form->_message->setFocus(Qt::OtherFocusReason);
  return form;
}

// The order matters: the draft path is settled before the shared state copies it, and build()
// creates the fields that restore_draft() fills.
FeedbackDialog::FeedbackDialog(QWidget* layer, FeedbackServices services, std::string context, QByteArray replay)
    : QWidget(layer), _s(std::move(services)), _context(std::move(context)), _replay(std::move(replay)) {
  setObjectName("FeedbackDialog");
  if (_s.draft_path.empty()) _s.draft_path = Paths::user_path(DRAFT_PATH);
  // Shared with the send callback, which may run after the form is deleted, so it holds its own
  // copy of the draft path.
  _state = std::make_shared<SendState>();
  _state->draft_path = _s.draft_path;
  setGeometry(layer->rect());
  // The 80 px are the margins and shadow that place_card() adds back, 2 x 28 + 24. A 400 px layer
  // gives a column of 320 and a card of exactly 400; a 1000 px layer gives 920, cut to 560.
  _column = std::clamp(layer->width() - 80, 300, 560);
  build();
  restore_draft();
  if (_s.i18n) {
    // The destructor undoes this connection through the stored handle, so the translations object
    // must outlive the form.
    QPointer<FeedbackDialog> self(this);
    _language_conn = _s.i18n->language_changed.connect([self](const std::string&) {
      if (self) self->retranslate();
    });
  }
  // Fades in over 0.2 s on Qt's own timer: it runs while the game is paused
  // and whatever the effect quality.
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0.0);
  setGraphicsEffect(effect);
  _fade = new QVariantAnimation(this);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  _fade->setDuration(FADE_MS);
  connect(_fade, &QVariantAnimation::valueChanged, this, [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
  // Removing the effect deletes it and ends the extra offscreen drawing. The last valueChanged
  // comes before finished, so the lambda above no longer uses the effect by then.
  connect(_fade, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  _fade->start();
}

FeedbackDialog::~FeedbackDialog() {
  if (_s.i18n && _language_conn) _s.i18n->language_changed.disconnect(_language_conn);
}

// Repeats the texts set in build(). The three labels are found by object name, so one renamed
// there would be skipped here and keep its old language. The player's own input and the status
// line stay as they are.
void FeedbackDialog::retranslate() {
  auto label = [this](const char* name, const std::string& key, bool upper) {
    if (auto* l = _card->findChild<QLabel*>(name)) {
      const QString text = QString::fromStdString(t(key));
      l->setText(upper ? text.toUpper() : text);
    }
  };
  label("Eyebrow", "ui.feedback.eyebrow", true);
  label("Title", "ui.feedback.title", false);
  label("Hint", "ui.feedback.hint", false);
  _message->setPlaceholderText(QString::fromStdString(t("ui.feedback.placeholder")));
  _contact->setPlaceholderText(QString::fromStdString(t("ui.feedback.contact")));
  _attach->setText(QString::fromStdString(t("ui.feedback.attach_replay")));
  _cancel->setText(QString::fromStdString(t("ui.feedback.cancel")).toUpper());
  _send->setText(QString::fromStdString(t("ui.feedback.send")).toUpper());
}

// Without translations the key itself is shown.
std::string FeedbackDialog::t(const std::string& key) const { return _s.i18n ? _s.i18n->t(key) : key; }

void FeedbackDialog::build() {
  // Made before the card so that it lies beneath it, as later siblings are stacked on top.
  auto* dim = new Dim(this);
  dim->setGeometry(rect());
  _card = new FeedbackCard(this);
  auto* col = new QVBoxLayout(_card);
  col->setContentsMargins(CARD_MARGIN + CARD_SHADOW / 2, CARD_MARGIN + CARD_SHADOW / 2, CARD_MARGIN + CARD_SHADOW / 2,
                          CARD_MARGIN + CARD_SHADOW / 2);
  col->setSpacing(10);

  auto* eyebrow = new QLabel(QString::fromStdString(t("ui.feedback.eyebrow")).toUpper(), _card);
  eyebrow->setObjectName("Eyebrow");
  eyebrow->setFont(font_of(UITokens::make_body_font(false, 700), 11, 3));
  colour(eyebrow, QPalette::WindowText, UITokens::GOLD_DIM);
  col->addWidget(eyebrow);
  auto* title = new QLabel(QString::fromStdString(t("ui.feedback.title")), _card);
  title->setObjectName("Title");
  title->setFont(font_of(UITokens::make_display_font(500), 30));
  colour(title, QPalette::WindowText, UITokens::TEXT_PRIMARY);
  title->setWordWrap(true);
  col->addWidget(title);
  auto* hint = new QLabel(QString::fromStdString(t("ui.feedback.hint")), _card);
  hint->setObjectName("Hint");
  hint->setFont(font_of(UITokens::make_body_font(), 13));
  colour(hint, QPalette::WindowText, UITokens::TEXT_SECONDARY);
  hint->setWordWrap(true);
  col->addWidget(hint);

  _message = new QPlainTextEdit(_card);
  _message->setObjectName("MessageEdit");
  _message->setPlaceholderText(QString::fromStdString(t("ui.feedback.placeholder")));
  _message->setMinimumHeight(160);
  _message->setFont(font_of(UITokens::make_body_font(), 15));
  _message->setStyleSheet(QString("QPlainTextEdit{%1} QPlainTextEdit:focus{%2}").arg(FIELD_STYLE, FIELD_FOCUS));
  // Tab moves on to the next field instead of typing a tab character.
  _message->setTabChangesFocus(true);
  col->addWidget(_message);
  // Connected before the constructor restores the draft, so a restored text goes through the
  // length limit as well.
  connect(_message, &QPlainTextEdit::textChanged, this, [this] { on_text_changed(); });

  _contact = new QLineEdit(_card);
  _contact->setObjectName("ContactEdit");
  _contact->setPlaceholderText(QString::fromStdString(t("ui.feedback.contact")));
  _contact->setMaxLength(MAX_CONTACT);
  _contact->setMinimumHeight(42);
  _contact->setFont(font_of(UITokens::make_body_font(), 15));
  _contact->setStyleSheet(QString("QLineEdit{%1} QLineEdit:focus{%2}").arg(FIELD_STYLE, FIELD_FOCUS));
  col->addWidget(_contact);

  _attach = new QCheckBox(QString::fromStdString(t("ui.feedback.attach_replay")), _card);
  _attach->setObjectName("AttachReplay");
  _attach->setChecked(true);
  _attach->setFocusPolicy(Qt::NoFocus);
  // Without a replay the box is hidden but still ticked, which is why build_payload() tests the
  // replay as well as the tick.
  _attach->setVisible(!_replay.isEmpty());
  colour(_attach, QPalette::WindowText, UITokens::TEXT_SECONDARY);
  col->addWidget(_attach);

  _status = new QLabel(_card);
  _status->setObjectName("Status");
  _status->setWordWrap(true);
  _status->setFont(font_of(UITokens::make_body_font(), 12));
  colour(_status, QPalette::WindowText, UITokens::TEXT_MUTED);
  col->addWidget(_status);

  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addStretch(1);
  _cancel = new QPushButton(QString::fromStdString(t("ui.feedback.cancel")).toUpper(), _card);
  _cancel->setObjectName("CancelButton");
  _cancel->setProperty(ThemedStyle::VARIATION_PROPERTY, "GhostButton");
  _cancel->setMinimumSize(140, 46);
  row->addWidget(_cancel);
  _send = new QPushButton(QString::fromStdString(t("ui.feedback.send")).toUpper(), _card);
  _send->setObjectName("SendButton");
  _send->setProperty(ThemedStyle::VARIATION_PROPERTY, "PrimaryButton");
  _send->setMinimumSize(180, 46);
  row->addWidget(_send);
  col->addLayout(row);
  connect(_cancel, &QPushButton::clicked, this, [this] { close_form(); });
  connect(_send, &QPushButton::clicked, this, [this] { send(); });
  place_card();
}

// The widest card is 560 + 56 + 24 = 640 px. Its height depends on the width because the labels
// wrap; a layout without that dependency answers with a negative value, and the size hint is used
// instead.
void FeedbackDialog::place_card() {
  const int w = _column + 2 * CARD_MARGIN + CARD_SHADOW;
  const int h = _card->layout()->heightForWidth(w) > 0 ? _card->layout()->heightForWidth(w)
                                                        : _card->sizeHint().height();
  // A card taller than the window starts at the top edge and is limited to the window's height,
  // rather than running off at both ends.
  _card->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, std::min(h, height()));
  for (QWidget* dim : findChildren<QWidget*>("Dim", Qt::FindDirectChildrenOnly)) dim->setGeometry(rect());
}

void FeedbackDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The column follows the window, so a turned phone still shows the whole card.
  _column = std::clamp(width() - 80, 300, 560);
  place_card();
}

void FeedbackDialog::mousePressEvent(QMouseEvent* event) { event->accept(); }

void FeedbackDialog::restore_draft() {
  ConfigFile cfg;
  const ConfigFile::LoadStatus read = cfg.load(_s.draft_path);
  // A missing or unreadable file leaves the fields empty. With another status, whatever was read
  // is used, and a lacking key yields an empty string.
  if (read == ConfigFile::LoadStatus::Missing || read == ConfigFile::LoadStatus::Unreadable) return;
  _message->setPlainText(QString::fromStdString(cfg.get_str("draft", "text", "")));
  _contact->setText(QString::fromStdString(cfg.get_str("draft", "contact", "")));
  _status->clear();
}

void FeedbackDialog::save_draft() const {
  // Written whole: nothing else survives in it.
  ConfigFile cfg;
  // Saved untrimmed, just as send() records the sent text and contact, so that its callback can
  // compare them with the file for equality.
  cfg.set("draft", "text", _message->toPlainText().toStdString());
  cfg.set("draft", "contact", _contact->text().toStdString());
  cfg.save(_s.draft_path);
}

void FeedbackDialog::on_text_changed() {
  // An old notice, such as a failed send, disappears as soon as the text changes.
  _status->clear();
  const QString text = _message->toPlainText();
  if (text.size() <= MAX_TEXT) return;
  // setPlainText() would emit textChanged and enter this method again. It also puts the cursor at
  // the start, so the cursor is moved back to the end, where the player was most likely typing.
  // The limit counts UTF-16 units, so many emoji count as two.
  QSignalBlocker block(_message);
  _message->setPlainText(text.left(MAX_TEXT));
  _message->moveCursor(QTextCursor::End);
}

// A service that is not there gives a fallback value instead of a missing key. The replay is the
// exception: its key exists when there is a replay and the box is ticked, and it holds Base64 text
// because the bytes are binary.
Dict FeedbackDialog::build_payload() const {
  Dict p = Dict::object();
  p["install_id"] = _s.install_id;
  p["text"] = _message->toPlainText().trimmed().toStdString();
  p["contact"] = _contact->text().trimmed().toStdString();
  p["platform"] = _s.platform;
  p["channel"] = _s.channel;
  p["client_version"] = _s.version ? _s.version->client_version() : GameVersion::build_client_version();
  p["content_version"] = _s.version ? _s.version->content_version() : "";
  p["language"] = _s.i18n ? _s.i18n->current_language() : "";
  p["account"] = _s.account ? _s.account->account_name() : "";
  p["context"] = _context;
  if (!_replay.isEmpty() && _attach->isChecked()) p["replay"] = _replay.toBase64().toStdString();
  return p;
}

void FeedbackDialog::send() {
  // Stops a second send while an answer is pending.
  if (_state->busy) return;
  // Text made of blanks alone counts as empty, as build_payload() would trim it to nothing.
  if (_message->toPlainText().trimmed().isEmpty()) {
    _status->setText(QString::fromStdString(t("ui.feedback.empty")));
    return;
  }
  // Set before the post, so that an answer given at once, inside post_feedback(), can reset it
  // without being overwritten afterwards.
  _state->busy = true;
  _state->sent_text = _message->toPlainText().toStdString();
  _state->sent_contact = _contact->text().toStdString();
  _send->setEnabled(false);
  _status->setText(QString::fromStdString(t("ui.feedback.sending")));
  const Dict payload = build_payload();
  // A form without a sender takes the path of a failed send: the text is kept as a draft and the
  // form stays open.
  if (!_s.sender) {
    on_answer(false);
    return;
  }
  std::shared_ptr<SendState> state = _state;
  QPointer<FeedbackDialog> self(this);
  _s.sender->post_feedback(payload, [state, self](bool ok) {
    state->busy = false;
    // Both tests are needed. After close_form() the object lives on until deleteLater() takes
    // effect, and in that time the QPointer is still set while form_gone is true; once the form is
    // deleted, the QPointer is null.
    if (self && !state->form_gone) {
      self->on_answer(ok);
      return;
    }
    // The form was closed during the send and kept the message as a draft:
    // a success makes that draft needless (unless it was written over since),
    // a failure keeps it.
    if (!ok) return;
    ConfigFile cfg;
    if (cfg.load(state->draft_path) != ConfigFile::LoadStatus::Ok) return;
    if (cfg.get_str("draft", "text", "") == state->sent_text && cfg.get_str("draft", "contact", "") == state->sent_contact)
      std::filesystem::remove(state->draft_path);
  });
}

void FeedbackDialog::on_answer(bool ok) {
  _state->busy = false;
  _send->setEnabled(true);
  if (!ok) {
    // Saved at once rather than on closing, so the text is kept even if the program ends with the
    // form open.
    save_draft();
    _status->setText(QString::fromStdString(t("ui.feedback.failed")));
    return;
  }
  std::error_code ec;
  // The overload with an error code does not throw on a file-system error, and a draft that was
  // never written is no error.
  std::filesystem::remove(_s.draft_path, ec);
  // Has to come before close_form(), which would otherwise find the sent text still there and save
  // it as a draft again.
  _message->clear();
  if (_s.toasts) _s.toasts->show_info(QString::fromStdString(t("ui.feedback.thanks")), THANKS_SEC);
  close_form();
}

// Used by the cancel button, by Escape and after a successful send. Blank text is not saved, even
// when a contact was entered.
void FeedbackDialog::close_form() {
  // Kept even during a send, whose answer may never come; a later success
  // deletes it again.
  if (!_message->toPlainText().trimmed().isEmpty()) save_draft();
  // Tells a pending send callback to leave the widgets alone and deal with the draft file instead.
  _state->form_gone = true;
  hide();
  // The deletion emits destroyed, which removes the layer through the connection made in open().
  deleteLater();
}

void FeedbackDialog::keyPressEvent(QKeyEvent* event) {
  // A key that the focused field does not use travels up to its parents, so Escape can close the
  // form from inside a field.
  if (event->key() == Qt::Key_Escape) {
    close_form();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
