/*
 * Keeps the input fields, the shared ArtSettings and the generator in step, and shows per card
 * what a generation reports. Edits are written to the settings, passed to the generator and saved
 * at once; a run applies all fields again before it starts. Results come back through signals or a
 * callback and reach a card's row through a lookup by id. The page has to be built before a run is
 * started. Each cancel or rebuild of the list changes a token, which voids the batches still
 * queued.
 */
#pragma once
// The Card Art tab: the OpenRouter and local generation settings, one card's
// art generated on request, bulk runs over the card list, and the card art
// list built a few rows per frame.
#include <QPointer>
#include <QString>
#include <map>
#include <vector>

#include "core/dict.h"
#include "screens/admin/admin_tab.h"
#include "screens/card/card_art_manager.h"

class AdminCardArtEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class AdminCardArtTab : public AdminTab {
  Q_OBJECT
 public:
  explicit AdminCardArtTab(AdminPanel& panel);

  QWidget* _build_art_tab();
  // The generation services' signals reach the tab.
  void connect_generation();

  void _on_api_key_changed(const QString& text);
  void _on_model_selected(int index);
  void _on_custom_model_changed(const QString& text);
  void _on_sd_api_url_changed(const QString& text);
  void _on_sd_checkpoint_changed(const QString& text);
  void _select_model_option(const QString& model_id);
  void _sync_api_keys_to_generators();
  void _apply_openrouter_settings();
  void _generate_card_image(const QString& card_id);
  void _start_bulk(bool overwrite);
  void _on_cancel_bulk();
  void _on_art_generated(const QString& card_id, const ArtTexture& texture);
  void _on_generation_failed(const QString& card_id, const QString& message);
  void _on_ai_generator_failed(const QString& message);
  void _on_ai_generator_fallback(const QString& message);
  void _on_bulk_progress(int current, int total, const QString& card_id, const QString& message);
  void _on_bulk_finished(int success_count, int fail_count);

  // The card art list, built a few rows per frame.
  static constexpr int _ART_ENTRIES_PER_FRAME = 8;
  void _request_art_entries_rebuild();
  void _rebuild_art_entries();
  void _cancel_art_entries_rebuild();
  void _sync_art_entry(const Dict& card);
  void _refresh_art_entry(const QString& card_id);
  void _set_art_entry_status(const QString& card_id, const QString& message);
  void _set_art_entry_busy(const QString& card_id, bool is_busy);
  // Every row shows its card in the text language again.
  void texts_changed();
  // True until a rebuild has started; a request made while the tab is hidden leaves it true.
  bool art_entries_stale() const { return _art_entries_stale; }
  std::vector<AdminCardArtEntry*> art_entries() const;
  AdminCardArtEntry* art_entry(const QString& card_id) const;

  QLineEdit* art_key_field() const { return _art_key; }
  QComboBox* model_box() const { return _model_box; }
  QLineEdit* custom_model_field() const { return _custom_model; }
  QLineEdit* sd_url_field() const { return _sd_url; }
  QLineEdit* sd_checkpoint_field() const { return _sd_checkpoint; }
  QLabel* art_progress_label() const { return _art_progress; }
  QPushButton* generate_missing_button() const { return _bulk_missing; }
  QPushButton* generate_all_button() const { return _bulk_all; }
  QPushButton* cancel_bulk_button() const { return _bulk_cancel; }

 private:
  // Adds the rows from index from on. It does nothing when token is no longer the current one.
  void _build_art_batch(int token, size_t from);
  bool art_tab_showing() const;

  QLineEdit* _art_key = nullptr;
  QComboBox* _model_box = nullptr;
  QLineEdit* _custom_model = nullptr;
  QLineEdit* _sd_url = nullptr;
  QLineEdit* _sd_checkpoint = nullptr;
  QPushButton* _bulk_missing = nullptr;
  QPushButton* _bulk_all = nullptr;
  QPushButton* _bulk_cancel = nullptr;
  QLabel* _art_progress = nullptr;
  // Goes null by itself when the page is destroyed, so list methods can test it.
  QPointer<QWidget> _art_list;
  // Rows by card id, for status and busy marks. Cleared together with the rows.
  std::map<QString, QPointer<AdminCardArtEntry>> _art_entries;
  bool _art_entries_stale = true;
  // Raised by each cancel, and so by each rebuild; a queued batch compares its own number with it.
  int _art_rebuild_token = 0;
};
