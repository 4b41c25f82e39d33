#pragma once
// The generation side of the card art store: the art settings and their
// hand-over to the generation service, the card art prompt, importing and
// fitting art, one card's cloud request and bulk generation over a card list.
// Generated art is always a user-data file arts/<id>.png, written through the
// art store; packaged art is never written here.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <optional>
#include <set>
#include <string>

#include "core/dict.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_prompt_wording.h"
#include "services/app/gen/art_settings.h"

class CardDatabase;
class FrameClock;
class I18nManager;
class QNetworkAccessManager;
class SecretStore;

// Where fitted card art goes: the art store (ArtManager) writes it to the user
// art folder, caches it and tells the card widgets.
class CardArtStore {
 public:
  virtual ~CardArtStore() = default;
  virtual bool has_local_art(const std::string& card_id) const = 0;
  // Fits, writes and publishes; false when nothing was saved.
  virtual bool store_card_art(const std::string& card_id, const QImage& image) = 0;
};

class ArtGeneration : public QObject {
  Q_OBJECT
 public:
  static constexpr int ART_WIDTH = 512;
  static constexpr int ART_HEIGHT = 768;
  static constexpr const char* ART_ASPECT_RATIO = "2:3";

  struct Links {
    QNetworkAccessManager& net;
    SecretStore& secrets;
    FrameClock& frames;
    CardArtStore& store;
    I18nManager* i18n = nullptr;         // the English names and lore of cards
    const CardDatabase* cards = nullptr;  // the rules text of saved cards
  };
  // settings_path: art_settings.cfg; prompts_path: the packaged art prompt file.
  ArtGeneration(Links links, QString settings_path, QString prompts_path, QObject* parent = nullptr);

  ArtSettings settings;

  // with_keys: also the keys from the protected store (only the editor needs them).
  void load_settings(bool with_keys = true);
  bool save_settings();
  // At start-up, after the current frame: the generation service takes the
  // back end (and the store keeps its normalised name) and the local server.
  void start(AIGenerator* generator);
  void apply_sd_settings_to_generator();
  AIGenerator* generator() const { return _generator; }

  // The 512 x 768 cover fit: scaled to cover, centre kept.
  static QImage fit_image_to_art_size(const QImage& source);
  bool import_from_path(const QString& card_id, const QString& file_path);

  bool generate_via_openrouter(const QString& card_id, const QString& card_name, const QString& faction,
                               const QString& lore = "", const QString& ability_text = "");
  void start_bulk_generation(const Dict& cards, bool overwrite);
  void cancel_bulk_generation();
  bool is_bulk_active() const { return _bulk.active; }
  bool is_pending(const QString& card_id) const { return _pending.count(card_id) > 0; }

  // Prompts.
  QString display_name_for_prompt(const Dict& card) const;
  QString lore_from_card(const Dict& card) const;
  QString ability_from_card(const Dict& card) const;
  // soft_wording: by the current model when not given.
  QString build_generation_prompt(const QString& card_name, const QString& faction, const QString& lore = "",
                                  const QString& ability_text = "", const QString& card_id = "",
                                  std::optional<bool> soft_wording = std::nullopt) const;
  const ArtPromptWording& wording() const { return _wording; }

 Q_SIGNALS:
  void generation_failed(const QString& card_id, const QString& message);
  void bulk_progress(int current, int total, const QString& card_id, const QString& message);
  void bulk_finished(int success_count, int fail_count);

 private:
  struct Bulk {
    std::deque<Dict> queue;
    int total = 0, success = 0, failed = 0;
    bool cancelled = false, active = false;
  };
  QString english_text(const QString& key) const;
  void fail_card(const QString& card_id, const QString& message);
  void on_answer(const QString& card_id, int error, int status, const QByteArray& body);
  void next_on_next_frame();
  void process_next();
  void finish_bulk();

  Links _links;
  QString _settings_path;
  ArtPromptWording _wording;
  QPointer<AIGenerator> _generator;
  std::set<QString> _pending;
  Bulk _bulk;
};
