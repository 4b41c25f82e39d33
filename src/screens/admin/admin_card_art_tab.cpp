// The admin panel's Card Art tab: the generation settings, one card's art,
// bulk runs over the card list and the card art list built a few rows a frame.
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "screens/admin/admin_card_art_entry.h"
#include "screens/admin/admin_card_art_tab.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_heroes_tab.h"
#include "screens/admin/admin_panel.h"
#include "services/app/frame_clock.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"

namespace {

// Zero-based place of this page in the panel's tab widget, so the third tab. art_tab_showing()
// compares the current index with it, so the two have to change together: with a wrong number the
// list would be built behind another tab and dropped while its own tab is in front.
constexpr int ART_TAB_INDEX = 2;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

AdminCardArtTab::AdminCardArtTab(AdminPanel& panel) : AdminTab(panel) {}

// Builds the page and leaves its widgets in the members that the slots read, so it has to run
// before _apply_openrouter_settings() or a bulk run, which use those fields directly. The returned
// scroll area has no parent; whoever calls this has to place it in a layout or a tab widget.
QWidget* AdminCardArtTab::_build_art_tab() {
  // The settings and the cards scroll as one page, so the cards get the
  // window's height below the settings rather than a strip of their own.
  auto* scroll = new QScrollArea;
  scroll->setObjectName("CardArtScroll");
  // The page then follows the size of the view, which is what gives the list's stretch factor of 1
  // some spare height to take.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->setObjectName("CardArtPage");
  auto* lay = new QVBoxLayout(page);
  auto* title = new QLabel("Bulk Card Image Generation (OpenRouter)", page);
  QFont f = title->font();
  f.setBold(true);
  f.setPixelSize(16);
  title->setFont(f);
  lay->addWidget(title);
  auto* note = new QLabel(QString("Required image for every card: %1. Uploads are cropped to this size. Generated "
                                  "images use the same aspect ratio.")
                              .arg(ArtManager::get_required_size_label()),
                          page);
  note->setWordWrap(true);
  lay->addWidget(note);

  const ArtSettings defaults;
  // Without an art service the fields show plain defaults. The reference may point at the local
  // above, so it must not be kept past this function; the slots read _services.art->settings
  // afresh.
  const ArtSettings& settings = _services.art ? _services.art->settings : defaults;
  auto* form = new QFormLayout;
  _art_key = new QLineEdit(page);
  _art_key->setObjectName("ArtApiKeyField");
  _art_key->setEchoMode(QLineEdit::Password);
  _art_key->setPlaceholderText("sk-or-v1-…");
  _art_key->setText(settings.openrouter_api_key.key);
  form->addRow("OpenRouter API key", _art_key);
  _model_box = new QComboBox(page);
  _model_box->setObjectName("ArtModelBox");
  for (const QString& model : ArtSettings::openrouter_models()) _model_box->addItem(model);
  _select_model_option(settings.openrouter_model);
  form->addRow("Image model", _model_box);
  _custom_model = new QLineEdit(page);
  _custom_model->setObjectName("ArtCustomModelField");
  _custom_model->setPlaceholderText("Or paste a custom OpenRouter model id");
  _custom_model->setText(settings.openrouter_model);
  form->addRow("", _custom_model);
  _sd_url = new QLineEdit(page);
  _sd_url->setObjectName("ArtSdUrlField");
  _sd_url->setPlaceholderText(AIGenerator::DEFAULT_SD_API_URL);
  _sd_url->setText(settings.sd_api_url);
  form->addRow("Local SD URL", _sd_url);
  _sd_checkpoint = new QLineEdit(page);
  _sd_checkpoint->setObjectName("ArtSdCheckpointField");
  _sd_checkpoint->setPlaceholderText("flux1-dev-bnb-nf4-v2 (empty = webui current)");
  _sd_checkpoint->setToolTip(
      "Sent to the local server as override_settings.sd_model_checkpoint; empty keeps the model the web UI has "
      "open.");
  _sd_checkpoint->setText(settings.sd_checkpoint);
  form->addRow("SD checkpoint", _sd_checkpoint);
  lay->addLayout(form);

  auto* buttons = new QHBoxLayout;
  _bulk_missing = new QPushButton("Generate Missing Images", page);
  _bulk_missing->setObjectName("GenerateMissingButton");
  _bulk_all = new QPushButton("Generate All Images", page);
  _bulk_all->setObjectName("GenerateAllButton");
  _bulk_cancel = new QPushButton("Cancel Bulk", page);
  _bulk_cancel->setObjectName("CancelBulkButton");
  buttons->addWidget(_bulk_missing);
  buttons->addWidget(_bulk_all);
  buttons->addWidget(_bulk_cancel);
  buttons->addStretch(1);
  lay->addLayout(buttons);
  _art_progress = new QLabel("Idle.", page);
  _art_progress->setObjectName("ArtProgressLabel");
  // The texts shown here come partly from the services. As plain text, a message with angle
  // brackets appears as written instead of being read as markup.
  _art_progress->setTextFormat(Qt::PlainText);
  lay->addWidget(_art_progress);

  auto* list = new QWidget(page);
  list->setObjectName("CardArtList");
  auto* list_lay = new QVBoxLayout(list);
  list_lay->setContentsMargins(0, 0, 0, 0);
  // Keeps a short list packed at the top; otherwise the layout would spread a few rows over the
  // stretched height.
  list_lay->setAlignment(Qt::AlignTop);
  _art_list = list;
  lay->addWidget(list, 1);
  // The scroll area takes ownership of the page here, and with it of the widgets parented to the
  // page above.
  scroll->setWidget(page);

  // Typed text only: a field filled from code never calls its mirror back.
  connect(_art_key, &QLineEdit::textEdited, this, &AdminCardArtTab::_on_api_key_changed);
  // activated fires when the user picks a row, even the one already shown, and not for
  // setCurrentIndex(). _select_model_option() can therefore move the box without saving any
  // settings.
  connect(_model_box, &QComboBox::activated, this, &AdminCardArtTab::_on_model_selected);
  connect(_custom_model, &QLineEdit::textEdited, this, &AdminCardArtTab::_on_custom_model_changed);
  connect(_sd_url, &QLineEdit::textEdited, this, &AdminCardArtTab::_on_sd_api_url_changed);
  connect(_sd_checkpoint, &QLineEdit::textEdited, this, &AdminCardArtTab::_on_sd_checkpoint_changed);
  connect(_bulk_missing, &QPushButton::clicked, this, [this] { _start_bulk(false); });
  connect(_bulk_all, &QPushButton::clicked, this, [this] { _start_bulk(true); });
  connect(_bulk_cancel, &QPushButton::clicked, this, &AdminCardArtTab::_on_cancel_bulk);
  return scroll;
}

// ---- settings ----

void AdminCardArtTab::_on_api_key_changed(const QString& text) {
  // Comes before the service check, so the two key fields agree even in a run without the art
  // service. An equal text is not set again, which would move the other field's cursor to its end.
  if (_panel.api_key_field() && _panel.api_key_field()->text() != text) _panel.api_key_field()->setText(text);
  if (!_services.art) return;
  ArtSettings& settings = _services.art->settings;
  // The setting is trimmed while the field keeps what was typed. Key and host are written together
  // and then copied to the generator as one value, so the generator never gets a new key paired
  // with an earlier host.
  settings.openrouter_api_key.key = text.trimmed();
  settings.openrouter_api_key.host = GenerationKey::host_of(settings.api_url);
  if (_services.generator) _services.generator->api_key = settings.openrouter_api_key;
  // A failed save undoes nothing: the settings in memory and the generator already hold the new
  // value and go on using it.
  if (!_services.art->save_settings()) _set_status("The art settings could not be saved; the key holds for this run only.");
}

void AdminCardArtTab::_select_model_option(const QString& model_id) {
  // findText() gives -1 for an id that is not in the list, and the box then shows row 0. That row
  // is display only: _apply_openrouter_settings() reads the custom field first, so a custom model
  // is not replaced by it.
  const int index = _model_box->findText(model_id);
  _model_box->setCurrentIndex(index >= 0 ? index : 0);
}

void AdminCardArtTab::_on_model_selected(int index) {
  if (index < 0 || index >= _model_box->count() || !_services.art) return;
  const QString model = _model_box->itemText(index);
  // The custom field has to follow the pick because _apply_openrouter_settings() prefers it to the
  // box; left alone, its old text would win at the next run. setText() raises no textEdited, so
  // this does not save a second time through _on_custom_model_changed().
  _custom_model->setText(model);
  _services.art->settings.openrouter_model = model;
  if (_services.generator) _services.generator->model = model;
  if (!_services.art->save_settings()) _set_status("The art settings could not be saved; the model holds for this run only.");
}

void AdminCardArtTab::_on_custom_model_changed(const QString& text) {
  const QString model = text.trimmed();
  // An emptied field keeps the model there was.
  if (model.isEmpty() || !_services.art) return;
  _services.art->settings.openrouter_model = model;
  if (_services.generator) _services.generator->model = model;
  if (!_services.art->save_settings()) _set_status("The art settings could not be saved; the model holds for this run only.");
}

void AdminCardArtTab::_on_sd_api_url_changed(const QString& text) {
  if (!_services.art) return;
  const QString url = text.trimmed();
  // A blank field stores the default address, the same one its placeholder shows, so the setting
  // is not left empty. The assignment has to come before apply_sd_settings_to_generator(), which
  // hands the settings on.
  _services.art->settings.sd_api_url = url.isEmpty() ? QString(AIGenerator::DEFAULT_SD_API_URL) : url;
  _services.art->apply_sd_settings_to_generator();
  if (!_services.art->save_settings())
    _set_status("The art settings could not be saved; the local address holds for this run only.");
}

void AdminCardArtTab::_on_sd_checkpoint_changed(const QString& text) {
  if (!_services.art) return;
  // Unlike the address, an empty checkpoint is stored as empty, because empty has a meaning here:
  // the web UI keeps the model it has open.
  _services.art->settings.sd_checkpoint = text.trimmed();
  _services.art->apply_sd_settings_to_generator();
  if (!_services.art->save_settings())
    _set_status("The art settings could not be saved; the checkpoint holds for this run only.");
}

void AdminCardArtTab::_sync_api_keys_to_generators() {
  if (!_services.art) return;
  // The top bar's key wins, and this tab's field counts when that one is blank. With a blank top
  // bar and "abc" here the key is "abc"; with both blank the stored key becomes empty. Nothing is
  // saved in this method, that is left to the caller.
  QString key = _panel.api_key_field() ? _panel.api_key_field()->text().trimmed() : QString();
  if (key.isEmpty() && _art_key) key = _art_key->text().trimmed();
  ArtSettings& settings = _services.art->settings;
  settings.openrouter_api_key.key = key;
  settings.openrouter_api_key.host = GenerationKey::host_of(settings.api_url);
  if (_services.generator) _services.generator->api_key = settings.openrouter_api_key;
}

// Reads the fields again before a run, so values set from code, which raise no textEdited, count
// as well. All settings are written first and saved once at the end.
void AdminCardArtTab::_apply_openrouter_settings() {
  if (!_services.art) return;
  _sync_api_keys_to_generators();
  ArtSettings& settings = _services.art->settings;
  QString model = _custom_model->text().trimmed();
  if (model.isEmpty()) model = _model_box->currentText();
  settings.openrouter_model = model;
  if (_services.generator) {
    _services.generator->model = model;
    _services.generator->set_image_backend_from_string(_panel.backend_box()->currentData().toString());
    // Read back from the generator rather than taken from the box, so the saved setting is the
    // backend the generator reports after the change.
    settings.image_backend = _services.generator->image_backend_to_string();
  }
  const QString url = _sd_url->text().trimmed();
  settings.sd_api_url = url.isEmpty() ? QString(AIGenerator::DEFAULT_SD_API_URL) : url;
  settings.sd_checkpoint = _sd_checkpoint->text().trimmed();
  _services.art->apply_sd_settings_to_generator();
  if (!_services.art->save_settings()) _set_status("The art settings could not be saved; they hold for this run only.");
}

// ---- one card ----

void AdminCardArtTab::_generate_card_image(const QString& card_id_raw) {
  // Each early return below comes before the Cards tab's button is disabled, so a refused request
  // leaves that button usable.
  const QString card_id = card_id_raw.trimmed();
  if (card_id.isEmpty()) {
    _set_status("Set a card id before generating an image.");
    return;
  }
  const std::string id = card_id.toStdString();
  // If the requested card is the one open in the editor, its unsaved fields go into current_cards
  // first; the prompt below is built from that list.
  if (selected_card_index >= 0 && _panel.cards_tab()->card_id_at(selected_card_index) == id) _panel.cards_tab()->store_edited_card();
  // Has to come before the key test, which looks at the generator's own copy of the key, and that
  // copy is filled here. A backend that needs no key passes the test with a blank one.
  _apply_openrouter_settings();
  AIGenerator* generator = _services.generator;
  if (!generator || !_services.art) {
    _set_status("Image generation is not available in this run.");
    return;
  }
  if (generator->requires_api_key() && generator->api_key.key.trimmed().isEmpty()) {
    _set_status("Set an API key in the top bar before generating.");
    return;
  }
  // The listed card, else what the editor holds for that id.
  Dict card;
  bool found = false;
  for (const Dict& c : current_cards) {
    // Entries are compared by trimmed id because the requested id was trimmed too.
    if (text::trim(dict_str(c, "id", "")) == id) {
      card = c;
      found = true;
      break;
    }
  }
  if (!found) {
    // For an id that is not listed, a copy of the selected entry gets the requested id, so the
    // prompt has its texts while the list entry stays unchanged. With nothing selected the record
    // holds just the id.
    card = selected_card_index >= 0 ? current_cards[static_cast<size_t>(selected_card_index)] : Dict::object();
    card["id"] = id;
  }
  ArtGeneration& art = *_services.art;
  const QString name = art.display_name_for_prompt(card);
  const QString faction = q(dict_str(card, "faction", "Neutral"));
  const QString prompt = art.build_generation_prompt(name, faction, art.lore_from_card(card), art.ability_from_card(card),
                                                     card_id);
  const QString file = q(ArtManager::get_art_path(id));
  if (file.isEmpty()) {
    _set_status(QString("Card art generation failed for '%1'.").arg(card_id));
    _set_art_entry_status(card_id, "Generation failed");
    return;
  }
  const QString label = generator->backend_label();
  _set_art_entry_busy(card_id, true);
  _set_art_entry_status(card_id, QString("Generating via %1...").arg(label));
  if (card_id == _panel.cards_tab()->card_id_field()->text().trimmed()) _panel.cards_tab()->card_art_status()->setText(QString("Generating via %1...").arg(label));
  // Off until the answer arrives. The failure branch of the callback turns it on again itself;
  // success does so through _on_art_generated().
  _panel.cards_tab()->card_generate_button()->setEnabled(false);
  // The image arrives later, when the tab may already be gone. The pointer is null then and the
  // callback returns before it touches anything; the ids are captured by value for the same
  // reason.
  QPointer<AdminCardArtTab> self(this);
  generator->generate_image(
      prompt, file,
      [self, card_id, id](std::optional<QImage> image) {
        if (!self) return;
        self->_set_art_entry_busy(card_id, false);
        if (!image) {
          self->_panel.cards_tab()->card_generate_button()->setEnabled(true);
          if (card_id == self->_panel.cards_tab()->card_id_field()->text().trimmed()) self->_panel.cards_tab()->card_art_status()->setText("Generation failed");
          self->_set_art_entry_status(card_id, "Generation failed");
          self->_set_status(QString("Card art generation failed for '%1'.").arg(card_id));
          return;
        }
        ArtManager* store = self->_services.card_art;
        if (store) store->note_local_art(id);
        // The reload announces the art itself; a file it cannot read still
        // shows the picture the service made.
        if (!store || !store->reload_art_from_disk(id)) {
          auto texture = std::make_shared<CardArtTexture>();
          texture->image = *image;
          texture->placeholder = false;
          // Called directly because no reload has announced the art in this branch. Without the
          // call the row would stay busy and the generate button disabled.
          self->_on_art_generated(card_id, texture);
        }
      },
      AIGenerator::SDXL_PORTRAIT_W, AIGenerator::SDXL_PORTRAIT_H);
}

// ---- bulk ----

void AdminCardArtTab::_start_bulk(bool overwrite) {
  if (!_services.art) return;
  // The edited card is stored before current_cards is copied for the run, so the run sees what the
  // editor shows.
  _panel.cards_tab()->store_edited_card();
  _apply_openrouter_settings();
  // Bulk runs always go to the cloud service.
  if (_services.art->settings.openrouter_api_key.key.trimmed().isEmpty()) {
    _set_status("Set an OpenRouter API key before bulk generation.");
    return;
  }
  if (_services.art->is_bulk_active()) {
    _set_status("Bulk generation is already running.");
    return;
  }
  _set_status(QString("Starting OpenRouter bulk generation for %1...").arg(overwrite ? "all cards" : "cards missing art"));
  _art_progress->setText("Starting bulk generation...");
  Dict list = Dict::array();
  // The service takes one array value, so the entries are gathered into it in list order.
  for (const Dict& c : current_cards) list.push_back(c);
  _services.art->start_bulk_generation(list, overwrite);
}

void AdminCardArtTab::_on_cancel_bulk() {
  // Asks the service to stop and does not wait. The rows keep their marks, and the texts set below
  // stand until _on_bulk_finished() replaces them.
  if (_services.art) _services.art->cancel_bulk_generation();
  _art_progress->setText("Cancel requested. Finishing the in-flight request...");
  _set_status("Bulk generation cancel requested.");
}

// ---- signals ----

void AdminCardArtTab::_on_art_generated(const QString& card_id, const ArtTexture&) {
  // Reached through the ArtManager signal and directly from _generate_card_image(). The picture
  // argument is not used: rows and previews look the art up again by id.
  const std::string id = card_id.toStdString();
  if (_services.card_art) _services.card_art->note_local_art(id);
  // While a hero portrait is being made, the hero button stays as that run left it, so another
  // card's art cannot enable it early.
  if (!_panel.heroes_tab()->generating_hero_portrait()) {
    _panel.heroes_tab()->hero_generate_button()->setEnabled(true);
    // The Heroes tab shows that id: its preview reads the file again.
    if (_panel.heroes_tab()->hero_id_field()->text().trimmed() == card_id) _panel.heroes_tab()->_refresh_hero_art_preview();
  }
  _set_art_entry_busy(card_id, false);
  _refresh_art_entry(card_id);
  _set_art_entry_status(card_id, QString("Saved %1").arg(q(ArtManager::get_art_path(id))));
  _set_status(QString("Image ready for '%1'.").arg(card_id));
  // The Cards tab shows the new art of the card it holds at once.
  _panel.cards_tab()->card_generate_button()->setEnabled(true);
  // Limited to the card in the editor. The refresh also stores the edited card, so it does more
  // than repaint.
  if (card_id == _panel.cards_tab()->card_id_field()->text().trimmed()) _panel.cards_tab()->_refresh_card_preview();
}

void AdminCardArtTab::_on_generation_failed(const QString& card_id, const QString& message) {
  // An empty id stands for a failure without a card: the row calls find no row and do nothing, and
  // the message goes to the status labels of both tabs below.
  _set_art_entry_busy(card_id, false);
  _set_art_entry_status(card_id, message);
  if (!_panel.heroes_tab()->generating_hero_portrait()) {
    _panel.heroes_tab()->hero_generate_button()->setEnabled(true);
    if (card_id.isEmpty() || _panel.heroes_tab()->hero_id_field()->text().trimmed() == card_id) _panel.heroes_tab()->hero_art_status()->setText(message);
  }
  _set_status("Image generation failed: " + message);
  _panel.cards_tab()->card_generate_button()->setEnabled(true);
  if (card_id.isEmpty() || card_id == _panel.cards_tab()->card_id_field()->text().trimmed()) _panel.cards_tab()->card_art_status()->setText(message);
}

void AdminCardArtTab::_on_ai_generator_failed(const QString& message) {
  // This signal carries no card id, so no row is changed here; the hero label follows it just
  // during a portrait run.
  if (_panel.heroes_tab()->generating_hero_portrait()) _panel.heroes_tab()->hero_art_status()->setText(message);
  _set_status("AIGenerator: " + message);
}

void AdminCardArtTab::_on_ai_generator_fallback(const QString& message) {
  // A fallback is not the end of a request, so buttons and busy marks are left alone and the texts
  // alone change.
  _panel.cards_tab()->card_art_status()->setText(message);
  if (_panel.heroes_tab()->generating_hero_portrait()) _panel.heroes_tab()->hero_art_status()->setText(message);
  _set_status(message);
}

void AdminCardArtTab::_on_bulk_progress(int current, int total, const QString& card_id, const QString& message) {
  // With current 3 and total 20 the label starts with "[3/20]". The message is filled in last, so
  // a "%1" inside it is not taken for a place still to be filled.
  _art_progress->setText(QString("[%1/%2] %3").arg(current).arg(total).arg(message));
  _set_art_entry_status(card_id, message);
  // The row stays busy until its art arrives, its generation fails or the rows are dropped when
  // the run ends.
  _set_art_entry_busy(card_id, true);
}

void AdminCardArtTab::_on_bulk_finished(int success_count, int fail_count) {
  const QString text = QString("Bulk generation finished. Success: %1  Failed: %2").arg(success_count).arg(fail_count);
  _art_progress->setText(text);
  _set_status(text);
  // Replaces the rows, or drops them while the tab is hidden, so no row keeps a busy mark from the
  // run.
  _request_art_entries_rebuild();
  _panel.cards_tab()->_refresh_card_preview();
  _panel.cards_tab()->card_generate_button()->setEnabled(true);
}

// ---- the art list ----

bool AdminCardArtTab::art_tab_showing() const {
  // isVisible() matters as well: a closed panel may still have this tab as its current one.
  return _panel.tabs() && _panel.tabs()->currentIndex() == ART_TAB_INDEX && _panel.isVisible();
}

void AdminCardArtTab::_request_art_entries_rebuild() {
  // Set before the choice below. A rebuild clears it, while the hidden case leaves it true, so
  // art_entries_stale() reports that the list still has to be built.
  _art_entries_stale = true;
  if (art_tab_showing())
    _rebuild_art_entries();
  else
    _cancel_art_entries_rebuild();
}

void AdminCardArtTab::_cancel_art_entries_rebuild() {
  // Makes batches still waiting for a frame end worthless: one queued with token 4 finds 5 here
  // and returns without adding rows.
  ++_art_rebuild_token;
  _art_entries.clear();
  if (!_art_list) return;
  // The rows are deleted at once and not with deleteLater(), so a rebuild that follows in the same
  // call never has old and new rows side by side.
  for (QWidget* row : _art_list->findChildren<AdminCardArtEntry*>(Qt::FindDirectChildrenOnly)) delete row;
}

void AdminCardArtTab::_rebuild_art_entries() {
  // Without a list widget the stale flag stays true, since nothing was built.
  if (!_art_list) return;
  _cancel_art_entries_rebuild();
  _art_entries_stale = false;
  // Up to 8 cards fit into the first batch, so the loading text is shown from 9 cards on.
  if (current_cards.size() > static_cast<size_t>(_ART_ENTRIES_PER_FRAME)) _art_progress->setText("Loading card art list…");
  _build_art_batch(_art_rebuild_token, 0);
}

void AdminCardArtTab::_build_art_batch(int token, size_t from) {
  if (token != _art_rebuild_token || !_art_list) return;
  auto* lay = qobject_cast<QVBoxLayout*>(_art_list->layout());
  // With 20 cards the batches cover 0 to 7, 8 to 15 and 16 to 19. The current list size is read
  // each time, so a list that shrank between frames ends the work early instead of being read past
  // its end.
  const size_t end = std::min(current_cards.size(), from + static_cast<size_t>(_ART_ENTRIES_PER_FRAME));
  for (size_t i = from; i < end; ++i) {
    auto* row = new AdminCardArtEntry(_services.card_art, _services.i18n, _art_list);
    // Set before setup(), so the row's first fill already uses the edited language.
    row->text_language = _text_language;
    lay->addWidget(row);
    row->setup(current_cards[i]);
    connect(row, &AdminCardArtEntry::upload_pressed, this, [this](const QString& id) { _panel._open_upload_dialog(id.toStdString()); });
    connect(row, &AdminCardArtEntry::generate_pressed, this, &AdminCardArtTab::_generate_card_image);
    // A row without an id is shown but cannot be found by id. If two cards share an id, the later
    // row takes the place in the map.
    if (!row->card_id().empty()) _art_entries[q(row->card_id())] = row;
  }
  if (end < current_cards.size()) {
    // Token and next start are captured by value; the token test at the top then decides at the
    // frame end whether the batch still counts.
    if (_services.frames) {
      _services.frames->call_at_frame_end(this, [this, token, end] { _build_art_batch(token, end); });
      return;
    }
    // Without a frame clock (a run that never draws) the list is built at once.
    _build_art_batch(token, end);
    return;
  }
  // Resets the label just when it still shows the loading text, so a bulk message written in the
  // meantime is kept.
  if (_art_progress->text().startsWith("Loading card art")) _art_progress->setText("Idle.");
}

void AdminCardArtTab::_sync_art_entry(const Dict& card) {
  // Called each time the editor stores a card. Without a matching row nothing happens, as the next
  // rebuild reads the stored entry anyway.
  const QString id = q(text::trim(dict_str(card, "id", "")));
  if (id.isEmpty()) return;
  if (AdminCardArtEntry* row = art_entry(id)) row->setup(card);
}

void AdminCardArtTab::_refresh_art_entry(const QString& card_id) {
  if (AdminCardArtEntry* row = art_entry(card_id)) row->refresh();
}

void AdminCardArtTab::_set_art_entry_status(const QString& card_id, const QString& message) {
  if (AdminCardArtEntry* row = art_entry(card_id)) row->set_status(message);
}

void AdminCardArtTab::_set_art_entry_busy(const QString& card_id, bool is_busy) {
  if (AdminCardArtEntry* row = art_entry(card_id)) row->set_busy(is_busy);
}

AdminCardArtEntry* AdminCardArtTab::art_entry(const QString& card_id) const {
  if (card_id.isEmpty()) return nullptr;
  auto it = _art_entries.find(card_id);
  // Null for an unknown id and also for a row that has been deleted. Callers test the pointer,
  // which is why signals can arrive while the tab is hidden and has no rows.
  return it == _art_entries.end() ? nullptr : it->second.data();
}

std::vector<AdminCardArtEntry*> AdminCardArtTab::art_entries() const {
  std::vector<AdminCardArtEntry*> out;
  if (!_art_list) return out;
  // Read from the widget's children and not from the map, so rows without an id are included, in
  // the order they were built.
  for (QObject* child : _art_list->children())
    if (auto* row = qobject_cast<AdminCardArtEntry*>(child)) out.push_back(row);
  return out;
}

void AdminCardArtTab::connect_generation() {
  // Connects whichever services exist. Meant to run once: a second call would connect the same
  // signals again and run each slot twice.
  if (_services.card_art)
    connect(_services.card_art, &ArtManager::art_generated, this, &AdminCardArtTab::_on_art_generated);
  if (_services.art) {
    connect(_services.art, &ArtGeneration::generation_failed, this, &AdminCardArtTab::_on_generation_failed);
    connect(_services.art, &ArtGeneration::bulk_progress, this, &AdminCardArtTab::_on_bulk_progress);
    connect(_services.art, &ArtGeneration::bulk_finished, this, &AdminCardArtTab::_on_bulk_finished);
  }
  if (!_services.generator || !_services.art) return;
  connect(_services.generator, &AIGenerator::generation_failed, this, &AdminCardArtTab::_on_ai_generator_failed);
  connect(_services.generator, &AIGenerator::generation_fallback, this, &AdminCardArtTab::_on_ai_generator_fallback);
  // The stored settings are the service's from the start.
  const ArtSettings& settings = _services.art->settings;
  // Gives the generator the stored key, model and backend before the first request, without
  // waiting for a field to be edited.
  _services.generator->api_key = settings.openrouter_api_key;
  _services.generator->model = settings.openrouter_model;
  _services.generator->set_image_backend_from_string(settings.image_backend);
}

void AdminCardArtTab::texts_changed() {
  for (const auto& [id, row] : _art_entries) {
    if (!row) continue;
    row->text_language = _text_language;
    // The card is held in a local of its own, so setup() is not handed a reference into the row it
    // is refilling.
    const Dict card = row->card_dict();
    row->setup(card);
  }
}
