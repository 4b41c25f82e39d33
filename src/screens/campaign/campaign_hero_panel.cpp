/*
 * Builds a lasting frame of widgets once in build() and fills it from the campaign state in
 * refresh(), for the one hero held in _hero. A press on a tab changes _hero and a press on a tile
 * changes the state through on_tile(); both end in refresh(), which drops the story lines, slot
 * rows and stock tiles and makes new ones. Tiles carry their reward id and look as properties,
 * which eventFilter() reads on hover to fill the detail line. A resize touches only the direction
 * of the body and the size of the portrait.
 */
#include "screens/campaign/campaign_hero_panel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/card/ability_icons.h"
#include "screens/shell/notification_manager.h"
#include "screens/theme/faction_style.h"
#include "screens/theme/glass_panel.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"
#include "screens/theme/clear_scroll.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
// Red, green and blue go out as 0 to 255 but alpha as a fraction: QColor(255, 255, 255, 40) is
// written with an alpha of about 0.157, which is 40 / 255.
QString css(const QColor& c) {
  return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QLabel* line(const QString& text, const QColor& colour, int size, QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(text, parent);
  // Names and descriptions are shown letter for letter; a label left to guess the format could
  // take angle brackets in them for markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setStyleSheet(QString("color: %1; font-size: %2px; background: transparent;").arg(css(colour)).arg(size));
  return label;
}

// A packaged picture: its file, "" when the engine has none or it does not decode.
QString packaged(const CampaignScreenServices& services, const std::string& relative) {
  if (!services.engine) return {};
  const std::string path = services.engine->content_file(relative);
  // The decode is only a test and its image is dropped; callers load the file again from the path.
  // One empty result covers both a missing and a broken file, so callers need a single check.
  return path.empty() || QImage(qs(path)).isNull() ? QString() : qs(path);
}

}  // namespace

std::vector<CampaignHeroPanel::StoryValue> CampaignHeroPanel::story_values(const std::string& hero) {
  if (hero == "kyle")
    return {{"kyle_entropy", "ui.campaign.hero.stat.entropy"},
            {"kyle_humanity", "ui.campaign.hero.stat.humanity"},
            {"kyle_collegium_faith", "ui.campaign.hero.stat.faith"},
            {"rel_lina", "ui.campaign.hero.stat.rel_lina"}};
  if (hero == "lina")
    return {{"people_trust", "ui.campaign.hero.stat.trust"},
            {"lina_mercy", "ui.campaign.hero.stat.mercy"},
            {"oak_survivors", "ui.campaign.hero.stat.survivors"},
            // The same relationship as Kyle's, seen from her side.
            {"rel_lina", "ui.campaign.hero.stat.rel_kyle"}};
  // A hero added to CampaignRewards::HEROES gets a tab by itself, but shows no story lines until a
  // case for it stands here.
  return {};
}

int64_t CampaignHeroPanel::story_value(const CampaignState& state, const std::string& source) {
  // Matches the prefix at the very start only: "rel_lina" asks for the relationship with "lina",
  // while a flag with "rel_" further inside is still read as a flag.
  if (source.rfind("rel_", 0) == 0) return state.get_relationship(source.substr(4));
  return dict::to_int(state.get_flag(source, Dict(0)), 0);
}

QImage CampaignHeroPanel::reward_icon(const CampaignScreenServices& services, const std::string& reward_id) {
  if (reward_id.empty()) return {};
  QString path = packaged(services, std::string(CampaignHeroPanel::REWARD_DIR) + reward_id + ".png");
  // Without a rewards catalogue this is an empty object, so the card and skill steps below find
  // nothing and only the reward's own file can give a picture.
  const Dict reward = services.rewards ? services.rewards->get_reward(reward_id) : Dict::object();
  if (path.isEmpty()) {
    const std::string card = dict_str(reward, "card");
    if (!card.empty()) path = packaged(services, "assets/images/cards/" + card + ".png");
  }
  if (!path.isEmpty()) return RoundIcon::of(QImage(path), path);
  const Dict& skill = dict::get(reward, "skill");
  if (skill.is_object() && !skill.empty()) {
    const QImage icon = AbilityIcons::hero_skill_texture(skill);
    // A skill's icon has no file path to go by, so it is named "skill:" and the skill's id, or the
    // reward's id when the skill carries none.
    if (!icon.isNull()) return RoundIcon::of(icon, qs("skill:" + dict_str(skill, "id", reward_id)));
  }
  return {};
}

