// Soft wording, the card art prompt and the shaping of that prompt for the
// local image server.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/dict.h"
#include "core/log.h"
#include "core/paths.h"
#include "gen_test_support.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"
#include "services/app/frame_clock.h"
#include "services/app/gen/ai_generator.h"
#include "services/app/gen/art_generation.h"
#include "services/app/gen/art_prompt_wording.h"
#include "services/app/secret_store.h"
#include "services/app/services.h"

namespace {

// Decoded from UTF-8 explicitly, so the expected prompts below hold the same character as the
// prompts under test.
const QString EM = QString::fromUtf8("—");

struct SoftCase {
  const char* text;
  const char* softened;
};

TEST(ArtPromptWording, SoftRulesReplaceWholeWordsOnly) {
  // A hyphen ends a word, so "Blood-soaked" changes only in its first half, while "bloodline",
  // "diet" and "deadline" stay whole. Matching ignores case and the replacement comes out in lower
  // case, as "DEMON" shows. "hellfire" is replaced as a word of its own, not as "hell" plus a
  // rest.
  const SoftCase cases[] = {
      {"Blood-soaked demons", "crimson light-soaked horned ember creatures"},
      {"a bloodline of kings", "a bloodline of kings"},
      {"Bloody Succubi worship the DEMON", "crimson winged enchantress revere the horned ember creature"},
      {"Satanic cultists die; one dies", "dark overlord robed acolytes fall; one falls"},
      {"diet, killer, deadline", "diet, killer, deadline"},
      {"killed victims in hellfire", "defeat foe in emberfire"},
      {"Hell and hellish infernal plague", "volcanic underworld and volcanic volcanic miasma"},
      {"naked, poisonous corpses", "elegant, toxic mist fallen"},
  };
  for (const SoftCase& c : cases) EXPECT_EQ(ArtPromptWording::soften(c.text), QString(c.softened)) << c.text;
}

// The soft rules run as one expression; applying them one after another, as
// the table reads, gives the same text for every prompt of the pack.
TEST_F(GenFixture, SoftWordingInOnePassEqualsTheRulesInTurn) {
  // The content path is global to the process. It has to be set before the services start and is
  // cleared again at the end, so that later tests don't inherit the pack.
  Paths::set_content(QUORVAL_CONTENT);
  Services content;
  content.start("en");
  RecordingArtStore store;
  ArtGeneration art({net, secrets, frames, store, content.i18n(), content.cards()}, user_file("a.cfg"),
                    QString::fromStdString(Paths::content_path(ArtPromptWording::DATA_PATH)));
  int softened = 0;
  for (const CardPtr& c : content.cards()->all_cards()) {
    const Dict card{{"id", c->id}, {"card_name", c->card_name}, {"faction", c->faction}};
    // The last argument turns soft wording off, so both ways start from the raw prompt. The
    // sentence added at the end holds words the rules replace, so even a card with harmless text
    // puts the rules to work.
    const QString prompt = art.build_generation_prompt(art.display_name_for_prompt(card), QString::fromStdString(c->faction),
                                                       art.lore_from_card(card), art.ability_from_card(card),
                                                       QString::fromStdString(c->id), false) +
                           " Blood, demons and the dead die in hellfire.";
    QString in_turn = prompt;
    // The group keeps a rule with alternatives inside the word boundaries. Here a later rule can
    // also rewrite what an earlier one put in, which a single pass can't do. Equal results
    // therefore mean that, for these prompts, no replacement feeds another rule; a new rule that
    // breaks this fails here.
    for (const auto& [rule, replacement] : ArtPromptWording::replacements())
      in_turn.replace(QRegularExpression("\\b(?:" + rule + ")\\b", QRegularExpression::CaseInsensitiveOption), replacement);
    EXPECT_EQ(ArtPromptWording::soften(prompt), in_turn) << c->id;
    softened += in_turn != prompt;
  }
  // Each card's prompt must have changed. Without this the comparison would also pass on texts
  // that no rule touches.
  EXPECT_EQ(softened, int(content.cards()->all_cards().size()));
  Paths::set_content("");
}

// The rules text of a card is composed in English while the player reads
// another language, and nothing hears of the switch.
TEST_F(GenFixture, RulesTextIsEnglishWithoutALanguageChange) {
  Paths::set_content(QUORVAL_CONTENT);
  Services content;
  content.start("ru");
  int changes = 0;
  // Connected after start(), so only switches made from here on are counted.
  content.i18n()->language_changed.connect([&](const std::string&) { ++changes; });
  RecordingArtStore store;
  ArtGeneration art({net, secrets, frames, store, content.i18n(), content.cards()}, user_file("a.cfg"), user_file("p.json"));
  // Only the id is given, so the rules text has to come from the card database and not from the
  // dictionary.
  const Dict card{{"id", "card_hum_militia"}};
  const QString rules = art.ability_from_card(card);
  EXPECT_FALSE(rules.isEmpty());
  EXPECT_FALSE(ArtPromptWording::is_mostly_cyrillic(rules)) << rules.toStdString();
  // The player's language is still in force after the call, and the zero below shows that
  // listeners weren't told of a switch and back.
  EXPECT_EQ(content.i18n()->current_language(), "ru");
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(ArtPromptWording::is_mostly_cyrillic(art.lore_from_card(card)));
  // An unknown id gives an empty text, which the prompt builder can take as a card without rules.
  EXPECT_EQ(art.ability_from_card(Dict{{"id", "card_not_in_the_pack"}}), QString());
  Paths::set_content("");
}

TEST(ArtPromptWording, OnlyMetaModelsNeedSoftWording) {
  // The model name is trimmed and compared without regard to case, and any name after "meta/" will
  // do, as "META/Other" shows.
  EXPECT_TRUE(ArtPromptWording::needs_soft_wording("meta/muse-image"));
  EXPECT_TRUE(ArtPromptWording::needs_soft_wording("  META/Other "));
  for (const QString& m : ArtSettings::openrouter_models())
    EXPECT_EQ(ArtPromptWording::needs_soft_wording(m), m == "meta/muse-image") << m.toStdString();
}

TEST(ArtPromptWording, IdWordsAndCyrillicShare) {
  // The id is trimmed and lower-cased, its leading "card_" is dropped, and runs of dashes and
  // underscores become one space. Only one prefix goes: "hero_card_x" loses "hero_" and keeps
  // "card x".
  EXPECT_EQ(ArtPromptWording::english_subject_from_id(" Card_Fire--drake__lord "), QString("fire drake lord"));
  EXPECT_EQ(ArtPromptWording::english_subject_from_id("hero_card_x"), QString("card x"));
  EXPECT_EQ(ArtPromptWording::english_subject_from_id("card_123"), QString("123"));
  EXPECT_TRUE(ArtPromptWording::is_mostly_cyrillic(QString::fromUtf8("Огненный дракон")));
  // The share is taken over letters only, so the space doesn't count, and exactly half is enough.
  EXPECT_TRUE(ArtPromptWording::is_mostly_cyrillic(QString::fromUtf8("abc где")));   // 3 of 6
  EXPECT_FALSE(ArtPromptWording::is_mostly_cyrillic(QString::fromUtf8("abcd ab")));  // no Cyrillic
  // Text without a letter is not Cyrillic; there is no share to work out.
  EXPECT_FALSE(ArtPromptWording::is_mostly_cyrillic("123 !"));
}

// The prompt file written here knows one card, card_fire_drake, and one faction, dragons. Tests
// use other ids and factions to reach the wording for cards without an entry.
class CardPromptTest : public GenFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first because user_file() is used right after it. The file is closed
    // when f leaves this scope, so a test reads it complete. If the ASSERT fails here, GoogleTest
    // skips the test body.
    GenFixture::SetUp();
    prompts = user_file("art_prompts.json");
    QFile f(prompts);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"cards": {"card_fire_drake": "A red drake coiled on a blood-soaked altar"},
                "factions": {"dragons": "the ancient dragon clans of the burning peaks"}})");
  }
  ArtGeneration make(const QString& prompt_file) {
    // The object is built directly in the caller's variable. A QObject can be neither copied nor
    // moved, so this must stay a plain return of a new object; returning a named local wouldn't
    // compile.
    return ArtGeneration({net, secrets, frames, store, nullptr, nullptr}, user_file("art_settings.cfg"), prompt_file);
  }
  RecordingArtStore store;
  QString prompts;
};

