// The Cards page: the card list grouped by faction, the card editor (id,
// texts, faction, numbers, flags, keywords, sounds, attack effect and
// abilities) and the image column with the live preview. Every change of a
// field the preview follows stores the card into its working-copy entry.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

#include "core/file_io.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/paths.h"
#include "core/text.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/card_file_form.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/admin/admin_cards_tab.h"
#include "screens/admin/admin_card_art_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/balance_table_tab.h"
#include "screens/admin/card_editor.h"
#include "screens/admin/card_text_editor.h"
#include "screens/admin/wheel_guard.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_ui.h"
#include "screens/admin/text_language_scope.h"
#include "services/app/content_scope.h"
#include "services/app/game_version.h"
#include "screens/theme/clear_scroll.h"

namespace {

// %s is replaced by the card id, so the id "wolf" gives "card.wolf.name".
const char* const NAME_KEY = "card.%s.name";
// The order is fixed: _load_card_texts() and _store_card_texts() take name, lore and rules
// override by position 0, 1 and 2. commit_card_id() moves the whole list, so a text kind added
// here moves along with an id as well.
const std::vector<const char*> TEXT_KEYS = {"card.%s.name", "card.%s.lore", "card.%s.ability"};
const QColor GROUP_TINT = QColor::fromRgbF(0.85f, 0.75f, 0.45f);
constexpr int PREVIEW_W = 150;
constexpr int PREVIEW_H = 200;
constexpr int HOLDER_W = 160;
constexpr int HOLDER_H = 214;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string key_of(const char* pattern, const std::string& id) { return text::fmt(pattern, {id}); }
std::string trimmed(const QString& s) { return text::trim(s.toStdString()); }

QLabel* caption(const QString& text, QWidget* parent, int px = 16) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  f.setPixelSize(px);
  label->setFont(f);
  return label;
}

// The tier used for sorting alone. Where whole_in() gives no value for the range 0 to 6, the card
// sorts with tier 1; the entry itself is not changed.
int list_tier(const Dict& card) {
  const Dict tier = card.is_object() ? card.value("tier", Dict()) : Dict();
  return static_cast<int>(dict::whole_in(tier, 0, 6).value_or(1));
}

}  // namespace

AdminCardsTab::AdminCardsTab(AdminPanel& panel) : AdminTab(panel) {}

// ---- page ----

