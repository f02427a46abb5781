// planset-cli shift, retype, export and reregister, run as a process on
// registration files in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_step.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ExpectUndoRestores;
using testsupport::Names;
using testsupport::ReadBytes;
using testsupport::Snapshot;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// True when `text` holds every part, in this order.
bool HoldsInOrder(const std::string& text, const std::vector<std::string>& parts) {
  // The search position is the end of the last match, so each part has to start after the one
  // before it and parts cannot share characters. Other text may stand between them, and an empty
  // list gives true.
  size_t at = 0;
  for (const auto& p : parts) {
    at = text.find(p, at);
    if (at == std::string::npos) return false;
    at += p.size();
  }
  return true;
}

// A registration file as the register command writes it.
const Lines kWritten = testsupport::WrittenTab();

// Refused by the header test (character set), and no raster table by its
// line 7 either: every tool passes it over.
const Lines kForeign = {
    "!table",         "!version 400",    "!charset WindowsLatin1",       "", "Definition Table",
    "File \"b.tif\"", "Type \"NATIVE\"", "(1,2) (0,0) Label \"Point 1\""};

// The list is taken by value, so a shared constant passed in stays as it is. The index counts from
// 0 (in kWritten 5 is the File line, 7 the first point) and must lie inside the list, as nothing
// checks it.
Lines With(Lines lines, size_t index, const std::string& line) {
  lines[index] = line;
  return lines;
}

TEST(CliShift, MovesEveryPointByteForByte) {
  TempDir dir;
  // The input mixes indented and plain lines, whole and fractional numbers, and has no Point 2:
  // the shift has to take the point lines that are there, not a fixed set of four.
  WriteBytes(dir.Path("s.TAB"),
             CrLf({"!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
                   "  File \"C:\\scan\\a12.tif\"", "  Type \"RASTER\"",
                   "  (2345678.5,6123456.25) (0,0) Label \"Point 1\",",
                   "(100,200) (5000,5000) Label \"Point 3\",",
                   "(1456000,6123456.250) (0,11811) Label \"Point 4\"",
                   "CoordSys NonEarth Units \"m\"", "Units \"m\"", "  RasterStyle 4 1"}));
  WriteBytes(dir.Path("w.TAB"), CrLf(kWritten));
  const auto before = Snapshot(dir);
  auto r = Cli(dir, {"shift", "--x", "100", "--y", "-50", "s.TAB", "w.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Перезаписано файлов - 2\n");
  EXPECT_EQ(r.err, "");
  // --x goes to the second number of a ground pair and --y to the first: (100,200) becomes (100 -
  // 50, 200 + 100) = (50,300). Pixel pairs and labels stay. The moved points lose their indent,
  // 6123456.250 + 100 comes out as 6123556.25 without the trailing zero, and the Type line turns
  // into TYPE, while the File line keeps its two blanks.
  EXPECT_EQ(ReadBytes(dir.Path("s.TAB")),
            CrLf({"!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
                  "  File \"C:\\scan\\a12.tif\"", "TYPE \"RASTER\"",
                  "(2345628.5,6123556.25) (0,0) Label \"Point 1\",",
                  "(50,300) (5000,5000) Label \"Point 3\",",
                  "(1455950,6123556.25) (0,11811) Label \"Point 4\"",
                  "CoordSys NonEarth Units \"m\"", "Units \"m\"", "  RasterStyle 4 1"}));
  Lines w = kWritten;
  w[6] = "TYPE \"RASTER\"";
  w[7] = "(1455950,6124100) (0,0) Label \"Point 1\",";
  w[8] = "(1456950,6124100) (11811,0) Label \"Point 2\",";
  w[9] = "(1456950,6123100) (11811,11811) Label \"Point 3\",";
  w[10] = "(1455950,6123100) (0,11811) Label \"Point 4\"";
  EXPECT_EQ(ReadBytes(dir.Path("w.TAB")), CrLf(w));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"s.TAB", "w.TAB"}));
  ExpectUndoRestores(dir, before, 2);
}

