/*
 * Sorts the catalogues into faction groups and shows them as two tabs of thumbnails next to a
 * detail panel. The constructor makes the empty widgets and sets their texts; the lists are filled
 * at the first showing, and a later language change makes them again. A click on a chip hides or
 * shows sections that already exist, while a click on a thumbnail stores the selection and refills
 * the detail. Thumbnails start without art and wait in one queue shared by both tabs, which a zero
 * timer works off in short slices. A resize or a newly selected picture goes on to fit_art(),
 * which sizes the art and chooses between the side by side and the stacked layout.
 */
#include "screens/social/bestiary_ui.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBrowser>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/text.h"
#include "model/data/ability_text.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"
#include "model/data/i18n_manager.h"
#include "model/data/status_catalog.h"
#include "screens/card/card_art_manager.h"
#include "screens/profile/profile_ui.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Goes through QString so that letters beyond ASCII fold too; a byte-wise tolower would leave the
// accented capitals of a UTF-8 name as they are.
std::string lowered(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// The image cropped to fill the size, centred. A large source is first cut
// down fast to twice the size: smoothing the whole of a big picture for a
// small thumbnail costs far more and shows no better.
QImage cover(const QImage& src, QSize size) {
  // No source or no area gives a null image, which the thumbnails take to mean "no picture".
  if (src.isNull() || size.isEmpty()) return {};
  const QSize twice = size * 2;
  // The fast cut needs both sides to be more than four times the target. For a 96 x 128 thumbnail,
  // a 1000 x 1500 source passes (over 384 and over 512) and drops to 192 x 288, leaving the smooth
  // step a small picture to work on.
  const QImage base = src.width() > twice.width() * 2 && src.height() > twice.height() * 2
                          ? src.scaled(twice, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation)
                          : src;
  // Expanding makes the result at least as large as the target on both sides, so the centred cut
  // below never reaches past the edge. In the example 192 x 288 becomes 96 x 144, and the cut
  // takes 128 rows starting at row 8.
  const QImage scaled = base.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(), size.height());
}

// One entry's thumbnail: its art over a clipped caption, drawn in one pass.
class Thumb : public QAbstractButton {
 public:
  // The extra 8 and 28 pixels are a 4 pixel border round the art and the caption strip below it,
  // so the button is 104 x 156. paintEvent() lays out by the same numbers. The tooltip holds the
  // full name because the caption may be cut short.
  Thumb(const QString& name, QWidget* parent) : QAbstractButton(parent), _name(name) {
    setFixedSize(BestiaryUI::THUMB_W + 8, BestiaryUI::THUMB_H + 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    setObjectName("BestiaryThumb");
  }
  // Keeps only the cropped copy, so a repaint draws a picture that already has the right size and
  // the large source is not held here. A null image leaves the dark placeholder in place.
  void set_art(const QImage& art) {
    _art = cover(art, QSize(BestiaryUI::THUMB_W, BestiaryUI::THUMB_H));
    update();
  }
  bool has_art() const { return !_art.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(underMouse() ? QColor(255, 235, 191, 28) : QColor(255, 255, 255, 10));
    p.drawRoundedRect(rect(), 6, 6);
    const QRect art(4, 4, BestiaryUI::THUMB_W, BestiaryUI::THUMB_H);
    if (!_art.isNull()) p.drawImage(art, _art);
    else p.fillRect(art, QColor(40, 34, 44));
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(UITokens::TEXT_PRIMARY);
    const QRect caption(4, BestiaryUI::THUMB_H + 6, BestiaryUI::THUMB_W, 20);
    p.drawText(caption, Qt::AlignCenter, QFontMetrics(f).elidedText(_name, Qt::ElideRight, caption.width()));
  }

 private:
  QString _name;
  QImage _art;
};

// Group order: the catalogue's factions in file order, then the rest alphabetically.
std::vector<BestiaryUI::Group> ordered(std::map<std::string, std::vector<BestiaryUI::Entry>> by_group,
                                       const FactionDatabase& factions) {
  // Takes the map by value because it is used up: entries are moved out, and a group placed in
  // catalogue order is erased so the second loop can't add it again. The map's own key order gives
  // the rest their alphabetical order, by id and not by shown name.
  std::vector<BestiaryUI::Group> out;
  for (const std::string& id : factions.get_ids()) {
    const auto it = by_group.find(id);
    if (it == by_group.end()) continue;
    out.push_back({id, std::move(it->second)});
    by_group.erase(it);
  }
  for (auto& [id, entries] : by_group) out.push_back({id, std::move(entries)});
  return out;
}

// Gives the id an entry is grouped under. A blank faction goes to LAST_BUCKET, and one the
// catalogue resolves goes to its resolved id, so different spellings of a faction share a section.
std::string group_of(const FactionDatabase& factions, const std::string& raw) {
  const std::string trimmed = text::trim(raw);
  if (trimmed.empty()) return BestiaryUI::LAST_BUCKET;
  // A faction the catalogue lacks serves unchanged as its own group.
  const std::string resolved = factions.resolve_id(trimmed);
  // The resolved id counts only if the catalogue really lists it; otherwise the trimmed text from
  // the data is used.
  const std::vector<std::string> ids = factions.get_ids();
  return std::find(ids.begin(), ids.end(), resolved) != ids.end() ? resolved : trimmed;
}

}  // namespace