CampaignHeroPanel::CampaignHeroPanel(const CampaignScreenServices& services, QWidget* parent)
    : QWidget(parent), _services(services) {
  setObjectName(NAME);
  if (parent) {
    setGeometry(parent->rect());
    // The panel sits in no layout of its parent, so it learns of the parent's resizes by filtering
    // its events.
    parent->installEventFilter(this);
  }
  // The order matters: refresh() writes into the labels and boxes that build() creates and does
  // not test them for null.
  build();
  refresh();
}

void CampaignHeroPanel::resizeEvent(QResizeEvent* event) {
  // Too narrow for the two columns side by side: the hero goes above the slots.
  const bool narrow = width() < NARROW_PX;
  if (_body) _body->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // A short window shrinks the portrait so the hero's lines stay below it.
  const int tall = std::clamp(height() - PORTRAIT_ROOM_PX, PORTRAIT_MIN_H, PORTRAIT_H);
  // Multiplied before divided, since COLUMN_W / PORTRAIT_H alone is 0 in whole numbers.
  const QSize portrait(tall * COLUMN_W / PORTRAIT_H, tall);
  // refresh_portrait() reads and scales the file again, so it runs only when the box has changed;
  // a resize in width alone leaves the portrait as it is.
  if (_portrait && _portrait->size() != portrait) {
    _portrait->setFixedSize(portrait);
    refresh_portrait();
  }
  QWidget::resizeEvent(event);
}

// One filter serves the parent and the tiles. A tile is known by its "reward_id" property, so a
// child without that property never reaches on_hover(). Events are only observed here and go on to
// their target.
bool CampaignHeroPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // A hovered tile says what a press would do; the line keeps it after the pointer leaves.
  if (event->type() == QEvent::Enter && watched->property("reward_id").isValid())
    on_hover(watched->property("reward_id").toString().toStdString(),
             TileState(watched->property("tile_state").toInt()));
  return QWidget::eventFilter(watched, event);
}

void CampaignHeroPanel::paintEvent(QPaintEvent*) {
  // The veil: nothing beneath is usable while the panel is open (a plain
  // widget takes the pointer events that reach it).
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0.02f, 0.02f, 0.03f, 0.82f));
}

