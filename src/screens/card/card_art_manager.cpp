/*
 * Turns a card id into a decoded picture, choosing between the player's own file and the packaged
 * one, and keeps the result in a map by id. A lookup checks the id, then the map, then the disk,
 * and falls back to a placeholder. Saving or reloading a picture replaces the map entry and
 * announces it by signal, so widgets already showing the card can redraw. File reads go through
 * one helper that refuses names leading outside the art folder.
 */
#include "screens/card/card_art_manager.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cmath>

#include "core/file_io.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/service_scope.h"
#include "services/app/ui_asset_manager.h"

namespace {

// The object property that names the card art of a widget tree.
constexpr const char* ART_PROPERTY = "quorval_card_art";

// The file at dir/<id>.png when that name stays inside dir after links are
// followed; "" otherwise. A missing file resolves by its plain name.
QString confined_file(const std::string& dir, const std::string& id) {
  // The id is checked before a path is built, so it can hold no slash or dot that would lead to
  // another folder.
  if (!ArtManager::is_valid_id(id)) return "";
  QString folder = QString::fromStdString(dir);
  QString file = QDir(folder).filePath(QString::fromStdString(id) + ".png");
  QFileInfo info(file);
  // canonicalFilePath answers "" for a missing file, so the plain name is returned here and
  // callers test isFile themselves.
  if (!info.exists()) return file;
  QString real_dir = QFileInfo(folder).canonicalFilePath();
  QString real_file = info.canonicalFilePath();
  // The added slash matters: without it a link from "/u/arts" into "/u/arts_old" would pass the
  // prefix test.
  if (real_dir.isEmpty() || !real_file.startsWith(real_dir + "/")) {
    Log::warning(text::fmt("ArtManager: art path '%s' leaves its folder; ignored.", {file.toStdString()}));
    return "";
  }
  return real_file;
}

ArtTexture art_of(QImage image) {
  auto t = std::make_shared<CardArtTexture>();
  // Converted once here because premultiplied ARGB32 is a format QPainter draws quickly.
  t->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  t->placeholder = false;
  return t;
}

}  // namespace

ArtManager::ArtManager(bool editor, QObject* parent) : QObject(parent), _editor(editor) {}

void ArtManager::attach_to(QObject* root) { ServiceScope::attach(root, ART_PROPERTY, this); }

ArtManager* ArtManager::of(const QObject* object) { return ServiceScope::find_as<ArtManager>(object, ART_PROPERTY); }

