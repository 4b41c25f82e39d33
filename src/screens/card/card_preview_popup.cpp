/*
 * Covers the root widget with an enlarged view of one card and fades it in and out. A show creates
 * the widgets on first use, writes the record into them, schedules the sizing for the next clock
 * tick, sets hover or sticky input and starts the fade. Sizing is a separate pass because wrapped
 * texts decide how much room is left for the art and the lore box. The current card id is cleared
 * as soon as hiding begins, while the widget itself stays visible until the fade ends. A
 * generation counter drops sizing passes that a newer show has overtaken.
 */
#include "screens/card/card_preview_popup.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QApplication>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/data/ability_data.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "screens/card/ability_icon_bar.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_text.h"
#include "screens/card/card_ui.h"
#include "screens/card/elemental_sigils.h"
#include "screens/card/squad_bar.h"
#include "screens/card/status_icon.h"
#include "screens/theme/tween.h"
#include "screens/theme/ui_tokens.h"
#include "services/app/content_scope.h"
#include "services/app/display_settings.h"
#include "services/app/frame_clock.h"
#include "services/app/ui_settings.h"
#include "screens/theme/clear_scroll.h"

// The card image with its rounded corners and the tier rim of the card face.
class PreviewArt : public QWidget {
 public:
  explicit PreviewArt(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  ArtTexture art;
  int tier = 0;

  // The radius scales with the art's width and is held between 5 and 18 px, so small and large art
  // both keep visible corners.
  double corner() const {
    return std::clamp(width() / CardUI::FACE_EM_DIVISOR * CardUI::CORNER_EM, 5.0, 18.0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (width() < 8 || height() < 8) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rim is stroked centred on this outline, so half its width falls outside it; the inset
    // leaves room for that half.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(r, corner(), corner());
    // This dark ground is what remains visible when there is no art, only a placeholder, or an
    // image with transparent parts.
    p.fillPath(clip, QColor(24, 20, 26));
    if (art && !art->placeholder && !art->image.isNull()) {
      // The clip must end before the rim is drawn, or the outer half of the stroke would be cut
      // off.
      p.save();
      p.setClipPath(clip);
      // The texture covers the box, keeping its aspect.
      const QSizeF img = art->image.size();
      // The larger ratio wins, so no gap remains. A 400 x 400 image in a 200 x 300 box gives 0.5
      // and 0.75; at 0.75 it is drawn 300 x 300 and the clip cuts 50 px from the left and right.
      const double scale = std::max(r.width() / img.width(), r.height() / img.height());
      const QSizeF drawn(img.width() * scale, img.height() * scale);
      p.drawImage(QRectF(r.center().x() - drawn.width() / 2, r.center().y() - drawn.height() / 2, drawn.width(),
                         drawn.height()),
                  art->image);
      p.restore();
    }
    // The clamp keeps the index inside 0 to 6, so an out-of-range tier takes the nearest rim.
    const CardUI::TierRim& rim = CardUI::TIER_RIMS[std::clamp(tier, 0, 6)];
    const double rim_w = std::clamp(width() * 0.007, 1.5, 3.0);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, rim.a);
    g.setColorAt(1, rim.b);
    p.setPen(QPen(QBrush(g), rim_w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
  }
};

namespace {

// The label always parses its text as HTML, so plain strings such as names must go through
// toHtmlEscaped before setText. A null parent is fine for a label that is put into a layout or
// scroll area afterwards.
QLabel* rich_label(QWidget* parent, int px, const QColor& colour, bool wrap = true) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(wrap);
  QFont f = l->font();
  f.setPixelSize(px);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  return l;
}

QScrollArea* scroll_area(QWidget* parent, QWidget* content) {
  auto* area = ClearScroll::make(parent);
  ClearScroll::hold(area, content);
  return area;
}

// The main panel: strong glass tint, 1 px gold rim, radius 12, a drop shadow.
class PreviewPanel : public QWidget {
 public:
  explicit PreviewPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    // Translucent layers are stacked from the largest inwards, so the shadow grows darker towards
    // the panel edge. The extra 3 shifts them down, which makes the light seem to come from above.
    for (int i = 6; i > 0; --i) {
      QColor s = UITokens::SHADOW;
      s.setAlphaF(0.08f);
      p.setPen(Qt::NoPen);
      p.setBrush(s);
      p.drawRoundedRect(r.adjusted(-i, -i + 3, i, i + 3), 12 + i, 12 + i);
    }
    p.setBrush(UITokens::GLASS_TINT_STRONG);
    p.setPen(QPen(UITokens::GOLD_RIM, 1));
    p.drawRoundedRect(r, 12, 12);
  }
};

}  // namespace

// Without a clock the popup still works: the fades jump to their end state and the sizing runs
// from a zero timer. The filter on the root follows its resizes; the one on the application sees
// presses meant for other widgets.
CardPreviewPopup::CardPreviewPopup(QWidget* root, FrameClock* clock)
    : QWidget(root), _root(root), _clock(clock ? clock : FrameClock::of(root)) {
  setObjectName(NODE_NAME);
  setFocusPolicy(Qt::StrongFocus);
  hide();
  if (root) {
    setGeometry(root->rect());
    root->installEventFilter(this);
  }
  // A popup that is not held open closes on the first press anywhere.
  if (qApp) qApp->installEventFilter(this);
}

QWidget* CardPreviewPopup::card_image() const { return _image; }
QWidget* CardPreviewPopup::lore_box() const { return _lore_scroll; }

void CardPreviewPopup::build() {
  // The widgets are created once and then reused. Until the first show _panel is null, which is
  // why methods that can run earlier test it.
  if (_panel) return;
  _panel = new PreviewPanel(this);
  _panel->setObjectName("PreviewPanel");
  _panel->setMinimumSize(PANEL_MIN_W, PANEL_MIN_H);
  auto* row = new QHBoxLayout(_panel);
  row->setContentsMargins(24, 24, 24, 24);  // 18 inside the 6 px shadow
  row->setSpacing(22);

  _left = new QWidget(_panel);
  auto* left = new QVBoxLayout(_left);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(10);
  _title = rich_label(_left, 24, UITokens::GOLD);
  _title->setObjectName("PreviewTitle");
  _title->setAlignment(Qt::AlignCenter);
  _title->setMinimumWidth(LORE_MAX_WIDTH);
  left->addWidget(_title);

  _faction_row = new QWidget(_left);
  auto* frow = new QHBoxLayout(_faction_row);
  frow->setContentsMargins(0, 0, 0, 0);
  frow->setSpacing(8);
  frow->addStretch();
  _faction_emblem = new QLabel(_faction_row);
  _faction_emblem->setFixedSize(36, 36);
  _faction_emblem->hide();
  frow->addWidget(_faction_emblem);
  _faction_name = rich_label(_faction_row, 18, UITokens::TEXT_PRIMARY, false);
  frow->addWidget(_faction_name);
  frow->addStretch();
  left->addWidget(_faction_row);

  _elements_box = new QWidget(_left);
  auto* ebox = new QVBoxLayout(_elements_box);
  ebox->setContentsMargins(0, 0, 0, 0);
  _elements_caption = rich_label(_elements_box, 12, UITokens::TEXT_SECONDARY);
  _elements_caption->setAlignment(Qt::AlignCenter);
  ebox->addWidget(_elements_caption);
  left->addWidget(_elements_box);

  _image = new PreviewArt(_left);
  _image->setObjectName("PreviewArt");
  _image->setFixedSize(CARD_IMAGE_W, CARD_IMAGE_H);
  left->addWidget(_image, 0, Qt::AlignHCenter);
  _squad = new SquadBar(_left);
  _squad->setMinimumWidth(CARD_IMAGE_W);
  left->addWidget(_squad, 0, Qt::AlignHCenter);
  _squad_caption = rich_label(_left, 15, QColor(235, 120, 110));
  _squad_caption->setAlignment(Qt::AlignCenter);
  left->addWidget(_squad_caption);

  _stats = new QWidget(_left);
  _stats->setObjectName("PreviewStats");
  auto* srow = new QGridLayout(_stats);
  srow->setContentsMargins(0, 0, 0, 0);
  srow->setHorizontalSpacing(14);
  srow->setVerticalSpacing(4);
  // The labels are created here but enter the grid only through arrange_stats below, so the loop
  // has to come first.
  for (QLabel** slot : {&_tier, &_cost, &_attack, &_health}) *slot = rich_label(_stats, 15, UITokens::TEXT_PRIMARY, false);
  _tier->setObjectName("PreviewTier");
  _cost->setObjectName("PreviewCost");
  _attack->setObjectName("PreviewAttack");
  _health->setObjectName("PreviewHealth");
  arrange_stats(false);
  left->addWidget(_stats, 0, Qt::AlignHCenter);
  left->addStretch();
  row->addWidget(_left);

  _right = new QWidget(_panel);
  auto* right = new QVBoxLayout(_right);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(10);
  auto* header = new QHBoxLayout;
  _section_title = rich_label(_right, 22, UITokens::GOLD, false);
  header->addWidget(_section_title, 1);
  _close = new QPushButton(_right);
  _close->setObjectName("PreviewClose");
  _close->setMinimumSize(80, 40);
  connect(_close, &QPushButton::clicked, this, &CardPreviewPopup::hide_preview);
  header->addWidget(_close);
  right->addLayout(header);

  _rules_holder = new QWidget;
  _rules_layout = new QVBoxLayout(_rules_holder);
  _rules_layout->setContentsMargins(0, 0, 8, 0);
  _rules_layout->setSpacing(8);
  _rules_scroll = scroll_area(_right, _rules_holder);
  _rules_scroll->setObjectName("PreviewRules");
  _rules_scroll->setMinimumSize(280, 160);
  right->addWidget(_rules_scroll, 1);

  _lore = rich_label(nullptr, 14, UITokens::TEXT_SECONDARY);
  _lore->setMinimumWidth(288);
  _lore->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  _lore_scroll = scroll_area(_right, _lore);
  _lore_scroll->setObjectName("PreviewLore");
  _lore_scroll->setMinimumWidth(LORE_MAX_WIDTH);
  _lore_scroll->setFixedHeight(LORE_BOX_HEIGHT);
  right->addWidget(_lore_scroll);
  row->addWidget(_right, 1);

  // play_show, play_hide and finish_hide cast the panel's graphics effect to this type without a
  // check, so it must stay a QGraphicsOpacityEffect.
  _panel->setGraphicsEffect(new QGraphicsOpacityEffect(_panel));
}

void CardPreviewPopup::show_preview(const Dict& record, bool p_sticky) {
  build();
  const std::string id = text::trim(dict_str(record, "id", ""));
  // A record without an id changes nothing: a preview already on screen stays as it is.
  if (id.empty()) return;
  // Repeated calls while hovering must not restart the fade. As only id and mode are compared, new
  // live values for the same card are not taken up until _card_id has been cleared, which
  // on_language_changed uses to force a refill.
  if (id == _card_id && shown() && _sticky == p_sticky) return;
  _sticky = p_sticky;
  _card_id = id;
  // Cleared before the new fade starts, so the end of an earlier fade-out cannot hide the card now
  // being shown.
  _hiding = false;
  // The texts must be in place before start_fit, because the fit measures them.
  fill(record);
  start_fit();
  apply_input_mode();
  play_show();
}

// The owner's own context takes precedence and the window's catalogues fill only its null
// pointers. The match flag, tally and hints have no such fallback.
CardPreviewContent::Context CardPreviewPopup::content_context() const {
  CardPreviewContent::Context context = links.context;
  const ContentRefs window = ContentScope::of(this);
  if (!context.i18n) context.i18n = window.i18n;
  if (!context.factions) context.factions = window.factions;
  if (!context.cards) context.cards = window.cards;
  return context;
}

void CardPreviewPopup::fill(const Dict& record) {
  // The copy is kept because fill_rules reads the record again for the rules lines and their
  // ability chips.
  _record = record;
  const PreviewLeft left = CardPreviewContent::left_column(record, content_context());
  _title->setText(left.title.toHtmlEscaped());
  _faction_row->setVisible(!left.faction_name.isEmpty());
  _faction_name->setText(left.faction_name.toHtmlEscaped());
  if (!left.faction_id.empty()) {
    QColor c = QColor(200, 200, 200);
    if (const FactionDatabase* db = ContentScope::of(this).factions) {
      const Dict f = db->get_faction(left.faction_id);
      if (f.contains("color") && f["color"].is_string()) c = QColor(QString::fromStdString(f["color"].get<std::string>()));
    }
    QPalette pal = _faction_name->palette();
    // The colour is lifted by a quarter to read on the dark panel: the default grey 200 becomes
    // 250. A colour string that Qt cannot parse gives plain grey 200.
    pal.setColor(QPalette::WindowText, c.isValid() ? c.lighter(125) : QColor(200, 200, 200));
    _faction_name->setPalette(pal);
  }

  const std::string id = text::trim(dict_str(record, "id", ""));
  // Deleted at once, not with deleteLater, so the old row has left the layout before the new one
  // is inserted and measured.
  delete _sigils;
  _sigils = nullptr;
  const QString elements = ElementalSigils::names_text(id, ContentScope::of(this).i18n);
  _elements_box->setVisible(!elements.isEmpty());
  if (!elements.isEmpty()) {
    _sigils = ElementalSigils::make_row(id, true, _elements_box);
    static_cast<QVBoxLayout*>(_elements_box->layout())->insertWidget(0, _sigils, 0, Qt::AlignHCenter);
    _sigils->show();  // at once, not deferred by the layout, so the fit counts its height
    _elements_caption->setText(elements.toHtmlEscaped());
  }

  ArtManager* arts = ArtManager::of(this);
  _image->art = arts ? arts->peek_card_art(id) : ArtManager::make_placeholder();
  _image->tier = left.finish_tier;
  _finish_tier = left.finish_tier;
  _image->update();
  _tier->setVisible(left.show_tier);
  _tier->setText(left.tier_text.toHtmlEscaped());
  _cost->setText(left.cost_text);
  _attack->setText(left.attack_text);
  _health->setText(left.health_text);

  // A single card at full health needs no bar. It appears for a stack of two or more, or for a
  // live card that is wounded, such as one at 3 of 5 health.
  const bool squad = left.stack_count >= 2 || (left.live && left.health < left.max_health);
  _squad->setup(left.stack_count, left.health, left.max_health, left.live);
  _squad->setVisible(squad);
  _squad_caption->setVisible(!left.squad_caption.isEmpty());
  _squad_caption->setText(left.squad_caption.toHtmlEscaped());

  QFont lf = _lore->font();
  lf.setPixelSize(left.lore_px);
  lf.setItalic(true);
  _lore->setFont(lf);
  _lore->setText("<i>" + left.lore.toHtmlEscaped() + "</i>");
  // The scroll area is reused, so without this a new card's lore could open where the previous one
  // was scrolled to.
  _lore_scroll->verticalScrollBar()->setValue(0);

  _close->setText(card_t(this, "ui.common.close", "Close"));
  fill_rules();
}

bool CardPreviewPopup::simplified() const { return DisplaySettings::vfx_simplified_for(this); }

void CardPreviewPopup::fill_rules() {
  _section_title->setText(card_t(this, "ui.card_preview.abilities", "Abilities").toHtmlEscaped());
  // Taking the items out empties the layout at once, so old rows no longer count in the fit
  // although deleteLater frees them afterwards. The trailing stretch has no widget, and only its
  // item is deleted.
  while (QLayoutItem* item = _rules_layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  _lines = CardPreviewContent::rules_lines(_record, content_context());
  UISettings* settings = ContentScope::of(this).ui_settings;
  const bool preview_chips = settings ? settings->card_preview_ability_chips() : UISettings::DEFAULT_PREVIEW;
  for (const PreviewLine& line : _lines) {
    const bool gloss = line.kind == PreviewLine::GLOSSARY;
    const QColor colour = line.kind == PreviewLine::SECTION ? UITokens::GOLD
                          : gloss                          ? UITokens::TEXT_SECONDARY
                                                           : UITokens::TEXT_PRIMARY;
    QLabel* text = rich_label(nullptr, line.kind == PreviewLine::SECTION ? 16 : gloss ? GLOSSARY_FONT_PX : RULES_FONT_PX,
                              colour);
    text->setText(line.html);
    text->setMinimumWidth(line.badge_key.empty() ? 220 : 140);
    text->setObjectName("PreviewLine");
    auto* rowbox = new QWidget;
    QWidget* icon = nullptr;
    // A status badge takes precedence over an ability chip; a line never gets both.
    if (!line.badge_key.empty()) {
      auto* badge = new StatusIcon(rowbox);
      badge->setFixedSize(24, 24);
      badge->setup(line.badge_key, line.badge_granted, line.badge_active, line.badge_count, QString());
      icon = badge;
    } else if (line.ability_index >= 0 && preview_chips) {
      const Dict& abilities = _record.contains("abilities") ? _record["abilities"] : Dict::array();
      // An index beyond the record's abilities, or an entry that is not an object, leaves icon
      // null and the line is shown as text alone.
      if (abilities.is_array() && size_t(line.ability_index) < abilities.size() &&
          abilities[size_t(line.ability_index)].is_object()) {
        const AbilityData ability = AbilityData::from_dictionary(abilities[size_t(line.ability_index)]);
        rowbox->setParent(_rules_holder);  // the chip finds the asset table through its parents
        icon = AbilityIconBar::make_inline_chip(&ability, INLINE_CHIP_GLYPH_PX, rowbox);
      }
    }
    // The text label has not been moved into rowbox at this point, so deleting the box leaves the
    // label intact for the layout.
    if (!icon) {
      delete rowbox;
      _rules_layout->addWidget(text);
      continue;
    }
    text->setMinimumWidth(140);
    auto* row = new QHBoxLayout(rowbox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    text->setParent(rowbox);
    row->addWidget(text, 1);
    _rules_layout->addWidget(rowbox);
  }
  // The stretch takes up spare height, so a short list stays at the top instead of spreading out.
  _rules_layout->addStretch();
}

void CardPreviewPopup::start_fit() {
  _image->setFixedSize(CARD_IMAGE_W, CARD_IMAGE_H);
  _lore_scroll->setFixedHeight(LORE_BOX_HEIGHT);
  // A newer show raises the number, and hiding clears _card_id; either one makes a fit still
  // waiting for its tick return without effect.
  const int generation = ++_fit_generation;
  const std::string id = _card_id;
  QPointer<CardPreviewPopup> self(this);
  auto run = [self, generation, id] {
    if (!self || self->_fit_generation != generation || self->_card_id != id || !self->_panel) return;
    self->fit_now();
  };
  if (_clock) {
    // One frame later the layout knows its sizes.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(_clock, &FrameClock::ticked, this, [conn, run](double) {
      QObject::disconnect(*conn);
      run();
    });
  } else {
    QTimer::singleShot(0, this, run);
  }
  // A first placement with the nominal sizes, so the panel is already centred for the frames
  // before the fit runs.
  center_panel();
}

void CardPreviewPopup::arrange_stats(bool two_rows) {
  // The count test lets the first call from build through, when the grid is still empty.
  if (two_rows == _stats_two_rows && _stats->layout()->count() == 4) return;
  auto* grid = static_cast<QGridLayout*>(_stats->layout());
  QLabel* const order[] = {_tier, _cost, _attack, _health};
  for (int i = 0; i < 4; ++i) {
    QLabel* label = order[i];
    grid->removeWidget(label);
    // In two rows the index splits by 2: tier and cost on top, attack and health below. For
    // attack, i = 2 gives row 1, column 0.
    grid->addWidget(label, two_rows ? i / 2 : 0, two_rows ? i % 2 : i, Qt::AlignCenter);
  }
  _stats_two_rows = two_rows;
}

void CardPreviewPopup::fit_now() {
  if (!_panel) return;
  // The measuring starts from the nominal sizes again. beside_art below subtracts CARD_IMAGE_H,
  // which is right only while the image has exactly that height.
  _image->setFixedSize(CARD_IMAGE_W, CARD_IMAGE_H);
  _lore_scroll->setFixedHeight(LORE_BOX_HEIGHT);
  const QMargins m = _panel->layout()->contentsMargins();
  // The four stat callouts stand in two rows when one row is wider than the
  // room the left column has beside the rules.
  const int left_room = width() - 8 - m.left() - m.right() - _panel->layout()->spacing() -
                        _right->minimumSizeHint().width();
  int one_row = 3 * static_cast<QGridLayout*>(_stats->layout())->horizontalSpacing();
  // isHidden tests the label's own flag. isVisible would be false for all four while the popup
  // itself is not shown, and their widths would be missed.
  for (QLabel* callout : {_tier, _cost, _attack, _health})
    if (!callout->isHidden()) one_row += callout->sizeHint().width();
  // Decided before the heights are measured, since a second row makes the left column taller.
  arrange_stats(one_row > left_room);
  relayout();
  const int room = height() - 24;
  const int frame = m.top() + m.bottom();
  const int beside_art = _left->minimumSizeHint().height() - CARD_IMAGE_H;
  // On a narrow screen the width decides: the art may not push the left
  // column under the rules column, which keeps its own minimum width.
  const int art_h_by_w = int(std::floor(left_room * double(CARD_IMAGE_H) / CARD_IMAGE_W));
  // For a height of 720 and 200 px of other content in the column, 720 - 24 - 48 - 200 leaves 448
  // px for the art. The lower bound wins even when it does not fit.
  int art_h = std::clamp(std::min(room - frame - beside_art, art_h_by_w), CARD_IMAGE_MIN_H, CARD_IMAGE_MAX_H);
  auto set_art = [this](int h) {
    _image->setFixedSize(int(std::lround(CARD_IMAGE_W * h / double(CARD_IMAGE_H))), h);
    _squad->setMinimumWidth(std::max(CARD_IMAGE_W, _image->width()));
  };
  set_art(art_h);
  // Lines that wrap at the column's final width (a long title, the element
  // names) can still make the left column taller than the screen: the art gives way.
  const int need = panel_height_for(std::min(_panel->sizeHint().width(), width() - 8));
  // room + 16 equals height() - 8, the same limit center_panel applies. At a height of 720 the
  // limit is 712, so a panel needing 740 takes 28 px from the art, down to its minimum.
  if (need > room + 16 && art_h > CARD_IMAGE_MIN_H) {
    art_h = std::max(CARD_IMAGE_MIN_H, art_h - (need - room - 16));
    set_art(art_h);
  }
  // The right column gives way through the lore box alone, which shrinks by the overflow but not
  // below LORE_BOX_MIN; the rules list scrolls within what it has.
  const int over = frame + _right->minimumSizeHint().height() - room;
  if (over > 0) _lore_scroll->setFixedHeight(std::max(LORE_BOX_MIN, LORE_BOX_HEIGHT - over));
  _image->update();
  center_panel();
  // Lines the layout shows a turn later count once more, when they do.
  QPointer<CardPreviewPopup> self(this);
  const int generation = _fit_generation;
  QTimer::singleShot(0, this, [self, generation] {
    if (self && self->_fit_generation == generation && self->isVisible()) self->center_panel();
  });
}

void CardPreviewPopup::relayout() {
  // Each column's layout, and the panel's cached size of each column.
  for (QWidget* w : {_elements_box, _stats, _left, _right, _rules_holder}) {
    w->layout()->invalidate();
    w->updateGeometry();
  }
  _panel->layout()->invalidate();
  // Activating lays the panel out immediately, so size hints read after this call reflect the
  // latest texts and fixed sizes.
  _panel->layout()->activate();
}

int CardPreviewPopup::panel_height_for(int panel_width) {
  // Sizes changed by the fill and the fit count at once, not only when the
  // posted layout requests come round.
  relayout();
  int h = std::max({_panel->sizeHint().height(), _panel->minimumSizeHint().height(), int(PANEL_MIN_H)});
  // Wrapped lines need the height they take at the width the panel gets.
  if (_panel->layout()->hasHeightForWidth()) h = std::max(h, _panel->layout()->totalHeightForWidth(panel_width));
  return h;
}

void CardPreviewPopup::center_panel() {
  if (!_panel) return;
  relayout();
  QSize want = _panel->sizeHint().expandedTo(_panel->minimumSizeHint()).expandedTo(QSize(PANEL_MIN_W, PANEL_MIN_H));
  want.setWidth(std::min(want.width(), width() - 8));
  // The width has to be settled first, because wrapped lines make the height depend on it.
  want.setHeight(panel_height_for(want.width()));
  want = want.boundedTo(size() - QSize(8, 8));
  _panel->resize(want);
  // A 900 x 600 panel in a 1280 x 720 window lands at (190, 60).
  _panel->move((width() - want.width()) / 2, (height() - want.height()) / 2);
}

void CardPreviewPopup::apply_input_mode() {
  if (!_panel) return;
  // In hover mode the overlay lets the mouse through, so the widget beneath keeps its hover
  // although the popup covers it. Sticky mode takes the mouse, and also the focus that Escape
  // needs.
  setAttribute(Qt::WA_TransparentForMouseEvents, !_sticky);
  _close->setVisible(_sticky);
  _close->setMinimumSize(80, 40);
  _close->setText(card_t(this, "ui.common.close", "Close"));
  if (_sticky) setFocus(Qt::PopupFocusReason);
}

void CardPreviewPopup::hide_preview() {
  if (!isVisible() && _card_id.empty()) return;
  // Id and mode are reset before the fade, so the popup stops taking the mouse at once and not
  // only when it has faded out.
  _card_id.clear();
  _sticky = false;
  apply_input_mode();
  play_hide();
}

// Closes without a fade, for a popup that is a direct child of root under NODE_NAME; when there is
// none, nothing happens.
void CardPreviewPopup::close_now(QWidget* root) {
  if (!root) return;
  auto* popup = root->findChild<CardPreviewPopup*>(NODE_NAME, Qt::FindDirectChildrenOnly);
  if (!popup) return;
  popup->_card_id.clear();
  popup->_sticky = false;
  if (popup->_fade) popup->_fade->kill();
  popup->finish_hide();
}

void CardPreviewPopup::on_language_changed() {
  if (!_panel) return;
  _section_title->setText(card_t(this, "ui.card_preview.abilities", "Abilities").toHtmlEscaped());
  if (!shown() || _card_id.empty()) return;
  const CardDatabase* db = ContentScope::of(this).cards;
  CardPtr card = db ? db->get_card(_card_id) : nullptr;
  if (!card) return;
  // A plain show of the catalogue card; the sticky mode is kept.
  const bool sticky = _sticky;
  // With the id still set, show_preview would take this for a repeated call and keep the old
  // texts.
  _card_id.clear();
  show_preview(CardPreviewContent::card_to_dictionary(*card, -1, -1, content_context().i18n), sticky);
}

void CardPreviewPopup::play_show() {
  if (_fade) _fade->kill();
  // Takes the root's present size before showing.
  if (_root) setGeometry(_root->rect());
  show();
  raise();
  auto* effect = static_cast<QGraphicsOpacityEffect*>(_panel->graphicsEffect());
  // Simplified effects or a missing clock go straight to the end values, because no tween would
  // move them there.
  if (simplified() || !_clock) {
    _backdrop = 1.0;
    _panel_opacity = 1.0;
    effect->setOpacity(1.0);
    update();
    return;
  }
  _backdrop = 0.0;
  _panel_opacity = 0.0;
  effect->setOpacity(0.0);
  auto* tween = new Tween(this, _clock);
  tween->track([this] { return _backdrop; },
               [this](double v) {
                 _backdrop = v;
                 update();
               },
               1.0, FADE_SEC);
  tween->track([this] { return _panel_opacity; },
               [this, effect](double v) {
                 _panel_opacity = v;
                 effect->setOpacity(v);
               },
               1.0, FADE_SEC, Tween::Ease::CubicOut);
  _fade = tween;
  tween->start();
}

void CardPreviewPopup::play_hide() {
  if (_fade) _fade->kill();
  if (!isVisible()) {
    _backdrop = 0.0;
    return;
  }
  // Marks the fade-out as current. The finished handler below hides the popup only while this
  // still holds, so a show in the meantime wins.
  _hiding = true;
  if (simplified() || !_clock) {
    finish_hide();
    return;
  }
  auto* effect = static_cast<QGraphicsOpacityEffect*>(_panel->graphicsEffect());
  auto* tween = new Tween(this, _clock);
  // Unlike play_show, nothing is reset first, so closing in the middle of a fade-in continues from
  // the opacity reached instead of jumping.
  tween->track([this] { return _backdrop; },
               [this](double v) {
                 _backdrop = v;
                 update();
               },
               0.0, FADE_SEC);
  tween->track([this] { return _panel_opacity; },
               [this, effect](double v) {
                 _panel_opacity = v;
                 effect->setOpacity(v);
               },
               0.0, 0.16, Tween::Ease::QuadIn);
  QPointer<CardPreviewPopup> self(this);
  connect(tween, &Tween::finished, this, [self] {
    if (self && self->_hiding) self->finish_hide();
  });
  _fade = tween;
  tween->start();
}

// The common end of a faded, simplified or immediate close. The panel's opacity returns to 1 only
// after hide, so it does not flash up.
void CardPreviewPopup::finish_hide() {
  _hiding = false;
  hide();
  _backdrop = 0.0;
  _panel_opacity = 1.0;
  if (_panel) static_cast<QGraphicsOpacityEffect*>(_panel->graphicsEffect())->setOpacity(1.0);
}

void CardPreviewPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor dim(5, 4, 6);
  // A full backdrop darkens the window to 72 percent, and one halfway through its fade to 36.
  dim.setAlphaF(float(0.72 * _backdrop));
  p.fillRect(rect(), dim);
}

void CardPreviewPopup::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden popup skips the work, as the next show schedules its own fit.
  if (isVisible()) fit_now();
}

void CardPreviewPopup::mousePressEvent(QMouseEvent* event) {
  // Sticky: a press outside the panel closes the popup and is consumed.
  event->accept();
  // The panel is a direct child, so its geometry and the event position share the same
  // coordinates.
  if (_sticky && _panel && !_panel->geometry().contains(event->position().toPoint())) hide_preview();
}

void CardPreviewPopup::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only in sticky mode; otherwise the key goes on to the default handling.
  if (event->key() == Qt::Key_Escape && _sticky && shown()) {
    hide_preview();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool CardPreviewPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _root && event->type() == QEvent::Resize && _root) {
    setGeometry(_root->rect());
  }
  // One press can pass this filter several times on its way to its target. hide_preview clears the
  // id at once, so later passes do nothing. Sticky popups are left out, since mousePressEvent
  // handles them.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) && isVisible() && !_sticky &&
      !_hiding && !_card_id.empty()) {
    hide_preview();  // the press goes on to what lies under it
  }
  return QWidget::eventFilter(watched, event);
}
