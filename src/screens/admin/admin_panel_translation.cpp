// The admin panel's "Translate missing": the translation tool run as a child
// process, its key, and the texts locked while it runs.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include "model/data/i18n_manager.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/card_text_editor.h"
#include "screens/admin/translation_run.h"
#include "services/app/secret_store.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The last line of the trimmed output, for the status line.
QString last_line(const QString& output) {
  const QString trimmed = output.trimmed();
  // Without a line break lastIndexOf gives -1, so mid starts at 0 and takes the whole text;
  // "reading\n3 keys filled\n" gives "3 keys filled".
  return trimmed.mid(trimmed.lastIndexOf('\n') + 1).trimmed();
}

}  // namespace

bool AdminPanel::translation_running() const { return _run && _run->running(); }

void AdminPanel::store_translation_key() {
  const QString key = _translation_key->text().trimmed();
  if (key.isEmpty()) return;
  const QString name = TranslationSettings::key_name(_services.translation.api_url);
  if (name.isEmpty() || !_services.secrets) {
    _set_status("Set the translation service's api_url under [translation] in art_settings.cfg first.");
    return;
  }
  // Emptied before the write, so the key leaves the screen even when storing fails, and the next
  // loss of focus finds nothing to store.
  _translation_key->clear();
  if (!_services.secrets->write(name, key)) {
    _set_status("The translation key could not be stored.");
    return;
  }
  _translation_key->setPlaceholderText("(stored)");
  _set_status(QString("Translation key stored for %1.").arg(QUrl(_services.translation.api_url).host()));
}

// Called with true before a run and with false when it finishes; the progress bar is visible
// exactly while the texts are locked.
void AdminPanel::set_texts_locked(bool locked) {
  _cards->set_texts_locked(locked);
  _language_box->setEnabled(!locked);
  _translate->setEnabled(!locked);
  _progress->setVisible(locked);
}

void AdminPanel::_on_translate_missing() {
  if (translation_running()) return;
  if (!_run || !_services.i18n) {
    _set_status("The translation tool cannot run here.");
    return;
  }
  const TranslationSettings& settings = _services.translation;
  if (settings.api_url.isEmpty()) {
    _set_status("No translation service is set: add api_url under [translation] in art_settings.cfg.");
    return;
  }
  // The tool works on the files in the locale directory, so pending edits must be on disk first:
  // the open card goes into the tables, then the tables are written.
  _cards->store_edited_card();
  _save_locales();
  TranslationRun::Setup setup;
  setup.program = settings.resolved_command();
  setup.arguments = {"--locale-dir", q(_services.i18n->locale_dir()), "--api-url", settings.api_url,
                     "--source", I18nManager::PRIMARY_LANGUAGE};
  const QString key_name = TranslationSettings::key_name(settings.api_url);
  // The key is handed over apart from the arguments, which other processes can often list; a
  // missing key becomes an empty string.
  if (_services.secrets && !key_name.isEmpty()) setup.key = _services.secrets->read(key_name).value_or(QString());
  setup.timeout_seconds = settings.timeout_seconds;
  // Locked before the start, so that a run ending at once is still unlocked by
  // on_translation_finished afterwards.
  set_texts_locked(true);
  // Shows a busy bar until the first progress report brings a total.
  _progress->setRange(0, 0);
  _set_status(QString("Translating missing keys… (%1)").arg(TranslationSettings::TOOL_NAME));
  _run->start(setup);
}

// Runs the same way for every exit code, so a failed run also unlocks the texts. The locale
// service needs no null check, as _on_translate_missing starts no run without it.
void AdminPanel::on_translation_finished(int exit_code, const QString& output) {
  // The tool rewrote the tables on disk: read them again, and fill the
  // editors from them so a later store does not write the old texts back.
  _services.i18n->reload();
  // After the reload the tables in memory match the files, so no language is waiting to be
  // written.
  _changed_languages.clear();
  set_texts_locked(false);
  if (selected_card_index >= 0) _cards->_load_card_texts(_cards->card_id_at(selected_card_index));
  _cards->rebuild_card_list();
  _set_status(QString("%1 exited with %2. %3").arg(TranslationSettings::TOOL_NAME).arg(exit_code).arg(last_line(output)));
}