bool ArtManager::is_valid_id(const std::string& id) {
  if (id.empty()) return false;
  // Works on bytes, so "hero_2" passes while "Hero" fails at its capital and a UTF-8 accent fails
  // at its first byte.
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string ArtManager::get_art_path(const std::string& id) {
  return is_valid_id(id) ? Paths::join(Paths::user_path(ART_DIR), id + ".png") : "";
}

std::string ArtManager::get_packaged_art_path(const std::string& id) {
  return is_valid_id(id) ? Paths::join(Paths::content_path(PACKAGED_ART_DIR), id + ".png") : "";
}

ArtTexture ArtManager::make_placeholder() { return std::make_shared<const CardArtTexture>(); }

void ArtManager::note_local_art(const std::string& id) {
  if (!id.empty()) _run_art.insert(id);
}

// Decides whether the user file beats the packaged one. The file must exist first; then a note
// from this run settles it whatever the dates are, and file times count only in an editor build.
bool ArtManager::has_local_art(const std::string& id) const {
  QString user = confined_file(Paths::user_path(ART_DIR), id);
  if (user.isEmpty() || !QFileInfo(user).isFile()) return false;
  if (_run_art.count(id)) return true;
  if (!_editor) return false;
  QString packaged = confined_file(Paths::content_path(PACKAGED_ART_DIR), id);
  if (packaged.isEmpty() || !QFileInfo(packaged).isFile()) return true;
  // Equal times go to the user file.
  return QFileInfo(user).lastModified() >= QFileInfo(packaged).lastModified();
}

ArtTexture ArtManager::load_user_file(const std::string& id) const {
  QString user = confined_file(Paths::user_path(ART_DIR), id);
  QImage img(user);
  if (img.isNull()) {
    Log::warning(text::fmt("ArtManager: Failed to load existing art at '%s'.", {user.toStdString()}));
    return nullptr;
  }
  return art_of(img);
}

ArtTexture ArtManager::load_id(const std::string& id) const {
  if (has_local_art(id)) {
    // A user file that cannot be decoded falls through to the packaged picture.
    if (ArtTexture t = load_user_file(id)) return t;
  }
  QString packaged = confined_file(Paths::content_path(PACKAGED_ART_DIR), id);
  if (packaged.isEmpty() || !QFileInfo(packaged).isFile()) return nullptr;
  QImage img(packaged);
  return img.isNull() ? nullptr : art_of(img);
}

// Never answers null. The name and faction arguments are ignored, and placeholders for refused ids
// are not cached.
ArtTexture ArtManager::get_card_art(const std::string& id, const std::string&, const std::string&) {
  if (id.empty()) {
    Log::warning("ArtManager: get_card_art called with empty card_id.");
    return make_placeholder();
  }
  if (!is_valid_id(id)) {
    Log::warning(text::fmt("ArtManager: card id '%s' is not a valid art name.", {id}));
    return make_placeholder();
  }
  auto it = _texture_cache.find(id);
  if (it != _texture_cache.end()) return it->second;
  ArtTexture t = load_id(id);
  if (!t) t = make_placeholder();
  // A placeholder is cached too, so a card without art does not search the disk on each call.
  _texture_cache[id] = t;
  return t;
}

// Unlike get_card_art, this looks again when the cached entry is a placeholder, so a user file
// that has since begun to count replaces it. A real picture is returned without touching the disk.
ArtTexture ArtManager::peek_card_art(const std::string& id) {
  if (!is_valid_id(id)) return make_placeholder();
  auto it = _texture_cache.find(id);
  if (it == _texture_cache.end()) return get_card_art(id);
  if (!it->second->placeholder) return it->second;
  if (has_local_art(id)) {
    if (ArtTexture t = load_user_file(id)) {
      it->second = t;
      return t;
    }
  }
  return it->second;
}

ArtTexture ArtManager::reload_art_from_disk(const std::string& id) {
  if (id.empty()) return nullptr;
  // Erased before the checks: after a failed reload the next get_card_art starts afresh and may
  // find the packaged picture.
  _texture_cache.erase(id);
  if (!has_local_art(id)) return nullptr;
  ArtTexture t = load_user_file(id);
  if (!t) return nullptr;
  _texture_cache[id] = t;
  // Emitted after the cache is updated, so a slot that asks for the art gets the new texture.
  Q_EMIT art_generated(QString::fromStdString(id), t);
  return t;
}

ArtTexture ArtManager::save_image_for_card(const std::string& id, const QImage& image) {
  if (id.empty() || image.isNull() || image.width() <= 0 || image.height() <= 0) {
    Log::error("ArtManager: save_image_for_card missing card_id or image.");
    return nullptr;
  }
  if (!is_valid_id(id)) {
    Log::error(text::fmt("ArtManager: card id '%s' is not a valid art name.", {id}));
    return nullptr;
  }
  QImage fitted = ArtGeneration::fit_image_to_art_size(image);
  std::string folder = Paths::user_path(ART_DIR);
  if (!QDir().mkpath(QString::fromStdString(folder))) {
    Log::error(text::fmt("ArtManager: Failed to create art directory '%s' (error %s).", {folder, "mkpath"}));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  int error = 0;
  // The PNG is encoded in memory first, so a failed encoding leaves the file on disk untouched;
  // the logged error number is then still 0.
  if (!fitted.save(&buffer, "PNG") ||
      !FileIO::write_atomic(get_art_path(id), std::string(png.constData(), size_t(png.size())), &error)) {
    Log::error(text::fmt("ArtManager: Failed to save PNG for '%s' (error %s).", {id, std::to_string(error)}));
    return nullptr;
  }
  // Without this note, a build that is not the editor would ignore the file just written once the
  // cache entry is gone.
  note_local_art(id);
  ArtTexture t = art_of(fitted);
  _texture_cache[id] = t;
  Q_EMIT art_generated(QString::fromStdString(id), t);
  return t;
}

QString ArtManager::get_required_size_label() {
  return QString::asprintf("%d × %d px (%s portrait)", ART_WIDTH, ART_HEIGHT, ART_ASPECT_RATIO);
}