// build() must come before retranslate(), which writes into the widgets it makes. No list is
// filled here, so a page that is never shown costs only its frame.
BestiaryUI::BestiaryUI(Links links, QWidget* parent) : QWidget(parent), _links(std::move(links)) {
  setObjectName("BestiaryUI");
  build();
  _language_conn = _links.i18n.language_changed.connect([this](const std::string&) { retranslate(); });
  retranslate();
}

// The connected lambda captures this page, so it has to be cut before the page goes. The i18n
// manager must therefore outlive the page.
BestiaryUI::~BestiaryUI() { _links.i18n.language_changed.disconnect(_language_conn); }

QString BestiaryUI::t(const std::string& key, const Dict& values, const std::string& fallback) const {
  return qs(_links.i18n.t(key, values, fallback));
}

// Collects by group in a map, sorts each group, then puts the groups in order. Names come out in
// the current language, so the result has to be made again when the language changes.
std::vector<BestiaryUI::Group> BestiaryUI::creature_groups(const CardDatabase& cards, const FactionDatabase& factions,
                                                           const HeroDatabase& heroes, const I18nManager* i18n) {
  const std::set<std::string> in_play = cards.in_play_ids(&heroes);
  std::map<std::string, std::vector<Entry>> by_group;
  for (const CardPtr& c : cards.get_all_cards()) {
    const CardData* card = c.get();
    if (!CardDatabase::is_valid_unit(card) || CardDatabase::is_campaign_card(card) || !in_play.count(card->id) ||
        CardDatabase::is_hero_token(card))
      continue;
    // The neutral faction in whatever letter case is blanked, so group_of() puts it in LAST_BUCKET
    // together with cards that name no faction.
    const std::string faction = lowered(card->faction) == BestiaryUI::LAST_BUCKET ? std::string() : card->faction;
    const std::string name = card->get_display_name(i18n);
    by_group[group_of(factions, faction)].push_back({card->id, name, card->tier, lowered(name)});
  }
  for (auto& [id, list] : by_group)
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      // Lower tiers come first, then the lower-cased name. The id settles equal names, so two
      // cards with the same title keep a fixed order.
      if (a.tier != b.tier) return a.tier < b.tier;
      return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
  return ordered(std::move(by_group), factions);
}

// Works like creature_groups() but without tiers: each hero gets tier 0 and the order is by name,
// then id. A record with a blank id is skipped, since the id is what a click selects by.
std::vector<BestiaryUI::Group> BestiaryUI::hero_groups(const HeroDatabase& heroes, const FactionDatabase& factions,
                                                       const I18nManager* i18n) {
  std::map<std::string, std::vector<Entry>> by_group;
  for (const HeroEntry& h : heroes.get_all_heroes()) {
    const std::string id = dict_str(h, "id");
    if (text::trim(id).empty()) continue;
    const std::string name = HeroDatabase::hero_name(i18n, id);
    by_group[group_of(factions, dict_str(h, "faction"))].push_back({id, name, 0, lowered(name)});
  }
  for (auto& [gid, list] : by_group)
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
  return ordered(std::move(by_group), factions);
}

