// The admin panel's generation settings of the top bar and its one upload dialog.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include "screens/admin/admin_card_art_tab.h"
#include "screens/admin/admin_heroes_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/card/card_art_manager.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"

void AdminPanel::_on_global_api_key_changed(const QString& text) {
  // Keeps the art tab's key field in step. A field that already shows the text is skipped, since
  // setText would move its cursor to the end.
  if (_art && _art->art_key_field() && _art->art_key_field()->text() != text) _art->art_key_field()->setText(text);
  if (!_services.art) return;
  ArtSettings& settings = _services.art->settings;
  // The key belongs to the host it was typed for and goes only there.
  settings.openrouter_api_key.key = text.trimmed();
  settings.openrouter_api_key.host = GenerationKey::host_of(settings.api_url);
  // The generator has its own key and gets the new one before the save, so it works for this run
  // even if the file cannot be written.
  if (_services.generator) _services.generator->api_key = settings.openrouter_api_key;
  if (!_services.art->save_settings()) _set_status("The art settings could not be saved; the key holds for this run only.");
}

void AdminPanel::_select_image_backend_option(const QString& backend_id) {
  const QString id = backend_id.trimmed().toLower();
  // The ids are lower case and matched exactly, hence the trimming and lowering: " Cloud " finds
  // entry 1, while an empty or unknown id ends at entry 0, "auto".
  const int index = _backend_box->findData(id.isEmpty() ? QString("auto") : id);
  _backend_box->setCurrentIndex(index >= 0 ? index : 0);
}

void AdminPanel::_on_image_backend_selected(int index) {
  if (!_services.art || !_services.generator) return;
  ArtSettings& settings = _services.art->settings;
  _services.generator->set_image_backend_from_string(_backend_box->itemData(index).toString());
  // Read back from the generator, so the settings hold the name of the backend it really took.
  settings.image_backend = _services.generator->image_backend_to_string();
  if (!_services.art->save_settings()) {
    _set_status("The art settings could not be saved; the image backend holds for this run only.");
    return;
  }
  _set_status("Image backend: " + _services.generator->backend_label());
}

void AdminPanel::_open_upload_dialog(const std::string& id) {
  // The dialog reports only a path, so the id waits here; opening it for another id replaces the
  // one left by a cancelled dialog.
  _pending_upload_id = id;
  if (!_upload) {
    _upload = new QFileDialog(this, "Upload Image");
    _upload->setObjectName("UploadDialog");
    _upload->setFileMode(QFileDialog::ExistingFile);
    _upload->setAcceptMode(QFileDialog::AcceptOpen);
    _upload->setNameFilter("Images (*.png *.jpg *.jpeg *.webp)");
    connect(_upload, &QFileDialog::fileSelected, this, &AdminPanel::_on_upload_file_selected);
  }
  const QWidget* host = window();
  // Sized to 60 percent of the window and centred on it: for 1000 by 800 that is 600 by 480, moved
  // 300 left and 240 up from the centre.
  _upload->resize(host->width() * 6 / 10, host->height() * 6 / 10);
  _upload->move(host->mapToGlobal(host->rect().center()) - QPoint(_upload->width() / 2, _upload->height() / 2));
  _upload->open();  // window-modal, the main thread goes on
}

void AdminPanel::_on_upload_file_selected(const QString& path) {
  const QString id = QString::fromStdString(_pending_upload_id).trimmed();
  // Cleared before any check, so a failed import cannot pass its id on to a later file.
  _pending_upload_id.clear();
  if (id.isEmpty()) {
    _set_status("Upload cancelled: no id.");
    return;
  }
  if (!_services.art || !_services.art->import_from_path(id, path)) {
    _set_status(QString("Failed to import image for '%1'.").arg(id));
    return;
  }
  _set_status(QString("Imported %1 image for '%2'.").arg(ArtManager::get_required_size_label(), id));
  // A hero without a portrait file shows the art of its id.
  _heroes->_refresh_hero_art_preview();
}
