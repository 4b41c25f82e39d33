// The home play block: its choices read from home_mode.cfg (with the earlier
// layout migrated), the file written whole after each choice, the search
// timer on the replaceable clock, the rating line, and the controls driven
// by mouse and keyboard.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/config_file.h"
#include "core/paths.h"
#include "home_test_env.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/home/menu_hero.h"
#include "screens/shell/notification_manager.h"
#include "services/app/clock.h"
#include "services/app/services.h"

namespace {

// Tests hold their MenuHero in a local variable while env.root is its Qt parent. The local is
// destroyed before the fixture's members, and a dying child removes itself from its parent, so the
// hero is not deleted twice.
struct HeroTest : ::testing::Test {
  void SetUp() override {
    // The content root has to be set before content_path() builds the faction file's path on the
    // next line.
    Paths::set_content(QUORVAL_CONTENT);
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    i18n.switch_language("en", false);
    path = dir.filePath("home_mode.cfg").toStdString();
  }
  // An ASSERT in a helper returns from the helper alone, so a failed open marks the test as failed
  // but lets the caller run on. The text goes through c_str(), so it would be cut at an embedded
  // zero byte.
  void write_file(const std::string& text) {
    QFile f(QString::fromStdString(path));
    // Opened without the Text flag, so line ends reach the disk unchanged and a later
    // byte-for-byte comparison holds on Windows too.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.c_str());
  }
  // With texts false the hero gets a null translator and its labels are the raw keys, such as
  // "ui.home.play_lobby". Tests that look at worded text pass true.
  std::unique_ptr<MenuHero> make(const std::string& default_mode = HomeModeChoice::DEFAULT_MODE, bool texts = false) {
    MenuHeroSetup s;
    s.texts = HomeTexts{texts ? &i18n : nullptr};
    s.factions = &factions;
    s.save_path = path;
    s.default_mode = default_mode;
    s.clock = &clock;
    auto hero = std::make_unique<MenuHero>(s, &env.root);
    hero->layout(QSize(1600, 900), 1.0);
    return hero;
  }
  // Reads the number stored with each entry rather than its label, so the result does not depend
  // on wording or language.
  std::vector<int> seat_entries(const MenuHero& hero) {
    std::vector<int> out;
    for (int i = 0; i < hero.seat_chip()->count(); ++i) out.push_back(hero.seat_chip()->itemData(i).toInt());
    return out;
  }
  bool file_exists() const { return QFile::exists(QString::fromStdString(path)); }

  HomeTestEnv env;
  QTemporaryDir dir;
  std::string path;
  FactionDatabase factions;
  I18nManager i18n{Services::packaged_i18n_setup()};
  // Starts away from zero so that elapsed time must be a difference: a timer showing the raw clock
  // would be 500 seconds out.
  ManualClock clock{500.0};
};

TEST_F(HeroTest, ChoicesReadFromTheFileAndItsEarlierLayout) {
  struct Case {
    const char* name;
    std::string file;  // "" = no file
    // Group index: 0 is online, 1 is solo, 2 is custom.
    int group;
    std::string mode;
    std::string solo, custom;
  };
  // A bad part falls back by itself and the good parts survive. With the group "arena" the hero
  // opens on group 0, yet the stored online choice mp_casual is kept; a solo choice naming an
  // online mode gives way to sr_1v1 while the solo group stays selected.
  const Case cases[] = {
      {"no file", "", 0, "mp_ranked", "sr_1v1", "mp_lobby"},
      {"legacy mode 0, variants {0:2}", "[home]\nmode=0\nvariants={\"0\": 2}\n", 0, "mp_br_ranked_big", "sr_1v1",
       "mp_lobby"},
      {"legacy mode 2", "[home]\nmode=2\n", 1, "sr_br", "sr_br", "mp_lobby"},
      {"legacy mode 9", "[home]\nmode=9\n", 2, "mp_lobby", "sr_1v1", "mp_lobby"},
      {"solo with a foreign choice", "[home]\ngroup=\"solo\"\nchoices={\"solo\": \"mp_ranked\"}\n", 1, "sr_1v1",
       "sr_1v1", "mp_lobby"},
      {"unknown group", "[home]\ngroup=\"arena\"\nchoices={\"online\": \"mp_casual\"}\n", 0, "mp_casual", "sr_1v1",
       "mp_lobby"},
      {"unreadable file", "\x01\x02 not a config \xff\n", 0, "mp_ranked", "sr_1v1", "mp_lobby"},
      {"a section without keys", "[home]\n", 0, "mp_ranked", "sr_1v1", "mp_lobby"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one path, so a file left by the case before would otherwise be read by the
    // "no file" case.
    QFile::remove(QString::fromStdString(path));
    if (!c.file.empty()) write_file(c.file);
    const QByteArray before = c.file.empty() ? QByteArray() : QByteArray::fromStdString(c.file);
    auto hero = make();
    EXPECT_EQ(hero->mode_index(), c.group);
    EXPECT_EQ(hero->current_mode_id(), c.mode);
    EXPECT_EQ(hero->choice().chosen_mode(1), c.solo);
    EXPECT_EQ(hero->choice().chosen_mode(2), c.custom);
    // Reading never writes.
    EXPECT_EQ(file_exists(), !c.file.empty());
    // The existence check above cannot notice a file rewritten in place, for example migrated on
    // load, so the bytes are compared as well.
    if (!c.file.empty()) {
      QFile f(QString::fromStdString(path));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), before);
    }
  }
}