// Takes the height left after the reserve, within 240 to 420, and keeps the 280:420 shape. A
// window 600 high leaves 380 and gives 253 x 380; one 648 high leaves 428, which is capped to 280
// x 420; one 400 high is raised to 160 x 240.
QSize BestiaryUI::art_size(int window_height) {
  const int h = std::clamp(window_height - ART_HEIGHT_RESERVE, ART_MIN_HEIGHT, ART_MAX_H);
  return {static_cast<int>(std::lround(h * double(ART_MAX_W) / ART_MAX_H)), h};
}

// Makes the fixed frame once. Texts are left to retranslate(), chips and sections to build_tab(),
// and the final art size to fit_art().
void BestiaryUI::build() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 20);
  col->setSpacing(14);
  auto* head = new QHBoxLayout();
  _title = new QLabel(this);
  _title->setObjectName("BestiaryTitle");
  _title->setStyleSheet(QStringLiteral("font-size: 34px; color: %1;").arg(UITokens::GOLD_HOVER.name()));
  _back = new QPushButton(this);
  _back->setObjectName("BestiaryBack");
  _back->setFixedSize(120, 40);
  head->addWidget(_title, 1);
  head->addWidget(_back);
  col->addLayout(head);
  // The page only hides itself and reports it; it is not deleted, so its lists, filters and
  // selection are still there at the next showing.
  connect(_back, &QPushButton::clicked, this, [this] {
    hide();
    Q_EMIT closed();
  });

  // A plain QBoxLayout and not a QHBoxLayout, because fit_art() turns its direction when the page
  // gets narrow.
  auto* body = new QBoxLayout(QBoxLayout::LeftToRight);
  body->setSpacing(16);
  _body = body;
  auto* left = new QWidget(this);
  left->setObjectName("BestiaryList");
  // This minimum, the page margins, the body spacing and the detail panel's margins and spacing
  // are added up again in fit_art(). Change them in both places, or the switch to the stacked
  // layout comes at the wrong width.
  left->setMinimumWidth(420);
  left->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the border and background to the panel itself; bare properties would
  // pass down to the widgets inside it.
  left->setStyleSheet("#BestiaryList { background: rgba(20,18,24,200); border: 1px solid rgba(240,200,122,50); border-radius: 12px; }");
  auto* lc = new QVBoxLayout(left);
  _tabs = new QTabWidget(left);
  _tabs->setStyleSheet(
      "QTabWidget::pane { border: none; background: transparent; }"
      "QTabBar::tab { background: transparent; color: #cfc2ad; padding: 8px 16px; border: none;"
      " border-bottom: 2px solid transparent; font-size: 16px; }"
      "QTabBar::tab:selected { color: #f6dc9c; border-bottom: 2px solid #e7b65c; }");
  // Index 0 is the creatures' tab and index 1 the heroes', the same numbering that retranslate()
  // and the is_heroes lookups use.
  for (int i = 0; i < 2; ++i) {
    _tab_page[i] = new QWidget(_tabs);
    auto* v = new QVBoxLayout(_tab_page[i]);
    v->setContentsMargins(6, 6, 6, 6);
    auto* chips_scroll = ClearScroll::make(_tab_page[i], nullptr, ClearScroll::Axis::Sideways);
    chips_scroll->setFixedHeight(CHIP_MIN + 12);
    _tab[i].chips_row = chips_scroll;
    auto* chips = new QWidget(chips_scroll);
    auto* ch = new QHBoxLayout(chips);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(6);
    // This stretch must stay the last item of the row, and the one in the sections layout below
    // likewise. build_tab() inserts in front of them, which keeps chips to the left and sections
    // at the top.
    ch->addStretch(1);
    ClearScroll::hold(chips_scroll, chips);
    ClearScroll::dress(chips_scroll);
    v->addWidget(chips_scroll);
    auto* list_scroll = ClearScroll::make(_tab_page[i]);
    auto* list = new QWidget(list_scroll);
    _tab[i].sections = new QVBoxLayout(list);
    _tab[i].sections->setSpacing(18);
    _tab[i].sections->addStretch(1);
    ClearScroll::hold(list_scroll, list);
    ClearScroll::dress(list_scroll);
    v->addWidget(list_scroll, 1);
    _tabs->addTab(_tab_page[i], QString());
  }
  lc->addWidget(_tabs);
  body->addWidget(left, 0);

  auto* right = new QWidget(this);
  right->setObjectName("BestiaryDetail");
  right->setAttribute(Qt::WA_StyledBackground);
  right->setStyleSheet("#BestiaryDetail { background: rgba(20,18,24,200); border: 1px solid rgba(240,200,122,50); border-radius: 12px; }");
  auto* rh = new QHBoxLayout(right);
  rh->setContentsMargins(16, 16, 16, 16);
  rh->setSpacing(16);
  _art = new QLabel(right);
  _art->setObjectName("BestiaryArt");
  rh->addWidget(_art, 0, Qt::AlignTop);
  auto* detail_scroll = ClearScroll::make(right, nullptr, ClearScroll::Axis::Both);
  auto* detail = new QWidget(detail_scroll);
  auto* dc = new QVBoxLayout(detail);
  _name = new QLabel(detail);
  _name->setObjectName("BestiaryName");
  _name->setWordWrap(true);
  _name->setStyleSheet(QStringLiteral("font-size: 36px; color: %1;").arg(UITokens::TEXT_PRIMARY.name()));
  _stats = new QLabel(detail);
  _stats->setObjectName("BestiaryStats");
  _stats->setStyleSheet(QStringLiteral("font-size: 18px; color: %1;").arg(UITokens::TEXT_SECONDARY.name()));
  _lore_head = new QLabel(detail);
  _lore_head->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(UITokens::GOLD.name()));
  _lore = new QTextBrowser(detail);
  _lore->setObjectName("BestiaryLore");
  _lore->setMinimumHeight(140);
  _lore->setFrameShape(QFrame::NoFrame);
  _abilities_head = new QLabel(detail);
  _abilities_head->setStyleSheet(_lore_head->styleSheet());
  _abilities = new QTextBrowser(detail);
  _abilities->setObjectName("BestiaryAbilities");
  _abilities->setMinimumHeight(140);
  _abilities->setFrameShape(QFrame::NoFrame);
  const QString text_css = QStringLiteral("QTextBrowser { background: transparent; color: %1; border: none; }");
  _lore->setStyleSheet(text_css.arg(UITokens::TEXT_PRIMARY.name()));
  _abilities->setStyleSheet(text_css.arg(UITokens::TEXT_SECONDARY.name()));
  for (QWidget* w : std::initializer_list<QWidget*>{_name, _stats, _lore_head, _lore, _abilities_head, _abilities})
    dc->addWidget(w);
  ClearScroll::hold(detail_scroll, detail);
  ClearScroll::dress(detail_scroll);
  rh->addWidget(detail_scroll, 1);
  body->addWidget(right, 1);
  col->addLayout(body, 1);
  // Gives the art label a size and a blank picture before the first resize arrives.
  fit_art();
}