TEST(CliShift, BothOffsetsZeroTouchNothing) {
  TempDir dir;
  WriteBytes(dir.Path("w.TAB"), CrLf(kWritten));
  auto r = Cli(dir, {"shift", "--x", "0", "--y", "-0.0", "w.TAB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "planset-cli: не введено ни одного смещения (--x и --y оба 0)\n");
  // A zero shift that ran all the same would show here, since shift rewrites the Type line as TYPE
  // even where no number changes. The -0.0 above has to count as zero too.
  EXPECT_EQ(ReadBytes(dir.Path("w.TAB")), CrLf(kWritten));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"w.TAB"}));
}

TEST(CliRetype, RewritesFileLineAndTransparency) {
  const Lines input = {"!table",
                       "!version 400",
                       "!charset WindowsCyrillic",
                       "",
                       "Definition Table",
                       "File \"C:\\scan\\a12.tif\"",
                       "Type \"RASTER\"",
                       "(1456000,6124000) (0,0) Label \"Point 1\",",
                       "(1457000,6123000) (11811,11811) Label \"Point 3\"",
                       "CoordSys NonEarth Units \"m\"",
                       "Units \"m\"",
                       "  RasterStyle 4 1"};
  // Cuts off the RasterStyle line, which has to stay last in the input for this to work. The input
  // already has one of the two style lines of the transparent result, so retype must not end up
  // with that line twice.
  const Lines opaque(input.begin(), input.end() - 1);
  Lines transparent = opaque;
  transparent.push_back("  RasterStyle 4 1");
  transparent.push_back("  RasterStyle 7 16777215");
  // In the four rows --type swaps the extension and keeps the folder, no --type leaves the File
  // line alone, and the style lines depend on --opaque whether or not a type is given.
  struct Case {
    std::vector<std::string> options;
    Lines expected;
  } cases[] = {
      {{"--type", "jpg"}, With(transparent, 5, "File \"C:\\scan\\a12.jpg\"")},
      {{"--type", "bmp", "--opaque"}, With(opaque, 5, "File \"C:\\scan\\a12.bmp\"")},
      {{}, transparent},
      {{"--opaque"}, opaque},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("r.TAB"), CrLf(input));
    const auto before = Snapshot(dir);
    std::vector<std::string> args = {"retype"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("r.TAB");
    auto r = Cli(dir, args);
    // One row has no options, and options[0] would be out of range there.
    std::string label = c.options.empty() ? "(none)" : c.options[0];
    EXPECT_EQ(r.status, 0) << label << r.err;
    EXPECT_EQ(r.out, "Перезаписано файлов - 1\n") << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(ReadBytes(dir.Path("r.TAB")), CrLf(c.expected)) << label;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"r.TAB"})) << label;
    ExpectUndoRestores(dir, before, 1);
  }
}

