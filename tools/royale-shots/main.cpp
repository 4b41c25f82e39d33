// quorval-royale-shots: plays an offline royale headless for some rounds and
// saves pictures of the match screen's opponent rail (with its results feed)
// as it stands then, for looking at the rail at several seat counts, screen
// sizes and languages without playing to that point by hand.
//   quorval-royale-shots --out DIR [--seats N] [--rounds N] [--seed N] [--lang ru|en]
//                        [--size WxH] [--content DIR]
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <iostream>

#include "core/paths.h"
#include "model/bots/match_content.h"
#include "model/data/i18n_manager.h"
#include "model/royale/headless_royale.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/rail_feed.h"
#include "services/app/content_scope.h"

namespace {

// Returns 2 so that main can end with `return usage()`; a content load failure also exits with 2,
// while a picture that can't be written exits with 1.
int usage() {
  std::cerr << "usage: quorval-royale-shots --out DIR [--seats N] [--rounds N] [--seed N] [--lang ru|en] "
               "[--size WxH] [--content DIR]\n";
  return 2;
}

// Parent for the rail that paints a dark vertical gradient, so the picture has a backdrop behind
// the bar.
class Backdrop : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The gradient runs from the top edge to the current height and is rebuilt on each paint, so
    // it spans the widget at whatever size --size gives.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(44, 32, 22));
    g.setColorAt(1, QColor(20, 16, 24));
    p.fillRect(rect(), g);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // first. A value already in the environment wins, which lets the tool run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Paths::set_program_dir(std::filesystem::path(argv[0]).parent_path().string());
  QString out, lang = "en", size = "1280x720";
  std::string root;
  int seats = 10, rounds = 3;
  unsigned long seed = 7;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // An option that needs a value but stands last fails its own test and falls through to
    // usage(), so args[++i] never reads past the end.
    const bool has = i + 1 < args.size();
    bool ok = true;
    if (a == "--out" && has) out = args[++i];
    else if (a == "--seats" && has) seats = args[++i].toInt(&ok);
    else if (a == "--rounds" && has) rounds = args[++i].toInt(&ok);
    else if (a == "--seed" && has) seed = args[++i].toULong(&ok);
    else if (a == "--lang" && has) lang = args[++i];
    else if (a == "--size" && has) size = args[++i];
    else if (a == "--content" && has) root = args[++i].toStdString();
    else return usage();
    // Catches a number that did not parse, such as "--seats ten", where toInt clears ok.
    if (!ok) return usage();
  }
  const QStringList wh = size.split('x');
  if (out.isEmpty() || wh.size() != 2 || seats < 2 || seats > 100 || rounds < 0) return usage();
  MatchContent content;
  std::string error;
  if (root.empty()) root = Paths::content();
  Paths::set_content(root);
  if (!content.load(root, error)) {
    std::cerr << "quorval-royale-shots: " << error << "\n";
    return 2;
  }
  content.i18n()->switch_language(lang.toStdString(), false);
  RoyaleConfig config = RoyaleConfig::from_dict(Dict{{"player_count", seats}, {"match_seed", seed}});
  // Has to happen before the royale is built from this config.
  config.log_path.clear();
  HeadlessRoyale royale(config, content.catalogs(), RoyaleEnv{});

  Backdrop screen;
  // Sized here because the widget has no layout or window to give it a size, and grab() renders it
  // at this size.
  screen.resize(wh[0].toInt(), wh[1].toInt());
  ContentScope shown(ContentRefs{content.i18n(), content.factions(), content.heroes(), content.cards()});
  shown.attach_to(&screen);
  // The bar is a child of screen, which deletes it. It holds a pointer to the royale, so the
  // royale is declared before screen and outlives both.
  auto* bar = new OpponentRosterBar(&screen);
  bar->set_royale(&royale.royale());
  // Ends early if the royale is over before the asked rounds are played; with --rounds 0 the
  // picture shows the state before any round.
  for (int r = 0; r < rounds && royale.royale().is_active(); ++r) {
    royale.play_round();
    bar->refresh();
    QApplication::processEvents();
  }
  screen.show();
  bar->refresh();
  // Handling one event can post another, so a few passes run before the grab.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QDir().mkpath(out);
  // The defaults with --out pics give pics/roster_10_seats_1280x720_en.png. Seed and rounds are
  // not in the name, so runs that differ only in those write the same file.
  const QString name = QString("%1/roster_%2_seats_%3_%4.png").arg(out).arg(seats).arg(size).arg(lang);
  if (!screen.grab().save(name)) {
    std::cerr << "quorval-royale-shots: could not write " << name.toStdString() << "\n";
    return 1;
  }
  std::cout << name.toStdString() << "\n";
  return 0;
}
