#include "ui/qt_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "forms/dialog_filter.h"

namespace planset::ui {

QString QtFileDialog::NameFilters(const std::string& filter) {
  QStringList filters;
  for (const FilterPair& pair : SplitFilterText(filter)) {
    QString patterns = QString::fromStdString(pair.pattern).trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QString::fromStdString(pair.description).trimmed() + QStringLiteral(" (") +
                   patterns + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

std::vector<std::string> QtFileDialog::Open(const std::string& title, const std::string& filter,
                                            bool multiSelect) {
  // The toolkit's own dialog: it matches patterns without regard to letter
  // case on every desktop.
  QFileDialog dialog(parent_.data(), QString::fromStdString(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilters(filter));
  std::vector<std::string> paths;
  if (dialog.exec() != QDialog::Accepted) return paths;
  // Handed on with the system's separators ("\\" on Windows), as typed there.
  for (const QString& path : dialog.selectedFiles())
    paths.push_back(QDir::toNativeSeparators(path).toStdString());
  if (!multiSelect && paths.size() > 1) paths.resize(1);
  return paths;
}

std::string QtFileDialog::Save(const std::string& title, const std::string& filter) {
  QFileDialog dialog(parent_.data(), QString::fromStdString(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // No question before an existing file is replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString filters = NameFilters(filter);
  dialog.setNameFilter(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // A name typed without an extension gets the chosen filter's; the path
  // is handed on with the system's separators.
  const qsizetype chosen = filters.split(QStringLiteral(";;")).indexOf(dialog.selectedNameFilter());
  return WithDefaultExtension(
      QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString(),
      FilterExtension(filter, chosen < 0 ? 0 : static_cast<size_t>(chosen)));
}

}  // namespace planset::ui
