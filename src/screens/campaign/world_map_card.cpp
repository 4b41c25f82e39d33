/*
 * Builds the details card that floats over the world map for a place, a faction or a landmark.
 * Each open method starts with open_frame, which closes the previous card and leaves a new hidden
 * one in _card, then adds rows to its column and ends with add_buttons. The card stays hidden
 * until place is called to size, position and show it. Its widgets belong to the map while their
 * click handlers use this object, so it has to stay alive as long as they can be clicked.
 */
#include "screens/campaign/world_map_card.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/text.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "model/data/card_database.h"
#include "screens/campaign/map_marker.h"
#include "screens/campaign/world_map_ui.h"
#include "screens/theme/clear_scroll.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/ui_asset_manager.h"

WorldMapCard::WorldMapCard(const CampaignScreenServices& services, WorldMapUI& map) : _s(services), _map(map) {}

// Hidden at once but deleted later, because the click that closes the card can come from one of
// its own buttons. Calling it with no card open is harmless.
void WorldMapCard::close() {
  if (_card) {
    _card->hide();
    _card->deleteLater();
  }
  _card = nullptr;
}

// The add methods parent their widgets to _card, so open_frame must have run. The picture is
// fitted into a 170 pixel square with its aspect kept: 340 by 200 becomes 170 by 100.
void WorldMapCard::add_picture(QVBoxLayout* col, const std::string& art) {
  auto* pic = new QLabel(_card);
  pic->setPixmap(QPixmap::fromImage(MapMarker::picture_face(art)).scaled(170, 170, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pic->setAlignment(Qt::AlignCenter);
  col->addWidget(pic);
}

void WorldMapCard::add_heading(QVBoxLayout* col, const QString& title) {
  auto* head = new QLabel(title, _card);
  head->setObjectName("CardHeading");
  head->setAlignment(Qt::AlignCenter);
  QFont f = head->font();
  f.setPixelSize(UITokens::FONT_TITLE);
  f.setBold(true);
  head->setFont(f);
  head->setStyleSheet(QString("color: %1;").arg(UITokens::GOLD.name()));
  col->addWidget(head);
}

void WorldMapCard::add_text(QVBoxLayout* col, const QString& text) {
  auto* body = new QLabel(text, _card);
  body->setWordWrap(true);
  body->setMinimumWidth(WIDTH);
  col->addWidget(body);
}

// Close is on each card, and a null primary leaves it alone in the row. The stretches at both ends
// centre the buttons.
void WorldMapCard::add_buttons(QVBoxLayout* col, QPushButton* primary) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  if (primary) row->addWidget(primary);
  auto* close = new QPushButton(t("ui.common.close", "Close"), _card);
  close->setObjectName("CardClose");
  // The local button has the same name as the method, hence the explicit this.
  QObject::connect(close, &QPushButton::clicked, &_map, [this] { this->close(); });
  row->addWidget(close);
  row->addStretch(1);
  col->addLayout(row);
}

QVBoxLayout* WorldMapCard::open_frame() {
  close();
  auto* card = new QFrame(&_map);
  card->setObjectName("PlaceCard");
  card->setStyleSheet("#PlaceCard { background: rgb(14, 12, 16); border: 1px solid rgba(231, 182, 92, 110); border-radius: 14px; }"
                      "#PlaceCard QLabel { color: #efe6d2; }");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(20, 18, 20, 18);
  col->setSpacing(10);
  // The extra 40 are the left and right margins of 20, which leaves WIDTH for the content.
  card->setMinimumWidth(WIDTH + 40);
  card->hide();  // shown once filled, at its size (place)
  _card = card;
  return col;
}

// Returns false without an engine, before open_frame, so a card already open stays. The heading
// falls back from the resolved name to the "name" entry and then to the id.
bool WorldMapCard::open_location(const std::string& location_id) {
  if (!_s.engine) return false;
  const Dict location = _s.engine->get_location(location_id);
  std::string name = _s.engine->resolve_location_name(location);
  if (name.empty()) name = dict_str(location, "name", location_id);
  QVBoxLayout* col = open_frame();
  const std::string art = dict_str(location, "pin_image");
  if (!text::trim(art).empty()) add_picture(col, art);
  add_heading(col, QString::fromStdString(name));
  const std::string desc = dict_str(location, "desc_key");
  if (!desc.empty()) add_text(col, t(desc));
  for (const std::string& chapter : _s.engine->chapters_at_location(location_id)) {
    const std::string title_key = dict_str(_s.engine->get_chapter(chapter), "title_key");
    const QString title = title_key.empty() ? QString::fromStdString(chapter) : t(title_key, chapter);
    // Finished is tested before playable, so a completed chapter reads as done even if it can be
    // played again. Without a campaign state no chapter counts as finished.
    const char* state = _s.state && _s.state->is_chapter_finished(chapter) ? "ui.world_map.chapter_done"
                        : _s.engine->is_chapter_playable(chapter)         ? "ui.world_map.chapter_open"
                                                                          : "ui.world_map.chapter_locked";
    auto* line = new QLabel(QString::fromUtf8("• ") + title + QString::fromUtf8(" — ") + t(state), _card);
    line->setObjectName("ChapterLine");
    line->setStyleSheet(QString("color: %1;").arg(UITokens::GOLD.name()));
    col->addWidget(line);
  }
  const std::string play = _s.engine->chapter_for_location(location_id);
  QPushButton* go = nullptr;
  if (!play.empty()) {
    // The button says continue when the chapter offered here is the current one and is not
    // finished; otherwise it says play.
    const bool resume = _s.state && play == _s.state->current_chapter_id && !_s.state->is_chapter_finished(play);
    go = new QPushButton(t(resume ? "ui.world_map.continue" : "ui.world_map.play"), _card);
    go->setObjectName("CardPlay");
    go->setProperty("primary", true);
    go->setProperty("chapter_id", QString::fromStdString(play));
    QObject::connect(go, &QPushButton::clicked, &_map, [this, play, location_id] { _map.enter_chapter(play, location_id); });
  }
  add_buttons(col, go);
  return true;
}

// Works without an engine, card database or art loader: the card then lacks the map button, shows
// card ids as tooltips or passes an empty image to card_face.
void WorldMapCard::open_faction(const std::string& faction) {
  QVBoxLayout* col = open_frame();
  if (QWidget* emblem = FactionStyle::make_emblem_rect(UIAssetManager::of(&_map), faction, 110, _card)) col->addWidget(emblem, 0, Qt::AlignHCenter);
  add_heading(col, t("faction." + faction + ".name", faction));
  add_text(col, t("faction." + faction + ".lore"));
  const std::vector<std::string> creatures = WorldMapUI::faction_creatures(_s.cards, _s.factions, faction);
  if (!creatures.empty()) {
    auto* label = new QLabel(t("ui.world_map.creatures", "Creatures"), _card);
    label->setStyleSheet(QString("color: %1;").arg(UITokens::GOLD.name()));
    col->addWidget(label);
    // The grid scrolls when the faction has more creatures than the screen holds.
    auto* scroll = ClearScroll::make(_card, "CreatureScroll", ClearScroll::Axis::Down, false);
    auto* holder = new QWidget(scroll);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(UITokens::SPACE_SM);
    for (size_t i = 0; i < creatures.size(); ++i) {
      const std::string card_id = creatures[i];
      const QImage art = MapMarker::card_face(_s.card_art ? _s.card_art(card_id) : QImage(), card_id);
      auto* m = new MapMarker(art, WorldMapUI::CREATURE_SIZE, holder, 0);
      m->setObjectName("CreatureMedallion");
      CardPtr card = _s.cards ? _s.cards->get_card(card_id) : nullptr;
      m->setToolTip(QString::fromStdString(card ? card->get_display_name(_s.i18n) : card_id));
      QObject::connect(m, &QAbstractButton::clicked, &_map, [this, card_id] {
        // A press that dragged the map beyond the limit also ends as a click on the medallion, so
        // it is not taken as a wish to inspect the card.
        if (_map.drag_moved() <= WorldMapUI::DRAG_LIMIT_PX && _s.inspect_card) _s.inspect_card(card_id);
      });
      // Four to a row: index 5 lands in row 1, column 1.
      grid->addWidget(m, int(i / 4), int(i % 4));
    }
    scroll->setWidget(holder);
    // Adding 3 rounds the division up, so 9 creatures give 12 / 4 = 3 rows.
    const int rows = int((creatures.size() + 3) / 4);
    const int full = rows * (WorldMapUI::CREATURE_SIZE + UITokens::SPACE_SM);
    // The grid gets its full height if that fits, else the map's height less 420, but no less than
    // one medallion plus 8. A map 900 high leaves 480.
    scroll->setFixedHeight(std::min(full, std::max(WorldMapUI::CREATURE_SIZE + 8, _map.height() - 420)));
    scroll->setMinimumWidth(4 * (WorldMapUI::CREATURE_SIZE + UITokens::SPACE_SM) + 12);
    col->addWidget(scroll);
  }
  const Dict homes = _s.engine ? dict_obj(_s.engine->index_meta(), "homes") : Dict::object();
  QPushButton* show = nullptr;
  if (homes.contains(faction)) {
    // Worked out now and captured by value, as the click comes after homes is gone.
    const QPointF centre = WorldMapUI::home_rect(homes[faction]).center();
    show = new QPushButton(t("ui.world_map.show_on_map", "Show on map"), _card);
    show->setObjectName("CardShowOnMap");
    show->setProperty("primary", true);
    QObject::connect(show, &QPushButton::clicked, &_map, [this, centre] {
      close();
      _map.focus_on(centre, WorldMapUI::DWELLER_ZOOM + 0.5);
    });
  }
  add_buttons(col, show);
}

void WorldMapCard::open_landmark(const QString& title, const std::string& desc_key, const std::string& art) {
  QVBoxLayout* col = open_frame();
  if (!text::trim(art).empty()) add_picture(col, art);
  add_heading(col, title);
  if (!desc_key.empty()) add_text(col, t(desc_key));
  add_buttons(col, nullptr);
}

// The position depends on the final size, so the move follows adjustSize. The card sits 16 from
// the right edge, centred vertically but no higher than 70. On a map 720 high, a card of 500
// starts at 110, while one of 640 would start at 40 and is put at 70.
void WorldMapCard::place() {
  if (!_card) return;
  _card->show();
  _card->raise();
  _card->adjustSize();
  _card->move(_map.width() - _card->width() - 16, std::max(70, (_map.height() - _card->height()) / 2));
}

// With no fallback given, the key itself is passed as one.
QString WorldMapCard::t(const std::string& key, const std::string& fallback) const {
  return QString::fromStdString(_s.t(key, fallback.empty() ? key : fallback, Dict::object()));
}
