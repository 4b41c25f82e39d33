// Pictures of effects in flight over real cards, and of every effect of the
// catalogue, written to /tmp/vfx-shots/ for a person to look at. The checks
// make sure the pictures show the effects at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/card/card_art_manager.h"
#include "screens/card/card_ui.h"
#include "screens/vfx/vfx_library.h"
#include "services/app/services.h"
#include "vfx_test_env.h"

namespace {

// Renders effects over a widget, grabs the result and counts the pixels that differ from a picture
// without effects. The fixture adds card data, art and a gradient backdrop to the VfxEnv set-up,
// whose stepped clock decides how old an effect is when its picture is taken. A test lays out
// widgets, starts effects through the player, advances time with run() and grabs the host. The
// strike test compares with a grab made beforehand, the two grid tests compare cell by cell with a
// fresh rendering of the backdrop. PNG files are written on the way, but the checks use the images
// in memory.
class Backdrop : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(34, 26, 40));
    g.setColorAt(1, QColor(18, 14, 22));
    p.fillRect(rect(), g);
  }
};

class VfxShots : public VfxEnv {
 protected:
  void SetUp() override {
    VfxEnv::SetUp();
    // The process id in the name gives each running test process its own folder, so remove_all in
    // TearDown does not delete a folder another process still uses.
    user_dir = std::filesystem::temp_directory_path() / ("quorval_vfx_" + std::to_string(::getpid()));
    std::filesystem::create_directories(user_dir);
    Paths::set_user_data(user_dir.string());
    I18nSetup setup = Services::packaged_i18n_setup();
    // Settings path and locale are given explicitly, so the texts on the cards do not depend on
    // the language or settings of the machine.
    setup.settings_path = (user_dir / "settings.cfg").string();
    setup.system_locale = SystemLocale{"en", "en_US"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    factions.load_from_json(Paths::content_path(FactionDatabase::DEFAULT_PATH));
    art = std::make_unique<ArtManager>(false);
    art->attach_to(host.get());
    backdrop = new Backdrop(host.get());
    backdrop->setGeometry(host->rect());
    // A new child widget is stacked above its siblings, so without lower() the backdrop would
    // cover what the host already holds.
    backdrop->lower();
    backdrop->show();
    caster->hide();
    target->hide();
  }
  void TearDown() override {
    // The player goes before the host it was given as scene root. The host then deletes its child
    // widgets, cards and backdrop included, and flush() carries out deferred deletions before the
    // user folder disappears.
    vfx.reset();
    host.reset();
    flush();
    std::filesystem::remove_all(user_dir);
    VfxEnv::TearDown();
  }
  CardUI* card_at(const std::string& id, int x, int y) {
    auto* c = new CardUI(host.get());
    c->setup(cards.get_card(id));
    // x and y are the top left corner. The height matters to the strike test: a card at y 60 ends
    // at row 277, and the lower row starts at 440, which leaves rows 278 to 439 free of cards.
    c->setGeometry(x, y, 150, 218);
    c->show();
    return c;
  }
  static QImage save(QWidget& w, const QString& name) {
    // QUORVAL_SHOTS_DIR has to expand to a string literal, because it is joined to the
    // neighbouring literal by the compiler.
    QDir().mkpath(QUORVAL_SHOTS_DIR "/vfx-shots");
    QImage img = w.grab().toImage();
    img.save(QUORVAL_SHOTS_DIR "/vfx-shots/" + name + ".png");
    return img;
  }
  // The backdrop alone at the host's size, to compare effect pictures with.
  QImage bare_backdrop() const {
    // The new image has undefined pixels. The probe covers them all because it gets the host's
    // size, and that size also makes its gradient match, since the gradient stretches with the
    // height.
    QImage empty(host->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&empty);
    Backdrop probe;
    probe.resize(host->size());
    probe.render(&p);
    return empty;
  }
  // Share of pixels that differ clearly between two pictures.
  static double changed_share(const QImage& a, const QImage& b, const QRect& area) {
    int changed = 0;
    // bottom() and right() of a QRect are the last row and column inside it, so the loops include
    // them and visit exactly width times height pixels. The area must be non-empty and lie inside
    // both pictures.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        // The differences of red, green and blue are added and alpha is ignored. A shift of 14 in
        // all three gives 42 and counts, a shift of 13 gives 39 and does not.
        if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 40)
          ++changed;
      }
    return double(changed) / (area.width() * area.height());
  }

  std::filesystem::path user_dir;
  std::unique_ptr<I18nManager> i18n;
  CardDatabase cards;
  FactionDatabase factions;
  std::unique_ptr<ArtManager> art;
  // Owned by the host as its child, so it must not be used after host.reset().
  QWidget* backdrop = nullptr;
};

}  // namespace

