// The campaign hero panel over a window: rows and stock follow the hero's
// rewards, presses put rewards on and take them off (a full kind warns and
// changes nothing), story values and tabs follow the hero shown.
#include "../../support/english_texts.h"
#include "screens/campaign/campaign_hero_panel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/paths.h"
#include "model/data/i18n_manager.h"
#include "services/app/services.h"
#include <QTemporaryDir>
#include "model/campaign/campaign_rewards.h"
#include "model/campaign/campaign_state.h"
#include "model/campaign/story_engine.h"
#include "screens/shell/notification_manager.h"
#include "campaign_fixture.h"

namespace {

// Runs CampaignHeroPanel against a real CampaignState and compares its tiles, captions and
// warnings with what that state holds. Panel sets up the window, the English texts and the
// notices, and services() hands pointers to them to the widget under test. A test writes rewards
// with own(), builds the panel or calls refresh(), then presses tiles and looks at both the screen
// and the state. Tiles are fetched again after a press instead of being kept, because a press
// changes which ones there are.
std::string fixture(const std::string& name) { return campaign_fixture(name); }

// Keeps the order of the tiles, so comparing the result also checks the order on screen.
std::vector<std::string> ids(const std::vector<QPushButton*>& tiles) {
  std::vector<std::string> out;
  for (QPushButton* t : tiles) out.push_back(t->property("reward_id").toString().toStdString());
  return out;
}

// The member order matters: notices takes the address of window, so window comes first, and tmp
// comes before the texts made from it. The base class is destroyed last, so the state, engine and
// rewards outlive the window and any panel that is its child.
struct Panel : CampaignFixture {
  QTemporaryDir tmp;
  std::unique_ptr<I18nManager> i18n;
  QWidget window;
  NotificationManager notices{&window};

  // content: where packaged pictures are looked up.
  explicit Panel(const std::string& rewards_file = fixture("rewards.json"), const std::string& content = "")
      : CampaignFixture(rewards_file, [content](const std::string& rel) {
          // An empty answer means "no such file". With content "/c", "a/b.png" becomes
          // "/c/a/b.png"; any path with ".." in it, or an empty content, gives nothing. The folder
          // is captured by value because the story engine keeps this function after the
          // constructor returns.
          return content.empty() || rel.find("..") != std::string::npos ? std::string() : content + "/" + rel;
        }) {
    i18n = packaged_english_texts(tmp);
    window.resize(1280, 720);
    window.show();
  }
  // Adds notices and texts to the campaign part. The pointers are valid only as long as this Panel
  // lives.
  CampaignScreenServices services() {
    CampaignScreenServices s = campaign_services();
    s.notices = &notices;
    s.i18n = i18n.get();
    return s;
  }
  // Writes the state's maps directly and replaces what was there, with no check on slots, so a
  // test can set up more worn rewards than fit. A panel that is already built shows the change
  // only after refresh().
  void own(const std::string& hero, const std::vector<std::string>& owned, const Dict& loadout) {
    state->hero_rewards[hero] = owned;
    state->hero_loadout[hero] = loadout;
  }
};

TEST(CampaignHeroPanel, AHeroWithoutRewardsShowsEmptySlotsAndTheEmptyCaption) {
  Panel p;
  CampaignHeroPanel panel(p.services(), &p.window);
  // No tab has been pressed: kyle is the hero shown at the start.
  EXPECT_EQ(panel.hero(), "kyle");
  EXPECT_EQ(panel.geometry(), p.window.rect()) << "the veil covers the screen";
  for (const std::string& kind : CampaignRewards::SLOT_KINDS) {
    // The fixture's catalogue gives each kind one slot, so nothing worn means one empty slot, in
    // line with "0 of 1" in the summary.
    EXPECT_TRUE(panel.worn_tiles(kind).empty()) << kind;
    EXPECT_EQ(panel.empty_slots(kind), 1) << kind;
  }
  EXPECT_TRUE(panel.stock_tiles().empty());
  EXPECT_FALSE(panel.stock_caption()->isHidden());
  EXPECT_EQ(panel.stock_caption()->text(), "No rewards yet.");
  EXPECT_EQ(panel.summary_line()->text(),
            QString::fromUtf8("Active skill: 0 of 1 · Passive skill: 0 of 1 · Item: 0 of 1 · Ally: 0 of 1"));
  EXPECT_EQ(panel.detail_line()->text().toStdString(), p.i18n->t("ui.campaign.hero.hint"));
}

TEST(CampaignHeroPanel, PressesPutOnAndTakeOffAndAFullKindWarnsAndChangesNothing) {
  Panel p;
  p.own("kyle", {"a1", "a2", "p1"}, Dict{{"active", {"a1"}}});
  CampaignHeroPanel panel(p.services(), &p.window);
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(panel.worn_tiles("active")), V{"a1"});
  EXPECT_EQ(panel.empty_slots("active"), 0);
  // a1 is owned but worn, so it is not in stock. This is an ASSERT because the lines below index
  // both tiles.
  ASSERT_EQ(ids(panel.stock_tiles()), (V{"a2", "p1"}));
  EXPECT_TRUE(panel.stock_tiles()[0]->property("full").toBool()) << "the active slot is taken";
  EXPECT_FALSE(panel.stock_tiles()[1]->property("full").toBool());

