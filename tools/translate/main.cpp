// quorval-translate: fills the missing and outdated texts of the locale
// tables through the translation service (see locale_translator.h). The key
// comes from the environment (QUORVAL_TRANSLATE_KEY), never from the
// command line. The last line printed is the summary.
#include <QCoreApplication>
#include <QUrl>
#include <cstdio>
#include <string>

#include "locale_translator.h"

namespace {

void print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int usage(int code) {
  std::fputs(
      "usage: quorval-translate --locale-dir DIR --api-url URL [--source ru] [--batch N] [--timeout-ms MS]\n"
      "  The service key is read from the environment variable QUORVAL_TRANSLATE_KEY.\n",
      code == 0 ? stdout : stderr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  LocaleTranslator::Options o;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    if (a == "--help" || a == "-h") return usage(0);
    if (i + 1 >= args.size()) return usage(2);
    const QString v = args[++i];
    bool ok = true;
    if (a == "--locale-dir") o.locale_dir = v.toStdString();
    else if (a == "--api-url") o.api_url = v;
    else if (a == "--source") o.source = v.toStdString();
    else if (a == "--batch") o.batch = v.toInt(&ok);
    else if (a == "--timeout-ms") o.timeout_ms = v.toInt(&ok);
    else return usage(2);
    if (!ok || o.batch < 1 || o.timeout_ms < 1) return usage(2);
  }
  if (o.locale_dir.empty() || o.api_url.isEmpty()) return usage(2);
  const QUrl url(o.api_url);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
    print("quorval-translate: the service address must be an http or https URL.");
    return 2;
  }
  o.key = qEnvironmentVariable("QUORVAL_TRANSLATE_KEY");
  const LocaleTranslator::Summary summary = LocaleTranslator::run(o, print);
  print(summary.line());
  return summary.exit_code();
}