TEST_F(HeroTest, FirstStartShowsTheRankedDuelAndTheFirstFaction) {
  auto hero = make();
  EXPECT_EQ(hero->rating_kind(), "duel");
  EXPECT_TRUE(hero->seat_chip()->isHidden());
  EXPECT_TRUE(hero->party_row()->isHidden());
  EXPECT_EQ(hero->choice().faction_id(), dict_str(factions.get_selectable_factions().front(), "id"));
  EXPECT_FALSE(file_exists());
  // The menu may start a new player elsewhere, on a local duel.
  QFile::remove(QString::fromStdString(path));
  // The default mode decides the group too: sp_1v1 is a solo mode, so the block opens on index 1.
  auto local = make("sp_1v1");
  EXPECT_EQ(local->mode_index(), 1);
  EXPECT_EQ(local->current_mode_id(), "sp_1v1");
  EXPECT_EQ(local->rating_kind(), "");
}

TEST_F(HeroTest, TheFirstSaveWritesFourKeysAndDropsTheEarlierLayout) {
  write_file("; old file\n[home]\nmode=0\nvariants={\"0\": 2}\nlegacy_extra=1\n[other]\nx=2\n");
  auto hero = make();
  // The index counts within the current group. The old layout opened on mp_br_ranked_big, and this
  // call moves the online choice to entry 1, which triggers the save.
  hero->set_variant(1);  // mp_casual
  ConfigFile cfg;
  ASSERT_EQ(cfg.load(path), ConfigFile::LoadStatus::Ok);
  // The section [other] and the key legacy_extra are gone because the save replaces the file
  // instead of merging into it.
  EXPECT_EQ(cfg.sections(), std::vector<std::string>{"home"});
  // Compared as a vector, so the order of the keys is checked along with their names.
  EXPECT_EQ(cfg.keys("home"), (std::vector<std::string>{"group", "choices", "faction", "seats"}));
  EXPECT_EQ(cfg.get_str("home", "group"), "online");
  EXPECT_EQ(cfg.get("home", "choices"),
            (Dict{{"online", "mp_casual"}, {"solo", "sr_1v1"}, {"custom", "mp_lobby"}}));
  EXPECT_EQ(cfg.get_str("home", "faction"), hero->choice().faction_id());
  // With no seat counts chosen the key is still written, as an empty dictionary.
  EXPECT_EQ(cfg.get("home", "seats"), Dict::object());
  // What was saved is what the next run reads.
  hero.reset();
  // The first hero is already destroyed, so this one can know the choice only from the disk.
  auto again = make();
  EXPECT_EQ(again->current_mode_id(), "mp_casual");
}