// Runs from the constructor and at each language change. Before the first showing there are no
// lists, so only the fixed texts are set.
void BestiaryUI::retranslate() {
  _title->setText(t("ui.menu.nav.bestiary"));
  _back->setText(t("ui.common.back"));
  _tabs->setTabText(0, t("ui.profile.tab.cards"));
  _tabs->setTabText(1, t("ui.profile.tab.heroes"));
  _lore_head->setText(t("ui.bestiary.lore"));
  _abilities_head->setText(t("ui.card_preview.abilities"));
  if (_populated) {
    // Names, and with them the sort order, depend on the language, so groups and widgets are both
    // made anew. The filters and the selection hold ids and carry over.
    _creature_groups = creature_groups(_links.cards, _links.factions, _links.heroes, &_links.i18n);
    _hero_groups = hero_groups(_links.heroes, _links.factions, &_links.i18n);
    build_tab(false);
    build_tab(true);
  }
  show_selected();
}

void BestiaryUI::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!_background_asked) {
    // Set before asking, so an empty answer also counts and the question is not put again at the
    // next showing.
    _background_asked = true;
    if (_links.pick_background) _background_key = _links.pick_background();
  }
  refresh_if_needed();
}

// Fills the lists once; later showings return at once. After that only a language change reads the
// catalogues into the lists again.
void BestiaryUI::refresh_if_needed() {
  if (_populated) return;
  _populated = true;
  _creature_groups = creature_groups(_links.cards, _links.factions, _links.heroes, &_links.i18n);
  _hero_groups = hero_groups(_links.heroes, _links.factions, &_links.i18n);
  build_tab(false);
  build_tab(true);
  // A selection made through select() before the first showing is kept. Otherwise the first valid
  // unit in catalogue order is taken, and a hero only when there is no such unit.
  if (_selected.empty()) {
    for (const CardPtr& c : _links.cards.get_all_cards())
      if (CardDatabase::is_valid_unit(c.get())) {
        _selected = c->id;
        _selected_hero = false;
        break;
      }
    if (_selected.empty() && !_hero_groups.empty() && !_hero_groups.front().entries.empty()) {
      _selected = _hero_groups.front().entries.front().id;
      _selected_hero = true;
    }
  }
  show_selected();
}