QWidget* AdminCardsTab::build_cards_page() {
  auto* page = new QWidget;
  page->setObjectName("CardsPage");
  QBoxLayout* lay = stacking_layout(page);
  auto* left_box = new QWidget(page);
  left_box->setObjectName("CardListColumn");
  left_box->setMinimumWidth(220);
  auto* left = new QVBoxLayout(left_box);
  left->setContentsMargins(0, 0, 0, 0);
  auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(text, left_box);
    b->setObjectName(name);
    return b;
  };
  _load_cards = button("Load Cards from JSON", "LoadCardsButton");
  _save_cards = button("Save Cards to JSON", "SaveCardsButton");
  QPushButton* create = button("Create New Card", "CreateCardButton");
  for (QPushButton* b : {_load_cards, _save_cards, create}) left->addWidget(b);
  auto* header = new QHBoxLayout;
  header->addWidget(caption("Card Names", left_box, 14), 1);
  QPushButton* remove = button("Delete", "DeleteCardButton");
  header->addWidget(remove);
  left->addLayout(header);
  _card_list = new QListWidget(left_box);
  _card_list->setObjectName("CardList");
  _card_list->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(_card_list, 1);
  lay->addWidget(left_box, 1);
  connect(_load_cards, &QPushButton::clicked, this, &AdminCardsTab::load_cards_json);
  connect(_save_cards, &QPushButton::clicked, this, [this] { save_cards_json(); });
  connect(create, &QPushButton::clicked, this, &AdminCardsTab::_on_create_new_card);
  connect(remove, &QPushButton::clicked, this, &AdminCardsTab::_on_delete_card);
  // The signal also fires when code moves the current row, hence the _filling_list test: without
  // it, rebuilding the list would select and store cards on the way. Group headings map to -1 and
  // are ignored.
  connect(_card_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (_filling_list || row < 0) return;
    const int index = card_index_of_row(row);
    if (index >= 0) select_card(index);
  });

  auto* right_box = new QWidget(page);
  auto* right = new QVBoxLayout(right_box);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(caption("Card Editor", right_box));
  // Side by side; in a narrow window the image column goes above the editor.
  QBoxLayout* sides = stacking_sides();
  auto* scroll = new QScrollArea(right_box);
  scroll->setObjectName("CardEditorScroll");
  scroll->setWidgetResizable(true);
  // An ability row keeps its controls on one line: a narrow view scrolls sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* editor = new QWidget;
  editor->setObjectName("CardEditorColumn");
  editor->setStyleSheet("QWidget#CardEditorColumn { background: #15131b; }");
  auto* column = new QVBoxLayout(editor);
  _id_field = _add_line_field(column, "id", "CardIdField");
  _texts = new CardTextEditor(editor);
  // The texts keep a few lines each, so the numbers below stay in reach.
  _texts->lore_field()->setMaximumHeight(120);
  _texts->override_field()->setMaximumHeight(90);
  column->addWidget(_texts);
  _faction_option = _add_option_field(column, "faction", "CardFactionOption");
  _card_editor = new CardEditor(_services.i18n, editor);
  _card_editor->set_services(_services.audio, _services.generator, _services.clock);
  column->addWidget(_card_editor);
  column->addStretch(1);
  scroll->setWidget(editor);
  (new WheelGuard(editor))->guard(editor);
  sides->addWidget(scroll, 1);
  sides->addWidget(build_card_image_column());
  right->addLayout(sides, 1);
  // The list takes about a quarter: a 1280 px window keeps an ability row on one line.
  lay->addWidget(right_box, 3);

  // The id is taken only when its edit is finished (Enter or leaving the
  // field): texts never pass through the ids typed on the way.
  connect(_id_field, &QLineEdit::editingFinished, this, [this] {
    // editingFinished also comes when the field just loses focus, so an unchanged id ends here
    // early. A refused id is replaced by the one the card still has, which keeps the field and the
    // entry equal.
    if (selected_card_index < 0) return;
    const std::string typed = trimmed(_id_field->text());
    if (typed == card_id_at(selected_card_index)) return;
    if (!commit_card_id(selected_card_index, typed)) _id_field->setText(q(card_id_at(selected_card_index)));
    _refresh_card_preview();
  });
  // These three signals are how edits are kept: the refresh stores the whole card into
  // current_cards before it draws, so there is no separate apply step.
  connect(_texts, &CardTextEditor::edited, this, &AdminCardsTab::_refresh_card_preview);
  connect(_faction_option, &QComboBox::activated, this, &AdminCardsTab::_refresh_card_preview);
  connect(_card_editor, &CardEditor::edited, this, &AdminCardsTab::_refresh_card_preview);
  return page;
}

QWidget* AdminCardsTab::build_card_image_column() {
  auto* box = new QWidget;
  box->setObjectName("CardImageColumn");
  box->setStyleSheet("QWidget#CardImageColumn { background: #15131b; }");
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(8, 0, 0, 0);
  column->addWidget(caption("Card Image", box, 14));
  auto* holder = new QFrame(box);
  holder->setObjectName("CardPreviewHolder");
  holder->setFixedSize(HOLDER_W, HOLDER_H);
  _card_preview = new CardUI(holder);
  _card_preview->setObjectName("CardPreview");
  // Display only: it takes no pointer input and looks its art up afresh.
  _card_preview->preview_mode = true;
  _card_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
  _card_preview->setFixedSize(PREVIEW_W, PREVIEW_H);
  // Centres the card in its frame: (160 - 150) / 2 = 5 px from the left and (214 - 200) / 2 = 7 px
  // from the top.
  _card_preview->move((HOLDER_W - PREVIEW_W) / 2, (HOLDER_H - PREVIEW_H) / 2);
  _card_preview->hide();
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(holder);
  centred->addStretch(1);
  column->addLayout(centred);
  // "{id}.png" is shown literally, as a pattern for the file name; no card id is filled in here.
  auto* note = new QLabel(QString("Required: %1\nPNG → %2")
                              .arg(ArtManager::get_required_size_label(),
                                   q(Paths::join(Paths::user_path(ArtManager::ART_DIR), "{id}.png"))),
                          box);
  note->setObjectName("CardArtNote");
  note->setWordWrap(true);
  note->setTextFormat(Qt::PlainText);
  column->addWidget(note);
  _card_upload = new QPushButton("Upload Image", box);
  _card_upload->setObjectName("CardUploadButton");
  _card_generate = new QPushButton("Generate Image", box);
  _card_generate->setObjectName("CardGenerateButton");
  column->addWidget(_card_upload);
  column->addWidget(_card_generate);
  _card_art_status = new QLabel("Select a card to edit its image.", box);
  _card_art_status->setObjectName("CardArtStatus");
  _card_art_status->setWordWrap(true);
  _card_art_status->setTextFormat(Qt::PlainText);
  column->addWidget(_card_art_status);
  column->addStretch(1);
  connect(_card_upload, &QPushButton::clicked, this, [this] {
    // Takes the id as the field shows it now, so an image can be uploaded for an id even when no
    // card is selected.
    const std::string id = trimmed(_id_field->text());
    if (id.empty()) {
      _set_status("Set a card id before uploading an image.");
      return;
    }
    _panel._open_upload_dialog(id);
  });
  connect(_card_generate, &QPushButton::clicked, this, [this] {
    // Storing may commit a newly typed id or put the old one back, so the field has to be read
    // after it. The other order could generate art for an id that was just refused.
    store_edited_card();
    _panel.card_art_tab()->_generate_card_image(_id_field->text().trimmed());
  });
  // A short window scrolls the column rather than drawing its parts over each other.
  auto* scroll = ClearScroll::make(nullptr, "CardImageScroll");
  scroll->setMinimumWidth(248);
  scroll->setMaximumWidth(270);
  ClearScroll::hold(scroll, box);
  return scroll;
}