void CampaignHeroPanel::refresh_portrait() {
  const QString portrait = portrait_path(_hero);
  if (portrait.isEmpty()) {
    // Without this the picture of the hero shown before would stay above the new hero's name.
    _portrait->clear();
    return;
  }
  // Fills its box and is cropped, keeping its aspect.
  const QPixmap pix =
      QPixmap(portrait).scaled(_portrait->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // The scaled picture covers the box and overhangs in one direction at most, and the overhang is
  // cut equally from both sides. A square picture in a 260 by 360 box becomes 360 by 360, and 50
  // pixels go from the left and 50 from the right.
  const QRect crop((pix.width() - _portrait->width()) / 2, (pix.height() - _portrait->height()) / 2,
                   _portrait->width(), _portrait->height());
  _portrait->setPixmap(pix.copy(crop));
}

QString CampaignHeroPanel::portrait_path(const std::string& hero) const {
  // For "kyle" the file asked for is assets/images/cards/card_story_kyle.png; the result is the
  // engine's path for it, or empty.
  return packaged(_services, std::string(PORTRAIT_PREFIX) + hero + ".png");
}

// Makes the widgets that live as long as the panel and must run only once. Labels whose text
// depends on the hero or the state start empty and are filled by refresh().
void CampaignHeroPanel::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(UITokens::SPACE_XL, UITokens::SPACE_XL, UITokens::SPACE_XL, UITokens::SPACE_XL);
  _glass = new GlassPanel(this);
  _glass->setObjectName("HeroPanelGlass");
  outer->addWidget(_glass);
  // The glass face sets its own layout's margins: the content sits in a page
  // of its own inside, with its margins.
  auto* glass_box = new QVBoxLayout(_glass);
  glass_box->setContentsMargins(0, 0, 0, 0);
  auto* page = new QWidget(_glass);
  page->setObjectName("HeroPanelPage");
  glass_box->addWidget(page);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG, UITokens::SPACE_LG);
  column->setSpacing(UITokens::SPACE_MD);

  // Header: title and close, then one tab per hero (on their own row, so a
  // phone held upright keeps the title whole).
  auto* header = new QHBoxLayout;
  auto* tabs = new QHBoxLayout;
  auto* title = line(qs(_services.t("ui.campaign.hero.title", "Campaign heroes")), UITokens::TEXT_PRIMARY, 26, page,
                     false);
  title->setObjectName("HeroPanelTitle");
  header->addWidget(title);
  header->addStretch(1);
  for (const std::string& hero : CampaignRewards::HEROES) {
    auto* tab = new QPushButton(qs(_services.t("ui.campaign.hero." + hero, hero)), page);
    tab->setObjectName(qs("HeroTab_" + hero));
    // A press toggles a checkable button by itself. refresh() then sets every tab from _hero, so a
    // press on the current hero's tab leaves it checked.
    tab->setCheckable(true);
    tab->setMinimumSize(150, 48);
    // A hero without a usable picture keeps a tab with text only.
    if (const QString portrait = portrait_path(hero); !portrait.isEmpty()) {
      tab->setIcon(QIcon(QPixmap::fromImage(RoundIcon::of(QImage(portrait), portrait))));
      tab->setIconSize(QSize(36, 36));
    }
    connect(tab, &QPushButton::clicked, this, [this, hero] { show_hero(hero); });
    tabs->addWidget(tab);
    _tabs.emplace_back(hero, tab);
  }
  tabs->addStretch(1);
  _close = new QPushButton(qs(_services.t("ui.campaign.hero.close", "Close")), page);
  _close->setObjectName("HeroPanelClose");
  _close->setMinimumSize(120, 44);
  connect(_close, &QPushButton::clicked, this, [this] {
    hide();
    // The close button is a child of the panel and is still sending its signal here, so the panel
    // is deleted later, from the event loop. Pointers to the panel kept elsewhere must not be used
    // after that.
    deleteLater();
  });
  header->addWidget(_close);
  column->addLayout(header);
  column->addLayout(tabs);

  auto* body = new QBoxLayout(QBoxLayout::LeftToRight);
  _body = body;
  body->setSpacing(UITokens::SPACE_LG);
  column->addLayout(body, 1);

  // Left: portrait, name, gold, story values.
  auto* left = new QVBoxLayout;
  left->setSpacing(UITokens::SPACE_SM);
  _portrait = new QLabel(page);
  _portrait->setObjectName("HeroPortrait");
  _portrait->setFixedSize(COLUMN_W, PORTRAIT_H);
  _portrait->setAlignment(Qt::AlignCenter);
  left->addWidget(_portrait);
  _name = line({}, UITokens::TEXT_PRIMARY, 22, page);
  _name->setObjectName("HeroName");
  // A fixed width makes a long name wrap inside the column where it would otherwise widen it and
  // push the slots aside.
  _name->setFixedWidth(COLUMN_W);
  left->addWidget(_name);
  _gold = line({}, UITokens::GOLD, UITokens::FONT_BODY + 2, page);
  _gold->setObjectName("HeroGold");
  _gold->setFixedWidth(COLUMN_W);
  left->addWidget(_gold);
  // A box of its own marks the place of the story lines, so refresh() can replace them without
  // disturbing the gold line above or the stretch below.
  _story_box = new QVBoxLayout;
  left->addLayout(_story_box);
  left->addStretch(1);
  body->addLayout(left);

  // Right: the summary, the slot rows and stock in a scrolling list, the detail line.
  auto* right = new QVBoxLayout;
  right->setSpacing(UITokens::SPACE_SM);
  _summary = line({}, UITokens::TEXT_SECONDARY, UITokens::FONT_BODY, page);
  _summary->setObjectName("SlotSummary");
  right->addWidget(_summary);
  // The glass shows through the list.
  auto* scroll = ClearScroll::make(page, "HeroPanelList");
  auto* list = new QWidget(scroll);
  list->setObjectName("HeroPanelListBody");
  auto* list_box = new QVBoxLayout(list);
  list_box->setContentsMargins(0, 0, UITokens::SPACE_SM, 0);
  list_box->setSpacing(UITokens::SPACE_MD);
  // The slot rows get their own box for the same reason: rows added on a later refresh still land
  // above the stock title.
  _rows_box = new QVBoxLayout;
  _rows_box->setSpacing(UITokens::SPACE_SM);
  list_box->addLayout(_rows_box);
  auto* stock_title = line(qs(_services.t("ui.campaign.hero.stock", "Rewards not worn")), UITokens::TEXT_PRIMARY,
                           UITokens::FONT_BODY + 2, list);
  stock_title->setObjectName("StockTitle");
  list_box->addWidget(stock_title);
  _stock = new QWidget(list);
  _stock->setObjectName("Stock");
  _stock_flow = new WrapFlowLayout(_stock, UITokens::SPACE_SM);
  list_box->addWidget(_stock);
  _stock_caption = line({}, UITokens::TEXT_SECONDARY, UITokens::FONT_BODY, list);
  _stock_caption->setObjectName("StockCaption");
  list_box->addWidget(_stock_caption);
  list_box->addStretch(1);
  scroll->setWidget(list);
  right->addWidget(scroll, 1);
  // The hint stands until a tile is first hovered; refresh() leaves this line alone, so it
  // outlasts a press or a change of hero.
  _detail = line(qs(_services.t("ui.campaign.hero.hint", "Press a reward to put it on or take it off.")),
                 UITokens::TEXT_SECONDARY, UITokens::FONT_BODY, page);
  _detail->setObjectName("HeroDetail");
  right->addWidget(_detail);
  body->addLayout(right, 1);
}