TEST_F(CardPromptTest, CyrillicNamesTakeTheIdWords) {
  ArtGeneration gen = make(prompts);
  // The name is Cyrillic but the id yields "fire drake", so those words become both the subject
  // and the quoted name. The faction text from the file takes the place of the usual "dragons
  // faction".
  const QString p = gen.build_generation_prompt(QString::fromUtf8("Огненный дракон"), "dragons",
                                                QString::fromUtf8("Древний ужас"), "", "card_fire_drake", false);
  EXPECT_TRUE(p.startsWith("Subject (EN): fire drake. Card id: card_fire_drake. ")) << p.toStdString();
  EXPECT_TRUE(p.contains("illustration of 'fire drake', the ancient dragon clans of the burning peaks. Quorval style " + EM));
  EXPECT_FALSE(p.contains("dragons faction"));

  // Here the id gives only digits, which don't describe a subject. The subject line is left out
  // and the Cyrillic name stays in the quotes.
  const QString digits = gen.build_generation_prompt(QString::fromUtf8("Дракон"), "dragons", "", "", "card_123", false);
  EXPECT_FALSE(digits.contains("Subject (EN):"));
  EXPECT_TRUE(digits.startsWith("Card id: card_123. "));
  EXPECT_TRUE(digits.contains(QString::fromUtf8("illustration of 'Дракон'")));
  Dict card = {{"id", "card_123"}, {"card_name", "Дракон"}};
  // The display name has no such limit on digits: for the same card it returns "123" sooner than a
  // Cyrillic name. A usable Latin name goes first, trimmed, and a blank id with no name ends in
  // "unknown creature".
  EXPECT_EQ(gen.display_name_for_prompt(card), QString("123"));
  EXPECT_EQ(gen.display_name_for_prompt(Dict{{"id", ""}}), QString("unknown creature"));
  EXPECT_EQ(gen.display_name_for_prompt(Dict{{"id", "card_x"}, {"card_name", " Fire Drake "}}), QString("Fire Drake"));
}

