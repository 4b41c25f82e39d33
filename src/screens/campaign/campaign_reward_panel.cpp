/*
 * Shows the choices of the pending reward as buttons on a card over a darkened host, and claims
 * the one pressed. The constructor reads the pending reward once through build(); a later change
 * to it is not picked up. fit_width() sizes the card from the host and fit_tiles() gives all
 * buttons one height, in that order, on a resize of the host; the heights are measured again on
 * show. A claim that succeeds emits reward_claimed and then removes the panel.
 */
#include "screens/campaign/campaign_reward_panel.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/campaign/campaign_hero_panel.h"
#include "screens/theme/ui_tokens.h"
#include "screens/theme/wrap_flow_layout.h"

namespace {

QString css(const QColor& c) { return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF()); }

QLabel* text_label(const QString& text, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  // On a choice button these labels cover most of the face, so they let the pointer through and
  // the button gets the press.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setStyleSheet(QString("color: %1; font-size: %2px; background: transparent;").arg(css(color)).arg(size));
  return label;
}

}  // namespace

CampaignRewardPanel::CampaignRewardPanel(const CampaignScreenServices& services, QWidget* parent)
    : QWidget(parent), _services(services) {
  setObjectName("RewardOverlay");
  setAttribute(Qt::WA_StyledBackground, false);
  if (parent) {
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }
  build();
}

bool CampaignRewardPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    // Width before height: the card's width decides how the tiles wrap, and fit_tiles() measures
    // the faces from the buttons' widths.
    fit_width();
    fit_tiles();
  }
  return QWidget::eventFilter(watched, event);
}

void CampaignRewardPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.72));
}

// %5 stands twice in the sheet, so a hovered and a pressed button share a background and differ
// only in the rim. The arg() calls fill the places in number order, so a new colour must keep to
// that order.
void CampaignRewardPanel::style_card_button(QPushButton* button) {
  button->setStyleSheet(
      QString("QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; color: %4; }"
              "QPushButton:hover { background: %5; border-color: %6; }"
              "QPushButton:pressed { background: %5; border-color: %7; }"
              "QPushButton:focus { border-color: %8; }"
              "QPushButton:disabled { color: %9; }")
          .arg(css(UITokens::SURFACE), css(UITokens::BORDER_SUBTLE))
          .arg(UITokens::RADIUS_MD)
          .arg(css(UITokens::TEXT_PRIMARY), css(UITokens::SURFACE_HOVER), css(UITokens::GOLD_RIM), css(UITokens::GOLD),
               css(UITokens::FOCUS_RING), css(UITokens::TEXT_DISABLED)));
}