// ---- the card list ----

QString AdminCardsTab::card_display_name(const Dict& card) const {
  const std::string id = text::trim(dict_str(card, "id", ""));
  const std::string key = key_of(NAME_KEY, id);
  const std::string card_name = dict_str(card, "card_name", "");
  // Without the text service the entry's own card_name is shown, and the text key when that is
  // empty, so a row is not left blank.
  if (!_services.i18n) return q(card_name.empty() ? key : card_name);
  const std::string own = _services.i18n->get_text_in(_text_language, key);
  // The text in the edited language comes first. When it is empty, t() is asked with card_name as
  // its fallback.
  return q(own.empty() ? _services.i18n->t(key, Dict::object(), card_name) : own);
}

// The leading spaces set the cards in under their group heading.
QString AdminCardsTab::card_row_text(const Dict& card) const { return "    " + card_display_name(card); }

void AdminCardsTab::rebuild_card_list() {
  const FactionDatabase* db = _services.factions;
  // Each card's group: its faction's id, else the raw value, else "unknown".
  std::map<std::string, std::vector<int>> groups;
  for (size_t i = 0; i < current_cards.size(); ++i) {
    const std::string raw = dict_str(current_cards[i], "faction", FactionDatabase::NEUTRAL_ID);
    // Grouping by the resolved id puts different spellings that resolve to one faction under one
    // heading. A value that does not resolve is grouped by its trimmed, lower-case text, so " Foo
    // " and "foo" still share a group.
    std::string group = db ? db->resolve_id(raw) : text::trim(raw);
    if (group.empty()) group = text::lower(text::trim(raw));
    if (group.empty()) group = "unknown";
    groups[group].push_back(static_cast<int>(i));
  }
  // The panel's factions in list order, then the catalogue's, then the rest by id.
  std::vector<std::string> order;
  std::set<std::string> named;
  // insert() reports whether the id is new, so a faction named by several sources keeps the place
  // of its first mention. Empty ids are left out.
  auto name_group = [&](const std::string& raw_id) {
    const std::string id = text::trim(raw_id);
    if (!id.empty() && named.insert(id).second) order.push_back(id);
  };
  for (const Dict& f : current_factions) name_group(dict_str(f, "id", ""));
  if (db)
    for (const std::string& id : db->get_ids()) name_group(id);
  // Picks up groups that no faction list names; without this pass their cards would be missing
  // from the list.
  for (const auto& [id, members] : groups) name_group(id);

  _filling_list = true;
  _card_list->clear();
  // _card_row_index has one entry per list row and must grow in step with it. Two groups holding
  // cards 0 and 2, then card 1, give {-1, 0, 2, -1, 1}.
  _card_row_index.clear();
  for (const std::string& group : order) {
    auto found = groups.find(group);
    if (found == groups.end()) continue;
    std::vector<int>& members = found->second;
    std::vector<std::pair<QString, int>> names;
    // Names are lower-cased once here, so the sort ignores case and does not look the texts up in
    // each comparison.
    for (int i : members) names.emplace_back(card_display_name(current_cards[static_cast<size_t>(i)]).toLower(), i);
    std::stable_sort(names.begin(), names.end(), [this](const auto& a, const auto& b) {
      const int ta = list_tier(current_cards[static_cast<size_t>(a.second)]);
      const int tb = list_tier(current_cards[static_cast<size_t>(b.second)]);
      // Tier first, then name, then list index: a tier 1 "wolf" stands before a tier 2 "ash". The
      // index settles cards with equal tier and name, so their order does not change between
      // rebuilds.
      if (ta != tb) return ta < tb;
      if (a.first != b.first) return a.first < b.first;
      return a.second < b.second;
    });
    const std::string shown = db ? db->get_display_name(group) : group;
    auto* head = new QListWidgetItem(QString("▸ %1").arg(q(shown.empty() ? group : shown)));
    // A heading without flags can be neither selected nor clicked as a card.
    head->setFlags(Qt::NoItemFlags);
    head->setForeground(GROUP_TINT);
    _card_list->addItem(head);
    _card_row_index.push_back(-1);
    for (const auto& [name, index] : names) {
      _card_list->addItem(card_row_text(current_cards[static_cast<size_t>(index)]));
      _card_row_index.push_back(index);
    }
  }
  // A rebuild highlights no row; the callers that want one set it.
  _card_list->setCurrentRow(-1);
  // Still inside the _filling_list guard, so clearing the highlight does not reach the selection
  // handler.
  _card_list->clearSelection();
  _filling_list = false;
}