void CampaignHeroPanel::show_hero(const std::string& hero) {
  // The id is taken unchecked. One that has no tab leaves all tabs unchecked, and its own text
  // stands in for a missing name.
  _hero = hero;
  refresh();
}

// Null when the hero has no tab.
QPushButton* CampaignHeroPanel::tab(const std::string& hero) const {
  for (const auto& [id, button] : _tabs)
    if (id == hero) return button;
  return nullptr;
}

// Draws everything anew from the current state and compares nothing with what was shown. With a
// null state it shows no gold, zero story values, no worn rewards and no slots; with null rewards
// the slot totals are 0 as well.
void CampaignHeroPanel::refresh() {
  for (const auto& [id, button] : _tabs) button->setChecked(id == _hero);
  const CampaignState* state = _services.state;
  const CampaignRewards* rewards = _services.rewards;

  // The left column.
  refresh_portrait();
  _name->setText(qs(_services.t("ui.campaign.hero." + _hero, _hero)));
  const int64_t gold = state ? state->campaign_gold : 0;
  _gold->setText(qs(_services.t("ui.campaign.hero.gold", "Campaign gold: {amount}", Dict{{"amount", gold}})));
  // What was drawn goes at once, not at the next turn of the event loop.
  const auto drop = [](QWidget* w) {
    w->hide();
    // Losing its parent also takes the widget out of its box layout, so no stale entry keeps space
    // there, and out of the child searches that worn_tiles() and empty_slots() make.
    w->setParent(nullptr);
    // A plain delete would be wrong here: a press on a tile leads through on_tile() to this
    // refresh, so the dropped tile may be the one still sending its signal, with the reward id
    // held by that connection.
    w->deleteLater();
  };
  for (QLabel* old : _story_lines) drop(old);
  // The list holds bare pointers to widgets now waiting for deletion, so it must be emptied in the
  // same pass.
  _story_lines.clear();
  for (const StoryValue& v : story_values(_hero)) {
    const int64_t value = state ? story_value(*state, v.source) : 0;
    auto* label = line(qs(_services.t(v.key, std::string(v.key) + ": {value}", Dict{{"value", value}})),
                       UITokens::TEXT_PRIMARY, UITokens::FONT_BODY, _name->parentWidget());
    label->setObjectName("StoryValue");
    label->setFixedWidth(COLUMN_W);
    _story_box->addWidget(label);
    _story_lines.push_back(label);
  }

  // The slot summary and rows.
  QStringList parts;
  for (QWidget* row : _row_widgets) drop(row);
  _row_widgets.clear();
  for (const std::string& kind : CampaignRewards::SLOT_KINDS) {
    const std::vector<std::string> worn = state ? state->equipped_rewards(_hero, kind) : std::vector<std::string>{};
    const int total = rewards && state ? rewards->slot_count(kind, *state) : 0;
    const std::string kind_text = _services.t("ui.campaign.reward.kind." + kind, kind);
    parts << qs(_services.t("ui.campaign.hero.slots", "{kind}: {used} of {total}",
                            Dict{{"kind", kind_text}, {"used", int(worn.size())}, {"total", total}}));
    // Made without a parent; adding it to _rows_box below gives it the list body as parent.
    auto* row = new QWidget;
    row->setObjectName(qs("SlotRow_" + kind));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(UITokens::SPACE_SM);
    auto* caption = line(qs(kind_text), UITokens::GOLD, UITokens::FONT_BODY, row);
    // The same caption width in each row lines up the first tiles of all rows.
    caption->setFixedWidth(CAPTION_W);
    h->addWidget(caption);
    for (const std::string& id : worn) h->addWidget(make_tile(id, TileState::Worn, row));
    // Fills the row up to its slot count: with 3 slots and 1 reward worn, i runs over 1 and 2 and
    // two empty boxes follow the tile. When the worn rewards reach or exceed the total, none is
    // added.
    for (int i = int(worn.size()); i < total; ++i) h->addWidget(make_empty_slot(row));
    h->addStretch(1);
    _rows_box->addWidget(row);
    _row_widgets.push_back(row);
  }
  _summary->setText(parts.join(QStringLiteral(" · ")));

  // The stock: owned and not worn, in the order owned.
  while (QLayoutItem* item = _stock_flow->takeAt(0)) {
    if (QWidget* w = item->widget()) drop(w);
    delete item;
  }
  // A null state gives an empty list, so the loop below, which uses state without a test, does not
  // run.
  const std::vector<std::string> owned = state ? state->owned_rewards(_hero) : std::vector<std::string>{};
  int shown = 0;
  for (const std::string& id : owned) {
    if (state->is_equipped(_hero, id)) continue;
    const std::string kind = rewards ? rewards->kind_of(id) : "";
    const int used = int(state->equipped_rewards(_hero, kind).size());
    const int total = rewards ? rewards->slot_count(kind, *state) : 0;
    // Full is judged by the reward's own kind: with 2 slots of that kind and 2 worn it is Full,
    // with 1 worn it is Stock. Without a rewards catalogue the total is 0, so every tile here
    // counts as Full.
    _stock_flow->addWidget(make_tile(id, used >= total ? TileState::Full : TileState::Stock, _stock));
    ++shown;
  }
  _stock->setVisible(shown > 0);
  _stock_caption->setVisible(shown == 0);
  if (shown == 0)
    _stock_caption->setText(qs(owned.empty() ? _services.t("ui.campaign.hero.empty", "No rewards yet.")
                                             : _services.t("ui.campaign.hero.all_worn", "No rewards yet.")));
}