QString BestiaryUI::faction_name(const std::string& group) const {
  return qs(_links.factions.get_display_name(group));
}

// Returns a null image when there is no real picture. Thumbnails pass peek and use the art
// manager's peek lookup; the detail panel does not, and makes the full request with the card's
// name and faction.
QImage BestiaryUI::art_for(const std::string& id, bool is_hero, bool peek) const {
  if (is_hero) {
    // A hero without a usable portrait falls through to the card art lookup under the same id.
    const UIAssetManager::Texture tex = AssetLoader::load_texture(_links.heroes.portrait_path(id));
    if (tex && !tex->isNull()) return *tex;
  }
  if (!_links.art) return {};
  ArtTexture art;
  if (peek) {
    art = _links.art->peek_card_art(id);
  } else {
    const CardPtr card = _links.cards.get_card(id);
    art = _links.art->get_card_art(id, card ? card->get_display_name(&_links.i18n) : std::string(),
                                   card ? card->faction : std::string());
  }
  return art && !art->placeholder ? art->image : QImage();
}

// Replaces all chips and sections of one tab from its current groups, then applies the filter and
// queues the pictures. The old widgets are deleted outright, so this must not run from inside a
// chip's or a thumbnail's own click; those handlers only filter and select.
void BestiaryUI::build_tab(bool is_heroes) {
  Tab& tab = _tab[is_heroes ? 1 : 0];
  // Deleting a section takes its thumbnails along. Their entries may still be in the art queue,
  // where the QPointer turns null and pump_art() passes over them.
  for (auto& [id, w] : tab.section_widgets) delete w;
  tab.section_widgets.clear();
  for (auto& [id, b] : tab.chips) delete b;
  tab.chips.clear();
  const std::vector<Group>& groups = is_heroes ? _hero_groups : _creature_groups;
  // chips_row is held as a plain QWidget but is the scroll area made in build(), which is what
  // makes this cast valid.
  auto* chips = static_cast<QScrollArea*>(tab.chips_row)->widget();
  auto* chip_row = static_cast<QHBoxLayout*>(chips->layout());
  auto add_chip = [&](const std::string& id, const QString& label) {
    auto* b = new QPushButton(label, chips);
    b->setObjectName("BestiaryChip");
    b->setMinimumSize(CHIP_MIN, CHIP_MIN);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, is_heroes, id] { set_faction_filter(is_heroes, id); });
    chip_row->insertWidget(chip_row->count() - 1, b);
    tab.chips.push_back({id, b});
  };
  // The empty id stands for "no filter", as apply_filter() reads it.
  add_chip("", t("ui.bestiary.filter.all", Dict::object(), "All"));
  for (const Group& g : groups) add_chip(g.id, faction_name(g.id));

  // With one group or none there is nothing to choose between, so the section header and the chip
  // row are both hidden.
  const bool one_group = groups.size() <= 1;
  QWidget* list = tab.sections->parentWidget();
  for (const Group& g : groups) {
    auto* section = new QWidget(list);
    section->setObjectName("BestiarySection");
    section->setProperty("group", qs(g.id));
    auto* sv = new QVBoxLayout(section);
    sv->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(
        t("ui.bestiary.faction_header", Dict{{"name", faction_name(g.id).toStdString()}, {"count", g.entries.size()}},
          "{name} ({count})"),
        section);
    header->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(UITokens::GOLD.name()));
    header->setVisible(!one_group);
    sv->addWidget(header);
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    for (size_t k = 0; k < g.entries.size(); ++k) {
      const Entry& e = g.entries[k];
      auto* thumb = new Thumb(qs(e.name), section);
      _art_queue.push_back({QPointer<QWidget>(thumb), e.id, is_heroes});
      // The handler needs its own copy of the id: e refers into the group list, which a language
      // change replaces.
      const std::string id = e.id;
      connect(thumb, &QAbstractButton::clicked, this, [this, id, is_heroes] { select(id, is_heroes); });
      // Fills row by row: with three columns, entry 7 lands in row 2, column 1, both counted from
      // 0.
      grid->addWidget(thumb, static_cast<int>(k) / GRID_COLUMNS, static_cast<int>(k) % GRID_COLUMNS);
    }
    sv->addLayout(grid);
    tab.sections->insertWidget(tab.sections->count() - 1, section);
    tab.section_widgets.push_back({g.id, section});
  }
  tab.chips_row->setVisible(!one_group);
  // The new sections and chips know nothing of the filter yet; this hides and styles them to match
  // the one already chosen.
  apply_filter(is_heroes);
  // Both tabs are usually built one after the other, and the flag lets them share a single pending
  // timer. Having this page as its context, the timer does not fire once the page is gone.
  if (!_pump_queued && !_art_queue.empty()) {
    _pump_queued = true;
    QTimer::singleShot(0, this, [this] { pump_art(); });
  }
}

