/*
 * Plays the life of a downloaded game patch against a real temporary folder. Installing checks a
 * pack against its signed entry and writes installed.json beside it, while constructing a
 * PatchLoader stands for one start of the game, which reads that record, raises its boot count and
 * lays the unpacked files over the packaged ones. mark_boot_ok() ends a good start by setting the
 * count back to zero. The tests therefore depend on order: the content root must be set before a
 * loader is built, and a second loader on the same folder sees what the first one left on disk.
 * The content root and overlay in Paths are shared by the whole process.
 */
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/gzip.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/paths.h"
#include "patch_signing.h"
#include "services/app/game_version.h"
#include "services/app/patch_loader.h"

namespace fs = std::filesystem;

namespace {

// Must equal the build_id that SetUp writes to self_update.json. A record whose base is another
// build is thrown away at the start.
const char* const BUILD = "quorval-b41-linux";

std::string slurp(const fs::path& p) { return FileIO::read(p.string()).data; }
// Replaces an existing file. The parent folder is made first because ofstream does not create
// folders, and the temporary stream closes at the end of its statement, so the bytes are on disk
// before the next step reads them.
void spit(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A packaged content root with the four data files and build information,
// and a user-data folder for the patch folder.
class PatchLoaderTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  fs::path content, patches;
  // Its public key goes into setup(), so entries it signs are accepted, while those of a second
  // TestSigner are refused.
  TestSigner signer;
  LogCapture log;

  void SetUp() override {
    content = fs::path(tmp.path().toStdString()) / "content";
    patches = fs::path(tmp.path().toStdString()) / "user" / "patches";
    spit(content / "data/cards.json", R"([{"id": "c1", "attack": 2}])");
    spit(content / "data/heroes.json", "[]");
    spit(content / "data/factions.json", "[]");
    spit(content / "data/rules.json", R"({"balance_version": "base", "gold": 3})");
    // Without this file the loader is not enabled and leaves the patch folder alone.
    spit(content / "self_update.json",
         std::string(R"({"build_id": ")") + BUILD + R"(", "patch_id": "", "manifest_url": "https://u.example/m.json"})");
    fs::create_directories(patches);
    Paths::set_content(content.string());
  }
  // Paths outlives the fixture, so a content root or overlay left set would point the next test in
  // this process at a deleted folder.
  void TearDown() override {
    Paths::set_content_overlay("");
    Paths::set_content("");
  }

  // Returned by value, so a test can change the key or the unpacking cap in its own copy.
  PatchLoader::Setup setup() const { return {"", patches.string(), signer.public_key()}; }
  // Holds rules.json alone, which lets a test see that other data files still come from the
  // packaged folder.
  std::string patched_rules_pack() const {
    return PatchLoader::make_pack({{"data/rules.json", R"({"balance_version": "p1", "gold": 4})"}});
  }
  // Installs a pack as the updater does after a download.
  std::string install(PatchLoader& loader, const std::string& pack, const Dict& entry) {
    // The result is an empty string on success and an error word such as "checksum" on refusal.
    // The part file is gone afterwards in both cases.
    const fs::path part = patches / "patch.pck.part";
    spit(part, pack);
    return loader.install_downloaded(part.string(), entry);
  }
  // Read from disk at each call, so it shows what the next start would find and not what a loader
  // holds in memory.
  Dict record() const { return PatchLoader::read_json((patches / "installed.json").string()); }
};

}  // namespace

TEST_F(PatchLoaderTest, InstalledPackReplacesPackagedFilesAndChangesTheContentVersion) {
  GameVersion before;
  const std::string packaged_version = before.content_version();
  EXPECT_EQ(before.balance_label(), "base");
  // Installing clears out other packs but must keep files that are not packs, hence one of each
  // kind.
  spit(patches / "old.pck", "older pack");
  spit(patches / "notes.txt", "kept");
  {
    PatchLoader loader(setup());
    EXPECT_TRUE(loader.enabled());
    EXPECT_EQ(loader.loaded_patch_id(), "");
    const std::string pack = patched_rules_pack();
    ASSERT_EQ(install(loader, pack, signer.entry(std::string(BUILD) + "-p1", pack)), "");
    EXPECT_FALSE(fs::exists(patches / "old.pck"));
    EXPECT_TRUE(fs::exists(patches / "notes.txt"));
    EXPECT_FALSE(fs::exists(patches / "patch.pck.part"));
    const Dict r = record();
    EXPECT_EQ(dict_str(r, "base", ""), BUILD);
    EXPECT_EQ(dict_str(r, "id", ""), std::string(BUILD) + "-p1");
    EXPECT_EQ(dict_str(r, "file", ""), "patch.pck");
    EXPECT_EQ(dict_int(r, "failed_boots", -1), 0);
    EXPECT_EQ(dict_str(r, "sha256", ""), Hashing::sha256_hex(pack));
    // Tab-indented with sorted keys.
    EXPECT_EQ(slurp(patches / "installed.json").substr(0, 11), "{\n\t\"base\": ");
  }
  PatchLoader next(setup());
  EXPECT_EQ(next.loaded_patch_id(), std::string(BUILD) + "-p1");
  EXPECT_TRUE(log.contains(LogLevel::Info, "PatchLoader: update quorval-b41-linux-p1 loaded."));
  EXPECT_EQ(dict_int(record(), "failed_boots", -1), 1);  // counted before the load
  EXPECT_EQ(slurp(Paths::content_path("data/rules.json")), R"({"balance_version": "p1", "gold": 4})");
  // Files the pack does not hold still come from the packaged folder.
  EXPECT_EQ(Paths::content_path("data/cards.json"), (content / "data/cards.json").string());
  // A fresh object is used to read the version again now that the overlay is in place.
  GameVersion after;
  EXPECT_NE(after.content_version(), packaged_version);
  EXPECT_EQ(after.balance_label(), "p1");
  next.mark_boot_ok();
  EXPECT_EQ(dict_int(record(), "failed_boots", -1), 0);
}

TEST_F(PatchLoaderTest, BadSignatureOrDigestLeavesTheInstalledPack) {
  PatchLoader loader(setup());
  const std::string good = patched_rules_pack();
  ASSERT_EQ(install(loader, good, signer.entry("quorval-b41-linux-p1", good)), "");
  const std::string installed_record = slurp(patches / "installed.json");
  const std::string installed_pack = slurp(patches / "patch.pck");

  const std::string next = PatchLoader::make_pack({{"data/rules.json", R"({"gold": 99})"}});
  TestSigner stranger;
  Dict digest_off_by_one = signer.entry("quorval-b41-linux-p2", next);
  std::string sha = dict_str(digest_off_by_one, "sha256", "");
  // Swaps one hex digit for one that surely differs: an 'a' becomes 'b', anything else becomes
  // 'a'.
  sha[10] = sha[10] == 'a' ? 'b' : 'a';
  digest_off_by_one["sha256"] = sha;
  // Signing again after the change keeps the signature valid, so only the comparison with the
  // pack's own digest can refuse this entry.
  digest_off_by_one["signature"] = signer.sign(PatchLoader::signed_text(digest_off_by_one));  // signed, but wrong
  Dict tampered = signer.entry("quorval-b41-linux-p2", next);
  tampered["url"] = "https://elsewhere.example/patch.pck";  // signed text no longer matches
  Dict unsigned_entry = signer.entry("quorval-b41-linux-p2", next);
  unsigned_entry.erase("signature");
  Dict garbage = signer.entry("quorval-b41-linux-p2", next);
  garbage["signature"] = "not base64 at all!";

  const struct {
    const char* name;
    Dict entry;
  } cases[] = {
      {"other key", stranger.entry("quorval-b41-linux-p2", next)},
      {"digest off by one", digest_off_by_one},
      {"tampered entry", tampered},
      {"no signature", unsigned_entry},
      {"garbage signature", garbage},
  };
  // Each refusal gives the same word, and a good pack is already installed, so the loop also
  // proves that a bad download costs the player nothing: record and pack stay byte for byte the
  // same.
  for (const auto& c : cases) {
    EXPECT_EQ(install(loader, next, c.entry), "checksum") << c.name;
    EXPECT_FALSE(fs::exists(patches / "patch.pck.part")) << c.name;
    EXPECT_EQ(slurp(patches / "installed.json"), installed_record) << c.name;
    EXPECT_EQ(slurp(patches / "patch.pck"), installed_pack) << c.name;
  }
  // A loader without a key (the build carries none) accepts nothing.
  PatchLoader::Setup keyless = setup();
  keyless.public_key = "";
  PatchLoader without_key(keyless);
  // The expectation is made only in a build whose own key is empty. With a key built in, this last
  // part checks nothing.
  if (PatchLoader::build_public_key().empty()) {
    EXPECT_EQ(install(without_key, next, signer.entry("quorval-b41-linux-p2", next)), "checksum");
  }
}

TEST_F(PatchLoaderTest, PackThatFailsTwoStartsIsRemovedAtTheThird) {
  {
    PatchLoader loader(setup());
    const std::string pack = patched_rules_pack();
    ASSERT_EQ(install(loader, pack, signer.entry("quorval-b41-linux-p1", pack)), "");
  }
  // The install leaves failed_boots at 0. Start 1 raises it to 1 and start 2 to 2, both still
  // loading the pack, as mark_boot_ok() is not called. The third start finds 2 and deletes the
  // pack with its record.
  for (int start = 1; start <= 2; ++start) {
    PatchLoader loader(setup());  // never reaches the main menu
    EXPECT_EQ(loader.loaded_patch_id(), "quorval-b41-linux-p1") << start;
    EXPECT_EQ(dict_int(record(), "failed_boots", -1), start);
  }
  PatchLoader third(setup());
  EXPECT_EQ(third.loaded_patch_id(), "");
  EXPECT_TRUE(third.installed.empty());
  EXPECT_FALSE(fs::exists(patches / "installed.json"));
  EXPECT_FALSE(fs::exists(patches / "patch.pck"));
  // The second start loaded the pack in this same process, so this also shows that its overlay no
  // longer answers.
  EXPECT_EQ(Paths::content_path("data/rules.json"), (content / "data/rules.json").string());
}

TEST_F(PatchLoaderTest, BrokenRecordsDeleteEveryPatch) {
  const std::string pack = patched_rules_pack();
  const std::string sha = Hashing::sha256_hex(pack);
  // An empty digest leaves the sha256 key out of the record altogether, which is how the "no
  // digest" case is made.
  const auto rec = [&](const std::string& base, const std::string& file, const std::string& digest) {
    Dict r = {{"base", base}, {"id", base + "-p1"}, {"file", file}, {"failed_boots", 0}};
    if (!digest.empty()) r["sha256"] = digest;
    return r;
  };
  // Each case spoils one thing. The last two carry a digest that matches their pack, so they get
  // past the digest check and must be refused while unpacking.
  const struct {
    const char* name;
    Dict record;
    bool write_pack;
    std::string pack_bytes;
  } cases[] = {
      {"another build", rec("quorval-b40-linux", "patch.pck", sha), true, pack},
      {"pack removed", rec(BUILD, "patch.pck", sha), false, pack},
      {"digest no longer matches", rec(BUILD, "patch.pck", sha), true, pack + "x"},
      {"no digest", rec(BUILD, "patch.pck", ""), true, pack},
      {"file outside the folder", rec(BUILD, "../patch.pck", sha), true, pack},
      {"pack naming a path outside", rec(BUILD, "patch.pck",
                                         Hashing::sha256_hex(PatchLoader::make_pack({{"../evil.json", "{}"}}))),
       true, PatchLoader::make_pack({{"../evil.json", "{}"}})},
      {"not a pack", rec(BUILD, "patch.pck", Hashing::sha256_hex("plain bytes")), true, "plain bytes"},
  };
  for (const auto& c : cases) {
    PatchLoader::write_json((patches / "installed.json").string(), c.record);
    // The "pack removed" case relies on the round before it having emptied the folder, which is
    // asserted below.
    if (c.write_pack) spit(patches / "patch.pck", c.pack_bytes);
    // A leftover that no record names: the whole folder has to be cleared, not just the recorded
    // pack.
    spit(patches / "stale.part", "partial");
    PatchLoader loader(setup());
    EXPECT_EQ(loader.loaded_patch_id(), "") << c.name;
    EXPECT_TRUE(fs::is_empty(patches)) << c.name;
    // The check for an empty folder would catch a file that escaped into patches itself; this one
    // looks a level higher.
    EXPECT_FALSE(fs::exists(fs::path(tmp.path().toStdString()) / "user" / "evil.json")) << c.name;
    EXPECT_EQ(Paths::content_overlay(), "") << c.name;
  }
}

TEST_F(PatchLoaderTest, WithoutBuildInformationTheRecordIsNeverRead) {
  fs::remove(content / "self_update.json");
  // Five failed boots would be enough to have the patch removed, so an unchanged record shows that
  // the count was not acted on.
  PatchLoader::write_json((patches / "installed.json").string(),
                          {{"base", BUILD}, {"id", "x"}, {"file", "patch.pck"}, {"failed_boots", 5}});
  const std::string before = slurp(patches / "installed.json");
  PatchLoader loader(setup());
  EXPECT_FALSE(loader.enabled());
  EXPECT_TRUE(loader.installed.empty());
  EXPECT_EQ(slurp(patches / "installed.json"), before);
  // A confirmed start without a loaded pack writes nothing either.
  loader.mark_boot_ok();
  EXPECT_EQ(slurp(patches / "installed.json"), before);
}

TEST_F(PatchLoaderTest, PackFileNamesStayInsideThePatchFolder) {
  // The name is what follows the last slash or backslash, so "packs/b41/patch-3.pck" gives
  // "patch-3.pck". A name that does not end in .pck, or has nothing before it, becomes patch.pck.
  // That also keeps a pack from being written over installed.json.
  const struct {
    const char* file;
    const char* name;
  } cases[] = {{"packs/b41/patch-3.pck", "patch-3.pck"}, {"..\\up.pck", "up.pck"}, {"installed.json", "patch.pck"},
               {"", "patch.pck"}, {".pck", "patch.pck"}, {"x/", "patch.pck"}};
  for (const auto& c : cases) EXPECT_EQ(PatchLoader::pack_file_name({{"file", c.file}}), c.name) << c.file;
}

namespace {

// Makes a folder unwritable, also for root (which chmod does not stop):
// through the immutable flag where the file system has one.
struct ReadOnlyFolder {
  std::string path;
  // True only once the flag was really set, so the destructor clears no flag that this object did
  // not set.
  bool immutable = false;
  // The mode bits are tried first; the flag is used only if a write still succeeds after them.
  explicit ReadOnlyFolder(const std::string& p) : path(p) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
    if (writable()) set_immutable(true);
  }
  // The flag has to go first: an immutable folder refuses a change of mode, and permissions()
  // would then throw out of a destructor. Write access must be back before the fixture deletes its
  // temporary folder.
  ~ReadOnlyFolder() {
    if (immutable) set_immutable(false);
    fs::permissions(path, fs::perms::owner_all);
  }
  // Tries a real write, since mode bits say nothing about what root may do. If the write failed
  // there is no probe file, and remove() just returns false.
  bool writable() const {
    const std::string probe = path + "/probe";
    const bool ok = FileIO::write_atomic(probe, "x");
    fs::remove(probe);
    return ok;
  }
  // Failures are silent and leave the immutable member as it was, for instance on a file system
  // without such flags or for a user without the right to set them. The test asks writable() again
  // to learn the outcome.
  void set_immutable(bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // The current flags are read and one bit changed, so other flags on the folder survive.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable = on;
    }
    ::close(fd);
  }
};

}  // namespace