// The reverse of card_index_of_row(). -1 means no row, and QListWidget::item(-1) gives null, so
// callers can pass the result straight on.
int AdminCardsTab::card_row_of(int index) const {
  if (index < 0) return -1;
  for (size_t row = 0; row < _card_row_index.size(); ++row)
    if (_card_row_index[row] == index) return static_cast<int>(row);
  return -1;
}

int AdminCardsTab::card_index_of_row(int row) const {
  if (row < 0 || row >= static_cast<int>(_card_row_index.size())) return -1;
  return _card_row_index[static_cast<size_t>(row)];
}

// The entries were changed outside the editor, so the fields are filled again without being stored
// first. Storing first would write the old values back over the reverted ones.
void AdminCardsTab::notify_balance_cards_reverted() {
  rebuild_card_list();
  if (selected_card_index >= 0) fill_card_editor();
}

// ---- selecting, filling and storing ----

void AdminCardsTab::select_card(int index) {
  if (index < 0 || index >= static_cast<int>(current_cards.size())) return;
  // Leaving a card stores it before the index moves, since store_edited_card() writes to the
  // selected index. Picking the same card again just refills the fields from its entry.
  if (index != selected_card_index) store_edited_card();
  selected_card_index = index;
  fill_card_editor();
}

void AdminCardsTab::fill_card_editor() {
  // Also the way to empty the editor: load_cards_json() sets the index to -1 and then calls this.
  if (selected_card_index < 0 || selected_card_index >= static_cast<int>(current_cards.size())) {
    selected_card_index = -1;
    _clear_card_editor();
    return;
  }
  // Filled with the preview held back, so no half-filled card is stored.
  _suspend_card_preview = true;
  const Dict& entry = current_cards[static_cast<size_t>(selected_card_index)];
  // Has to come before _load_card_texts(), which refreshes the composed rules text and reads the
  // id from this field.
  _id_field->setText(q(card_id_at(selected_card_index)));
  _load_card_texts(card_id_at(selected_card_index));
  _select_faction_option(dict_str(entry, "faction", ""));
  // Ability rows name cards of the working copy.
  _card_editor->set_card_choices(current_cards);
  _card_editor->fill(entry);
  _suspend_card_preview = false;
  // The one refresh for the whole fill. It stores the now complete fields back into the entry, in
  // normalized form.
  _refresh_card_preview();
  // The shown card's row is the highlighted one.
  const int row = card_row_of(selected_card_index);
  // The row is moved under the guard; otherwise currentRowChanged would call select_card() again
  // from inside this fill.
  if (_card_list->currentRow() != row) {
    _filling_list = true;
    _card_list->setCurrentRow(row);
    _filling_list = false;
  }
  if (QListWidgetItem* item = _card_list->item(row)) _card_list->scrollToItem(item);
}

void AdminCardsTab::_clear_card_editor() {
  _suspend_card_preview = true;
  _id_field->clear();
  // With no owner _store_card_texts() does nothing, so the emptied text fields are not stored as
  // blank texts of the card shown before.
  _text_owner.clear();
  _texts->set_texts("", "", "");
  if (_faction_option->count() > 0) _faction_option->setCurrentIndex(0);
  _card_editor->clear();
  _suspend_card_preview = false;
  _refresh_card_preview();
}