// Makes the button for one reward; worn and stock tiles differ only in name, colours and opacity.
// The press handler is the same for all, since on_tile() looks up in the state what a press means.
QPushButton* CampaignHeroPanel::make_tile(const std::string& reward_id, TileState state, QWidget* parent) {
  auto* tile = new QPushButton(parent);
  // worn_tiles() searches by this name. Stock and Full share the other one and are told apart by
  // the "full" property.
  tile->setObjectName(state == TileState::Worn ? "WornTile" : "StockTile");
  tile->setProperty("reward_id", qs(reward_id));
  tile->setProperty("full", state == TileState::Full);
  tile->setFixedSize(TILE_W, TILE_H);
  const std::string name = _services.rewards ? _services.rewards->name_of(reward_id, _services.i18n) : reward_id;
  const std::string desc = _services.rewards ? _services.rewards->description_of(reward_id, _services.i18n) : "";
  tile->setToolTip(qs(name) + "\n" + qs(desc));
  const QColor rim = state == TileState::Worn ? UITokens::GOLD
                     : state == TileState::Full ? QColor(255, 255, 255, 40)
                                                : QColor(255, 255, 255, 110);
  const QString glow = state == TileState::Worn ? "background: rgba(231,182,92,40);" : "background: rgba(20,18,24,200);";
  // The arg() calls fill the lowest numbers left, in order: the background, the rim's width, then
  // the rim's colour and its hover colour.
  tile->setStyleSheet(QString("QPushButton { %1 border: %2px solid %3; border-radius: 10px; }"
                              "QPushButton:hover { border-color: %4; }")
                          .arg(glow)
                          .arg(state == TileState::Worn ? 2 : 1)
                          .arg(css(rim), css(UITokens::GOLD_HOVER)));
  auto* face = new QVBoxLayout(tile);
  face->setContentsMargins(6, 8, 6, 6);
  face->setSpacing(4);
  // With no picture the tile holds the name alone, which then gets the whole face.
  const QImage icon = reward_icon(_services, reward_id);
  if (!icon.isNull()) {
    auto* pic = new QLabel(tile);
    pic->setObjectName("TileIcon");
    pic->setPixmap(QPixmap::fromImage(icon).scaled(ICON_W, ICON_W, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pic->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The picture lets the pointer through to the button beneath, so hover and press work over it
    // as well; the name label below needs the same.
    pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addWidget(pic, 0, Qt::AlignHCenter);
  }
  auto* label = line(qs(name), UITokens::TEXT_PRIMARY, UITokens::FONT_CAPTION + 1, tile);
  label->setObjectName("TileName");
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  face->addWidget(label, 1);
  if (state == TileState::Full) {
    // The effect dims the button together with its picture and name. The tile stays enabled, so a
    // press still reaches on_tile(), where the refusal is explained by a warning.
    auto* dim = new QGraphicsOpacityEffect(tile);
    dim->setOpacity(FULL_OPACITY);
    tile->setGraphicsEffect(dim);
  }
  // Kept as an int and cast back to TileState in eventFilter(); the two places must agree on the
  // property's name and type.
  tile->setProperty("tile_state", int(state));
  tile->installEventFilter(this);
  // The id is captured by copy, because reward_id refers into a list local to refresh() that is
  // gone by the time of a press.
  connect(tile, &QPushButton::clicked, this, [this, reward_id] { on_tile(reward_id); });
  return tile;
}

// As large as a tile, so the row keeps its size when a reward is put on or taken off. The object
// name is what empty_slots() counts.
QWidget* CampaignHeroPanel::make_empty_slot(QWidget* parent) {
  auto* box = new QLabel(qs(_services.t("ui.campaign.hero.empty_slot", "Empty")), parent);
  box->setObjectName("EmptySlot");
  box->setFixedSize(TILE_W, TILE_H);
  box->setAlignment(Qt::AlignCenter);
  box->setWordWrap(true);
  box->setStyleSheet(QString("color: %1; border: 1px dashed rgba(255,255,255,50); border-radius: 10px;"
                             " background: transparent;")
                         .arg(css(UITokens::TEXT_SECONDARY)));
  return box;
}

// The state comes from the tile as it was built. It matches the campaign state because refresh()
// makes new tiles after each press.
void CampaignHeroPanel::on_hover(const std::string& reward_id, TileState state) {
  const std::string name = _services.rewards ? _services.rewards->name_of(reward_id, _services.i18n) : reward_id;
  const std::string desc = _services.rewards ? _services.rewards->description_of(reward_id, _services.i18n) : "";
  const std::string action = state == TileState::Worn   ? _services.t("ui.campaign.hero.take_off", "Press to take it off.")
                             : state == TileState::Full ? _services.t("ui.campaign.hero.full_hint", "Its slots are full.")
                                                        : _services.t("ui.campaign.hero.put_on", "Press to put it on.");
  _detail->setText(qs(name) + QString::fromUtf8(" — ") + qs(desc) + "\n" + qs(action));
}

void CampaignHeroPanel::on_tile(const std::string& reward_id) {
  CampaignState* state = _services.state;
  if (!state) return;
  // Asks the state and not the tile, so one handler both puts on and takes off.
  if (state->is_equipped(_hero, reward_id)) {
    state->unequip_reward(_hero, reward_id);
  } else if (!state->equip_reward(_hero, reward_id) && _services.notices) {
    // The equip call stands first in the condition above. With the two tests swapped, a panel
    // without notices would never try to put a reward on.
    _services.notices->show_warning(qs(_services.t("ui.campaign.hero.full", "Slots are full")), 2.0);
  }
  refresh();
}

// Finds the row and its tiles by object name, so the names set in refresh() and make_tile() must
// change together with this. An unknown kind gives an empty list.
std::vector<QPushButton*> CampaignHeroPanel::worn_tiles(const std::string& kind) const {
  std::vector<QPushButton*> out;
  for (QWidget* row : _row_widgets)
    if (row->objectName() == qs("SlotRow_" + kind))
      for (QPushButton* b : row->findChildren<QPushButton*>("WornTile"))
        out.push_back(b);
  return out;
}

std::vector<QPushButton*> CampaignHeroPanel::stock_tiles() const {
  std::vector<QPushButton*> out;
  // Goes through the layout and not the child list, so the tiles come in the order shown.
  for (int i = 0; i < _stock_flow->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(_stock_flow->itemAt(i)->widget())) out.push_back(b);
  return out;
}

// Counts the boxes actually drawn, and gives 0 for a kind that has no row.
int CampaignHeroPanel::empty_slots(const std::string& kind) const {
  for (QWidget* row : _row_widgets)
    if (row->objectName() == qs("SlotRow_" + kind)) return int(row->findChildren<QLabel*>("EmptySlot").size());
  return 0;
}