void BestiaryUI::pump_art() {
  // Cleared first, so that the flag is true only while a timer is really pending.
  _pump_queued = false;
  // Pictures load a slice at a time, so the lists show at once and fill in.
  QElapsedTimer spent;
  spent.start();
  // The time is checked between pictures, not during one, so a slow picture runs past the slice
  // and the rest wait for the next turn of the event loop.
  while (!_art_queue.empty() && spent.elapsed() < ART_SLICE_MS) {
    const PendingArt next = _art_queue.front();
    _art_queue.pop_front();
    // Only Thumb objects are put in the queue, so the downcast holds. A thumbnail deleted in the
    // meantime gives null and its picture is not loaded.
    if (auto* thumb = static_cast<Thumb*>(next.thumb.data())) thumb->set_art(art_for(next.id, next.is_hero, true));
  }
  if (!_art_queue.empty()) {
    _pump_queued = true;
    QTimer::singleShot(0, this, [this] { pump_art(); });
  }
}

// Stores the filter and restyles the tab without rebuilding it. The two tabs keep separate
// filters, and an empty id shows everything.
void BestiaryUI::set_faction_filter(bool is_heroes, const std::string& faction_id) {
  (is_heroes ? _hero_filter : _creature_filter) = faction_id;
  apply_filter(is_heroes);
}

void BestiaryUI::apply_filter(bool is_heroes) {
  Tab& tab = _tab[is_heroes ? 1 : 0];
  const std::string& f = filter(is_heroes);
  // An id that matches no group hides all sections, and then no chip is drawn as selected.
  for (auto& [id, w] : tab.section_widgets) w->setVisible(f.empty() || f == id);
  const QString selected = "QPushButton { background: rgba(231,182,92,70); color: #fff3d6; border: 1px solid #e7b65c;"
                           " border-radius: 8px; padding: 4px 10px; }";
  const QString ghost = "QPushButton { background: transparent; color: #cfc2ad; border: 1px solid rgba(240,200,122,60);"
                        " border-radius: 8px; padding: 4px 10px; }";
  for (auto& [id, b] : tab.chips) {
    b->setStyleSheet(id == f ? selected : ghost);
    // The 28 pixels cover 10 of padding and 1 of border on each side, with a little to spare. A
    // label 50 wide gives a chip of 78, while one 8 wide would give 36 and is held at 40.
    b->setFixedWidth(std::max(CHIP_MIN, b->fontMetrics().horizontalAdvance(b->text()) + 28));
  }
}