  // Hovering says what a press would do, and the line keeps it.
  QEvent enter(QEvent::Enter);
  // The event is sent straight to the tile, so the result does not hang on where the real pointer
  // is.
  QCoreApplication::sendEvent(panel.stock_tiles()[0], &enter);
  const QString full_hint = QString::fromStdString(p.i18n->t("ui.campaign.hero.full_hint"));
  EXPECT_TRUE(panel.detail_line()->text().endsWith(full_hint)) << panel.detail_line()->text().toStdString();
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(panel.stock_tiles()[0], &leave);
  EXPECT_TRUE(panel.detail_line()->text().endsWith(full_hint));

  QSignalSpy warned(&p.notices, &NotificationManager::action_error);
  QTest::mouseClick(panel.stock_tiles()[0], Qt::LeftButton);  // a2: full
  EXPECT_EQ(p.state->equipped_rewards("kyle", "active"), V{"a1"});
  ASSERT_EQ(warned.size(), 1);
  EXPECT_EQ(warned[0][0].toString(), "Slots are full");

  // Still index 1: the refused press on a2 left the stock as it was.
  QTest::mouseClick(panel.stock_tiles()[1], Qt::LeftButton);  // p1 goes on
  EXPECT_EQ(ids(panel.worn_tiles("passive")), V{"p1"});
  EXPECT_EQ(ids(panel.stock_tiles()), V{"a2"});

  QTest::mouseClick(panel.worn_tiles("active")[0], Qt::LeftButton);  // a1 comes off
  EXPECT_TRUE(panel.worn_tiles("active").empty());
  EXPECT_EQ(panel.empty_slots("active"), 1);
  // Owned are a1, a2 and p1. With p1 worn, a1 returns ahead of a2 and not at the end, and it is no
  // longer marked full because its slot is free again.
  EXPECT_EQ(ids(panel.stock_tiles()), (V{"a1", "a2"})) << "in the order owned";
  EXPECT_FALSE(panel.stock_tiles()[0]->property("full").toBool());

  // Everything owned worn: the other caption.
  p.own("kyle", {"a1"}, Dict{{"active", {"a1"}}});
  panel.refresh();
  EXPECT_TRUE(panel.stock_tiles().empty());
  EXPECT_EQ(panel.stock_caption()->text(), "Every reward is worn.");
}