TEST(CliExport, CatalogInFileOrderToFileOrStandardOutput) {
  TempDir dir;
  WriteBytes(dir.Path("w.TAB"), CrLf(kWritten));
  // A Windows-1251 raster name and a point with blanks: copied as they are.
  const std::string name =
      "\xeb\xe8\xf1\xf2"
      "1.tif";
  // The raster name above is split into two literals because a hex escape takes in all the hex
  // digits that follow: the last escape and the 1 would be read as one number. This file keeps
  // five header lines and a single point, so it gives one catalog line; its type line is in lower
  // case and still has to be accepted.
  Lines c = kWritten;
  c.resize(8);
  c[5] = "  File \"" + name + "\"";
  c[6] = "  type \"raster\"";
  c[7] = "( 2500 , 6000 ) (0,0) Label \"Point 1\"";
  c.push_back("Units \"m\"");
  WriteBytes(dir.Path("c.TAB"), CrLf(c));
  // A catalog line is the raster name, then the ground pair turned round: (1456000,6124000)
  // becomes 6124000 1456000. Each point gives one line, in the order of the file.
  const Lines wLines = {"6123-1456.tif 6124000 1456000", "6123-1456.tif 6124000 1457000",
                        "6123-1456.tif 6123000 1457000", "6123-1456.tif 6123000 1456000"};
  // The blank after a number is kept and the one before it is not: the name, a blank, "6000 ", a
  // blank, "2500 ".
  const std::string cLine = name + " 6000  2500 ";

  auto out = Cli(dir, {"export", "w.TAB", "c.TAB"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.err, "");
  Lines expected = wLines;
  expected.push_back(cLine);
  EXPECT_EQ(out.out, CrLf(expected));

  WriteBytes(dir.Path("cat.txt"), "old catalog\r\n");
  const auto before = Snapshot(dir);
  // The two files are named in the other order than in the run above, and the catalog has to
  // follow. It replaces the old text and is not added to it.
  auto file = Cli(dir, {"export", "-o", "cat.txt", "c.TAB", "w.TAB"});
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, "Усё!\n");
  EXPECT_EQ(file.err, "");
  expected = {cLine};
  expected.insert(expected.end(), wLines.begin(), wLines.end());
  EXPECT_EQ(ReadBytes(dir.Path("cat.txt")), CrLf(expected));
  EXPECT_EQ(ReadBytes(dir.Path("w.TAB")), CrLf(kWritten));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"c.TAB", "cat.txt", "w.TAB"}));
  // Undo puts the earlier catalog back; a catalog the export made, it removes.
  ExpectUndoRestores(dir, before, 1);
  // The undo above has brought the directory back to the snapshot, so the snapshot serves a second
  // time. It holds no new.txt, which means the next undo has to remove that file.
  auto made = Cli(dir, {"export", "-o", "new.txt", "w.TAB"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(ReadBytes(dir.Path("new.txt")), CrLf(wLines));
  ExpectUndoRestores(dir, before, 1);
}

TEST(CliExport, FaultyFileLeavesTheCatalogAsItWas) {
  TempDir dir;
  WriteBytes(dir.Path("w.TAB"), CrLf(kWritten));
  WriteBytes(dir.Path("short.TAB"),
             CrLf({"!table", "!version 400", "!charset WindowsCyrillic", "", "Definition Table"}));
  WriteBytes(dir.Path("cat.txt"), "old catalog\r\n");
  // The good file comes first, so its points have been met before short.TAB fails. None of them
  // may reach cat.txt: unlike a foreign file, which export passes over, a file cut short after its
  // header stops the whole catalog.
  auto r = Cli(dir, {"export", "-o", "cat.txt", "w.TAB", "short.TAB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("short.TAB"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path("cat.txt")), "old catalog\r\n");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"cat.txt", "short.TAB", "w.TAB"}));
}

TEST(CliReregister, ExportedCatalogWithNewColumnsMovesEveryPoint) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), CrLf(kWritten));
  Lines b = {"!table",
             "!version 400",
             "!charset WindowsCyrillic",
             "",
             "Definition Table",
             "File \"b.tif\"",
             "  Type \"RASTER\"",
             "  (2500,6000) (0,0) Label \"Point 1\",",
             "(2600,6000) (5906,0) Label \"Point 2\",",
             "(2600,5900) (5906,5906) Label \"Point 3\",",
             "(2500,5900) (0,5906) Label \"Point 4\"",
             "  CoordSys Earth Projection 1, 104",
             "Units \"m\""};
  WriteBytes(dir.Path("b.TAB"), CrLf(b));
  auto exported = Cli(dir, {"export", "-o", "cat.txt", "a.TAB", "b.TAB"});
  ASSERT_EQ(exported.status, 0) << exported.err;

  // The operator's two new columns, new X and new Y, after each exported line.
  const Lines added = {"24000 55999.5",   "24000 56999.5",   "23000 56999.5", "23000 55999.5",
                       "16000.125 -2500", "16000.125 -2600", "15900 -2600",   "15900 -2500"};
  Lines catalog;
  {
    // Adds one pair of new columns to each exported line, cutting at CR LF so that the line ending
    // stays out of the text; end + 2 steps over its two bytes. Being at the end of the text after
    // eight rounds shows that the export wrote four lines for each file and nothing more.
    std::string text = ReadBytes(dir.Path("cat.txt"));
    size_t at = 0;
    for (const auto& extra : added) {
      size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      catalog.push_back(text.substr(at, end - at) + " " + extra);
      at = end + 2;
    }
    EXPECT_EQ(at, text.size());
  }
  WriteBytes(dir.Path("cat.txt"), CrLf(catalog));

  // Taken after the catalog is rewritten, so undo is measured against a directory with the edited
  // catalog, not the exported one.
  const auto before = Snapshot(dir);
  auto r = Cli(dir, {"reregister", "--catalog", "cat.txt", "a.TAB", "b.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Перезаписано - 2 файлов,\nпропущено - 0 файлов.\n");
  EXPECT_EQ(r.err, "");
  // The first catalog line is now "6123-1456.tif 6124000 1456000 24000 55999.5". Point 1 has that
  // old pair, so it takes the new one, written y first: (55999.5,24000). Replaced point lines get
  // an indent of two blanks whether or not they had one; the pixel pair stays.
  Lines a = kWritten;
  a[7] = "  (55999.5,24000) (0,0) Label \"Point 1\",";
  a[8] = "  (56999.5,24000) (11811,0) Label \"Point 2\",";
  a[9] = "  (56999.5,23000) (11811,11811) Label \"Point 3\",";
  a[10] = "  (55999.5,23000) (0,11811) Label \"Point 4\"";
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), CrLf(a));
  b[7] = "  (-2500,16000.125) (0,0) Label \"Point 1\",";
  b[8] = "  (-2600,16000.125) (5906,0) Label \"Point 2\",";
  b[9] = "  (-2600,15900) (5906,5906) Label \"Point 3\",";
  b[10] = "  (-2500,15900) (0,5906) Label \"Point 4\"";
  // The Earth projection line has to give way to plain metres along with the new coordinates. The
  // indented Type line stays as it was, unlike after shift.
  b[11] = "CoordSys NonEarth Units \"m\"";
  EXPECT_EQ(ReadBytes(dir.Path("b.TAB")), CrLf(b));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.TAB", "b.TAB", "cat.txt"}));
  ExpectUndoRestores(dir, before, 2);
}

