// The program's own wiring of the online client: a resume record left by an
// interrupted match is read at the end of the first frame, the start window
// offers to rejoin, and the error reports note the loss.
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "../services/app/journal_player.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "program_fixture.h"
#include "screens/menu/resume_offer_dialog.h"
#include "menu_drive.h"
#include "screens/shell/notification_manager.h"
#include "screens/table/game_board.h"
#include "screens/table/phase_flow_services.h"
#include "services/match/game_manager.h"
#include "services/app/keychain_secret_store.h"
#include "services/online/resume_store.h"

namespace {

class ProgramOnline : public ProgramFixture {
 protected:
  // A record of a match that dropped a moment ago, on a port nobody serves.
  void leave_record() {
    FileSecretStore secrets(user_data.filePath("secrets/account_tokens.json"));
    ResumeStore store(user_data.filePath(ResumeStore::FILE_NAME), secrets);
    ASSERT_TRUE(store.save({"room-7", "ws://127.0.0.1:1/ws", "tok-7", time.unix_seconds() + 30}));
  }
  Program::Options options() {
    Program::Options o;
    o.threaded_bots = false;
    o.keyring = false;
    o.player_factory = [this](AudioManager::Role) { return std::make_unique<JournalPlayer>(&played); };
    o.args = {"--online-server=ws://127.0.0.1:1/ws", "--", "--error-reports"};
    return o;
  }
  MainMenuUI* menu() { return qobject_cast<MainMenuUI*>(program->scenes().current_scene()); }

  std::vector<std::string> played;
};

}  // namespace

TEST_F(ProgramOnline, APendingResumeIsOfferedAndDecliningLeavesTheMatch) {
  leave_record();
  start_program(options(), 3);
  ASSERT_TRUE(menu());
  EXPECT_TRUE(program->online().is_reconnecting());
  EXPECT_EQ(program->online().room_id, "room-7");
  ResumeOfferDialog* offer = menu()->resume_offer();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->isVisible());
  const auto tail = [] { return FileIO::read(Paths::user_path("error_reports_tail.log")).data; };
  // Outside a match the phase is the lifecycle's GAME_OVER.
  const std::string outside = std::to_string(phase_value(MatchPhase::GAME_OVER));
  EXPECT_NE(tail().find("online connection lost; game_phase=" + outside + "; match_active=false"), std::string::npos)
      << tail();

  offer->cancel_button()->click();
  step(2);
  EXPECT_FALSE(program->online().has_pending_resume());
  EXPECT_FALSE(program->online().is_reconnecting());
  EXPECT_FALSE(QFile::exists(user_data.filePath(ResumeStore::FILE_NAME)));
  EXPECT_FALSE(program->secrets().read(ResumeStore::SECRET_KEY));
  EXPECT_FALSE(menu()->resume_offer());

  // The other breadcrumbs of the online connection.
  Q_EMIT program->online().match_resumed(Dict{{"phase", "buy"}, {"round", 4}});
  EXPECT_NE(tail().find("online match resumed; phase=buy; round=4"), std::string::npos) << tail();
  Q_EMIT program->online().resume_failed("expired");
  // (The resume message may have started the match: the phase is the lifecycle's own now.)
  const std::string now = std::to_string(phase_value(program->match().match()->current_phase()));
  EXPECT_NE(tail().find("online resume failed; reason=expired; game_phase=" + now), std::string::npos) << tail();
}

TEST_F(ProgramOnline, AcceptingTheOfferShowsTheReconnectingToast) {
  leave_record();
  start_program(options(), 4);
  ASSERT_TRUE(menu() && menu()->resume_offer());
  menu()->resume_offer()->ok_button()->click();
  step(2);
  bool shown = false;
  for (QLabel* label : program->window().findChildren<QLabel*>())
    shown = shown || label->text() == "Переподключение…" || label->text() == "Reconnecting…";
  EXPECT_TRUE(shown);
  // The resume itself goes on.
  EXPECT_TRUE(program->online().has_pending_resume());
}

TEST_F(ProgramOnline, NoRecordNoOffer) {
  start_program(options(), 5);
  ASSERT_TRUE(menu());
  EXPECT_FALSE(menu()->resume_offer());
  EXPECT_FALSE(program->online().is_reconnecting());
}