// Moves the editor's state into the selected entry: id first, then numbers and flags, faction and
// texts. With nothing selected it does nothing, so callers may use it at any time before they read
// current_cards.
void AdminCardsTab::store_edited_card() {
  if (selected_card_index < 0 || selected_card_index >= static_cast<int>(current_cards.size())) return;
  // An id typed but not yet committed is committed first (or put back).
  const std::string typed = trimmed(_id_field->text());
  if (typed != card_id_at(selected_card_index) && !commit_card_id(selected_card_index, typed))
    _id_field->setText(q(card_id_at(selected_card_index)));
  Dict& entry = current_cards[static_cast<size_t>(selected_card_index)];
  // write_into() starts from the existing entry. The faction comes from its own picker, which is
  // not part of CardEditor, and is therefore added afterwards.
  Dict stored = _card_editor->write_into(entry);
  stored["faction"] = _get_selected_faction_id();
  _store_card_texts();
  // Normalized at each store, so the list holds cards in the same form that saving writes.
  entry = _normalize_card_dict(stored);
  // The card's art row follows the edit at once.
  _panel.card_art_tab()->_sync_art_entry(entry);
  // Its row shows the name as it is typed; it moves at the next rebuild.
  if (QListWidgetItem* item = _card_list->item(card_row_of(selected_card_index))) item->setText(card_row_text(entry));
}

// Renames a card together with its texts. True means the card now has the id, also when it had it
// already; on false nothing was changed, a status says why, and the caller puts the field back.
bool AdminCardsTab::commit_card_id(int index, const std::string& new_id_raw) {
  if (index < 0 || index >= static_cast<int>(current_cards.size())) return false;
  const std::string old_id = card_id_at(index);
  const std::string new_id = text::trim(new_id_raw);
  if (new_id == old_id) return true;
  if (new_id.empty()) {
    _set_status(QString("A card id cannot be empty; '%1' keeps its id.").arg(q(old_id)));
    return false;
  }
  // Ids are compared trimmed and the card itself is skipped. Two cards with one id would share
  // their texts and art.
  for (size_t i = 0; i < current_cards.size(); ++i) {
    if (static_cast<int>(i) != index && card_id_at(static_cast<int>(i)) == new_id) {
      _set_status(QString("The id '%1' is already used by another card; '%2' keeps its id and texts.")
                      .arg(q(new_id), q(old_id)));
      return false;
    }
  }
  // What the text fields hold belongs to the old id until now.
  if (index == selected_card_index) _store_card_texts();
  // Runs after the fields were stored, so text typed just before the rename moves along. In the
  // other order that text would be written under the old id and stay there.
  move_texts(TEXT_KEYS, old_id, new_id);
  current_cards[static_cast<size_t>(index)]["id"] = new_id;
  if (index == selected_card_index) {
    // Must change with the entry's id; otherwise the next _store_card_texts() would write the
    // fields under the old id again.
    _text_owner = new_id;
    _id_field->setText(q(new_id));
  }
  if (QListWidgetItem* item = _card_list->item(card_row_of(index)))
    item->setText(card_row_text(current_cards[static_cast<size_t>(index)]));
  _set_status(QString("Card '%1' is now '%2'; its texts moved along.").arg(q(old_id), q(new_id)));
  return true;
}

// ---- the preview ----

void AdminCardsTab::_refresh_card_preview() {
  // Set while code fills or clears the fields. Their change signals arrive here, and storing then
  // would mix parts of two cards.
  if (_suspend_card_preview) return;
  store_edited_card();
  // Read after the store, which may have changed the id. Without a selected card the typed id
  // decides which hint is shown below.
  const std::string id = selected_card_index >= 0 ? card_id_at(selected_card_index) : trimmed(_id_field->text());
  if (id.empty() && selected_card_index < 0) {
    // The cast picks the overload that takes a plain CardData pointer; a bare nullptr would fit a
    // CardPtr as well.
    _card_preview->setup(static_cast<const CardData*>(nullptr));
    _card_preview->hide();
    _card_art_status->setText("Select a card to edit its image.");
    _refresh_text_helpers();
    return;
  }
  const Dict entry = selected_card_index >= 0 ? current_cards[static_cast<size_t>(selected_card_index)] : Dict::object();
  // An entry without an id makes no card: the preview stays empty.
  CardPtr card = CardDatabase::create_card_from_dictionary(entry, _services.factions);
  {
    // The inner block limits the language change to drawing the card; when it ends, the rest of
    // the interface goes on in its own language.
    TextLanguageScope in_edited(_services.i18n, _text_language);
    _card_preview->setup(card);
  }
  _card_preview->setVisible(card != nullptr);
  if (id.empty())
    _card_art_status->setText("Set a card id before uploading or generating art.");
  else if (_services.card_art && _services.card_art->has_local_art(id))
    _card_art_status->setText(QString("Art on disk: %1").arg(q(ArtManager::get_art_path(id))));
  else
    _card_art_status->setText(QString("No image yet. Required size: %1").arg(ArtManager::get_required_size_label()));
  _refresh_text_helpers();
}

