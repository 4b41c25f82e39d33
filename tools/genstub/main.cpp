// quorval-genstub: the generation services' stand-in on 127.0.0.1, for trying
// the editor's art, sound and translation tools without any outside service.
#include <QGuiApplication>

#include <cstdio>

#include "gen_stub.h"

int main(int argc, char** argv) {
  // Pictures are encoded through Qt Gui; no window is ever shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  int port = GenStub::LOCAL_DEFAULT_PORT;
  QString key;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--port" && has_value) {
      bool ok = false;
      port = args[++i].toInt(&ok);
      if (!ok || port < 0 || port > 65535) {
        std::fprintf(stderr, "quorval-genstub: --port wants 0 to 65535\n");
        return 2;
      }
    } else if (a == "--require-key" && has_value) {
      key = args[++i];
    } else {
      std::fprintf(stderr,
                   "usage: quorval-genstub [--port N] [--require-key KEY]\n"
                   "  --port N             port on 127.0.0.1 (default 7860, the local image server's;\n"
                   "                       0 = any free port)\n"
                   "  --require-key KEY    the cloud, audio and translation routes answer 401 without\n"
                   "                       \"Authorization: Bearer KEY\"\n");
      return a == "--help" ? 0 : 2;
    }
  }
  GenStub stub;
  stub.set_required_key(key);
  QString error;
  if (!stub.start(static_cast<quint16>(port), &error)) {
    std::fprintf(stderr, "quorval-genstub: %s\n", qPrintable(error));
    return 1;
  }
  // The first line is the port, so a script that asked for 0 can read it.
  std::printf("%u\n", static_cast<unsigned>(stub.port()));
  std::printf("art_settings.cfg, to use this stand-in:\n"
              "[openrouter]\napi_url=\"%s\"\n[generation]\nsd_api_url=\"%s\"\n[audio]\napi_url=\"%s\"\n"
              "[translation]\napi_url=\"%s\"\n",
              qPrintable(stub.url(GenStub::CLOUD_IMAGES_PATH)), qPrintable(stub.url(GenStub::LOCAL_TXT2IMG_PATH)),
              qPrintable(stub.url(GenStub::AUDIO_PATH)), qPrintable(stub.url(GenStub::TRANSLATE_PATH)));
  std::fflush(stdout);
  QObject::connect(&stub, &GenStub::request_seen, [](const GenStub::Request& r) {
    // The key itself is never printed, only whether one came.
    std::fprintf(stderr, "%s %s (%lld bytes, key %s)\n", r.method.constData(), r.path.constData(),
                 static_cast<long long>(r.body.size()), r.header("authorization").isEmpty() ? "no" : "yes");
  });
  return app.exec();
}
