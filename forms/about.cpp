/*
 * Assembles the About text from a version line, a licence line and a help line, which the two
 * windows lay out with different indentation, and passes the finished text to the prompter. The
 * help path comes from the caller.
 */
#include "forms/about.h"

#include "core/version.h"
#include "forms/help_file.h"

namespace planset {
namespace {

// Built during static initialization, so no other file's static initializer may ask for an About
// text.
const std::string kVersion = std::string("Регистрация растров в MapInfo. Версия ") + kVersionText;

std::string LicenceLine() { return std::string("Лицензия: ") + LicenceText(); }

}  // namespace

const char* LicenceText() { return kLicenceText; }

std::string HelpLocationLine(const std::string& helpPath) {
  if (helpPath.empty()) return std::string("Справка: файл ") + kHelpFileName + " не найден";
  return "Справка: " + helpPath + " (меню \"Помощь\" - \"Содержание\")";
}

std::string MainWindowAboutText(const std::string& helpPath) {
  return kVersion + "\r" + std::string(8, ' ') + LicenceLine() + "\r" + std::string(9, ' ') +
         HelpLocationLine(helpPath);
}

std::string RasterTypeAboutText(const std::string& helpPath) {
  return kVersion + "\r" + LicenceLine() + "\r" + HelpLocationLine(helpPath);
}

void ShowAbout(Prompter& prompter, const std::string& text) {
  prompter.Show("О программе!", text, Icon::kInformation, Buttons::kOk);
}

}  // namespace planset