TEST_F(PatchLoaderTest, UnwritableBootCountStartsOnThePackagedFiles) {
  {
    PatchLoader loader(setup());
    const std::string pack = patched_rules_pack();
    ASSERT_EQ(install(loader, pack, signer.entry("quorval-b41-linux-p1", pack)), "");
  }
  const std::string before = slurp(patches / "installed.json");
  ReadOnlyFolder locked(patches.string());
  // The skip returns from the test, and the destructor of locked still restores the folder.
  if (locked.writable()) GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
  PatchLoader loader(setup());
  // A pack that crashes the game could never reach the limit of failed starts if its count could
  // not be saved, so the loader does without the pack.
  EXPECT_EQ(loader.loaded_patch_id(), "");
  EXPECT_EQ(Paths::content_path("data/rules.json"), (content / "data/rules.json").string());
  EXPECT_EQ(slurp(patches / "installed.json"), before);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "PatchLoader: the boot count cannot be written"));
}

namespace {

// Puts a pack and its record in place as an install leaves them, ready for
// the next start.
void place_pack(const fs::path& patches, const std::string& pack) {
  // The record carries no signature. At a start the pack is held to the recorded sha256, so these
  // tests can place packs that no signer has approved.
  PatchLoader::write_json((patches / "installed.json").string(),
                          {{"base", BUILD}, {"id", "p"}, {"file", "patch.pck"}, {"failed_boots", 0},
                           {"sha256", Hashing::sha256_hex(pack)}});
  spit(patches / "patch.pck", pack);
}

std::string gzip(const std::string& text) {
  std::string out;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not compile
  // in a function that returns a string.
  EXPECT_TRUE(Gzip::compress(text, out));
  return out;
}

}  // namespace