// The keyboard puts a reward on and takes it off, and the focused Close
// button closes the panel.
TEST(CampaignHeroPanel, TheKeyboardPutsOnTakesOffAndCloses) {
  Panel p;
  p.own("kyle", {"p1"}, Dict::object());
  // On the heap with the window as parent, since closing may delete the panel; an object on the
  // stack must not be deleted that way.
  auto* panel = new CampaignHeroPanel(p.services(), &p.window);
  p.window.show();
  using V = std::vector<std::string>;
  ASSERT_EQ(ids(panel->stock_tiles()), V{"p1"});
  QPushButton* tile = panel->stock_tiles()[0];
  tile->setFocus();
  QTest::keyClick(tile, Qt::Key_Space);
  EXPECT_EQ(p.state->equipped_rewards("kyle", "passive"), V{"p1"});
  ASSERT_EQ(ids(panel->worn_tiles("passive")), V{"p1"});
  // Fetched anew after the press: the reward now has a tile among the worn ones, and the stock
  // tile has done its work.
  QPushButton* worn = panel->worn_tiles("passive")[0];
  worn->setFocus();
  QTest::keyClick(worn, Qt::Key_Space);
  EXPECT_TRUE(p.state->equipped_rewards("kyle", "passive").empty());
  QPointer<CampaignHeroPanel> alive(panel);
  panel->close_button()->setFocus();
  QTest::keyClick(panel->close_button(), Qt::Key_Space);
  // Objects given to deleteLater() are destroyed only when this event is delivered, and no event
  // loop runs here to do it. The QPointer then turns null; a panel that was merely hidden passes
  // as well.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(!alive || !alive->isVisible()) << "Close takes the panel away";
}

TEST(CampaignHeroPanel, MoreWornThanSlotsShowsEveryTileAndAZeroSlotKindOnlyItsCaption) {
  Dict catalogue = CampaignRewards(fixture("rewards.json")).data();
  catalogue["slots"]["item"] = 0;
  // The process id keeps test runs at the same time from writing to each other's file.
  const auto file = std::filesystem::temp_directory_path() / ("quorval_hero_panel_rewards_" + std::to_string(::getpid()) + ".json");
  {
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    const std::string text = catalogue.dump();
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing writes out what is still buffered, so it has to come before Panel reads the file.
    std::fclose(f);
  }
  Panel p(file.string());
  // Can go already: the fixture's constructor has called rewards.reload() on it.
  std::filesystem::remove(file);
  p.own("kyle", {"a1", "a2", "i1"}, Dict{{"active", {"a1", "a2"}}});
  CampaignHeroPanel panel(p.services(), &p.window);
  EXPECT_EQ(panel.worn_tiles("active").size(), 2u);
  // Two worn on one slot give 0 empty slots, not -1, while the summary still tells the true "2 of
  // 1".
  EXPECT_EQ(panel.empty_slots("active"), 0);
  EXPECT_TRUE(panel.summary_line()->text().startsWith("Active skill: 2 of 1")) << panel.summary_line()->text().toStdString();
  EXPECT_EQ(panel.empty_slots("item"), 0);
  ASSERT_EQ(ids(panel.stock_tiles()), std::vector<std::string>{"i1"});
  // With no slots at all, 0 worn of 0 already counts as full, so i1 can be owned but never put on,
  // and a press only warns.
  EXPECT_TRUE(panel.stock_tiles()[0]->property("full").toBool());
  QSignalSpy warned(&p.notices, &NotificationManager::action_error);
  QTest::mouseClick(panel.stock_tiles()[0], Qt::LeftButton);
  EXPECT_TRUE(p.state->equipped_rewards("kyle", "item").empty());
  EXPECT_EQ(warned.size(), 1);
}

TEST(CampaignHeroPanel, StoryValuesAndTabsFollowTheHeroShown) {
  Panel p;
  // Set before the panel is built, so no refresh() is needed. The 3.7 must show as 3, cut and not
  // rounded, and a flag that was never set shows as 0.
  p.state->story_flags["kyle_entropy"] = 2.0;
  p.state->story_flags["people_trust"] = 3.7;
  p.state->relationships["lina"] = 4;
  CampaignHeroPanel panel(p.services(), &p.window);
  struct Case {
    std::string hero;
    std::vector<QString> lines;
  };
  // The one value stored under "lina" appears on both tabs, each time named after the other hero.
  const std::vector<Case> cases = {
      {"kyle", {"Entropy: 2", "Humanity: 0", "Faith in the Collegium: 0", "Bond with Lina: 4"}},
      {"lina", {"People's trust: 3", "Mercy: 0", "Oak survivors: 0", "Bond with Kyle: 4"}},
  };
  for (const Case& c : cases) {
    // The first case presses the tab that is already chosen; it must stay checked and not switch
    // itself off.
    QTest::mouseClick(panel.tab(c.hero), Qt::LeftButton);
    EXPECT_EQ(panel.hero(), c.hero);
    for (const std::string& h : CampaignRewards::HEROES) EXPECT_EQ(panel.tab(h)->isChecked(), h == c.hero) << h;
    std::vector<QString> shown;
    for (QLabel* l : panel.story_lines()) shown.push_back(l->text());
    EXPECT_EQ(shown, c.lines) << c.hero;
  }
  EXPECT_EQ(panel.gold_line()->text(), "Campaign gold: 0");
  QTest::mouseClick(panel.close_button(), Qt::LeftButton);
  EXPECT_TRUE(panel.isHidden());
}

