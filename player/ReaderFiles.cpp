#include "player/ReaderFiles.h"

#include <QDirIterator>
#include <QFile>
#include <exception>

#include "model/BookDataScript.h"
#include "model/LibraryFiles.h"
#include "model/NymLog.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace player {

namespace {

bool WriteReaderScripts(const std::filesystem::path& folder) {
  bool ok = true;
  int written = 0;
  QDirIterator files(QStringLiteral(":/turnleaf/viewer"), QDir::Files);
  while (files.hasNext()) {
    const QString source = files.next();
    QFile file(source);
    const std::filesystem::path target = folder / files.fileName().toStdString();
    try {
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("unreadable");
      const QByteArray bytes = file.readAll();
      platform::WriteFileBytes(target, std::string(bytes.constData(), size_t(bytes.size())));
      ++written;
    } catch (const std::exception& error) {
      WriteLog("[Player.Reader]: \"" + target.string() + "\" could not be written: " + error.what());
      ok = false;
    }
  }
  if (written == 0) {
    WriteLog("[Player.Reader]: the player carries no reader");
    ok = false;
  }
  return ok;
}

}  // namespace

bool WritePreloaderPicture(const std::string& F, const std::string& PreloaderName) {
  const std::string name = platform::ExtractFileName(PreloaderName);
  if (name.empty() || name != PreloaderName) return false;
  QFile file(QStringLiteral(":/turnleaf/preloader/") + QString::fromStdString(platform::ChangeFileExt(name, ".svg")));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const std::filesystem::path target = platform::ToNativePath(F + "res\\other\\" + kPreloaderPicture);
  try {
    platform::ForceDirectories(target.parent_path());
    platform::WriteFileBytes(target, std::string(bytes.constData(), size_t(bytes.size())));
  } catch (const std::exception& error) {
    WriteLog("[Player.Reader]: \"" + target.string() + "\" could not be written: " + error.what());
    return false;
  }
  return true;
}

bool PrepareBookForReader(const std::string& F) {
  const std::filesystem::path viewer = platform::ToNativePath(F + "viewer\\");
  bool ok = platform::ForceDirectories(viewer) && WriteReaderScripts(viewer);
  // Made anew from the files just unpacked, which are the book this player carries.
  if (!WriteBookDataScript(F)) ok = false;
  return ok;
}

}  // namespace player
