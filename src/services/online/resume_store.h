#pragma once
// The resume record of an interrupted match: online_resume.cfg holds the
// room, the address and the deadline; the resume token lives only in the
// protected secret store, together with the address it was received on, so
// an address edited into the plain file never gets the token.
#include <QString>
#include <cstdint>

class SecretStore;

struct ResumeRecord {
  QString room_id;
  QString url;
  QString resume_token;
  int64_t deadline_unix = 0;
};

class ResumeStore {
 public:
  static constexpr const char* FILE_NAME = "online_resume.cfg";
  static constexpr const char* SECTION = "resume";
  static constexpr const char* SECRET_KEY = "online_resume";

  enum class Read { None, Valid, Discarded };
  struct Loaded {
    Read result = Read::None;
    ResumeRecord record;
  };

  ResumeStore(QString path, SecretStore& secrets);
  const QString& path() const { return _path; }

  // False when the file could not be written (the token is then not kept either).
  bool save(const ResumeRecord& record);
  void remove();
  // A record is valid when its room, address and token are all there, the
  // address is the one stored with the token, and its deadline lies after
  // now_unix. Anything else found is deleted (Discarded).
  Loaded load(int64_t now_unix);

 private:
  QString _path;
  SecretStore& _secrets;
};