// ---- create and delete ----

void AdminCardsTab::_on_create_new_card() {
  store_edited_card();
  // With 12 cards in the list the search for a free id starts at new_card_13, and goes on from
  // there if that one is taken.
  Dict entry = Dict::object();
  // The first id of the pattern that no card uses, from the count plus one on.
  entry["id"] = first_free_id(current_cards, "new_card_%s", current_cards.size() + 1);
  entry["card_name"] = "New Card";
  // Takes the first faction of the picker, so the new card starts with one the editor can show,
  // and neutral when the picker is still empty.
  entry["faction"] = _faction_option->count() > 0 ? _faction_option->itemData(0).toString().toStdString()
                                                  : std::string(FactionDatabase::NEUTRAL_ID);
  entry["tier"] = 1;
  entry["cost"] = 1;
  entry["blood_cost"] = 0;
  entry["attack"] = 1;
  entry["health"] = 1;
  entry["xp_bounty"] = 10;
  entry["copies_per_player"] = 5;
  entry["is_unique"] = false;
  entry["is_consumable"] = false;
  entry["not_sold_in_tavern"] = false;
  entry["tags"] = Dict::array();
  entry["abilities"] = Dict::array();
  const std::string id = entry["id"].get<std::string>();
  // The name is written as a text too, because rows and fields read the text in the edited
  // language before card_name.
  _loc_set(key_of(NAME_KEY, id), "New Card");
  current_cards.push_back(_normalize_card_dict(entry));
  const int index = static_cast<int>(current_cards.size()) - 1;
  selected_card_index = -1;  // already stored
  // The list is rebuilt before the selection, as select_card() highlights the card's row and that
  // row must exist by then.
  rebuild_card_list();
  _panel.card_art_tab()->_request_art_entries_rebuild();
  select_card(index);
  _set_status(QString("Created new card at index %1.").arg(index));
}

void AdminCardsTab::_on_delete_card() {
  if (selected_card_index < 0 || selected_card_index >= static_cast<int>(current_cards.size())) {
    _set_status("No card selected to delete.");
    return;
  }
  // Kept for the status texts, as the entry is gone after the next line.
  const std::string id = card_id_at(selected_card_index);
  current_cards.erase(current_cards.begin() + selected_card_index);
  // Must be reset before anything can store the editor. After erasing card 2 the former card 3 has
  // index 2, and a store would write the deleted card's fields into it.
  selected_card_index = -1;
  rebuild_card_list();
  _panel.card_art_tab()->_request_art_entries_rebuild();
  _clear_card_editor();
  if (current_cards.empty()) {
    _set_status(QString("Deleted card '%1'. Card list is empty.").arg(q(id)));
    return;
  }
  for (int row = 0; row < _card_list->count(); ++row) {
    // Skips the headings, so the first card in the order of the list is selected, which need not
    // be index 0.
    if (card_index_of_row(row) < 0) continue;
    select_card(card_index_of_row(row));
    break;
  }
  _set_status(QString("Deleted card '%1'.").arg(q(id)));
}

// ---- the card file ----

std::string AdminCardsTab::card_id_at(int index) const {
  // An index out of range gives an empty id, the same answer as for a card without one, so callers
  // can compare without testing the index.
  if (index < 0 || index >= static_cast<int>(current_cards.size())) return "";
  return text::trim(dict_str(current_cards[static_cast<size_t>(index)], "id", ""));
}

Dict AdminCardsTab::_normalize_card_dict(const Dict& raw) { return CardFileForm::normalize_card(raw); }

Dict AdminCardsTab::_normalize_tags_array(const Dict& raw) { return CardFileForm::normalize_tags(raw); }

// Compares the text a save would write with that of the last load or save. An edit that was taken
// back therefore does not count as a change.
bool AdminCardsTab::cards_changed() const { return CardFileForm::file_text(current_cards) != _saved_cards_text; }

