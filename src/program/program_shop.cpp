// The main menu's "shop" section: the living-art gallery and the look picker
// on a section page over the menu, built once with the menu and opened by
// its shop button.
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/data/i18n_manager.h"
#include "program/program.h"
#include "screens/card/card_cosmetics.h"
#include "screens/cosmetics/card_shop_ui.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "screens/cosmetics/look_pictures.h"
#include "screens/home/home_style.h"
#include "screens/home/menu_section_page.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"

void Program::wire_shop_section(StartWindow* menu) {
  I18nManager* i18n = _content.i18n();
  if (!i18n) return;
  auto* page = new MenuSectionPage(HomeTexts{i18n}, menu);
  page->setObjectName("ShopSection");
  page->follow(menu);
  AppearancePanel::Links look{*_appearance, *_server, *_profile, *_match->bus(), *_content.heroes(),
                              *_looks_catalog, _look_pictures.get(), *i18n};
  CardShopUI::Links links{*_cosmetics, *_content.cards(), *_content.factions(), *i18n, &_assets, _frames, _frames.wall_clock(), look};
  auto* shop = new CardShopUI(links, page->host());
  auto* fill = new QVBoxLayout(page->host());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(shop);
  // The page draws the section's heading itself: marked titles stay hidden.
  for (QLabel* label : shop->findChildren<QLabel*>())
    if (label->property("page_title").toBool()) label->hide();
  shop->hide();
  QPointer<MenuSectionPage> guard(page);
  QPointer<CardShopUI> shown(shop);
  QObject::connect(menu, &StartWindow::shop_requested, page, [guard, shown, i18n] {
    if (!guard || !shown) return;
    guard->open(QString::fromStdString(i18n->t("ui.shop.title")));
    shown->show();
  });
  // An open page follows a language change at once: its title and back button.
  const uint64_t language = i18n->language_changed.connect([guard, i18n](const std::string&) {
    if (!guard) return;
    guard->retranslate();
    if (guard->is_open()) guard->set_title(QString::fromStdString(i18n->t("ui.shop.title")));
  });
  QObject::connect(page, &QObject::destroyed, [i18n, language] { i18n->language_changed.disconnect(language); });
  QObject::connect(page, &MenuSectionPage::back_pressed, page, [guard, shown] {
    if (shown) shown->hide();
    if (guard) guard->close();
  });
}