// One run over a good file, a file no tool takes and a read-only file: what
// each command does with them, what it says where, and its status.
TEST(CliTools, MixedSetOfFiles) {
  Lines shifted =
      With(With(kWritten, 6, "TYPE \"RASTER\""), 7, "(1456000,6124010) (0,0) Label \"Point 1\",");
  shifted[8] = "(1457000,6124010) (11811,0) Label \"Point 2\",";
  shifted[9] = "(1457000,6123010) (11811,11811) Label \"Point 3\",";
  shifted[10] = "(1456000,6123010) (0,11811) Label \"Point 4\"";
  Lines reregistered = kWritten;
  // The catalog written below has one line, for old X 6124000 and old Y 1456000, so point 1 alone
  // changes, to new X 2 and new Y 1. The name in that line is 1, not the raster's name: the point
  // is found by its old coordinates.
  reregistered[7] = "  (1,2) (0,0) Label \"Point 1\",";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::vector<std::string> err;  // in this order
    Lines good;
  } cases[] = {
      // The refused file is passed over (Yes); the read-only file ends the
      // run with no end-of-run message.
      {{"shift", "--x", "10", "--y", "0"},
       "",
       {"bad.TAB - неизвестный тип файла! (строка 3 не «!charset WindowsCyrillic»)\n",
        "ro.TAB - Снимите с файлов атрибут < Только чтение > (файл только для чтения; новый текст "
        "в ro.tmp)\n"},
       shifted},
      {{"retype", "--type", "jpg"},
       "",
       {"bad.TAB - неизвестный тип файла! (строка 3 не «!charset WindowsCyrillic»)\n",
        "ro.TAB - Снимите с файлов атрибут < Только чтение > (файл только для чтения; новый текст "
        "в ro.tmp)\n"},
       With(kWritten, 5, "File \"6123-1456.jpg\"")},
      // Both others are counted as skipped and the run reaches its end.
      {{"reregister", "--catalog", "cat.txt"},
       "Перезаписано - 1 файлов,\nпропущено - 2 файлов.\n",
       {"bad.TAB - пропущен (не таблица растра)\n", "ro.TAB - пропущен (файл только для чтения)\n"},
       reregistered},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("good.TAB"), CrLf(kWritten));
    WriteBytes(dir.Path("bad.TAB"), CrLf(kForeign));
    WriteBytes(dir.Path("ro.TAB"), CrLf(kWritten));
    ASSERT_EQ(::chmod(dir.Path("ro.TAB").c_str(), 0444), 0);
    WriteBytes(dir.Path("cat.txt"), "1 6124000 1456000 2 1\r\n");
    std::vector<std::string> args = c.args;
    // The order matters: good.TAB comes before the two files that cause trouble, so its new
    // content shows that neither of them undoes work already done.
    for (const char* f : {"good.TAB", "bad.TAB", "ro.TAB"}) args.push_back(f);
    auto r = Cli(dir, args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_TRUE(HoldsInOrder(r.err, c.err)) << c.args[0] << ":\n" << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("good.TAB")), CrLf(c.good)) << c.args[0];
    EXPECT_EQ(ReadBytes(dir.Path("bad.TAB")), CrLf(kForeign)) << c.args[0];
    EXPECT_EQ(ReadBytes(dir.Path("ro.TAB")), CrLf(kWritten)) << c.args[0];
    // ro.tmp is not looked for here, since shift and retype leave it with the new text and name it
    // in their message.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("good.tmp"))) << c.args[0];
    EXPECT_FALSE(std::filesystem::exists(dir.Path("bad.tmp"))) << c.args[0];
  }

  // The export reads all three, passes over the foreign one and says so.
  TempDir dir;
  WriteBytes(dir.Path("good.TAB"), CrLf(kWritten));
  WriteBytes(dir.Path("bad.TAB"), CrLf(kForeign));
  // A raster name of its own tells this file's lines from those of good.TAB, whose points are the
  // same.
  WriteBytes(dir.Path("ro.TAB"), CrLf(With(kWritten, 5, "File \"ro.tif\"")));
  ASSERT_EQ(::chmod(dir.Path("ro.TAB").c_str(), 0444), 0);
  auto r = Cli(dir, {"export", "good.TAB", "bad.TAB", "ro.TAB"});
  EXPECT_EQ(r.status, 1);
  // Four points each from good.TAB and ro.TAB. Being read-only is no obstacle, as export does not
  // write to its inputs.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8) << r.out;
  EXPECT_TRUE(
      HoldsInOrder(r.out, {"6123-1456.tif 6124000 1456000\r\n", "ro.tif 6124000 1456000\r\n"}));
  EXPECT_EQ(r.err, "bad.TAB - пропущен (не таблица растра)\n");
  auto file = Cli(dir, {"export", "-o", "cat.txt", "good.TAB", "bad.TAB", "ro.TAB"});
  EXPECT_EQ(file.status, 1);
  // The end message appears although a file was passed over; the status and the error text tell of
  // that.
  EXPECT_EQ(file.out, "Усё!\n");
  EXPECT_EQ(file.err, "bad.TAB - пропущен (не таблица растра)\n");
  EXPECT_EQ(ReadBytes(dir.Path("cat.txt")), r.out);
}

