// What planset-cli does differently on each system: where its arguments come
// from, how its output reaches the console, and whether it expands
// wildcards in file arguments itself.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace planset::cli {

// The program's arguments as UTF-8, the program's name first. On POSIX
// systems `argv` as it is (file names are bytes, UTF-8 by convention); on
// Windows the UTF-16 command line of the process (GetCommandLineW), split by
// the system's rules and converted, `argc` and `argv` being ignored.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Prepares standard output and standard error for UTF-8 text and exact
// bytes. On Windows both become binary (no LF to CR LF) and, when one is a
// console, its text is shown through the console's UTF-16 function, so
// Cyrillic reads right whatever the console's code page; redirected, the
// UTF-8 bytes go out as they are. Nothing to do on POSIX systems.
void PrepareStandardStreams();

// The ANSI code page of the system (Windows: that of the system's locale,
// not the program's own, which its manifest makes UTF-8), for texts that are
// no UTF-8; 0 where names are bytes as they are (POSIX).
int AnsiCodePage();

// Writes `bytes`, text in Windows-1251 (a catalog's lines, say), to `out`,
// one of the standard streams. Redirected, and on POSIX systems, the bytes go
// out as they are; on a Windows console they are shown converted from
// Windows-1251, whatever the console's code page.
void WriteWindows1251(std::ostream& out, std::string_view bytes);

// True where "/?" asks for the help (Windows; no file name holds "?"
// there).
constexpr bool kSlashQuestionIsHelp =
#ifdef _WIN32
    true;
#else
    false;
#endif

// True where the shell leaves "*" and "?" in arguments to the program
// (Windows); false where the shell has expanded them already (POSIX).
constexpr bool kProgramExpandsWildcards =
#ifdef _WIN32
    true;
#else
    false;
#endif

}  // namespace planset::cli
