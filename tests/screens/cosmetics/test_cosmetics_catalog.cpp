// The look catalogue: which frames and avatar cards it lists and the hint a
// locked frame shows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/dict.h"
#include "core/paths.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "screens/cosmetics/cosmetics_catalog.h"
#include "services/app/services.h"

namespace {

// Feeds CosmeticsCatalog small JSON texts and checks which frames and cards come out of loading
// and which sentence a locked frame gets. CatalogEnv holds what the tests share: the real card
// database, English texts, and a temporary folder for the catalogue and the settings. A test
// writes its JSON with write, builds a catalogue on the returned path and calls load before it
// reads either list.
struct CatalogEnv {
  QTemporaryDir tmp;
  CardDatabase cards;
  std::unique_ptr<I18nManager> i18n;
  CatalogEnv() {
    // The content root comes first, because content_path builds on it when the cards are loaded.
    Paths::set_content(QUORVAL_CONTENT);
    cards.load_database_from_json(Paths::content_path(CardDatabase::DEFAULT_CARDS_PATH));
    I18nSetup setup = Services::packaged_i18n_setup();
    setup.settings_path = tmp.filePath("settings.cfg").toStdString();
    setup.system_locale = SystemLocale{"en", "en_GB"};
    i18n = std::make_unique<I18nManager>(setup);
    i18n->switch_language("en", false);
  }
  ~CatalogEnv() { Paths::set_content(""); }
  // Each call truncates the same file, so a second write replaces what an existing catalogue will
  // load next. The QFile closes when it leaves scope, which flushes the text before the caller
  // reads it.
  std::string write(const QByteArray& text) {
    const QString path = tmp.filePath("cosmetics.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path.toStdString();
  }
};

std::vector<std::string> ids_of(const std::vector<Dict>& frames) {
  std::vector<std::string> out;
  for (const Dict& f : frames) out.push_back(f["id"].get<std::string>());
  return out;
}

TEST(CosmeticsCatalog, ListsFrameStylesAndCatalogueCardsInFileOrder) {
  CatalogEnv env;
  // league_gold is named twice, as a bare string and as an object, and must come out once. velvet
  // is no frame style and 3 is no text, so both drop out, as do the unknown card and the 7.
  CosmeticsCatalog catalog(env.cards, env.write(R"({
    "frames": [{"id": "champion"}, "league_gold", {"id": ""}, {"id": "velvet"}, {"id": 3}, {"id": "league_gold"}],
    "avatars": {"cards": ["card_hum_archer", "no_such_card", 7, "card_hum_militia"]}})"));
  catalog.load();
  EXPECT_EQ(ids_of(catalog.frames_catalog()), (std::vector<std::string>{"champion", "league_gold"}));
  EXPECT_EQ(catalog.card_avatar_ids(), (std::vector<std::string>{"card_hum_archer", "card_hum_militia"}));
}

TEST(CosmeticsCatalog, AMissingOrBrokenFileIsEmptyAndTriedAgain) {
  CatalogEnv env;
  const std::string path = env.write("{not json");
  CosmeticsCatalog catalog(env.cards, path);
  catalog.load();
  EXPECT_TRUE(catalog.frames_catalog().empty());
  EXPECT_TRUE(catalog.card_avatar_ids().empty());
  env.write(R"({"frames": [{"id": "podium"}]})");
  catalog.load();
  EXPECT_EQ(ids_of(catalog.frames_catalog()), (std::vector<std::string>{"podium"}));
}

TEST(CosmeticsCatalog, TheLockHintFollowsTheFirstUnlockKeyPresent) {
  CatalogEnv env;
  const I18nManager& t = *env.i18n;
  // A league wins over an account level when both are present. The level is cut to a whole number,
  // so 10.7 reads as 10 and not 11, while the text "10" is no number and gets the general hint.
  struct Case {
    Dict entry;
    std::string want;
  } cases[] = {
      {Dict{{"id", "league_gold"}, {"league", "gold"}, {"account_level", 10}},
       t.t("ui.appearance.need_league", Dict{{"league", t.t("ui.league.gold")}})},
      {Dict{{"id", "podium"}, {"league", ""}, {"badge", "podium"}}, t.t("ui.appearance.need_badge")},
      {Dict{{"id", "account_10"}, {"account_level", 10}}, t.t("ui.appearance.need_level", Dict{{"level", 10}})},
      {Dict{{"id", "account_10"}, {"account_level", 10.7}}, t.t("ui.appearance.need_level", Dict{{"level", 10}})},
      {Dict{{"id", "account_10"}, {"account_level", "10"}}, t.t("ui.appearance.need_other")},
      {Dict{{"id", "champion"}}, t.t("ui.appearance.need_other")},
  };
  for (const Case& c : cases) EXPECT_EQ(CosmeticsCatalog::lock_hint(c.entry, t).toStdString(), c.want) << c.entry.dump();
  // The table compares one translation with another; this pins the words the player reads.
  EXPECT_EQ(CosmeticsCatalog::lock_hint(cases[2].entry, t), "Reach account level 10 to unlock");
}

TEST(CosmeticsCatalog, ThePackagedCatalogueListsEveryFrameAndRealCards) {
  CatalogEnv env;
  CosmeticsCatalog catalog(env.cards);
  catalog.load();
  // The count is exact, so adding a frame to the packaged catalogue means changing it here.
  EXPECT_EQ(catalog.frames_catalog().size(), 10u);
  EXPECT_FALSE(catalog.card_avatar_ids().empty());
}

}  // namespace
