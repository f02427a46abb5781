// Text in the character sets a MapInfo table may name on its "!charset"
// line, turned into UTF-8.
//
// The names are MapInfo's (any letter case): Neutral, WindowsLatin1,
// WindowsLatin2, WindowsCyrillic, WindowsGreek, WindowsTurkish,
// WindowsHebrew, WindowsArabic, WindowsBalticRim, WindowsVietnamese,
// WindowsThai, WindowsJapanese, WindowsSimpChinese, WindowsTradChinese,
// WindowsKorean, ISO8859_1 ... ISO8859_9, CodePage437 ... CodePage869 (the
// MS-DOS pages), UTF-8. Each stands for a Windows code page number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/status.h"

namespace planset {

inline constexpr int kCodePageUtf8 = 65001;
// "Neutral" (and a table without a "!charset" line): no conversion is
// named; the bytes are taken as UTF-8 when they are valid UTF-8, else as
// Windows-1251, the code page of this system's own files.
inline constexpr int kCodePageNeutral = 0;

// The code page of a MapInfo character-set name; none for a name MapInfo
// does not know.
std::optional<int> MapInfoCodePage(std::string_view name);

// Bytes in code page `codePage` as UTF-8. kInvalidInput when the bytes are
// no text of that code page (invalid UTF-8, say) or the platform cannot
// convert from it.
Result<std::string> CodePageToUtf8(int codePage, std::string_view bytes);

// True when `bytes` are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace planset