TEST_F(HeroTest, SeatCountsBelongToThePlayMode) {
  write_file("[home]\ngroup=\"solo\"\nchoices={\"solo\": \"sp_br\"}\nseats={\"sp_br\": 37, \"mp_br_ranked\": 12, "
             "\"sr_br\": 0}\n");
  auto hero = make();
  EXPECT_EQ(hero->current_mode_id(), "sp_br");
  EXPECT_FALSE(hero->seat_chip()->isHidden());
  // The stored 37 is not one of the usual counts. It is added in sorted place between 20 and 50,
  // so the chip can show it as chosen.
  EXPECT_EQ(seat_entries(*hero), (std::vector<int>{4, 8, 10, 20, 37, 50, 100}));
  EXPECT_EQ(hero->seat_chip()->currentData().toInt(), 37);
  // Loading filters the three stored counts: 37 stays, the 0 for sr_br is dropped so that mode
  // falls back to 8, and mp_br_ranked loses its 12 and reports 0.
  EXPECT_EQ(hero->choice().seats(), (std::map<std::string, int>{{"sp_br", 37}}));
  EXPECT_EQ(hero->seats_for("sr_br"), 8);
  EXPECT_EQ(hero->seats_for("mp_br_ranked"), 0);
  // Stored for another mode: the shown chip stays, the file gets it.
  hero->set_variant(1);  // sp_1v1, no seats
  EXPECT_TRUE(hero->seat_chip()->isHidden());
  hero->set_seats("sr_br", 20);
  hero->set_seats("mp_casual", 6);  // not a seat mode: ignored
  hero->set_seats("sr_br", 0);      // no count: ignored
  ConfigFile cfg;
  cfg.load(path);
  // The count for sr_br was saved although sp_1v1 was on show, and the two ignored calls left no
  // trace.
  EXPECT_EQ(cfg.get("home", "seats"), (Dict{{"sp_br", 37}, {"sr_br", 20}}));
  hero->set_variant(2);  // sr_br
  EXPECT_EQ(hero->seat_chip()->currentData().toInt(), 20);
  // The extra entry 37 belonged to sp_br and must not follow the player into another mode.
  EXPECT_EQ(seat_entries(*hero), (std::vector<int>{4, 8, 10, 20, 50, 100}));
}

TEST_F(HeroTest, SearchTimerReadsTheReplaceableClock) {
  auto hero = make("mp_ranked", true);
  env.root.show();
  hero->set_searching(true, "");
  EXPECT_TRUE(hero->status_line()->isHidden());
  EXPECT_FALSE(hero->cancel_link()->isHidden());
  EXPECT_TRUE(hero->settings_link()->isHidden());
  struct Case {
    double at;
    const char* shown;
  };
  // Minutes run on past an hour instead of turning into hours, and part seconds are cut off:
  // 3659.9 seconds is 60 minutes and 59.9 seconds, shown as 60:59.
  for (const Case& c : {Case{75, "1:15"}, Case{3600, "60:00"}, Case{3600 + 59.9, "60:59"}}) {
    // The search began at 500, so the first case sets the clock to 575 and expects 1:15.
    clock.set(500.0 + c.at);
    env.frames.step(1);
    EXPECT_TRUE(hero->cta()->text().endsWith(c.shown)) << hero->cta()->text().toStdString();
    EXPECT_EQ(hero->cta()->text(), hero->cta()->text().toUpper());
  }
  // A second call keeps the running time and only shows the status.
  hero->set_searching(true, "Looking for a rival");
  // A restarted search would read 0:00 here, since the clock has not moved since the last case.
  EXPECT_TRUE(hero->cta()->text().endsWith("60:59"));
  EXPECT_FALSE(hero->status_line()->isHidden());
  EXPECT_FALSE(hero->segment(1)->isEnabled());
  EXPECT_FALSE(hero->faction_chip()->isEnabled());
  hero->set_searching(false);
  EXPECT_EQ(hero->cta()->text().toStdString(), i18n.t("ui.home.play"));
  EXPECT_TRUE(hero->segment(1)->isEnabled());
  // A negative time, as from a clock set back, is shown as zero.
  EXPECT_EQ(MenuHero::elapsed_text(-3), "0:00");
}

TEST_F(HeroTest, RatingLineGroupsDigitsWithNoBreakSpaces) {
  auto hero = make("mp_ranked", true);
  hero->set_rating(-1);
  EXPECT_TRUE(hero->rating_line()->isHidden());
  hero->set_rating(1180, "Duel rating");
  const QString text = hero->rating_line()->text();
  EXPECT_TRUE(text.contains(QString::fromUtf8("1\u00A0180"))) << text.toStdString();
  // An ordinary space would let the number break across two lines.
  EXPECT_FALSE(text.contains("1 180"));
  EXPECT_EQ(hero->rating_line()->toolTip(), "Duel rating");
  EXPECT_FALSE(hero->rating_line()->isHidden());
  struct Case {
    int value;
    const char* grouped;
  };
  // Groups of three are counted from the right, so 1234567 gets two separators and 999 none.
  for (const Case& c : {Case{999, "999"}, Case{0, "0"}, Case{1234567, "1\u00A0234\u00A0567"}})
    EXPECT_EQ(MenuHero::group_digits(c.value), QString::fromUtf8(c.grouped));
  hero->set_rating(1180, "", MenuStyle::CHAMPAGNE, "Qualifying 3/10");
  // The fourth argument replaces the whole line, so the 1180 passed with it does not appear.
  EXPECT_EQ(hero->rating_line()->text(), "Qualifying 3/10");
  // Hidden while searching, back after.
  hero->set_searching(true);
  EXPECT_TRUE(hero->rating_line()->isHidden());
  hero->set_searching(false);
  EXPECT_FALSE(hero->rating_line()->isHidden());
}

