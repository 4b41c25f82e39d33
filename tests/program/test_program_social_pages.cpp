// The friends, leaderboard, quests, reward, bestiary and rating-header pages
// as the program opens them, against the development server, at the three
// window sizes players use and in both languages: every shown button lies
// inside the window and no text is a raw key. The pictures are saved where
// QUORVAL_SHOTS points.
#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "../tools/devserver/http_raw.h"
#include "../tools/devserver/room_player.h"
#include "model/data/i18n_manager.h"
#include "program_fixture.h"
#include "screens/menu/name_dialog.h"
#include "screens/shell/scene_manager.h"
#include "screens/social/friends_ui.h"
#include "screens/social/path_reward_dialog.h"
#include "screens/social/quests_panel.h"
#include "services/app/server_api.h"

namespace {

using room_test::RoomServer;

const QSize SIZES[] = {QSize(1920, 1080), QSize(1280, 720), QSize(720, 1520)};

class ProgramSocialPages : public ProgramFixture {
 protected:
  void start(bool sign_in) {
    const Program::Options options = online_options(rs.server->base_url(), sign_in);
    start_program(options, 61);
    program->shown_window().show();
    step(2);
    if (sign_in) {
      ASSERT_TRUE(pump_until([&] { return program->server().has_account(); }));
      // The first-run name question is answered as a player would, so it covers no page.
      step(5);
      if (auto* ask = program->shown_window().findChild<NameDialog*>()) {
        QPointer<NameDialog> open(ask);
        QTest::mouseClick(ask->ok_button(), Qt::LeftButton);
        ASSERT_TRUE(pump_until([&] { return !open || !open->isVisible(); }));
      }
    }
  }
  // Where the pictures go; none are saved without QUORVAL_SHOTS.
  QString dir() const {
    const QString d = qEnvironmentVariable("QUORVAL_SHOTS");
    if (!d.isEmpty()) QDir().mkpath(d);
    return d;
  }
  // Shows the page at each size in each language, checks it and saves it.
  // `ready` holds once the page has what it shows; `prepare` runs after each change of size.
  void picture(const std::string& screen, const QString& name, const std::function<bool(QWidget*)>& ready,
               const std::function<QWidget*(QWidget*)>& prepare = {}) {
    for (const char* lang : {"en", "ru"}) {
      program->content().i18n()->switch_language(lang, false);
      for (const QSize size : SIZES) {
        const QString tag = QStringLiteral("%1_%2_%3x%4").arg(name, lang).arg(size.width()).arg(size.height());
        program->shown_window().resize(size);
        step(2);
        QWidget* page = program->scenes().open_screen(screen);
        ASSERT_TRUE(page) << screen;
        ASSERT_TRUE(pump_until([&] { return ready(page); })) << tag.toStdString();
        QWidget* shown = prepare ? prepare(page) : page;
        ASSERT_TRUE(shown) << tag.toStdString();
        step(6);
        check(shown, tag);
        if (!dir().isEmpty()) program->shown_window().grab().save(dir() + "/" + tag + ".png");
      }
    }
    program->content().i18n()->switch_language("en", false);
  }
  void check(QWidget* page, const QString& tag) {
    QWidget& window = program->shown_window();
    const QRect window_rect = window.rect();
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(&window)) continue;
      const QRect placed(button->mapTo(&window, QPoint(0, 0)), button->size());
      // Buttons inside a scroll area may lie below its fold; the area itself must fit.
      if (inside_scroll(button)) continue;
      EXPECT_TRUE(window_rect.contains(placed))
          << tag.toStdString() << ": " << button->objectName().toStdString() << " " << button->text().toStdString();
    }
    static const QRegularExpression raw_key(QStringLiteral("^[a-z_]+(\\.[a-z0-9_]+){2,}$"));
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>()) {
      if (label->isVisibleTo(&window)) texts << label->text();
    }
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (button->isVisibleTo(&window)) texts << button->text();
    }
    for (const QString& text : texts) EXPECT_FALSE(raw_key.match(text).hasMatch()) << tag.toStdString() << ": " << text.toStdString();
  }
  static bool inside_scroll(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (p->inherits("QAbstractScrollArea")) return true;
    return false;
  }

  RoomServer rs;
};

TEST_F(ProgramSocialPages, AGuestsFriendsPageFitsEveryWindowSize) {
  start(false);
  picture("FriendsUI", "FriendsUI_guest", [](QWidget* page) {
    auto* friends = page->findChild<FriendsUI*>();
    return friends && friends->guest_view();
  });
}

TEST_F(ProgramSocialPages, AnAccountsPagesFitEveryWindowSize) {
  start(true);
  const QString me = program->server().account_username();
  const QString my_id = program->server().account().player_id;
  // Friends in each state, players on the board, a reached milestone.
  QStringList tokens;
  for (const char* name : {"Annabelle", "Bob", "Cid", "Dmitri_Volkov"}) {
    const QString token = raw(*rs.server, "POST", "/register", {{"username", name}}).body.value("token").toString();
    ASSERT_FALSE(token.isEmpty());
    tokens.append(token);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(raw(*rs.server, "POST", "/friends/request", {{"username", me}}, tokens[i]).code, 200);
    ASSERT_EQ(raw(*rs.server, "POST", "/friends/accept", {{"username", i == 0 ? "Annabelle" : "Bob"}},
                  program->server().account().token).code,
              200);
  }
  ASSERT_EQ(raw(*rs.server, "POST", "/friends/request", {{"username", me}}, tokens[2]).code, 200);
  rs.server->player_data().set_shop_items({"archer_wind", "paladin_radiance", "lich_soulfire"});
  rs.server->player_data().set_path_steps(my_id, 13);
  for (int i = 0; i < 2; ++i)
    raw(*rs.server, "POST", "/me/offline_match", {{"match_key", QStringLiteral("m%1").arg(i)}},
        program->server().account().token);
  time.advance(QuestsPanel::CACHE_SEC + 1.0);  // the board the menu read at sign-in is old now
  // The server's quests reset on its own calendar, the system's; the reset line counts from the same.
  time.set_unix(double(QDateTime::currentSecsSinceEpoch()));

  picture("FriendsUI", "FriendsUI_account", [](QWidget* page) {
    auto* friends = page->findChild<FriendsUI*>();
    return friends && !friends->guest_view() && friends->list_lines().contains("friend:Bob");
  });
  picture("LeaderboardUI", "LeaderboardUI", [](QWidget* page) { return page->findChildren<QLabel*>().size() > 10; });
  picture("QuestsPanel", "QuestsPanel", [](QWidget* page) {
    auto* card = page->findChild<QuestsPanel*>();
    return card && !card->loading() && card->pick_button();
  });
  picture(
      "QuestsPanel", "PathRewardDialog",
      [](QWidget* page) {
        auto* card = page->findChild<QuestsPanel*>();
        return card && !card->loading() && card->pick_button();
      },
      [](QWidget* page) -> QWidget* {
        auto* card = page->findChild<QuestsPanel*>();
        QTest::mouseClick(card->pick_button(), Qt::LeftButton);
        return card->dialog();
      });
  picture("BestiaryUI", "BestiaryUI", [](QWidget* page) { return page->isVisible(); });
  // The reward dialog went with the page that opened it.
  EXPECT_TRUE(program->shown_window().findChildren<PathRewardDialog*>().isEmpty());
  picture("PlayerProfileUI", "PlayerProfileUI", [](QWidget* page) { return page->isVisible(); });
}

}  // namespace