// Asks isHidden() and not isVisible(), as chips_shown() does too: it reports what was set on the
// widget itself, so the answer also holds for the tab at the back or a page not on screen.
QStringList BestiaryUI::visible_sections(bool is_heroes) const {
  QStringList out;
  for (const auto& [id, w] : _tab[is_heroes ? 1 : 0].section_widgets)
    if (!w->isHidden()) out << qs(id);
  return out;
}

bool BestiaryUI::chips_shown(bool is_heroes) const { return !_tab[is_heroes ? 1 : 0].chips_row->isHidden(); }

void BestiaryUI::select(const std::string& id, bool is_hero) {
  // A hero whose record is not an object or is empty is refused before anything changes, so the
  // current selection and its detail stay.
  if (is_hero && !_links.heroes.get_hero(id).is_object()) return;
  if (is_hero && _links.heroes.get_hero(id).empty()) return;
  _selected = id;
  _selected_hero = is_hero;
  show_selected();
}

// Refills the whole detail panel from the stored id, reading the catalogues afresh, which lets a
// language change reuse it. With nothing selected it shows the prompt and a blank art area.
void BestiaryUI::show_selected() {
  if (_selected.empty()) {
    _name->setText(t("ui.bestiary.select"));
    _stats->clear();
    _lore->clear();
    _abilities->clear();
    _art_image = QImage();
    fit_art();
    return;
  }
  // Already HTML, unlike the texts from the catalogues. Those are escaped before they go into a
  // browser, so a "<" in them is shown and not read as a tag.
  const QString no_lore = QStringLiteral("<i>%1</i>").arg(t("ui.bestiary.no_lore", Dict::object(), "No lore recorded.").toHtmlEscaped());
  if (_selected_hero) {
    const HeroEntry hero = _links.heroes.get_hero(_selected);
    _name->setText(qs(HeroDatabase::hero_name(&_links.i18n, _selected)));
    // The first positive value wins: a hero with starting_health 0 and max_health 30 shows 30, and
    // one with neither shows DEFAULT_HEALTH.
    int hp = dict_int(hero, "starting_health", 0);
    if (hp <= 0) hp = dict_int(hero, "max_health", 0);
    if (hp <= 0) hp = HeroDatabase::DEFAULT_HEALTH;
    _stats->setText(t("ui.bestiary.hero_stats", Dict{{"hp", hp}}, "Hero · {hp} HP"));
    const std::string desc = HeroDatabase::hero_description(&_links.i18n, _selected);
    _lore->setHtml(desc.empty() ? no_lore : qs(desc).toHtmlEscaped());
    QString skills;
    const auto sk = hero.find("skills");
    if (sk != hero.end() && sk->is_object()) {
      for (int tier = 1; tier <= 3; ++tier) {
        const auto list = sk->find("tier_" + std::to_string(tier));
        // A tier that is missing, not a list or empty gets no heading. If no text comes out of any
        // tier, the "no skills" line takes its place.
        if (list == sk->end() || !list->is_array() || list->empty()) continue;
        skills += QStringLiteral("<p><b><span style='color:#ebc861'>%1</span></b></p>")
                      .arg(t("ui.skill_tree.tier", Dict{{"tier", tier}}, "Tier {tier}").toHtmlEscaped());
        for (const Dict& s : *list) {
          if (!s.is_object()) continue;
          const bool active = dict_str(s, "type") == "active";
          skills += QStringLiteral("<p>&nbsp;&nbsp;• (%1) %2</p>")
                        .arg(t(active ? "ui.skill_tree.active" : "ui.skill_tree.passive").toHtmlEscaped(),
                             qs(HeroDatabase::skill_text(&_links.i18n, s)).toHtmlEscaped());
        }
      }
    }
    _abilities->setHtml(skills.isEmpty() ? QStringLiteral("<i>%1</i>").arg(t("ui.bestiary.no_skills").toHtmlEscaped()) : skills);
  } else {
    const CardPtr card = _links.cards.get_card(_selected);
    if (!card) return;
    _name->setText(qs(card->get_display_name(&_links.i18n)));
    _stats->setText(t("ui.bestiary.card_stats",
                      Dict{{"tier", card->tier},
                           {"cost", card->cost},
                           {"atk", card->base_attack},
                           {"hp", card->base_health},
                           {"faction", faction_name(card->faction).toStdString()}},
                      "Tier {tier} · Cost {cost} · {atk}/{hp} · {faction}"));
    const std::string lore = card->get_lore_text(&_links.i18n);
    _lore->setHtml(lore.empty() ? no_lore : qs(lore).toHtmlEscaped());
    const std::string rules = AbilityText(&_links.i18n, &_links.cards).for_card(card.get());
    if (text::trim(rules).empty()) {
      _abilities->setHtml(QStringLiteral("<i>%1</i>")
                              .arg(t("ui.card_preview.no_abilities", Dict::object(), "No special abilities.").toHtmlEscaped()));
    } else {
      QString html;
      // Each non-empty line of the rules text becomes a bullet of its own. The card's keywords
      // follow with their explanations.
      for (const QString& line : qs(rules).split('\n', Qt::SkipEmptyParts))
        html += QStringLiteral("<p>• %1</p>").arg(line.toHtmlEscaped());
      for (const std::string& k : AbilityText::keywords_of(card.get()))
        html += QStringLiteral("<p><span style='color:#ebc861'>%1</span> — %2</p>")
                    .arg(qs(StatusCatalog::display_name(&_links.i18n, k)).toHtmlEscaped(),
                         qs(StatusCatalog::description(&_links.i18n, k)).toHtmlEscaped());
      _abilities->setHtml(html);
    }
  }
  // Asks for the full picture, not a peek, as only one entry is shown at a time. fit_art() then
  // scales it from the stored source.
  _art_image = art_for(_selected, _selected_hero, false);
  fit_art();
}

