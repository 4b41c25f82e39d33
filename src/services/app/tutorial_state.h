#pragma once
// Whether the guided first match has been offered and done, in tutorial.cfg.
// A returning player (who signed in to an account of their own, or took one
// over with a link code) is never turned into a tutorial match again.
#include <QString>

class TutorialState {
 public:
  static constexpr const char* FILE_NAME = "tutorial.cfg";
  explicit TutorialState(QString path) : _path(std::move(path)) {}

  bool mark_done();
  bool is_done() const;
  bool is_offered() const;
  const QString& path() const { return _path; }

 private:
  QString _path;
};
