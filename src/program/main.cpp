// The quorval program: parses its options, points the content and user-data
// folders, builds the program's services and opens the window.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/paths.h"
#include "program/program.h"
#include "services/app/command_line.h"

namespace {

// The program's own folder, known before Qt starts: content is searched from it.
std::string program_dir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  return exe.parent_path().string();
}

std::string missing_content_text() {
  std::string text = "No game content was found. Looked in:\n";
  for (const std::string& dir : Paths::content_candidates()) text += "  " + dir + "\n";
  text +=
      "Pass the content folder with --content=DIR or set QUORVAL_CONTENT=DIR "
      "(the folder that holds data/cards.json).\n";
  return text;
}

// Whether Qt would open a window here: a display to reach and no headless platform asked for.
bool has_display() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string p = platform ? platform : "";
  if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return false;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  // The help needs no window system: answer it before Qt looks for a display.
  if (CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc)).show_help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  {
    // Without content the game would open with empty catalogues and raw text
    // keys: say where it looked and stop before anything is written.
    const CommandLine early = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    Paths::set_program_dir(program_dir(argc > 0 ? argv[0] : nullptr));
    if (!early.content_dir.empty()) Paths::set_content(early.content_dir);
    if (!Paths::is_content_root(Paths::content())) {
      const std::string text = missing_content_text();
      std::fprintf(stderr, "quorval: %s", text.c_str());
      if (has_display()) {
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, "Quorval", QString::fromStdString(text));
      }
      return 2;
    }
  }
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

  Program::Options options;
  options.lang = cl.lang;
  options.args = args;
  // Only the command line makes an editor run.
  Features features = Features::of_build();
  if (cl.editor) features.set("editor", true);
  options.features = features;
  options.sign_in_at_start = true;  // a run with a display gets its guest account silently
  // The screens are laid out on the design stage and stretched to the window.
  options.stage_view = !cl.no_stage_view;
  Program program(options);
  program.start();

  if (!cl.open_screen.empty() && !program.open_screen_when_up(cl.open_screen))
    std::fprintf(stderr, "quorval: no screen named %s\n", cl.open_screen.c_str());
  QWidget& window = program.shown_window();
  if (cl.window_width > 0) window.resize(cl.window_width, cl.window_height);
  if (cl.quit_after_ms >= 0) {
    QTimer::singleShot(cl.quit_after_ms, &window, [&window, &cl]() {
      if (!cl.screenshot.empty()) window.grab().save(QString::fromStdString(cl.screenshot));
      window.close();
    });
  }
  int rc = app.exec();
  program.frames().stop();
  return rc;
}
