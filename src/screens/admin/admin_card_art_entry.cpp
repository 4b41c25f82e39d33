/*
 * Shows one card with its preview, name and art status, and passes button presses on with the
 * card's id. The widgets are made at the first setup, which stores the record and then refreshes
 * preview and status from it. Until then the widget accessors return null and the text accessors
 * return empty strings. The row does not load or generate art itself; it only asks the art manager
 * whether a file is there.
 */
#include "screens/admin/admin_card_art_entry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/text_language_scope.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_ui.h"
#include "services/app/content_scope.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

AdminCardArtEntry::AdminCardArtEntry(ArtManager* art, I18nManager* i18n, QWidget* parent)
    : QWidget(parent), _art(art), _i18n(i18n) {
  setObjectName("CardArtEntry");
}

void AdminCardArtEntry::build() {
  // A QWidget subclass does not paint its style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#CardArtEntry { background: #1e1a26; border-radius: 8px; }");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(8, 8, 8, 8);
  auto* frame = new QFrame(this);
  frame->setObjectName("CardArtPreviewFrame");
  frame->setStyleSheet("#CardArtPreviewFrame { border: 1px solid #b8913f; }");
  auto* frame_lay = new QVBoxLayout(frame);
  frame_lay->setContentsMargins(1, 1, 1, 1);
  _preview = new CardUI(frame);
  _preview->preview_mode = true;
  _preview->preview_lite = true;
  // Mouse events pass through the preview to the widgets beneath it.
  _preview->setAttribute(Qt::WA_TransparentForMouseEvents);
  _preview->setMinimumSize(PREVIEW_W, PREVIEW_H);
  frame_lay->addWidget(_preview);
  lay->addWidget(frame);

  auto* right = new QVBoxLayout;
  _name = new QLabel(this);
  _name->setObjectName("CardArtName");
  QFont f = _name->font();
  f.setBold(true);
  _name->setFont(f);
  right->addWidget(_name);
  auto* size = new QLabel(QString("Required: %1").arg(ArtManager::get_required_size_label()), this);
  size->setObjectName("CardArtSize");
  right->addWidget(size);
  auto* buttons = new QHBoxLayout;
  _upload = new QPushButton("Upload Image", this);
  _upload->setObjectName("CardArtUpload");
  _generate = new QPushButton("Generate Image", this);
  _generate->setObjectName("CardArtGenerate");
  buttons->addWidget(_upload);
  buttons->addWidget(_generate);
  buttons->addStretch(1);
  right->addLayout(buttons);
  _status = new QLabel(this);
  _status->setObjectName("CardArtStatus");
  _status->setWordWrap(true);
  // Messages and file paths appear literally, even if they contain characters that look like
  // markup.
  _status->setTextFormat(Qt::PlainText);
  right->addWidget(_status);
  right->addStretch(1);
  lay->addLayout(right, 1);
  connect(_upload, &QPushButton::clicked, this, [this] {
    // Without an id a receiver could not tell which card is meant, so the press is dropped.
    if (!_card_id.empty()) Q_EMIT upload_pressed(q(_card_id));
  });
  connect(_generate, &QPushButton::clicked, this, [this] {
    if (!_card_id.empty()) Q_EMIT generate_pressed(q(_card_id));
  });
}

void AdminCardArtEntry::setup(const Dict& card) {
  if (!_preview) build();
  _card = card;
  _card_id = text::trim(dict_str(card, "id", ""));
  // The name is sought from the most specific source down: the text in the edited language, the
  // translator's own text, the record's card_name, the id, and last "Unnamed". For id "card_3001"
  // the key is "card.card_3001.name". text_language has to be set before setup to affect the name.
  std::string name = dict_str(card, "card_name", _card_id);
  if (_i18n && !_card_id.empty()) {
    const std::string key = text::fmt("card.%s.name", {_card_id});
    std::string found = text_language.empty() ? std::string() : _i18n->get_text_in(text_language, key);
    if (found.empty()) found = _i18n->text(key);
    if (!found.empty()) name = found;
  }
  if (name.empty()) name = "Unnamed";
  _name->setText(QString("%1  [%2]").arg(q(name), q(_card_id)));
  refresh();
}

void AdminCardArtEntry::refresh() {
  refresh_preview();
  refresh_art_status();
}

void AdminCardArtEntry::refresh_preview() {
  // A record that does not make a card leaves the preview as it was.
  CardPtr card = CardDatabase::create_card_from_dictionary(_card, ContentScope::of(this).factions);
  if (!card) return;
  // Named so that it lives until the function ends and covers the preview's setup; an unnamed
  // temporary would be gone before that call.
  TextLanguageScope in_edited(_i18n, text_language);
  _preview->setup(card);
}

void AdminCardArtEntry::refresh_art_status() {
  if (_card_id.empty()) {
    set_status("No card id.");
    return;
  }
  // Without an art manager the card is reported as having no image.
  if (_art && _art->has_local_art(_card_id)) {
    set_status(QString("Art on disk: %1").arg(q(ArtManager::get_art_path(_card_id))));
    return;
  }
  set_status(QString("No image yet. Generate or upload a %1 PNG.").arg(ArtManager::get_required_size_label()));
}

void AdminCardArtEntry::set_busy(bool is_busy) {
  // Both buttons are made in the same build, so one test covers them. A busy state given before
  // the first setup is not remembered.
  if (!_upload) return;
  _upload->setEnabled(!is_busy);
  _generate->setEnabled(!is_busy);
}

// The message lasts until the next refresh or setup, which writes the art status over it.
void AdminCardArtEntry::set_status(const QString& message) {
  if (_status) _status->setText(message);
}

QString AdminCardArtEntry::status() const { return _status ? _status->text() : QString(); }
QString AdminCardArtEntry::name_text() const { return _name ? _name->text() : QString(); }
