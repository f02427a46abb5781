#include "forms/about.h"

#include "core/version.h"

namespace planset {
namespace {

const std::string kVersion = std::string("Регистрация растров в MapInfo. Версия ") + kVersionText;
constexpr char kContact1[] = "Служба сопровождения картографического отдела";
constexpr char kContact2[] = "эл. почта: planset-support@example.org";
constexpr char kContact3[] = "сайт: https://planset.example.org";

}  // namespace

std::string MainWindowAboutText() {
  return kVersion + "\r" + std::string(8, ' ') + kContact1 + "\r" + std::string(9, ' ') +
         kContact2;
}

std::string RasterTypeAboutText() {
  return kVersion + "\r" + kContact1 + "\r" + kContact2 + "\r" + kContact3;
}

void ShowAbout(Prompter& prompter, const std::string& text) {
  prompter.Show("О программе!", text, Icon::kInformation, Buttons::kOk);
}

}  // namespace planset
