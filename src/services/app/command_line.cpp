/*
 * Turns the argument list into a CommandLine in one pass from left to right. Options with a value
 * go through take_value and most are checked on the spot: a bad value adds a line to errors and
 * leaves its field as it was. An error does not stop the pass, so one run can report several. When
 * an option is repeated, the last accepted value wins.
 */
#include "services/app/command_line.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "command_line_help.h"  // generated from command_line_help.txt
#include "core/text.h"

namespace {

// Matches only the joined form: "--lang=ru" with the name "lang" gives "ru", while "--lang ru"
// does not match and is reported as unknown. The "=" in the prefix keeps "replay" from also
// matching "--replay-seat=1". "--lang=" matches with an empty value, so each caller decides what
// empty means.
bool take_value(const std::string& arg, const std::string& name, std::string& out) {
  std::string prefix = "--" + name + "=";
  if (!text::starts_with(arg, prefix)) return false;
  out = arg.substr(prefix.size());
  return true;
}

}  // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--") {
      // The + 1 leaves out the separator itself; with "--" as the last argument the range is
      // empty. Nothing after it is checked here.
      cl.user_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (a == "--help" || a == "-h") {
      cl.show_help = true;
    } else if (a == "--editor") {
      cl.editor = true;
    } else if (a == "--no-error-reports") {
      cl.no_error_reports = true;
    } else if (a == "--no-launch-stats") {
      cl.no_launch_stats = true;
    } else if (a == "--no-stage-view") {
      cl.no_stage_view = true;
    } else if (take_value(a, "content", v)) {
      if (v.empty()) cl.errors.push_back("--content needs a folder");
      else cl.content_dir = v;
    } else if (take_value(a, "user-data", v)) {
      if (v.empty()) cl.errors.push_back("--user-data needs a folder");
      else cl.user_data_dir = v;
    } else if (take_value(a, "lang", v)) {
      v = text::lower(text::trim(v));
      if (v == "ru" || v == "en") cl.lang = v;
      else cl.errors.push_back("--lang must be ru or en, not '" + v + "'");
    } else if (take_value(a, "quit-after", v)) {
      try {
        // std::stoi stops quietly at the first character that is not a digit, so the count it used
        // must equal the whole length: "500ms" uses 3 of 5 characters and is refused. Empty and
        // overflowing text make std::stoi throw, which ends in the same message.
        size_t used = 0;
        int ms = std::stoi(v, &used);
        if (used != v.size() || ms < 0) throw std::invalid_argument(v);
        cl.quit_after_ms = ms;
      } catch (...) {
        cl.errors.push_back("--quit-after needs a number of milliseconds");
      }
    } else if (take_value(a, "screenshot", v)) {
      cl.screenshot = v;
    } else if (take_value(a, "open-screen", v)) {
      // A node name: letters only, so nothing else can pass as one.
      const bool name = !v.empty() && v.size() <= 40 &&
                        std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
      if (name) cl.open_screen = v;
      else cl.errors.push_back("--open-screen needs a screen name of letters");
    } else if (take_value(a, "window-size", v)) {
      // WxH, each side from 200 to 8192 pixels.
      const size_t x = v.find('x');
      int w = 0, h = 0;
      try {
        size_t used_w = 0, used_h = 0;
        if (x == std::string::npos) throw std::invalid_argument(v);
        w = std::stoi(v.substr(0, x), &used_w);
        h = std::stoi(v.substr(x + 1), &used_h);
        // Both sides must be used up whole. "800x600" has x = 3, so 3 characters are read before
        // it and 7 - 3 - 1 = 3 after it; "800x600x2" reads 3 of 5 after the first x and is
        // refused.
        if (used_w != x || used_h != v.size() - x - 1) throw std::invalid_argument(v);
      } catch (...) {
        // Zero fails the range check below, so malformed text and sizes out of range share one
        // error message.
        w = h = 0;
      }
      if (w >= 200 && w <= 8192 && h >= 200 && h <= 8192) {
        cl.window_width = w;
        cl.window_height = h;
      } else {
        cl.errors.push_back("--window-size needs WIDTHxHEIGHT, each 200 to 8192 pixels");
      }
    } else if (take_value(a, "replay", v)) {
      if (v.empty()) cl.errors.push_back("--replay needs a file");
      else cl.replay_file = v;
    } else if (take_value(a, "replay-seat", v)) {
      if (v == "0" || v == "1") cl.replay_seat = v[0] - '0';
      else cl.errors.push_back("--replay-seat must be 0 or 1");
    } else if (take_value(a, "online-server", v)) {
      cl.online_server = v;
    } else if (text::starts_with(a, "--platform=") || text::starts_with(a, "--platform-fake-id=") ||
               text::starts_with(a, "--platform-fake-name=")) {
      // Read by the platform service from the argument list itself.
    } else if (text::starts_with(a, "-platform") || text::starts_with(a, "-style")) {
      // The extra step passes over the value, so the second word of "-platform offscreen" is not
      // reported as unknown.
      ++i;  // Qt's own options with a value; Qt has already read them
    } else {
      cl.errors.push_back("unknown option '" + a + "'");
    }
  }
  return cl;
}

std::string CommandLine::usage() {
  // One text for the program and for run.sh, which prints it before building.
  return QUORVAL_HELP_TEXT;
}