TEST_F(HeroTest, TheCustomGroupIsTheLobbyLook) {
  auto hero = make();
  env.root.show();
  hero->set_mode(2, false);
  EXPECT_TRUE(hero->is_lobby_mode());
  EXPECT_TRUE(hero->variant_chips().empty());
  EXPECT_TRUE(hero->seat_chip()->isHidden());
  EXPECT_TRUE(hero->faction_chip()->isHidden());
  EXPECT_TRUE(hero->settings_link()->isHidden());
  EXPECT_TRUE(hero->party_row()->isHidden());
  EXPECT_EQ(hero->cta()->text(), "ui.home.play_lobby");
  // In this group the party row depends on there being members: it was hidden with an empty party
  // and appears now.
  hero->set_party({{"Ann", true, false}, {"Me", false, true}});
  EXPECT_FALSE(hero->party_row()->isHidden());
}

TEST_F(HeroTest, AFailedWriteWarnsAndKeepsTheChoices) {
  auto* toasts = new NotificationManager(&env.root);
  env.root.show();
  MenuHeroSetup s;
  s.factions = &factions;
  s.save_path = dir.path().toStdString();  // a folder: no file can be written there
  s.clock = &clock;
  // On the stack despite having a parent: it goes out of scope before env.root, so the parent
  // never tries to delete it.
  MenuHero hero(s, &env.root);
  hero.layout(QSize(1600, 900), 1.0);
  QTest::mouseClick(hero.segment(1), Qt::LeftButton, {}, hero.segment(1)->rect().center());
  EXPECT_EQ(hero.mode_index(), 1);
  EXPECT_EQ(hero.current_mode_id(), "sr_1v1");
  // An ASSERT, because back() on an empty list in the next check would be undefined behaviour.
  ASSERT_FALSE(toasts->active_toasts().empty());
  EXPECT_EQ(toasts->active_toasts().back()->label()->text(), "ui.home.save_failed");
}