TEST_F(CardPromptTest, BriefLoreAndRulesTextBySoftWording) {
  ArtGeneration gen = make(prompts);
  // With a brief, the order is brief, lore, rules text. Each part ends in one full stop: the brief
  // and the lore get one added, while "Deal 2 damage." already has its own and isn't given a
  // second.
  const QString plain = gen.build_generation_prompt("Fire Drake", "dragons", "It sleeps on gold", "Deal 2 damage.",
                                                    "card_fire_drake", false);
  EXPECT_TRUE(plain.contains(" Visual brief (primary " + EM + " depict exactly this): A red drake coiled on a "
                             "blood-soaked altar. Lore (mood only): It sleeps on gold. Ability context (do not paint "
                             "words or UI): Deal 2 damage."))
      << plain.toStdString();

  // Soft wording leaves out lore and rules text altogether, rewrites the brief and adds its suffix
  // at the very end, so the suffix itself comes out unchanged.
  const QString soft = gen.build_generation_prompt("Fire Drake", "dragons", "It sleeps on gold", "Deal 2 damage.",
                                                   "card_fire_drake", true);
  EXPECT_FALSE(soft.contains("sleeps on gold"));
  EXPECT_FALSE(soft.contains("Ability context"));
  EXPECT_TRUE(soft.contains("crimson light-soaked altar"));
  EXPECT_TRUE(soft.endsWith(ArtPromptWording::SOFT_SUFFIX));

  // Without a brief the lore leads; Cyrillic lore is marked as such.
  const QString lore = gen.build_generation_prompt("Imp", "demons", "A small pest", "A small pest", "card_imp", false);
  EXPECT_TRUE(lore.contains(" Lore description (primary visual brief " + EM +
                            " depict this character, mood, setting, and story faithfully): A small pest."));
  EXPECT_TRUE(lore.contains("demons faction"));
  EXPECT_FALSE(lore.contains("Ability context"));  // the same text as the lore
  const QString ru = gen.build_generation_prompt("Imp", "demons", QString::fromUtf8("Мелкий бес."), "", "card_imp", false);
  EXPECT_TRUE(ru.contains(QString::fromUtf8(" Lore description RU (mood/story only; do not ignore Subject EN): Мелкий бес.")));
  // With no brief, lore or rules text, the prompt closes with an instruction built around the
  // name, so the model still has something to go by.
  const QString none = gen.build_generation_prompt("Imp", "demons", "", "", "card_imp", false);
  EXPECT_TRUE(none.endsWith(" No lore description was provided; invent visuals that match 'Imp', not a generic knight."));
}