TEST(CampaignHeroPanel, ARewardPictureIsItsOwnThenItsCardsThenItsSkillsIcon) {
  Panel p(std::string(QUORVAL_CONTENT) + "/data/campaign/rewards.json", QUORVAL_CONTENT);
  const CampaignScreenServices s = p.services();
  EXPECT_FALSE(CampaignHeroPanel::reward_icon(s, "kyle_rally").isNull()) << "its own picture";
  EXPECT_FALSE(CampaignHeroPanel::reward_icon(s, "kyle_ally_garrick").isNull()) << "its card's picture";
  // With content left empty every lookup fails, so a1 can only get its skill's icon. g1 has
  // nothing to fall back on, and an id not in the catalogue gives an empty icon too.
  Panel fixture_only;  // no packaged pictures: a skill's icon, or nothing
  const CampaignScreenServices f = fixture_only.services();
  EXPECT_FALSE(CampaignHeroPanel::reward_icon(f, "a1").isNull());
  EXPECT_TRUE(CampaignHeroPanel::reward_icon(f, "g1").isNull());
  EXPECT_TRUE(CampaignHeroPanel::reward_icon(f, "nowhere").isNull());
}

}  // namespace

namespace {

// At the three window sizes every button lies inside the window (shots when QUORVAL_SHOTS names a folder).
TEST(CampaignHeroPanel, ThePanelFitsItsWindowAtThreeSizes) {
  for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)}) {
    Panel p(std::string(QUORVAL_CONTENT) + "/data/campaign/rewards.json", QUORVAL_CONTENT);
    p.window.resize(size);
    // The selector names the window's object name, so the background does not spread to the
    // panel's own widgets.
    p.window.setStyleSheet("QWidget#ShotWindow { background: #15121b; }");
    p.window.setObjectName("ShotWindow");
    p.state->campaign_gold = 140;
    p.state->story_flags["kyle_entropy"] = 2;
    p.own("kyle", {"kyle_rally", "kyle_resolve", "kyle_banner", "kyle_ally_garrick"},
          Dict{{"active", {"kyle_rally"}}, {"ally", {"kyle_ally_garrick"}}});
    auto* panel = new CampaignHeroPanel(p.services(), &p.window);
    panel->show();
    // Lets pending layout work finish; before that the buttons may not have their final places.
    QCoreApplication::processEvents();
    QWidget* list = panel->findChild<QWidget*>("HeroPanelList");
    ASSERT_TRUE(list);
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
      // Hidden buttons are skipped, and so are those inside the list, which may rightly lie beyond
      // the window's edge until scrolled to.
      if (!b->isVisibleTo(&p.window) || list->isAncestorOf(b)) continue;  // the list scrolls
      // A button's position is relative to its parent, so it is mapped to the window first. The
      // whole rectangle has to fit, not just its corner.
      const QRect r(b->mapTo(&p.window, QPoint(0, 0)), b->size());
      EXPECT_TRUE(p.window.rect().contains(r)) << b->objectName().toStdString() << " at " << size.width();
    }
    // An unset variable reads as empty and no picture is saved. Otherwise the size goes into the
    // name, as in hero_panel_1280x720.png, so the three shots do not overwrite each other.
    const QByteArray dir = qgetenv("QUORVAL_SHOTS");
    if (!dir.isEmpty())
      p.window.grab().save(QString::fromUtf8(dir) + QString("/hero_panel_%1x%2.png").arg(size.width()).arg(size.height()));
  }
}

}  // namespace
