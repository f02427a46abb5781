#include "cli/console_prompter.h"

#include "core/stop_request.h"

namespace planset::cli {

std::string PlainLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

ConsolePrompter::ConsolePrompter(std::ostream& out, std::ostream& err, Policy policy)
    : out_(out), err_(err), policy_(std::move(policy)) {}

Answer ConsolePrompter::Show(const std::string& title, const std::string& text, Icon icon,
                             Buttons buttons) {
  bool toOut = buttons == Buttons::kOk && (icon == Icon::kInformation || icon == Icon::kNone);
  std::ostream& os = toOut ? out_ : err_;
  if (toOut && held_) {
    kept_ += PlainLines(text) + '\n';
  } else {
    os << PlainLines(text) << '\n' << std::flush;
    // Nobody reads the messages any more (a closed pipe, a full disk under
    // a redirection): the run ends at the next file's border as after an
    // interrupt, so that it stops with its lists written instead of going
    // on unheard.
    if (!os) RequestStop(0);
  }
  if (buttons == Buttons::kOk) return Answer::kOk;
  Answer a = policy_ ? policy_(title, text, buttons) : Answer::kNo;
  return a;
}

void ConsolePrompter::Release() {
  held_ = false;
  out_ << kept_ << std::flush;
  kept_.clear();
}

}  // namespace planset::cli
