// A message text as a message box shows it.
//
// Messages are worded with their lines joined by CR alone or by CR LF, and
// some of them indent or align with runs of blanks. A box shows plain text,
// so both line ends become line breaks, and the box must neither swallow a
// blank nor break a line where the wording did not: a message whose second
// line aligns under the first has to stay in its lines.
#pragma once

#include <string>
#include <string_view>

namespace planset {

// The text with CR LF and lone CR turned into LF, and every blank turned into
// a no-break space (U+00A0), so that indents and runs of blanks show as
// written and a line wraps only where the box has no room for it at all.
// Other characters are kept as they are (UTF-8 in, UTF-8 out).
std::string MessageDisplayText(std::string_view text);

}  // namespace planset