void AdminCardsTab::load_cards_json() {
  const std::string path = content_file(AdminPanel::CARDS_PATH);
  CardFileForm::ReadResult read = CardFileForm::read(path);
  // On each fault the editor keeps the cards it has. The two cases where a file exists but gave no
  // card array set _cards_unreadable, which makes a later save ask first.
  switch (read.fault) {
    case CardFileForm::Fault::MISSING:
      Log::error(text::fmt("AdminPanel: JSON file not found at '%s'.", {path}));
      _set_status(QString("JSON not found at %1").arg(AdminPanel::CARDS_PATH));
      // With no file and no cards, the empty list becomes the saved state, so an untouched editor
      // does not report changes. Cards already in the list keep the earlier comparison text.
      if (current_cards.empty()) _saved_cards_text = CardFileForm::file_text({});
      return;
    case CardFileForm::Fault::UNREADABLE:
      Log::error(text::fmt("AdminPanel: Failed to open '%s' (error %s).", {path, std::to_string(read.error)}));
      _cards_unreadable = true;
      _set_status("Failed to open JSON for reading.");
      return;
    case CardFileForm::Fault::NOT_ARRAY:
      Log::error(text::fmt("AdminPanel: Expected a JSON array at root of '%s'.", {path}));
      _cards_unreadable = true;
      _set_status("Expected a JSON array at root.");
      return;
    case CardFileForm::Fault::NONE:
      break;
  }
  current_cards = std::move(read.cards);
  // Taken from the cards as read and not from the file's bytes, so a file with different spacing
  // does not look changed right after loading.
  _saved_cards_text = CardFileForm::file_text(current_cards);
  _cards_unreadable = false;
  // The index and the text owner are reset before the editor is filled; otherwise what the fields
  // still show could be stored into a newly loaded card.
  selected_card_index = -1;
  _text_owner.clear();
  // The picker is filled before the editor, since selecting a faction needs its entries.
  _refresh_faction_option();
  rebuild_card_list();
  fill_card_editor();
  _panel.card_art_tab()->_request_art_entries_rebuild();
  _set_status(QString("Loaded %1 cards from JSON.").arg(current_cards.size()));
}

bool AdminCardsTab::save_cards_json() {
  store_edited_card();
  // The card reader keeps only the first of two cards with one id and skips
  // one without: such a list is not written.
  const QString fault = id_fault(current_cards, "Card");
  if (!fault.isEmpty()) {
    _set_status(QString("Cards not saved: %1.").arg(fault));
    return false;
  }
  // An empty path and CARDS_PATH both mean the game's own card file. Any other path is a copy, for
  // which the follow-up steps below are skipped.
  const bool packaged = cards_json_path.empty() || cards_json_path == AdminPanel::CARDS_PATH;
  const std::string target = content_file(packaged ? AdminPanel::CARDS_PATH : cards_json_path);
  // The file could not be read when it was loaded: writing would replace
  // whatever it holds with the editor's list.
  if (packaged && _cards_unreadable &&
      !confirm(QString("The card file %1 could not be read. Saving replaces it with the %2 cards of the editor. "
                       "Save anyway?")
                   .arg(AdminPanel::CARDS_PATH)
                   .arg(current_cards.size()))) {
    _set_status("Save cancelled: the unreadable card file was left as it is.");
    return false;
  }
  // The normalized cards go into a separate list, and current_cards is replaced after a successful
  // write. A failed write leaves the editor's list as it was.
  std::vector<Dict> written;
  written.reserve(current_cards.size());
  for (const Dict& card : current_cards) written.push_back(_normalize_card_dict(card));
  const std::string file = CardFileForm::file_text(written);
  int error = 0;
  if (!FileIO::write_atomic(target, file, &error)) {
    Log::error(text::fmt("AdminPanel: Failed to write '%s' (error %s).", {target, std::to_string(error)}));
    _set_status(QString("Failed to open JSON for writing (editor-only for %1/).").arg(q(_services.content_root)));
    return false;
  }
  current_cards = std::move(written);
  if (packaged) {
    // The saved state, the game's card data, the version cache and the locale files belong to the
    // packaged file. Writing a copy leaves them alone, so cards_changed() still compares with the
    // packaged state.
    _saved_cards_text = file;
    _cards_unreadable = false;
    if (_services.cards) _services.cards->load_database_from_json(target);
    if (_services.version) _services.version->clear_cache();
    _save_locales();
  }
  rebuild_card_list();
  // Order and number of cards have not changed, so the selected index still names the same card
  // and the fields show its saved form.
  fill_card_editor();
  _panel.card_art_tab()->_request_art_entries_rebuild();
  _panel.balance_tab()->reload_from_host();
  _set_status(QString("Saved %1 cards to JSON.").arg(current_cards.size()));
  return true;
}

