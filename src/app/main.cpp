// The quorval program: parses its options, loads the content, opens the window.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "app/command_line.h"
#include "app/services.h"
#include "core/paths.h"
#include "ui/menu/start_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorval");

  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  CommandLine cl = CommandLine::parse(args);
  if (cl.show_help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  for (const auto& e : cl.errors) std::fprintf(stderr, "quorval: %s\n", e.c_str());

  Paths::set_program_dir(QCoreApplication::applicationDirPath().toStdString());
  if (!cl.content_dir.empty()) Paths::set_content(cl.content_dir);
  if (!cl.user_data_dir.empty()) Paths::set_user_data(cl.user_data_dir);

  Services services;
  services.start(cl.lang);

  StartWindow window;
  window.set_status(QString::fromStdString(services.start_summary()));
  window.show();

  if (cl.quit_after_ms >= 0) {
    QTimer::singleShot(cl.quit_after_ms, &window, [&window, &cl]() {
      if (!cl.screenshot.empty()) window.grab().save(QString::fromStdString(cl.screenshot));
      window.close();
    });
  }
  return app.exec();
}
