// The program's living card art: one set of services, found from the window,
// downloading from beside the game server unless the build is a web build.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "screens/card/atlas_cache.h"
#include "screens/card/atlas_downloads.h"
#include "screens/card/card_cosmetics.h"

class ProgramLivingArt : public ProgramFixture {};

TEST_F(ProgramLivingArt, TheWindowsCardsFindTheProgramsLivingArtAndItsDownloadBase) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  options.args = {"quorval", "--online-server=http://127.0.0.1:8123"};
  start_program(options, 3);
  EXPECT_EQ(CardCosmetics::of(&program->window()), &program->cosmetics());
  EXPECT_TRUE(program->atlas_downloads().enabled());
  EXPECT_EQ(program->atlas_downloads().base(), "http://127.0.0.1:8123/cards_live/");
  EXPECT_EQ(program->atlases().limit(), AtlasCache::CACHE_DESKTOP);
}

TEST_F(ProgramLivingArt, AWebBuildFetchesNoAtlasAndAPhoneKeepsTen) {
  Program::Options options;
  options.threaded_bots = false;
  options.keyring = false;
  Features features;
  features.set("web", true);
  features.set("mobile", true);
  options.features = features;
  start_program(options, 3);
  EXPECT_FALSE(program->atlas_downloads().enabled());
  EXPECT_EQ(program->atlases().limit(), AtlasCache::CACHE_MOBILE);
}