QString BestiaryUI::name_text() const { return _name->text(); }
QString BestiaryUI::stats_text() const { return _stats->text(); }
// Gives the text as it reads on the page, with the tags already gone.
QString BestiaryUI::abilities_html() const { return _abilities->toPlainText(); }
QSize BestiaryUI::shown_art_size() const { return _art->size(); }

bool BestiaryUI::stacked() const { return _body->direction() == QBoxLayout::TopToBottom; }

// Sizes the art, chooses the layout and draws the picture anew. It scales from _art_image each
// time and not from the shown pixmap, so repeated resizing does not blur it.
void BestiaryUI::fit_art() {
  // The art follows the height of the window around the page; when the page is itself the window,
  // its own height is used.
  const int h = window() && window() != this ? window()->height() : height();
  const QSize size = art_size(h);
  _art->setFixedSize(size);
  // Side by side the list, the art and some text need this much; below it the detail goes under the list.
  const int side_by_side = 24 * 2 + 420 + 16 + 16 * 2 + size.width() + 16 + DETAIL_TEXT_MIN_W;
  // With the art at its full 280 the sum is 48 + 420 + 16 + 32 + 280 + 16 + 240 = 1052, so a page
  // 1051 wide stacks and one 1052 wide does not.
  const bool stack = width() < side_by_side;
  // The layout is touched only when the answer changes, since this runs at every resize.
  if (stack != stacked()) {
    _body->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Item 0 is the list and item 1 the detail. Side by side the detail takes the spare width;
    // stacked, the list takes the spare height.
    _body->setStretch(0, stack ? 1 : 0);
    _body->setStretch(1, stack ? 0 : 1);
  }
  if (_art_image.isNull()) {
    QImage blank(size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(QColor(30, 26, 34));
    _art->setPixmap(QPixmap::fromImage(blank));
  } else {
    _art->setPixmap(QPixmap::fromImage(cover(_art_image, size)));
  }
}

void BestiaryUI::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fit_art();
}

// The deep colour goes down first and stays as the whole background when there is no asset
// manager, no key or no texture. A picture is cropped to the page and then darkened, so the panels
// on top stay readable.
void BestiaryUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), UITokens::BG_DEEP);
  if (_links.assets && !_background_key.empty()) {
    const UIAssetManager::Texture tex = _links.assets->get_texture(_background_key);
    if (tex && !tex->isNull()) {
      p.drawImage(rect(), cover(*tex, size()));
      p.fillRect(rect(), QColor(0, 0, 0, 150));  // about 42 % of its colour left
    }
  }
}
