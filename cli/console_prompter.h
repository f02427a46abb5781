// The command line's Prompter: every message is printed as plain lines
// (CR and CR LF become line breaks) and every question is answered by the
// options the operator gave instead of by a button.
//
// Information messages (the end-of-run counts, say) go to standard output,
// questions, warnings and errors to standard error.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "core/prompter.h"

namespace planset::cli {

// CR LF and lone CR become "\n".
std::string PlainLines(const std::string& text);

class ConsolePrompter : public Prompter {
 public:
  // Chooses the answer to a message with more than one button.
  using Policy = std::function<Answer(const std::string& title, const std::string& text, Buttons)>;

  ConsolePrompter(std::ostream& out, std::ostream& err, Policy policy);

  Answer Show(const std::string& title, const std::string& text, Icon icon,
              Buttons buttons) override;

  // While held, information messages are kept back until Release(), so that
  // a command can print its own lines first.
  void Hold() { held_ = true; }
  void Release();

 private:
  std::ostream& out_;
  std::ostream& err_;
  Policy policy_;
  bool held_ = false;
  std::string kept_;
};

}  // namespace planset::cli