TEST_F(VfxShots, StrikeInFlightWithBurstAndDamageNumbers) {
  const std::vector<std::string> enemy_ids = {"card_hum_militia", "card_hum_archer", "card_hum_squire",
                                              "card_hum_blacksmith"};
  const std::vector<std::string> own_ids = {"card_hum_ballista", "card_hum_field_medic", "card_hum_hammerhand",
                                            "card_hum_banner_bearer"};
  std::vector<CardUI*> enemy, own;
  // The cards start at x 230, 440, 650 and 860, with 60 pixels between neighbours. The first bolt
  // therefore flies diagonally, from the card at 230 to the one at 650.
  for (int i = 0; i < 4; ++i) enemy.push_back(card_at(enemy_ids[size_t(i)], 230 + i * 210, 60));
  for (int i = 0; i < 4; ++i) own.push_back(card_at(own_ids[size_t(i)], 230 + i * 210, 440));
  // Time passes before the reference picture, so that showing the cards is finished and later
  // differences come from the effects.
  run(0.1);
  const QImage still = save(*host, "board_still");

  vfx->play_vfx(VFXDefaults::library_path("fire_bolt"), "TRAVEL", own[0], enemy[2]);
  vfx->play_vfx(VFXDefaults::library_path("projectile_arrow"), "TRAVEL", own[3], enemy[3]);
  vfx->play_vfx(VFXDefaults::library_path("hit_heavy"), "TARGET", nullptr, enemy[0]);
  vfx->play_vfx(VFXDefaults::library_path("heal_glow"), "TARGET", nullptr, own[1]);
  // The gap gives the effects different ages in the picture: those started above are 0.15 s old,
  // the splash and the numbers 0.1 s.
  run(0.05);
  vfx->float_text(enemy[0]->mapToGlobal(enemy[0]->rect().center()), "-9", VFXManager::DAMAGE_COLOR, 40);
  vfx->play_vfx(VFXDefaults::library_path("poison_splash"), "TARGET", nullptr, enemy[1]);
  vfx->float_text(enemy[1]->mapToGlobal(enemy[1]->rect().center()), "-2", VFXManager::DAMAGE_COLOR);
  vfx->float_text(own[1]->mapToGlobal(own[1]->rect().center()), "+3", QColor::fromRgbF(0.45f, 1.0f, 0.5f));
  run(0.1);
  const QImage shot = save(*host, "strike_in_flight");

  // The bolt is between the rows, the burst and the number lie over the struck card.
  const QRect between(200, 290, 900, 140);
  // The strip covers rows 290 to 429, inside the gap between the card rows, so a changed card
  // cannot satisfy this check. Of its 126000 pixels more than 252 must differ.
  EXPECT_GT(changed_share(still, shot, between), 0.002);
  EXPECT_GT(changed_share(still, shot, enemy[0]->geometry()), 0.05);
  // Two more seconds must be enough for the longest of these effects and numbers to end. The check
  // then tolerates at most 921 changed pixels of the 921600 in the host.
  run(2.0);
  const QImage after = save(*host, "board_after");
  EXPECT_LT(changed_share(still, after, host->rect()), 0.001);  // all gone again
}