TEST_F(HeroTest, MouseAndKeyboardDriveTheBlock) {
  auto hero = make();
  env.root.show();
  // The spies are attached before the first click and never cleared, so the counts below are
  // running totals for the whole test.
  QSignalSpy mode(hero.get(), &MenuHero::mode_selected);
  QSignalSpy changed(hero.get(), &MenuHero::choice_changed);
  QSignalSpy play(hero.get(), &MenuHero::play_pressed);
  QSignalSpy cancel(hero.get(), &MenuHero::cancel_pressed);
  QSignalSpy faction(hero.get(), &MenuHero::faction_selected);
  QSignalSpy seats(hero.get(), &MenuHero::seats_selected);
  QSignalSpy party(hero.get(), &MenuHero::party_pressed);
  QSignalSpy invite(hero.get(), &MenuHero::invite_pressed);
  auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };

  // The current segment does nothing and writes nothing.
  click(hero->segment(0));
  EXPECT_EQ(mode.count(), 0);
  EXPECT_FALSE(file_exists());
  // A variant chip: mp_br_casual, a seat mode with the party row.
  ASSERT_EQ(hero->variant_chips().size(), 5u);
  click(hero->variant_chips()[4]);
  EXPECT_EQ(hero->current_mode_id(), "mp_br_casual");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(file_exists());
  EXPECT_FALSE(hero->party_row()->isHidden());
  // The chosen chip again still saves and emits.
  click(hero->variant_chips()[4]);
  EXPECT_EQ(changed.count(), 2);
  // The seat chip by keyboard: one entry down from 8.
  EXPECT_FALSE(hero->seat_chip()->isHidden());
  QTest::keyClick(hero->seat_chip(), Qt::Key_Down);
  ASSERT_EQ(seats.count(), 1);
  EXPECT_EQ(seats.at(0).at(0).toString(), "mp_br_casual");
  // The mode had no stored count and stood at 8; the next entry in 4, 8, 10 is 10.
  EXPECT_EQ(seats.at(0).at(1).toInt(), 10);
  EXPECT_EQ(hero->seats_for("mp_br_casual"), 10);
  // The faction chip: the entry after the chosen faction.
  const std::string before = hero->choice().faction_id();
  QTest::keyClick(hero->faction_chip(), Qt::Key_Down);
  ASSERT_EQ(faction.count(), 1);
  EXPECT_NE(faction.at(0).at(0).toString().toStdString(), before);
  EXPECT_EQ(hero->choice().faction_id(), faction.at(0).at(0).toString().toStdString());
  // Another group: emitted after the file was written.
  QObject::connect(hero.get(), &MenuHero::mode_selected, [this](int index) {
    ConfigFile cfg;
    cfg.load(path);
    EXPECT_EQ(cfg.get_str("home", "group"), HomeModeChoice::modes()[size_t(index)].id);
  });
  click(hero->segment(1));
  ASSERT_EQ(mode.count(), 1);
  EXPECT_EQ(mode.at(0).at(0).toInt(), 1);
  // The total was 2 after the variant chips, so the seat, faction and group changes together added
  // just one.
  EXPECT_EQ(changed.count(), 3);
  // Play, then cancel by the Play button and by the link while searching.
  click(hero->cta());
  EXPECT_EQ(play.count(), 1);
  hero->set_searching(true);
  click(hero->cta());
  click(hero->cancel_link());
  // The Play button changes its meaning while searching: its click counts as a cancel beside the
  // link's, and play stays at 1.
  EXPECT_EQ(cancel.count(), 2);
  EXPECT_EQ(play.count(), 1);
  hero->set_searching(false);
  // Party chips and the invite button.
  click(hero->segment(0));
  hero->set_party({{"A very long player name that will not fit", true, false}, {"<b>me</b>", false, true}});
  ASSERT_EQ(hero->party_chips().size(), 2u);
  EXPECT_LE(hero->party_chips()[0]->width(), 150);
  EXPECT_EQ(hero->party_chips()[1]->text(), "<b>me</b>");
  // Qt tooltips detect rich text by themselves, so a raw name with tags would be drawn as bold
  // text.
  EXPECT_FALSE(hero->party_chips()[1]->toolTip().contains("<b>")) << "the tooltip shows the name, not markup";
  click(hero->party_chips()[1]);
  click(hero->invite_button());
  EXPECT_EQ(party.count(), 1);
  EXPECT_EQ(invite.count(), 1);
  // Only the Play button takes focus.
  EXPECT_EQ(hero->cta()->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(hero->segment(0)->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(hero->cta()->property("no_press_juice").toBool());
  EXPECT_TRUE(hero->segment(0)->property("no_press_juice").toBool());
}

TEST_F(HeroTest, LayoutPlacesAndSizesTheBlockAndReportsResizes) {
  auto hero = make("mp_ranked", true);
  env.root.show();
  // Attached after make(), whose own layout at 1600 x 900 is therefore not counted.
  QSignalSpy resized(hero.get(), &MenuHero::block_resized);
  struct Case {
    QSize view;
    double k;
    QPoint pos;
    QSize min_play;
  };
  // The position is 96 and 148 times k, cut to whole pixels: at 1.2 that is 115.2 and 177.6,
  // giving (115, 177). The button's width is 340 times k, 408 and 272, but 0.5 would give 170 and
  // the expected 200 shows a lower limit at work.
  for (const Case& c : {Case{QSize(1920, 1080), 1.2, QPoint(115, 177), QSize(408, 100)},
                        Case{QSize(1280, 720), 0.8, QPoint(76, 118), QSize(272, 67)},
                        Case{QSize(720, 1520), 0.5, QPoint(48, 74), QSize(200, 48)}}) {
    hero->layout(c.view, c.k);
    EXPECT_EQ(hero->pos(), c.pos) << c.view.width();
    EXPECT_EQ(hero->cta()->minimumSize(), c.min_play) << c.view.width();
    EXPECT_GE(hero->height(), hero->cta()->minimumHeight());
  }
  EXPECT_GE(resized.count(), 2);
}

}  // namespace
