/*
 * Builds two variants of the program's about text from shared constants and shows the text it is
 * handed in an information box.
 */
#include "core/about.h"

namespace planset {
namespace {

constexpr char kVersion[] = "Регистрация растров в MapInfo. Версия 2.21";
constexpr char kContact1[] = "Служба сопровождения картографического отдела";
constexpr char kContact2[] = "эл. почта: planset-support@example.org";
constexpr char kContact3[] = "сайт: https://planset.example.org";

}  // namespace

std::string MainWindowAboutText() {
  // A bare "\r" parts the lines; the 8 and 9 spaces indent the contact lines, and the site is left
  // out.
  return std::string(kVersion) + "\r" + std::string(8, ' ') + kContact1 + "\r" + std::string(9, ' ') +
         kContact2;
}

std::string RasterTypeAboutText() {
  return std::string(kVersion) + "\r" + kContact1 + "\r" + kContact2 + "\r" + kContact3;
}

void ShowAbout(Prompter& prompter, const std::string& text) {
  prompter.Show("О программе!", text, Icon::kInformation, Buttons::kOk);
}

}  // namespace planset
