/*
 * Puts the reason a file was not done into a few words: the status code is tried first, then the
 * status's own message, then the outcome.
 */
#include "cli/file_lines.h"

namespace planset::cli {

std::string KeptCopyOf(const Status& status) {
  const std::string& m = status.message();
  const std::string lead = "его новое содержимое в \"";
  // The search depends on the exact wording of the message. The path ends at the next quote, so a
  // message without its closing quote gives an empty string too.
  size_t at = m.find(lead);
  if (at == std::string::npos) return {};
  size_t from = at + lead.size();
  size_t to = m.find('"', from);
  return to == std::string::npos ? std::string() : m.substr(from, to - from);
}

std::string ReasonOf(const FileReport& f) {
  switch (f.status.code()) {
    case Status::Code::kReadOnly: {
      const std::string copy = KeptCopyOf(f.status);
      return copy.empty() ? "файл только для чтения"
                          : "файл только для чтения; новый текст в " + copy;
    }
    case Status::Code::kChanged:
      return "изменён другой программой во время работы";
    case Status::Code::kBusy:
      return "занят другой программой";
    default:
      break;
  }
  // Reached for the other codes only; the outcome decides just when the message is empty.
  if (!f.status.message().empty()) return f.status.message();
  switch (f.outcome) {
    case FileOutcome::kSkipped:
      return "не таблица растра";
    case FileOutcome::kCatalogError:
      return "ошибка формата каталога";
    default:
      return "не прочитан или не записан";
  }
}

}  // namespace planset::cli