void AdminCardsTab::_load_card_texts(const std::string& id) {
  // Set even when there is no text service or the id is empty; it tells _store_card_texts() where
  // the fields belong.
  _text_owner = id;
  if (!_services.i18n || id.empty()) {
    _texts->set_texts("", "", "");
  } else {
    const I18nManager& i18n = *_services.i18n;
    // Reads the edited language alone, so a missing translation shows as an empty field and not as
    // text borrowed from another language, which would be stored as this one's at the next edit.
    _texts->set_texts(q(i18n.get_text_in(_text_language, key_of(TEXT_KEYS[0], id))),
                      q(i18n.get_text_in(_text_language, key_of(TEXT_KEYS[1], id))),
                      q(i18n.get_text_in(_text_language, key_of(TEXT_KEYS[2], id))));
  }
  _refresh_text_helpers();
}

void AdminCardsTab::_store_card_texts() {
  // The texts stay under the id they were loaded for until an id edit is
  // committed (commit_card_id moves them).
  if (_text_owner.empty()) return;
  // An empty field is stored too, so clearing a text in the editor clears it for the edited
  // language.
  _loc_set(key_of(TEXT_KEYS[0], _text_owner), _texts->name().toStdString());
  _loc_set(key_of(TEXT_KEYS[1], _text_owner), _texts->lore().toStdString());
  _loc_set(key_of(TEXT_KEYS[2], _text_owner), _texts->rules_override().toStdString());
}

void AdminCardsTab::_refresh_text_helpers() {
  if (selected_card_index < 0 || !_services.i18n) {
    _texts->set_generated_rules("");
    return;
  }
  // A throw-away record whose id has no override text, so the composed
  // text shows even while an override is set.
  Dict entry = current_cards[static_cast<size_t>(selected_card_index)];
  // For the id "wolf" this gives "wolf__preview". The change is made to a copy, so the entry in
  // the list keeps its id.
  entry["id"] = text::trim(_id_field->text().toStdString()) + "__preview";
  CardPtr card = CardDatabase::create_card_from_dictionary(entry, _services.factions);
  // Stays in force to the end of the method, so the rules are composed in the edited language; the
  // caller's language returns when it goes out of scope.
  TextLanguageScope in_edited(_services.i18n, _text_language);
  const std::string rules = card ? AbilityText(_services.i18n, _services.cards).for_card(card.get()) : "";
  _texts->set_generated_rules(q(rules));
}

// ---- the card editor's faction picker ----

void AdminCardsTab::_refresh_faction_option() {
  if (!_faction_option) return;
  // Remembered before the box is cleared and selected again at the end. If the new list lacks it,
  // _select_faction_option() adds it as an unlisted entry, so the card does not change faction
  // unnoticed.
  const std::string kept = _faction_option->count() > 0 ? _get_selected_faction_id() : "";
  // The panel's working copy of the factions is used when it has any, else the catalogue.
  const std::vector<Dict>& list =
      current_factions.empty() && _services.factions ? _services.factions->all_factions() : current_factions;
  _faction_option->clear();
  for (const Dict& f : list) {
    const std::string id = text::trim(dict_str(f, "id", ""));
    const std::string name = _services.factions ? _services.factions->get_display_name(id) : id;
    // The shown text carries name and id, while the bare id is kept as item data; that data is
    // what gets stored in the card.
    _faction_option->addItem(QString("%1 (%2)").arg(q(name.empty() ? id : name), q(id)), q(id));
  }
  _select_faction_option(kept);
}

std::string AdminCardsTab::_get_selected_faction_id() const {
  // Before the box has entries a card is stored as neutral.
  if (!_faction_option || _faction_option->count() == 0) return FactionDatabase::NEUTRAL_ID;
  return _faction_option->currentData().toString().toStdString();
}

void AdminCardsTab::_select_faction_option(const std::string& raw) {
  if (!_faction_option || _faction_option->count() == 0) return;
  const std::string resolved = _services.factions ? _services.factions->resolve_id(raw) : text::trim(raw);
  // findData() gives -1 for an unknown id. An empty value also ends at -1 but adds no entry, and
  // the last line then selects row 0.
  int index = resolved.empty() ? -1 : _faction_option->findData(q(resolved));
  if (index < 0 && !text::trim(raw).empty()) {
    // A faction the list no longer holds stays on the card, shown as such.
    _faction_option->addItem(QString("%1 [unlisted]").arg(q(raw)), q(text::trim(raw)));
    index = _faction_option->count() - 1;
  }
  _faction_option->setCurrentIndex(std::max(0, index));
}

// Locks what would move texts to another id or swap them: renaming, picking another card, loading
// and saving. The picked card stays in view.
void AdminCardsTab::set_texts_locked(bool locked) {
  _texts->set_locked(locked);
  _id_field->setReadOnly(locked);
  _card_list->setEnabled(!locked);
  _load_cards->setEnabled(!locked);
  _save_cards->setEnabled(!locked);
}