// A read-only file keeps its bytes; the copy with its new content stays
// beside it, and the message names that copy, at a second run too (when the
// first copy's name is taken, the copy gets another).
TEST(CliTools, ReadOnlyFileNamesTheCopyLeftBesideIt) {
  const std::vector<std::vector<std::string>> commands = {{"shift", "--x", "10", "--y", "0"},
                                                          {"retype", "--type", "jpg"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    TempDir dir;
    WriteBytes(dir.Path("ro.TAB"), CrLf(kWritten));
    ASSERT_EQ(::chmod(dir.Path("ro.TAB").c_str(), 0444), 0);
    std::vector<std::string> args = command;
    args.push_back("ro.TAB");
    std::vector<std::string> copies;
    for (int run = 0; run < 2; ++run) {
      auto r = Cli(dir, args);
      EXPECT_EQ(r.status, 1);
      const std::string lead =
          "ro.TAB - Снимите с файлов атрибут < Только чтение > (файл только для чтения; новый "
          "текст в ";
      size_t at = r.err.find(lead);
      ASSERT_NE(at, std::string::npos) << r.err;
      size_t from = at + lead.size();
      size_t to = r.err.find(")\n", from);
      ASSERT_NE(to, std::string::npos) << r.err;
      const std::string copy = r.err.substr(from, to - from);
      // In the first run the list is empty and the copy is compared with itself; in the second it
      // is compared with the first copy. Equal bytes show that both runs began from the untouched
      // ro.TAB: a shift by 10 laid on top of the first one would give other numbers.
      EXPECT_EQ(ReadBytes(dir.Path(copy)), ReadBytes(dir.Path(copies.empty() ? copy : copies[0])));
      EXPECT_NE(ReadBytes(dir.Path(copy)), CrLf(kWritten));  // the new content
      copies.push_back(copy);
    }
    EXPECT_EQ(copies[0], "ro.tmp");
    EXPECT_NE(copies[1], copies[0]);
    EXPECT_EQ(ReadBytes(dir.Path("ro.TAB")), CrLf(kWritten));
    // Nothing else is left: the file and the two named copies.
    std::vector<std::string> expected = {"ro.TAB", copies[0], copies[1]};
    // The second copy's name is not fixed by the test, so the list is sorted to match the order in
    // which Names gives the files.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
  }
}

// Runs that end before their last file: the files never taken up are named
// and stay as they were.
TEST(CliTools, RunEndingEarlyNamesTheRest) {
  // The files are kept apart from the other arguments because the last check needs the last name.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string out;
    std::vector<std::string> err;
  } cases[] = {
      // No to the question after one rewritten file: the end-of-run message
      // with 1.
      {{"shift", "--x", "1", "--y", "1", "--stop-on-refusal"},
       {"good.TAB", "bad.TAB", "other.TAB"},
       "Перезаписано файлов - 1\n",
       {"bad.TAB - неизвестный тип файла!", "other.TAB - не взят в работу\n"}},
      // No for the first file: no end-of-run message.
      {{"shift", "--x", "1", "--y", "1", "--stop-on-refusal"},
       {"bad.TAB", "other.TAB"},
       "",
       {"bad.TAB - неизвестный тип файла!", "other.TAB - не взят в работу\n"}},
      // A catalog line of three fields whose old X matches a point.
      {{"reregister", "--catalog", "three.txt"},
       {"other.TAB", "good.TAB"},
       "",
       {"other.TAB - Не правильный формат каталога координат! (формат: №/Назв    X1    Y1    X2    "
        "Y2)\n",
        "good.TAB - не взят в работу\n"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("good.TAB"), CrLf(kWritten));
    WriteBytes(dir.Path("bad.TAB"), CrLf(kForeign));
    WriteBytes(dir.Path("other.TAB"), CrLf(kWritten));
    // 6124000 is the old X of points 1 and 2 in kWritten, so the reregister row does reach this
    // line, and its three fields fall short of the five that the format asks for.
    WriteBytes(dir.Path("three.txt"), "12 6124000 2500\r\n");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), c.files.begin(), c.files.end());
    auto r = Cli(dir, args);
    EXPECT_EQ(r.status, 1) << c.files[0];
    EXPECT_EQ(r.out, c.out) << c.files[0];
    EXPECT_TRUE(HoldsInOrder(r.err, c.err)) << c.files[0] << ":\n" << r.err;
    // In each row the run ends before the last file, so that file must still hold the bytes
    // written above. In the first row good.TAB stands first and is rewritten, which is why the end
    // message there counts 1.
    EXPECT_EQ(ReadBytes(dir.Path(c.files.back())), CrLf(kWritten)) << c.files[0];
  }
}

}  // namespace
}  // namespace planset
