/*
 * Gives the lobby screens shared helpers for texts, the faction picker, the clock and short
 * notices, and copes with absent optional services. Without i18n a text falls back to its key,
 * without a faction database the picker holds just the random entry, and without a toast layer a
 * notice is dropped. The lobby_texts functions build on t and has_text to turn error codes and
 * version payloads into messages.
 */
#include "screens/lobby/lobby_links.h"

#include <QComboBox>
#include <QString>
#include <QWidget>

#include "core/dict.h"
#include "model/data/faction_database.h"
#include "model/data/i18n_manager.h"
#include "screens/theme/faction_style.h"
#include "screens/shell/notification_manager.h"
#include "services/app/frame_clock.h"
#include "services/app/game_version.h"

std::string LobbyLinks::t(const std::string& key, const Dict& params) const {
  return i18n ? i18n->t(key, params) : I18nManager::format(key, params);
}
std::string LobbyLinks::t(const std::string& key) const { return t(key, Dict::object()); }

void LobbyLinks::fill_factions(QComboBox* box) const {
  // Clearing loses the current choice, and the first item added becomes current; a caller that
  // wants the old choice back must save it first.
  box->clear();
  box->addItem(QString::fromStdString(t("ui.lobby.random_faction")), QString(FactionDatabase::RANDOM_ID));
  if (!factions) return;
  std::vector<Dict> listed = factions->get_selectable_factions();
  if (listed.empty()) listed = factions->all_factions();
  for (const Dict& f : listed) {
    const std::string id = dict_str(f, "id");
    FactionStyle::add_option_item(assets, box, id, QString::fromStdString(factions->get_display_name(id)));
  }
}
// False without i18n, which sends callers to their generic text.
bool LobbyLinks::has_text(const std::string& key) const { return i18n && i18n->has_key(key); }
const Clock& LobbyLinks::clock() const { return frames.wall_clock(); }

namespace {
NotificationManager* toasts(const LobbyLinks& links, const QWidget* from) {
  // The lookup from the widget may find nothing either, so warn and info test the result.
  return links.notifications ? links.notifications : NotificationManager::of(from);
}
}  // namespace

void LobbyLinks::warn(const QWidget* from, const QString& text, double seconds) const {
  if (NotificationManager* n = toasts(*this, from)) n->show_warning(text, seconds);
}
void LobbyLinks::info(const QWidget* from, const QString& text, double seconds) const {
  if (NotificationManager* n = toasts(*this, from)) n->show_info(text, seconds);
}

namespace lobby_texts {

std::string error_text(const LobbyLinks& links, const std::string& code) {
  // Code "full" looks for "ui.lobby_entry.err.full".
  const std::string key = "ui.lobby_entry.err." + code;
  if (links.has_text(key)) return links.t(key);
  return links.t("ui.lobby_entry.err.generic", Dict{{"code", code}});
}

std::string version_mismatch_text(const LobbyLinks& links, const Dict& payload) {
  // Without version data the own side is described from two empty strings.
  const std::string own_label = links.version ? links.version->balance_label() : "";
  const std::string own_content = links.version ? links.version->content_version() : "";
  const std::string client = GameVersion::describe_balance(own_label, own_content);
  const std::string server = GameVersion::describe_balance(dict_str(payload, "balance_label", ""),
                                                           dict_str(payload, "server_content_version", ""));
  return links.t("ui.lobby.version_mismatch", Dict{{"client", client}, {"server", server}});
}

}  // namespace lobby_texts
