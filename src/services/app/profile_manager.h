#pragma once
// The local player's profile in profile.save: the local name, whether the
// player chose it, and the last online rating the league service applied,
// so the next start shows the league before the server answers.
#include <QObject>
#include <QString>

#include "core/random_source.h"
#include "model/data/player_names.h"
#include "services/app/account_names.h"

class I18nManager;

class ProfileManager : public QObject, public AccountNames {
  Q_OBJECT
 public:
  static constexpr const char* FILE_NAME = "profile.save";
  static constexpr int DEFAULT_MMR = 1000;
  static constexpr size_t MAX_BYTES = 1 << 20;

  // Loads the file at once: the account and league services read it while
  // they start.
  explicit ProfileManager(QString path, QObject* parent = nullptr);

  QString player_name;
  bool name_chosen_flag = false;
  int mmr = DEFAULT_MMR;
  int wins = 0, defeats = 0;  // kept as read; the game neither changes nor shows them

  void load_profile();
  bool save_profile();
  // The account's name when one is held, else the local name.
  QString display_name();
  void choose_name(const QString& new_name);
  void set_account(const AccountNameSource* account) { _account = account; }
  // Generated names are in the language of these texts (the primary one without).
  void set_texts(const I18nManager* i18n) { _i18n = i18n; }
  // The generator generated names come from (the program's cosmetic one);
  // a profile given none draws from one of its own.
  void set_random(RandomSource* random) { _random = random; }
  RandomSource& names_random() { return _random ? *_random : _own_random; }
  // The packaged name lists (a patch pack's where it has them), read at the
  // first ask; a file that could not be read is tried again at the next.
  const PlayerNames& names();
  const QString& path() const { return _path; }

  // What registration asks of the profile.
  QString ensure_name() override;
  bool name_chosen() const override { return name_chosen_flag; }
  QString local_name() const override { return player_name.trimmed(); }
  QString generate_numbered() override;

 Q_SIGNALS:
  void name_changed(const QString& new_name);

 private:
  QString _path;
  const AccountNameSource* _account = nullptr;
  const I18nManager* _i18n = nullptr;
  RandomSource* _random = nullptr;
  RandomSource _own_random;
  bool _unread = false;  // the file stands but did not read: kept aside before the next save
  PlayerNames _names;
};
