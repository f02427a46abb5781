#include "ui/program_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/number_format.h"
#include "forms/data_file.h"

namespace planset::ui {

std::string UseProgramNumberFormatting() {
  UseDotNumberFormatting();
  return ProcessFormatted375();
}

std::vector<std::string> TranslationDirectories(const std::string& installedDataDir) {
  const QString programDir = QCoreApplication::applicationDirPath();
  return {programDir.toStdString(),
          QDir::cleanPath(programDir + QStringLiteral("/translations")).toStdString(),
          QDir::cleanPath(programDir + QStringLiteral("/../share/planset")).toStdString(),
          installedDataDir, QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()};
}

std::string InstallQtTranslation(FileSystem& fs, const std::vector<std::string>& directories) {
  const std::string path = FindDataFile(fs, directories, kQtTranslationFileName);
  if (path.empty()) return {};
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QString::fromStdString(path))) {
    delete translator;
    return {};
  }
  QCoreApplication::installTranslator(translator);
  return path;
}

}  // namespace planset::ui