TEST_F(PatchLoaderTest, PacksAreUnpackedAsTheyStreamWithEscapesRepeatsAndUnpaddedText) {
  std::string big(300000, '\0');
  // 7 and 251 share no factor, so the bytes run through all values from 0 to 250 before repeating,
  // zero bytes included. For example, index 36 gives 252 % 251 = 1.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const std::string b64 = QByteArray::fromStdString(big).toBase64().toStdString();
  std::string escaped_b64 = b64;  // JSON may escape every slash
  // After the replacement the slash sits at at + 1, so the search goes on from at + 2. Starting
  // any earlier would find the same slash again and never end.
  for (size_t at = escaped_b64.find('/'); at != std::string::npos; at = escaped_b64.find('/', at + 2))
    escaped_b64.replace(at, 1, "\\/");
  const std::string text = " {\n \"files\" : {\"data\\/big.bin\": \"" + escaped_b64 +
                           "\", \"data/rules.json\": \"eA==\", \"data/r\\u00e9.txt\": \"eXo\","
                           " \"data/rules.json\": \"" +
                           QByteArray(R"({"balance_version": "p2"})").toBase64().toStdString() + "\"}}\n";
  place_pack(patches, gzip(text));
  PatchLoader loader(setup());
  ASSERT_EQ(loader.loaded_patch_id(), "p");
  EXPECT_EQ(slurp(Paths::content_path("data/big.bin")), big);
  EXPECT_EQ(slurp(Paths::content_path("data/rules.json")), R"({"balance_version": "p2"})");  // the last one
  EXPECT_EQ(slurp(Paths::content_path("data/ré.txt")), "yz");
  // The working folder used for unpacking must not remain after a successful load.
  EXPECT_FALSE(fs::exists(patches / ".mounted.new"));
}

