/*
 * Looks up an element's colour, glyph, base card and name in one fixed table, and builds the row
 * of round chips that shows a card's elements. make_row creates the row and its chips, then hands
 * it to fit_row, which sets the chips' size and position and decides whether each shows art, a
 * glyph or just a dot. The same fit_row can be called again when the card's width changes.
 */
#include "screens/card/elemental_sigils.h"

#include <QEnterEvent>
#include <QPainter>
#include <cmath>

#include "model/data/elemental_fusion.h"
#include "screens/card/card_text.h"
#include "screens/theme/ui_effects.h"
#include "services/app/content_scope.h"
#include "services/app/ui_asset_manager.h"

namespace {

struct ElementRow {
  const char* element;
  const char* base_card;
  const char* colour;
  const char* glyph;
};
const ElementRow ELEMENTS[] = {
    {"fire", "card_7001", "#f25c29", "▲"},      {"air", "card_7002", "#b0d6e8", "≋"},
    {"earth", "card_7003", "#b88c4f", "◆"},     {"water", "card_7004", "#33b0e8", "●"},
    {"lightning", "card_7005", "#f5d13d", "ϟ"}, {"ice", "card_7006", "#7adeff", "✣"},
    {"light", "card_7007", "#ffed9e", "✦"},     {"void", "card_7008", "#a66ee3", "◌"},
};

// Compares the names one by one and returns a pointer into the static table, so nobody frees it.
// An unknown element gives null, which the lookups below turn into their fallback values.
const ElementRow* row_of(const std::string& element) {
  for (const auto& r : ELEMENTS) {
    if (element == r.element) return &r;
  }
  return nullptr;
}

class SigilChip : public QWidget {
 public:
  SigilChip(const std::string& element, bool detailed, QWidget* parent) : QWidget(parent), _element(element) {
    setObjectName(QString::fromStdString("Element_" + element));
    setToolTip(ElementalSigils::element_name(element, ContentScope::of(parent).i18n));
    // Chips that are not detailed let the mouse through to what lies beneath, so the tooltip and
    // the hover pop come up on detailed chips only.
    setAttribute(Qt::WA_TransparentForMouseEvents, !detailed);
    std::string key = "element_" + element;
    UIAssetManager* assets = UIAssetManager::of(parent);
    if (assets && assets->has_asset(key)) _art = assets->get_crisp_texture(key, 48);
  }
  bool show_art = false;
  bool show_glyph = true;
  bool has_art() const { return bool(_art); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour = ElementalSigils::color_of(_element);
    // The half-pixel inset keeps the 1 px border inside the widget; on the bare rect half of the
    // line would be cut off.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the shorter side makes a square chip a circle: at 28 px the inset rect is 27 px and the
    // radius 13.5.
    double radius = std::min(20.0, std::min(r.width(), r.height()) / 2.0);
    p.setPen(QPen(colour, 1));
    p.setBrush(QColor::fromRgbF(0.04f, 0.035f, 0.045f, 0.82f));
    p.drawRoundedRect(r, radius, radius);
    if (show_art && _art) {
      QSizeF s = QSizeF(_art->size()).scaled(r.size() * 0.8, Qt::KeepAspectRatio);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), *_art);
    } else if (show_glyph) {
      QFont f = font();
      // The glyph follows the chip's width but stays at 5 px or more: 28 px gives 19, 12 px gives
      // 8.
      f.setPixelSize(std::max(5, int(std::lround(0.68 * width()))));
      p.setFont(f);
      p.setPen(colour);
      p.drawText(rect(), Qt::AlignCenter, ElementalSigils::glyph_of(_element));
    }
  }
  void enterEvent(QEnterEvent*) override { UIEffects::hover_pop(this, true, 1.16); }
  void leaveEvent(QEvent*) override { UIEffects::hover_pop(this, false, 1.16); }

 private:
  std::string _element;
  UIAssetManager::Texture _art;
};

}  // namespace

std::string ElementalSigils::base_card(const std::string& element) {
  const ElementRow* r = row_of(element);
  return r ? r->base_card : "";
}

QColor ElementalSigils::color_of(const std::string& element) {
  const ElementRow* r = row_of(element);
  return r ? QColor(r->colour) : QColor(Qt::white);
}

QString ElementalSigils::glyph_of(const std::string& element) {
  const ElementRow* r = row_of(element);
  return r ? QString::fromUtf8(r->glyph) : QString("?");
}

QString ElementalSigils::element_name(const std::string& element, const I18nManager* i18n) {
  std::string card = base_card(element);
  if (card.empty() || !i18n) return "";
  return QString::fromStdString(i18n->text("card." + card + ".name"));
}

QString ElementalSigils::names_text(const std::string& card_id, const I18nManager* i18n) {
  QStringList names;
  for (const auto& e : ElementalFusion::elements_of(card_id)) names << element_name(e, i18n);
  return names.join(" · ");
}

// The row owns its chips as Qt children, and without a parent the caller owns the row. An empty
// card id gives a row with no chips, whose size fit_row leaves alone.
SigilRow* ElementalSigils::make_row(const std::string& card_id, bool detailed, QWidget* parent) {
  auto* row = new SigilRow(parent);
  row->setObjectName("ElementalSigils");
  row->detailed = detailed;
  row->setAttribute(Qt::WA_TransparentForMouseEvents, !detailed);
  if (!card_id.empty()) row->elements = ElementalFusion::elements_of(card_id);
  for (const auto& e : row->elements) new SigilChip(e, detailed, row);
  fit_row(row, detailed ? 300 : 96);
  return row;
}

void ElementalSigils::fit_row(SigilRow* row, int card_width) {
  if (!row || row->elements.empty()) return;
  int n = int(row->elements.size());
  int gap = row->detailed ? 2 : 1;
  int available = card_width - (n - 1) * gap;
  // Detailed chips are 28 px whatever the card's width. Others share it: eight elements on 96 px
  // leave 96 - 7 = 89, so 11 px each. The lower bound of 5 wins over the width, so many chips on a
  // very narrow card may stick out.
  int side = row->detailed ? 28 : std::clamp(available / n, 5, 12);
  row->chip_side = side;
  int x = 0;
  for (QObject* child : row->children()) {
    // SigilChip has no Q_OBJECT macro, so qobject_cast can't be used here.
    auto* chip = dynamic_cast<SigilChip*>(child);
    if (!chip) continue;
    chip->setGeometry(x, 0, side, side);
    // Art and glyph exclude each other. Below 7 px neither is drawn and the chip is a plain
    // coloured dot.
    chip->show_art = chip->has_art() && side >= 7;
    chip->show_glyph = !chip->has_art() && (row->detailed || side >= 7);
    chip->update();
    x += side + gap;
  }
  // The loop adds a gap after the last chip too, which is taken off here: two 12 px chips end at x
  // = 26 and the row is 25 wide.
  row->setFixedSize(std::max(0, x - gap), side);
}