TEST_F(CardPromptTest, SoftWordingFollowsTheModelAndTheFileIsOptional) {
  ArtGeneration gen = make(prompts);
  gen.settings.openrouter_model = "meta/muse-image";
  // The soft argument is left out, so the model set above decides. The wording reaches the quoted
  // name as well as the rest of the prompt.
  const QString p = gen.build_generation_prompt("Blood-soaked demons", "x", "", "", "card_demon_pack");
  EXPECT_TRUE(p.contains("'crimson light-soaked horned ember creatures'"));
  EXPECT_TRUE(p.endsWith(ArtPromptWording::SOFT_SUFFIX));

  // A missing prompt file isn't an error: the brief disappears and the faction falls back to its
  // plain name.
  ArtGeneration bare = make(user_file("no_such_file.json"));
  EXPECT_FALSE(bare.build_generation_prompt("Fire Drake", "dragons", "", "", "card_fire_drake", false).contains("Visual brief"));
  EXPECT_TRUE(bare.build_generation_prompt("Fire Drake", "dragons", "", "", "card_fire_drake", false).contains("dragons faction"));
}

TEST_F(CardPromptTest, AFileThatIsNotAnObjectIsWarnedAboutAndIgnored) {
  QFile f(user_file("list.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[1, 2]");
  // Closed by hand because the reader below opens the same file while f is still in scope; without
  // it the text could still sit in the buffer.
  f.close();
  LogCapture log;
  ArtPromptWording w(user_file("list.json"));
  EXPECT_EQ(w.card_brief("card_fire_drake"), QString());
  EXPECT_EQ(w.faction_style("dragons"), QString());
  // Two lookups, one warning: the file is judged once and not again for each question, so a bad
  // file can't fill the log during a bulk run.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("ArtPromptWording: '"), std::string::npos);
  EXPECT_NE(log.lines()[0].text.find("' is not a JSON object."), std::string::npos);
}

// ---- local shaping ----

struct SizeCase {
  // The size asked for, then the size the picture is generated at.
  int w, h, gw, gh;
};

TEST(LocalImageRequest, GenerationSizes) {
  // Results are multiples of 64 with no side under 768. Small requests are enlarged: 256 x 256 and
  // 10 x 10 both give 1024 x 1024. A large one is only rounded, 2048 x 1000 to 2048 x 1024, and
  // 832 x 1216 maps to itself. Shape alone doesn't settle the result: 400 x 600 gives 832 x 1280
  // but 512 x 768, also 2:3, gives 832 x 1216.
  const SizeCase cases[] = {{512, 512, 1024, 1024}, {400, 600, 832, 1280}, {600, 400, 1280, 832},
                            {512, 768, 832, 1216},  {256, 128, 1472, 768}, {832, 1216, 832, 1216},
                            {256, 256, 1024, 1024}, {2048, 1000, 2048, 1024}, {10, 10, 1024, 1024}};
  for (const SizeCase& c : cases)
    EXPECT_EQ(AIGenerator::sdxl_safe_generation_size(c.w, c.h), QSize(c.gw, c.gh)) << c.w << "x" << c.h;
}

struct PayloadCase {
  const char* checkpoint;
  bool hires;
  // Compared as one string, so a changed order fails as much as a missing key does.
  const char* keys;  // in order
  double cfg;
  const char* sampler;
};

TEST(LocalImageRequest, PayloadByCheckpoint) {
  QNetworkAccessManager net;
  AIGenerator g(net);
  // Three shapes of the payload. A Flux checkpoint adds distilled_cfg_scale, and its cfg_scale is
  // 1.0. A blank one sends no override_settings, which leaves the choice of model to the server.
  // High-resolution mode adds its three extra keys before override_settings, while enable_hr
  // itself is present in all three.
  const PayloadCase cases[] = {
      {"flux1-dev-bnb-nf4-v2", false,
       "prompt negative_prompt steps width height cfg_scale sampler_name scheduler seed batch_size n_iter restore_faces "
       "enable_hr distilled_cfg_scale override_settings",
       1.0, "Euler"},
      {"", false,
       "prompt negative_prompt steps width height cfg_scale sampler_name scheduler seed batch_size n_iter restore_faces "
       "enable_hr",
       5.0, "DPM++ 2M"},
      {"sdxl_base", true,
       "prompt negative_prompt steps width height cfg_scale sampler_name scheduler seed batch_size n_iter restore_faces "
       "enable_hr hr_scale hr_upscaler denoising_strength override_settings",
       5.0, "DPM++ 2M"},
  };
  for (const PayloadCase& c : cases) {
    // Cleared before each build because a blank argument falls back to this field; the blank case
    // would otherwise pick up a checkpoint and gain override_settings.
    g.sd_checkpoint = "";
    const Dict p = g.build_local_sd_payload("shaped", "neg", 832, 1216, 7, c.hires, c.checkpoint);
    std::string keys;
    for (auto it = p.begin(); it != p.end(); ++it) keys += (keys.empty() ? "" : " ") + it.key();
    EXPECT_EQ(keys, c.keys) << c.checkpoint;
    EXPECT_EQ(p["cfg_scale"].get<double>(), c.cfg);
    EXPECT_EQ(p["sampler_name"], c.sampler);
    EXPECT_EQ(p["seed"], 7);
    EXPECT_EQ(p["enable_hr"], c.hires);
    const bool flux = std::string(c.checkpoint).find("flux") != std::string::npos;
    // Flux gets an empty negative prompt, though the key stays in the payload and "neg" was passed
    // in.
    EXPECT_EQ(p["negative_prompt"], flux ? "" : "neg");
    EXPECT_EQ(p["scheduler"], flux ? "Simple" : "Karras");
    // The blank case has no override_settings entry to look into.
    if (*c.checkpoint) {
      EXPECT_EQ(p["override_settings"]["sd_model_checkpoint"], c.checkpoint);
    }
  }
  // A blank argument takes the service's checkpoint.
  g.sd_checkpoint = " flux1-dev-bnb-nf4-v2 ";
  // The padding is trimmed before use, both in the name sent to the server and in the test for
  // Flux that adds distilled_cfg_scale.
  EXPECT_EQ(g.build_local_sd_payload("s", "n", 64, 64)["override_settings"]["sd_model_checkpoint"], "flux1-dev-bnb-nf4-v2");
  EXPECT_EQ(g.build_local_sd_payload("s", "n", 64, 64)["distilled_cfg_scale"].get<double>(), 2.0);
}

TEST(LocalImageRequest, ShapingTakesSubjectBriefAndFaction) {
  QNetworkAccessManager net;
  AIGenerator g(net);
  // Trait words are added only for checkpoints that aren't Flux, so the first half of this test
  // runs on this one.
  g.sd_checkpoint = "sdxl_base";
  // A Cyrillic subject falls back to the id's words; the faction comes from the main instruction.
  const QString card = QString::fromUtf8(
                           "Subject (EN): Дракон. Card id: card_sea_witch. Create a high-quality 2D fantasy "
                           "trading-card illustration of 'Sea Witch', Tides faction. Quorval style. Visual brief "
                           "(primary — depict exactly this): A drowned witch. Lore (mood only): old.");
  const QString shaped = g.shape_sd_prompt(card, 832, 1216);
  // The parts follow a fixed order: subject, brief, trait words, faction, composition, style. 832
  // x 1216 is taller than wide and so asks for a vertical portrait. The lore in the card prompt
  // doesn't appear here.
  EXPECT_TRUE(shaped.startsWith("sea witch, A drowned witch., 1girl, female, woman, aquatic, undersea abyss, ocean "
                                "depths, wet skin or scales, tides faction atmosphere, vertical portrait composition, "
                                "full-bleed character focus, no text, grim dark fantasy"))
      << shaped.toStdString();
  EXPECT_TRUE(shaped.endsWith(AIGenerator::SD_STYLE_SUFFIX));
  // The negative prompt mirrors the traits: a subject taken as female gets male words to keep out.
  // It is a static call that sees only the card prompt, not the checkpoint.
  EXPECT_TRUE(AIGenerator::build_sd_negative_prompt(card).endsWith(
      ", man, male, 1boy, beard, mustache, plate armor knight, generic male warrior, soldier"));

  // "card_" and digits give no subject: the quoted name is next.
  EXPECT_TRUE(g.shape_sd_prompt("Card id: card_123. illustration of 'Bone Golem', x", 256, 256)
                  .startsWith("bone golem, creature, monster, non-human, isolated on solid black background, game "
                              "icon, clear silhouette, grim"));
  // No markers at all: the stand-in subject, the shape and the style.
  g.sd_checkpoint = "flux1-dev-bnb-nf4-v2";
  // Free text without a marker is not used at all, so nothing of the coin reaches the result. 600
  // x 400 is wider than tall and picks the landscape wording, just as 256 x 256 above picks the
  // icon on black.
  EXPECT_EQ(g.shape_sd_prompt("A shiny gold coin icon", 600, 400),
            QString("dark fantasy creature, landscape, environment concept art") + AIGenerator::FLUX_STYLE_SUFFIX);
  // Flux checkpoints get no trait words.
  EXPECT_FALSE(g.shape_sd_prompt(card, 832, 1216).contains("1girl"));
}

TEST(LocalImageRequest, TraitsAndLongBriefs) {
  QNetworkAccessManager net;
  AIGenerator g(net);
  // A blank checkpoint counts as not Flux, so trait words are expected here.
  g.sd_checkpoint = "";
  const QString medusa = g.shape_sd_prompt("Subject (EN): medusa. ", 512, 768);
  EXPECT_TRUE(medusa.contains("1girl, female, woman, gorgon medusa, snake hair, female monster"));
  // A subject with traits of its own doesn't get the general creature words as well, which would
  // pull the picture away from a woman.
  EXPECT_FALSE(medusa.contains("creature, monster, non-human"));
  EXPECT_TRUE(g.shape_sd_prompt("Subject (EN): giant crab. ", 512, 768).contains("giant crab, crustacean"));
  EXPECT_TRUE(AIGenerator::build_sd_negative_prompt("Subject (EN): giant crab. ").endsWith(", humanoid"));
  // A subject that matches no trait gets the general ending, so each of the three kinds of
  // negative prompt is covered.
  EXPECT_TRUE(AIGenerator::build_sd_negative_prompt("Subject (EN): chair. ")
                  .endsWith(", generic plate armor knight, unrelated male warrior"));

  const QString brief(700, u'a');
  const QString shaped = g.shape_sd_prompt(QString::fromUtf8("Visual brief (primary — depict exactly this): ") + brief, 64, 64);
  EXPECT_TRUE(shaped.startsWith(QString(600, u'a') + "..., "));
}

TEST(LocalImageRequest, NoiseIsAShareAboveSeventyTwoPercent) {
  // A 10 x 10 picture is sampled at every pixel: 72 vivid pixels are 0.72.
  auto picture = [](int vivid) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(qRgb(90, 90, 90));
    // Fills row by row: i = 72 lands at column 2 of row 7. The rest stays an even grey, which
    // isn't vivid.
    for (int i = 0; i < vivid; ++i) img.setPixel(i % 10, i / 10, qRgb(250, 10, 200));
    return img;
  };
  // The limit itself still passes as a picture: 0.72 is not noise, 0.73 is.
  EXPECT_FALSE(AIGenerator::looks_like_vae_nan_noise(picture(72)));
  EXPECT_TRUE(AIGenerator::looks_like_vae_nan_noise(picture(73)));
  // A null image counts as noise, so a caller treats a missing picture like a spoiled one.
  EXPECT_TRUE(AIGenerator::looks_like_vae_nan_noise(QImage()));
  QImage tiny(7, 7, QImage::Format_RGB32);
  tiny.fill(qRgb(250, 10, 200));
  // Vivid in every pixel and still not noise: at 7 x 7 the picture is too small to be judged.
  EXPECT_FALSE(AIGenerator::looks_like_vae_nan_noise(tiny));
}

TEST(ImageBackend, NamesAndAliases) {
  QNetworkAccessManager net;
  AIGenerator g(net);
  // Names are trimmed and matched without regard to case, and aliases read back as the one name
  // for their back end. The blank entry follows "Cloud" on the same generator, so it shows that a
  // blank name resets the choice to auto and doesn't keep the last one.
  const std::pair<const char*, const char*> cases[] = {{"sd", "local"},  {" LOCAL ", "local"}, {"openrouter", "cloud"},
                                                       {"api", "cloud"}, {"Cloud", "cloud"},   {"", "auto"},
                                                       {"magic", "auto"}};
  for (const auto& [in, out] : cases) {
    g.set_image_backend_from_string(in);
    EXPECT_EQ(g.image_backend_to_string(), QString(out)) << in;
    // Only the cloud back end demands a key; auto counts as not needing one.
    EXPECT_EQ(g.requires_api_key(), QString(out) == "cloud");
  }
}

}  // namespace