// Packs that once took memory by the gigabyte, or start-up by minutes: each
// refused with its reason, the packaged files used, nothing left unpacked.
TEST_F(PatchLoaderTest, PacksPastTheCapsAreRefusedWholeAndRemoved) {
  const size_t cap = 64 * 1024;
  std::string many = "{\"files\": {";
  // Names run from f0 to f199999, each with a tiny content, so the number of files is what stands
  // out and not their size.
  for (int i = 0; i < 200000; ++i) many += (i ? ",\"f" : "\"f") + std::to_string(i) + "\":\"eA==\"";
  many += "}}";
  // In the first case the two files add up to 65,538 bytes, two more than the cap. In the gzip
  // case 2,097,152 letters of base64 stand for 1,572,864 bytes.
  const struct {
    const char* name;
    std::string pack;
    const char* reason;
  } cases[] = {
      {"one file larger than the cap",
       PatchLoader::make_pack({{"data/rules.json", "{}"}, {"data/big.bin", std::string(cap, 'x')}}),
       "it unpacks to more than 65536 bytes"},
      // Two megabytes of one letter gzip to a few kilobytes.
      {"a gzip bomb", gzip("{\"files\": {\"a.bin\": \"" + std::string(2u << 20, 'A') + "\"}}"),
       "it unpacks to more than 65536 bytes"},
      {"200,000 files", gzip(many), "the pack names more than 10000 files"},
      {"a name outside the folder", PatchLoader::make_pack({{"a", "x"}, {"../evil", "x"}}),
       "the pack names a path outside its folder: '../evil'"},
      {"a text that is not base64", gzip(R"({"files": {"a": "e\nA=="}})"), "a file's content is not base64"},
      {"more than files", gzip(R"({"files": {}, "extra": 1})"), "it holds more than \"files\""},
      {"cut short", gzip(R"({"files": {"a": "eA==")"), "the pack text ends early"},
  };
  for (const auto& c : cases) {
    place_pack(patches, c.pack);
    // The first two cases expect the same reason, so without clearing, the second could pass on
    // the warning logged for the first.
    log.clear();
    PatchLoader::Setup small = setup();
    // The case with many files gets the normal cap, so that the limit on names is what refuses it
    // and not the small byte cap. Comparing with a std::string compares the text, where two char
    // pointers would compare addresses.
    small.max_unpacked_bytes = c.name == std::string("200,000 files") ? PatchLoader::MAX_UNPACKED_BYTES : cap;
    PatchLoader loader(small);
    EXPECT_EQ(loader.loaded_patch_id(), "") << c.name;
    EXPECT_EQ(Paths::content_overlay(), "") << c.name;
    EXPECT_TRUE(fs::is_empty(patches)) << c.name;
    bool said = false;
    for (const std::string& line : log.texts(LogLevel::Warning)) said = said || line.find(c.reason) != std::string::npos;
    EXPECT_TRUE(said) << c.name;
  }
}