TEST_F(VfxShots, EveryEffectOfTheCatalogue) {
  const auto& ids = VFXDefaults::catalogue();
  const int cols = 8, cell_w = 160, cell_h = 150;
  // The division rounds up so that a partly filled last row gets its space: 9 effects give (9 + 7)
  // / 8 = 2 rows, 300 pixels high. The backdrop has no layout, so it is resized by hand
  // afterwards.
  host->resize(cols * cell_w, int((ids.size() + cols - 1) / cols) * cell_h);
  backdrop->setGeometry(host->rect());
  std::vector<QWidget*> spots;
  for (size_t i = 0; i < ids.size(); ++i) {
    const int cx = int(i % cols) * cell_w + cell_w / 2, cy = int(i / cols) * cell_h + cell_h / 2;
    QWidget* from = spot("from", cx - 55, cy + 30);
    QWidget* to = spot("to", cx + 40, cy - 20);
    for (QWidget* w : {from, to}) {
      w->resize(4, 4);
      // spot() centres a widget of 100 x 140. After shrinking it to 4 x 4, moving it by 48 and 68
      // restores the centre: aimed at (25, 105), it starts at (-25, 35) and ends at (23, 103).
      w->move(w->x() + 48, w->y() + 68);
    }
    spots.push_back(to);
    vfx->play_vfx(VFXDefaults::library_path(ids[i].id), ids[i].position, from, to);
  }
  std::vector<QImage> shots;
  for (double at : {0.12, 0.3}) {
    // run() takes a span, not a moment: 0.12 s first, then 0.3 - 0.12 = 0.18 s.
    run(at - (at > 0.2 ? 0.12 : 0.0));
    QImage sheet = host->grab().toImage();
    // The copy is stored before the names are painted. Painting detaches the sheet from it, so the
    // compared picture holds no text.
    shots.push_back(sheet);
    QPainter p(&sheet);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(11);
    p.setFont(f);
    for (size_t i = 0; i < ids.size(); ++i)
      p.drawText(int(i % cols) * cell_w + 4, int(i / cols) * cell_h + 12, ids[i].id);
    p.end();
    QDir().mkpath(QUORVAL_SHOTS_DIR "/vfx-shots");
    sheet.save(QString(QUORVAL_SHOTS_DIR "/vfx-shots/catalogue_%1ms.png").arg(int(at * 1000)));
  }
  // Every cell showed something at 0.12 s or shows something at 0.3 s.
  const QImage empty = bare_backdrop();
  for (size_t i = 0; i < ids.size(); ++i) {
    // The top 16 rows, where the name stands in the saved sheet, are left out, which leaves 160 x
    // 134 = 21440 pixels. The two shares together must exceed 0.002, that is at least 43 changed
    // pixels.
    const QRect cell(int(i % cols) * cell_w, int(i / cols) * cell_h + 16, cell_w, cell_h - 16);
    EXPECT_GT(changed_share(empty, shots[0], cell) + changed_share(empty, shots[1], cell), 0.002) << ids[i].id;
  }
}

TEST_F(VfxShots, EveryAuthoredSceneShowsItsShape) {
  const std::vector<std::string> scenes = VFXLibrary::authored_scenes();
  // With an empty list the loops below would do nothing and the test would pass without showing a
  // scene.
  ASSERT_FALSE(scenes.empty());
  const int cols = 4, cell_w = 220, cell_h = 200;
  host->resize(cols * cell_w, int((scenes.size() + cols - 1) / cols) * cell_h);
  backdrop->setGeometry(host->rect());
  // Taken after the resize, because the gradient depends on the height.
  const QImage empty = bare_backdrop();
  for (size_t i = 0; i < scenes.size(); ++i) {
    QWidget* at = spot("at", int(i % cols) * cell_w + cell_w / 2, int(i / cols) * cell_h + cell_h / 2 + 8);
    at->resize(4, 4);
    at->move(at->x() + 48, at->y() + 68);
    vfx->play_event_path(scenes[i], "TARGET", nullptr, at);
  }
  std::vector<QImage> shots;
  double elapsed = 0;
  for (double at : {0.08, 0.2, 0.35}) {
    // Only the time since the last picture is run: 0.08, then 0.12, then 0.15 s.
    run(at - elapsed);
    elapsed = at;
    QImage sheet = host->grab().toImage();
    shots.push_back(sheet);
    QPainter p(&sheet);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(12);
    p.setFont(f);
    for (size_t i = 0; i < scenes.size(); ++i)
      p.drawText(int(i % cols) * cell_w + 6, int(i / cols) * cell_h + 14, QString::fromStdString(scenes[i]));
    p.end();
    QDir().mkpath(QUORVAL_SHOTS_DIR "/vfx-shots");
    sheet.save(QString(QUORVAL_SHOTS_DIR "/vfx-shots/authored_%1ms.png").arg(int(at * 1000)));
  }
  for (size_t i = 0; i < scenes.size(); ++i) {
    const QRect cell(int(i % cols) * cell_w, int(i / cols) * cell_h + 18, cell_w, cell_h - 18);
    double shown = 0;
    // The shares of the three pictures are added, so a brief scene may be seen in just one of
    // them. A cell has 220 x 182 = 40040 pixels, so the sum needs at least 401 changed ones, and a
    // pixel changed in two pictures counts twice.
    for (const QImage& s : shots) shown += changed_share(empty, s, cell);
    EXPECT_GT(shown, 0.01) << scenes[i];
  }
}