void CampaignRewardPanel::build() {
  // With a null state this is an empty object, and the card then has its title and prompt but no
  // gold line and no buttons.
  const Dict pending = _services.state ? _services.state->pending_reward : Dict::object();
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  auto* panel = new QWidget(this);
  panel->setObjectName("RewardPanel");
  // A plain QWidget paints the background from its style sheet only with this attribute. The
  // #RewardPanel selector below keeps the card's border off the widgets inside it.
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(QString("#RewardPanel { background: %1; border: 1px solid %2; border-top: 2px solid %3; border-radius: %4px; }")
                           .arg(css(UITokens::SURFACE_SOLID), css(UITokens::BORDER_SUBTLE), css(UITokens::BORDER_STRONG))
                           .arg(UITokens::RADIUS_MD));
  // Set before fit_width(), which skips the card while _panel is null.
  _panel = panel;
  fit_width();
  outer->addWidget(panel, 0, Qt::AlignCenter);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(UITokens::SPACE_MD * 2, UITokens::SPACE_MD * 2, UITokens::SPACE_MD * 2, UITokens::SPACE_MD * 2);
  col->setSpacing(UITokens::SPACE_MD);
  auto* title = text_label(QString::fromStdString(_services.t("ui.campaign.reward.title", "Reward")), UITokens::GOLD, UITokens::FONT_DISPLAY, panel);
  title->setObjectName("RewardTitle");
  col->addWidget(title);
  const int64_t gold = dict_int64(pending, "gold", 0);
  // A reward without gold gets no line at all, not one reading +0.
  if (gold > 0) {
    auto* line = text_label(QString::fromStdString(_services.t("ui.campaign.reward.gold", "Campaign gold: +{amount}",
                                                               Dict{{"amount", gold}})),
                            UITokens::GOLD, UITokens::FONT_BODY, panel);
    line->setObjectName("RewardGold");
    col->addWidget(line);
  }
  col->addWidget(text_label(QString::fromStdString(_services.t("ui.campaign.reward.pick", "Pick one reward")),
                            UITokens::TEXT_SECONDARY, UITokens::FONT_BODY, panel));
  auto* row_host = new QWidget(panel);
  auto* row = new WrapFlowLayout(row_host, UITokens::SPACE_MD);
  col->addWidget(row_host);
  for (const std::string& id : dict_str_list(pending, "choices")) {
    auto* button = new QPushButton(row_host);
    button->setObjectName(QString::fromStdString("Reward_" + id));
    button->setMinimumSize(TILE_W, TILE_H);
    style_card_button(button);
    // Centred by stretches: an aligned layout sizes itself by its hint and
    // would squeeze a face whose description wraps to more lines.
    auto* face = new QVBoxLayout(button);
    face->addStretch(1);
    const QImage icon = CampaignHeroPanel::reward_icon(_services, id);
    if (!icon.isNull()) {
      auto* pic = new QLabel(button);
      pic->setObjectName("RewardIcon");
      pic->setPixmap(QPixmap::fromImage(icon).scaled(84, 84, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      pic->setAlignment(Qt::AlignCenter);
      pic->setAttribute(Qt::WA_TransparentForMouseEvents);
      // The layout shrinks a picture before wrapped text: the icon keeps its size.
      pic->setFixedSize(pic->pixmap().size());
      face->addWidget(pic, 0, Qt::AlignHCenter);
    }
    const std::string kind = _services.rewards ? _services.rewards->kind_of(id) : "";
    auto* kind_line = text_label(QString::fromStdString(_services.t("ui.campaign.reward.kind." + kind, kind)).toUpper(),
                                 UITokens::GOLD, UITokens::FONT_CAPTION, button);
    kind_line->setObjectName("RewardKind");
    face->addWidget(kind_line);
    const std::string name = _services.rewards ? _services.rewards->name_of(id, _services.i18n) : id;
    auto* name_line = text_label(QString::fromStdString(name), UITokens::TEXT_PRIMARY, UITokens::FONT_TITLE, button);
    name_line->setObjectName("RewardName");
    face->addWidget(name_line);
    const std::string desc = _services.rewards ? _services.rewards->description_of(id, _services.i18n) : "";
    face->addWidget(text_label(QString::fromStdString(desc), UITokens::TEXT_SECONDARY, UITokens::FONT_BODY - 1, button));
    face->addStretch(1);
    // The copy of the id lives with the connection; the loop's own id belongs to a list that is
    // gone when build() returns.
    connect(button, &QPushButton::clicked, this, [this, id] { on_pick(id); });
    row->addWidget(button);
    _buttons.push_back(button);
  }
  fit_tiles();
}

// Runs on every resize and show, and starts from TILE_H each time, so the tiles can become lower
// again when wider faces need fewer lines.
void CampaignRewardPanel::fit_tiles() {
  // A button does not grow to its face: each is made as tall as the tallest
  // face at the tile width, so a long description never squeezes the icon.
  int tall = TILE_H;
  for (QPushButton* button : _buttons) {
    button->ensurePolished();  // the faces' text sizes come with the style sheets
    QLayout* face = button->layout();
    // Drops the layout's remembered sizes, which may date from before the style sheets set the
    // fonts.
    face->invalidate();
    // A button not yet laid out can be narrower than a tile will be, and measuring at that width
    // would ask for too much height.
    const int w = std::max(TILE_W, button->width());
    // Wrapped text makes the height depend on the width. If three faces need 210, 260 and 230 and
    // TILE_H is less, all three buttons get 260.
    tall = std::max(tall, face->hasHeightForWidth() ? face->totalHeightForWidth(w) : face->totalSizeHint().height());
    tall = std::max(tall, face->totalMinimumSize().height());
  }
  // A second loop, because the greatest height is known only after all faces are measured. Buttons
  // already at that height are left alone, which spares another layout pass.
  for (QPushButton* button : _buttons)
    if (button->minimumHeight() != tall) button->setMinimumSize(TILE_W, tall);
}

void CampaignRewardPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The call in build() came before the panel was shown, so the heights are taken again here.
  fit_tiles();
}

void CampaignRewardPanel::fit_width() {
  // The card follows the window: on a narrow one the tiles wrap inside it.
  const int width = parentWidget() ? std::min(760, parentWidget()->width() - 32) : 760;
  if (_panel) _panel->setFixedWidth(std::max(240, width));
}

void CampaignRewardPanel::on_pick(const std::string& reward_id) {
  // A refused claim leaves the panel open for another choice. The claim comes before the signal,
  // so listeners find the state already changed.
  if (!_services.state || !_services.state->claim_reward(reward_id)) return;
  Q_EMIT reward_claimed(QString::fromStdString(reward_id));
  hide();
  // Deleted later because the pressed button, a child of this panel, is still sending its signal.
  deleteLater();
}