// A record or build information nested past the limit once crashed the game
// before the boot count was raised, so every start crashed again.
TEST_F(PatchLoaderTest, DeepOrHugeRecordsAreIgnoredAndTheGameStartsOnThePackagedFiles) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  std::string many = "{";
  // The <= makes one key more than MAX_JSON_OBJECT_KEYS, the smallest object that is past the
  // limit.
  for (size_t i = 0; i <= MAX_JSON_OBJECT_KEYS; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  many += "}";
  const std::string pack = patched_rules_pack();
  // Left without its closing brace so that the deep note can be appended. The other fields are
  // right for this build and pack, so only the nesting can be the cause of a refusal.
  const std::string good_record = std::string(R"({"base": ")") + BUILD + R"(", "id": "p", "file": "patch.pck",)" +
                                  R"( "failed_boots": 0, "sha256": ")" + Hashing::sha256_hex(pack) + "\"";
  for (const std::string& record : {good_record + ", \"note\": " + deep + "}", many}) {
    // Record and pack are both written anew each round, so the second does not depend on what the
    // first start left behind.
    spit(patches / "installed.json", record);
    spit(patches / "patch.pck", pack);
    PatchLoader loader(setup());
    // The build information is still good here; a bad record stops the patch from loading but does
    // not turn the loader off.
    EXPECT_TRUE(loader.enabled());
    EXPECT_EQ(loader.loaded_patch_id(), "");
    EXPECT_EQ(Paths::content_overlay(), "");
  }
  // A build id that is not a text is read as its canonical JSON text.
  spit(content / "self_update.json", R"({"patch_id": "", "build_id": )" + deep + "}");
  PatchLoader without_info(setup());
  EXPECT_FALSE(without_info.enabled());
}
