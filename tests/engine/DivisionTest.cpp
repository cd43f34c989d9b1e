#include "engine/Division.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeHost.h"
#include "engine/Cp932.h"
#include "engine/RegularFile.h"
#include "engine/Text.h"
#include "engine/TextEncoding.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Files = std::map<std::string, std::string>; // file name -> bytes
using namespace std::string_literals;

std::string CrLf(std::initializer_list<const char *> lines) {
    std::string text;
    for (const char *line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

Files FilesIn(const fs::path &folder, const std::string &except = "JOB.NC") {
    Files files;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().filename() != except)
            files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

class DivisionTest : public ::testing::Test {
protected:
    DivisionTest() {
        Input = Folder.Path / "JOB.NC";
        Request.InputPath = Input.string();
        Request.OutputFolder = (Folder.Path / "out").string() + "/";
        Host.Options.LeadLetter = "O";
        fs::create_directory(Folder.Path / "out");
    }

    RunEnd RunOn(const std::string &bytes) {
        WriteBytes(Input, bytes);
        return Run.Run(Request);
    }
    Files Output() { return FilesIn(Folder.Path / "out"); }
    // Runs the request in a child process whose files may not grow past
    // 32 KiB, so that a longer write fails as on a full disk: whether the
    // run ended with a FileError that passes judge.
    bool FailsUnderAFileSizeLimit(const std::function<bool(const FileError &)> &judge) {
        const pid_t child = fork();
        if (child < 0)
            return false;
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{32 * 1024, 32 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                Run.Run(Request);
            } catch (const FileError &error) {
                _exit(judge(error) ? 10 : 11);
            }
            _exit(12);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 10;
    }

    TempFolder Folder;
    fs::path Input;
    FakeHost Host;
    RunRequest Request{{}, {}, &Host.Options};
    Division Run{Host};
};

const std::string Example = CrLf({"%", "O1000", "G00 X0", "M30", "O2000", "M30", "%"});

TEST_F(DivisionTest, SplitsTheExampleIntoTwoFiles) {
    EXPECT_EQ(RunOn(Example), RunEnd::Completed);
    EXPECT_EQ(Output(), (Files{{"O1000.NC", CrLf({"O1000", "G00 X0", "M30"})},
                               {"O2000.NC", CrLf({"O2000", "M30"})}}));

    const std::vector<std::string> log = {ToCp932(texts::LogHeader), "O1000", "O2000",
                                          ToCp932(texts::LogCompleted)};
    EXPECT_EQ(Run.Log, log);
    EXPECT_EQ(Host.Log, log);
    ASSERT_EQ(Host.Viewed.size(), 1u);
    EXPECT_EQ(Host.Viewed[0], log);
    EXPECT_EQ(LogEntries(log), (std::vector<std::string>{"O1000", "O2000"}));
    EXPECT_TRUE(Run.Input.Empty()) << "a completed run empties the input view";
    EXPECT_EQ(Host.ProgressMaximum, 7);
    EXPECT_EQ(Host.LastLine, 7);
    EXPECT_EQ(Host.States, (std::vector<RunState>{RunState::Checking, RunState::Dividing,
                                                  RunState::Completed, RunState::Idle}));
    EXPECT_EQ(Run.OutputFolder, (Folder.Path / "out").string()) << "one trailing / goes";
    EXPECT_TRUE(Host.Pauses.empty());
}

TEST_F(DivisionTest, PercentOptionsFrameEveryFile) {
    Host.Options.PercentAtHead = Host.Options.PercentAtEnd = true;
    RunOn(Example);
    EXPECT_EQ(Output(), (Files{{"O1000.NC", CrLf({"%", "O1000", "G00 X0", "M30", "%"})},
                               {"O2000.NC", CrLf({"%", "O2000", "M30", "%"})}}));
}

struct ScanCase {
    const char *Name;
    std::string Input;
    bool DropEmptyLines;
    bool NumberNames;
    std::string Lead;
    Files Expected;
    std::vector<std::string> Entries; // the log between header and closing line
};

void PrintTo(const ScanCase &c, std::ostream *os) {
    *os << c.Name;
}

class ScanTest : public DivisionTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, WritesTheExpectedFiles) {
    const ScanCase &c = GetParam();
    Host.Options.DropEmptyLines = c.DropEmptyLines;
    Host.Options.NumberNames = c.NumberNames;
    Host.Options.LeadLetter = c.Lead;
    EXPECT_EQ(RunOn(c.Input), RunEnd::Completed);
    EXPECT_EQ(Output(), c.Expected);
    EXPECT_EQ(LogEntries(Run.Log), c.Entries);
    EXPECT_EQ(Run.Log.back(), ToCp932(texts::LogCompleted));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanTest,
    ::testing::Values(
        ScanCase{"NoProgramLine", CrLf({"G00", "M30"}), false, false, "O", {}, {}},
        ScanCase{"LinesBeforeFirstProgramGoToFirstFile",
                 CrLf({"(HEAD)", "", "O1", "A", "O2", "B"}),
                 false,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"(HEAD)", "", "O1", "A"})}, {"O2.NC", CrLf({"O2", "B"})}},
                 {"O1", "O2"}},
        ScanCase{"LeadingBlanksAndTabsGo",
                 "  \tO1\r\n \t G01 X1  \r\n",
                 false,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"O1", "G01 X1  "})}},
                 {"O1"}},
        ScanCase{"LowerCaseIsNotAProgramLine",
                 CrLf({"O1", "o1000", "A"}),
                 false,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"O1", "o1000", "A"})}},
                 {"O1"}},
        ScanCase{"FullWidthBlankIsKept",
                 CrLf({"O1", "\x81\x40O2"}),
                 false,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"O1", "\x81\x40O2"})}},
                 {"O1"}},
        ScanCase{"BlankLinesKeptWithDropEmptyLinesOff",
                 CrLf({"O1", " \t ", "A", "", "O2", "B"}),
                 false,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"O1", "", "A", ""})}, {"O2.NC", CrLf({"O2", "B"})}},
                 {"O1", "O2"}},
        ScanCase{"BlankLinesDroppedWithDropEmptyLinesOn",
                 CrLf({"O1", " \t ", "A", "", "O2", "B"}),
                 true,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"O1", "A"})}, {"O2.NC", CrLf({"O2", "B"})}},
                 {"O1", "O2"}},
        ScanCase{"CommentCutFromName",
                 CrLf({"O10 (PART A)", "O20(PART B)"}),
                 false,
                 false,
                 "O",
                 {{"O10 .NC", CrLf({"O10 (PART A)"})}, {"O20.NC", CrLf({"O20(PART B)"})}},
                 {"O10 (PART A)", "O20(PART B)"}},
        ScanCase{"ColonLeadBecomesO",
                 CrLf({":1234", "A"}),
                 false,
                 false,
                 ":",
                 {{"O1234.NC", CrLf({":1234", "A"})}},
                 {":1234"}},
        ScanCase{"RepeatedNumberKeepsLaterProgram",
                 CrLf({"O1", "A", "O1", "B"}),
                 false,
                 false,
                 "O",
                 {{"O1.NC", CrLf({"O1", "B"})}},
                 {"O1", "O1"}},
        ScanCase{"NumberedNamesKeepBoth",
                 CrLf({"O1", "A", "O2", "O1", "B"}),
                 false,
                 true,
                 "O",
                 {{"O1_001.NC", CrLf({"O1", "A"})},
                  {"O2_002.NC", CrLf({"O2"})},
                  {"O1_003.NC", CrLf({"O1", "B"})}},
                 {"O1", "O2", "O1"}},
        ScanCase{"TwoByteLeadMatchesNothing", CrLf({"OO1", "A"}), false, false, "OO", {}, {}},
        ScanCase{"PercentLeadNamesButIsNotCopied",
                 CrLf({"%1", "A", "%2", "B"}),
                 false,
                 false,
                 "%",
                 {{"%1.NC", CrLf({"A"})}, {"%2.NC", CrLf({"B"})}},
                 {"%1", "%2"}},
        ScanCase{"EmptyNameWithParenLead",
                 CrLf({"(A)", "X"}),
                 false,
                 false,
                 "(",
                 {{"_.NC", CrLf({"(A)", "X"})}},
                 {"(A)"}},
        ScanCase{"SlashesCannotLeaveTheFolder",
                 CrLf({"O../../x", "A"}),
                 false,
                 false,
                 "O",
                 {{"O.._.._x.NC", CrLf({"O../../x", "A"})}},
                 {"O../../x"}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Files as controllers and editors write them: blocks punched with LF CR CR,
// UTF-8 text (with and without a byte-order mark) beside CP932 and ASCII,
// and programs named "<NAME>".
struct RealInputCase {
    const char *Name;
    std::string Input;
    std::string Lead;
    bool Numbered;
    TextEncoding Encoding; // of the log, List.log and the hand-off
    Files Expected;
    std::vector<std::string> Entries;
};

void PrintTo(const RealInputCase &c, std::ostream *os) {
    *os << c.Name;
}

class RealInputTest : public DivisionTest, public ::testing::WithParamInterface<RealInputCase> {};

TEST_P(RealInputTest, DividesAsWritten) {
    const RealInputCase &c = GetParam();
    Host.Options.LeadLetter = c.Lead;
    Host.Options.NumberNames = c.Numbered;
    // Counted first (as the window reads), and read once (as the command
    // line does, which learns the encoding as it goes).
    for (const bool once : {false, true}) {
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
        Run.ReadOnce = once;
        EXPECT_EQ(RunOn(c.Input), RunEnd::Completed);
        EXPECT_EQ(Output(), c.Expected) << "read once: " << once;
        EXPECT_EQ(LogEntries(Run.Log), c.Entries) << "read once: " << once;
        EXPECT_EQ(Run.Log.front(), FixedText(texts::LogHeader, c.Encoding)) << once;
        EXPECT_EQ(Run.Log.back(), FixedText(texts::LogCompleted, c.Encoding)) << once;
        EXPECT_EQ(Host.ViewedEncoding, c.Encoding) << "read once: " << once;
    }
}

const std::string Utf8Job = CrLf(
    {"%", "O1000(テスト 加工)", "G00 X0 (荒取り)", "M30", "O試作1(テスト)", "G01 X1", "M30", "%"});
const Files Utf8Files{{"O1000.NC", CrLf({"O1000(テスト 加工)", "G00 X0 (荒取り)", "M30"})},
                      {"O試作1.NC", CrLf({"O試作1(テスト)", "G01 X1", "M30"})}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RealInputTest,
    ::testing::Values(
        RealInputCase{
            "LfCrCrEndsOneBlock",
            "%\n\r\rO1000\n\r\rG00 X0\n\r\rM30\n\r\rO2000\n\r\rM30\n\r\r%\n\r\r",
            "O",
            false,
            TextEncoding::Cp932,
            {{"O1000.NC", CrLf({"O1000", "G00 X0", "M30"})}, {"O2000.NC", CrLf({"O2000", "M30"})}},
            {"O1000", "O2000"}},
        RealInputCase{"Utf8NamesAndLog",
                      Utf8Job,
                      "O",
                      false,
                      TextEncoding::Utf8,
                      Utf8Files,
                      {"O1000(テスト 加工)", "O試作1(テスト)"}},
        RealInputCase{"Utf8ByteOrderMarkBelongsToNoLine",
                      std::string(Utf8Bom) + Utf8Job,
                      "O",
                      false,
                      TextEncoding::Utf8,
                      Utf8Files,
                      {"O1000(テスト 加工)", "O試作1(テスト)"}},
        RealInputCase{"Utf8OnlyInComments",
                      CrLf({"O1", "(加工)", "O2"}),
                      "O",
                      false,
                      TextEncoding::Utf8,
                      {{"O1.NC", CrLf({"O1", "(加工)"})}, {"O2.NC", CrLf({"O2"})}},
                      {"O1", "O2"}},
        RealInputCase{"Cp932StaysCp932",
                      ToCp932("O1(ﾌﾗﾝｼﾞ)\r\nG00 (加工)\r\nO試作2\r\n"),
                      "O",
                      false,
                      TextEncoding::Cp932,
                      {{"O1.NC", ToCp932("O1(ﾌﾗﾝｼﾞ)\r\nG00 (加工)\r\n")},
                       {"O試作2.NC", ToCp932("O試作2\r\n")}},
                      {ToCp932("O1(ﾌﾗﾝｼﾞ)"), ToCp932("O試作2")}},
        RealInputCase{
            "Utf8UntilACp932Byte",
            "O試作1\r\nA\r\n" + ToCp932("(加工)") + "\r\n",
            "O",
            false,
            TextEncoding::Cp932,
            {{FromCp932("O試作1") + ".NC", "O試作1\r\nA\r\n" + ToCp932("(加工)") + "\r\n"}},
            {"O試作1"}},
        RealInputCase{"AsciiStaysCp932",
                      CrLf({"O1", "A", "O2"}),
                      "O",
                      false,
                      TextEncoding::Cp932,
                      {{"O1.NC", CrLf({"O1", "A"})}, {"O2.NC", CrLf({"O2"})}},
                      {"O1", "O2"}},
        RealInputCase{"NamedPrograms",
                      CrLf({"%", "<PART_A.NC>", "G00", "<BRACKET(SECOND)>", "G01", "<part_c.nc>"}),
                      "<",
                      false,
                      TextEncoding::Cp932,
                      {{"PART_A.NC", CrLf({"<PART_A.NC>", "G00"})},
                       {"BRACKET.NC", CrLf({"<BRACKET(SECOND)>", "G01"})},
                       {"part_c.nc", CrLf({"<part_c.nc>"})}},
                      {"<PART_A.NC>", "<BRACKET(SECOND)>", "<part_c.nc>"}},
        RealInputCase{"NamedProgramsNumbered",
                      CrLf({"<PART_A.NC>", "G00", "<BRACKET>", "<NO_END"}),
                      "<",
                      true,
                      TextEncoding::Cp932,
                      {{"PART_A_001.NC", CrLf({"<PART_A.NC>", "G00"})},
                       {"BRACKET_002.NC", CrLf({"<BRACKET>"})},
                       {"<NO_END_003.NC", CrLf({"<NO_END"})}},
                      {"<PART_A.NC>", "<BRACKET>", "<NO_END"}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Backups punched without a break between programs: the next program's
// number line glued after the end code of the one before ("M99O0810").
struct GluedCase {
    const char *Name;
    std::string Input;
    bool SplitGlued;
    std::string Lead;
    Files Expected;
    std::vector<std::string> Entries;
    int Lines; // input lines, as the progress counts them
};

void PrintTo(const GluedCase &c, std::ostream *os) {
    *os << c.Name;
}

class GluedTest : public DivisionTest, public ::testing::WithParamInterface<GluedCase> {};

TEST_P(GluedTest, DividesAfterTheEndCode) {
    const GluedCase &c = GetParam();
    Host.Options.SplitGlued = c.SplitGlued;
    Host.Options.LeadLetter = c.Lead;
    for (const bool once : {false, true}) {
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
        Run.ReadOnce = once;
        EXPECT_EQ(RunOn(c.Input), RunEnd::Completed);
        EXPECT_EQ(Output(), c.Expected) << "read once: " << once;
        EXPECT_EQ(LogEntries(Run.Log), c.Entries) << "read once: " << once;
        EXPECT_EQ(Host.LastLine, c.Lines) << "read once: " << once;
    }
}

const std::string TwiceGlued = CrLf({"O1", "G00", "M99O2(B)M99O3(C)", "M30"});

INSTANTIATE_TEST_SUITE_P(
    Cases, GluedTest,
    ::testing::Values(
        GluedCase{"M30WithComment",
                  CrLf({"%", "O0800", "G00", "M30O0810(Z_AXIS)", "G01", "M30", "%"}),
                  true,
                  "O",
                  {{"O0800.NC", CrLf({"O0800", "G00", "M30"})},
                   {"O0810.NC", CrLf({"O0810(Z_AXIS)", "G01", "M30"})}},
                  {"O0800", "O0810(Z_AXIS)"},
                  7},
        GluedCase{"M99WithoutComment",
                  CrLf({"O1", "M99O2", "A"}),
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "M99"})}, {"O2.NC", CrLf({"O2", "A"})}},
                  {"O1", "O2"},
                  3},
        GluedCase{"M02AfterOtherWords",
                  CrLf({"O1", "  N10 G00 M02O2(B)"}),
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "N10 G00 M02"})}, {"O2.NC", CrLf({"O2(B)"})}},
                  {"O1", "O2(B)"},
                  2},
        GluedCase{"LowerCaseM",
                  CrLf({"O1", "m99O2"}),
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "m99"})}, {"O2.NC", CrLf({"O2"})}},
                  {"O1", "O2"},
                  2},
        GluedCase{"TheLeadLetterAsGiven",
                  CrLf({":1", "M30:0810", "A"}),
                  true,
                  ":",
                  {{"O1.NC", CrLf({":1", "M30"})}, {"O0810.NC", CrLf({":0810", "A"})}},
                  {":1", ":0810"},
                  3},
        GluedCase{"TwiceGlued",
                  TwiceGlued,
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "G00", "M99"})},
                   {"O2.NC", CrLf({"O2(B)M99"})},
                   {"O3.NC", CrLf({"O3(C)", "M30"})}},
                  {"O1", "O2(B)M99", "O3(C)"},
                  4},
        GluedCase{"OptionOffLeavesTheLineWhole",
                  TwiceGlued,
                  false,
                  "O",
                  {{"O1.NC", TwiceGlued}},
                  {"O1"},
                  4},
        GluedCase{"EachPieceEndsWithCrLf",
                  "O1\nM30O2\n\r\rA\rM99O3",
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "M30"})},
                   {"O2.NC", CrLf({"O2", "A", "M99"})},
                   {"O3.NC", CrLf({"O3"})}},
                  {"O1", "O2", "O3"},
                  4},
        GluedCase{"NotDivided",
                  CrLf({"O1", "M99o2", "M300O2", "M990O3", "M9O4", "XM99O5", "M99O", "M99OA",
                        "(END M99O6)", "(M30O7", "M30 O8"}),
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "M99o2", "M300O2", "M990O3", "M9O4", "XM99O5", "M99O",
                                   "M99OA", "(END M99O6)", "(M30O7", "M30 O8"})}},
                  {"O1"},
                  11},
        GluedCase{"AfterACommentIsOutsideIt",
                  CrLf({"O1", "G00(M30)M30O2"}),
                  true,
                  "O",
                  {{"O1.NC", CrLf({"O1", "G00(M30)M30"})}, {"O2.NC", CrLf({"O2"})}},
                  {"O1", "O2"},
                  2}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DivisionTest, GluedProgramsAreDividedWhenReadLineByLine) {
    Host.Answers[Question::ReadNonText] = Answer::Yes;
    Host.Options.SplitGlued = true;
    EXPECT_EQ(RunOn("\0junk\nO1\r\nM99O2(B)\r\nA\x1A"
                    "O3\n"s),
              RunEnd::Completed);
    EXPECT_EQ(Output(), (Files{{"O1.NC", CrLf({"O1", "M99"})}, {"O2.NC", CrLf({"O2(B)", "A"})}}));
    EXPECT_EQ(LogEntries(Run.Log), (std::vector<std::string>{"O1", "O2(B)"}));
}

// A large UTF-8 input, counted on its own thread while it is divided: the
// first program's name needs the encoding before the count is done.
TEST_F(DivisionTest, ALargeUtf8InputIsNamedInUtf8) {
    std::string input = "O試作1(テスト)\r\n";
    while (input.size() < (size_t{6} << 20))
        input += "G01 X1 (荒取り)\r\n";
    input += "O2\r\nM30\r\n";
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    const Files written = Output();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written.count("O試作1.NC"), 1u);
    EXPECT_EQ(written.at("O2.NC"), CrLf({"O2", "M30"}));
    EXPECT_EQ(Run.Log.front(), texts::LogHeader);
    EXPECT_EQ(Host.ViewedEncoding, TextEncoding::Utf8);
}

TEST_F(DivisionTest, TheCallReportFollowsACompletedRunInTheLogsEncoding) {
    const std::string input = "%\r\nO1000(試作)\r\nM98 P2000\r\nM98 P3000\r\nM30\r\n"
                              "O2000\r\nM99\r\n%\r\n";
    // Not asked for: no report, and the files are as ever.
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    EXPECT_TRUE(Run.CallLines.empty());
    const Files without = Output();

    Run.CollectCalls = true;
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    EXPECT_EQ(Output(), without);
    EXPECT_EQ(Run.CallLines,
              (std::vector<std::string>{"----- 呼出し -----", "O1000 → O2000 O3000(なし)", "O2000",
                                        "----- 呼ばれないプログラム -----", "O1000"}));
    // A CP932 input gets its report in CP932.
    EXPECT_EQ(RunOn(ToCp932(input)), RunEnd::Completed);
    EXPECT_EQ(Run.CallLines.front(), ToCp932("----- 呼出し -----"));
    EXPECT_EQ(Run.CallLines[1], ToCp932("O1000 → O2000 O3000(なし)"));
    // A program glued after an end code calls from its own piece of the line on.
    Host.Options.SplitGlued = true;
    EXPECT_EQ(RunOn("O1\r\nM98 P2 M99O2(B)M98 P3\r\nM98 P4\r\nM30\r\n"), RunEnd::Completed);
    EXPECT_EQ(Run.CallLines,
              (std::vector<std::string>{ToCp932("----- 呼出し -----"), ToCp932("O1 → O0002"),
                                        ToCp932("O2 → O0003(なし) O0004(なし)"),
                                        ToCp932("----- 呼ばれないプログラム -----"), "O1"}));
    Host.Options.SplitGlued = false;
    // An aborted run leaves none.
    Host.OnLine = [&](int line) {
        if (line == 3)
            Run.RequestAbort();
    };
    EXPECT_EQ(RunOn(input), RunEnd::Aborted);
    EXPECT_TRUE(Run.CallLines.empty());
}

TEST_F(DivisionTest, StatusTextHasAtLeastFourDigits) {
    EXPECT_EQ(StatusLineText(1), "0001" + std::string(Text(TextId::StatusSuffix)));
    EXPECT_EQ(StatusLineText(12345), "12345" + std::string(Text(TextId::StatusSuffix)));
}

TEST(ProgramFileNameTest, MakesSafeNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"O1234(FLANGE)", "O1234"},
        {":1234", "O1234"},
        {"O1/2", "O1_2"},
        {"(X)", "_"},
        {".", "_"},
        {"..", "_"},
        {"..(X)", "_"},
        {"O\xB6\xDE", "Oｶﾞ"},
        {"O\x95\x5C", "O表"},
    };
    for (const auto &[line, name] : cases)
        EXPECT_EQ(ProgramFileName(line), name) << line;
}

TEST_F(DivisionTest, RepeatedNamesAreReportedOnce) {
    RunOn(CrLf({"O1", "O2", "O1", "O1", "O2"}));
    ASSERT_EQ(Host.CreatedAgain.size(), 1u);
    const std::string out = Run.OutputFolder + "/";
    EXPECT_EQ(Host.CreatedAgain[0], (std::vector<std::string>{out + "O1.NC", out + "O2.NC"}));
}

// On a file system that folds letter case, names that differ only in case
// are one file: both are told, and List.log is not written over a program
// named LIST.log.
TEST_F(DivisionTest, NamesDifferingInCaseAreOneWhereTheFolderFoldsCase) {
    Run.FoldsCase = [](const HeldFolder &) { return true; };
    Host.Options.LeadLetter = "<";
    RunOn(CrLf({"<Part_A>", "A", "<PART_A>", "B", "<P2>"}));
    const std::string out = Run.OutputFolder + "/";
    EXPECT_EQ(Host.CreatedAgain,
              (std::vector<std::vector<std::string>>{{out + "Part_A.NC", out + "PART_A.NC"}}));

    Host.Options.LeadLetter = "L";
    WriteBytes(Folder.Path / "x.log", CrLf({"LIST", "A"}));
    Request.InputPath = (Folder.Path / "x.log").string();
    Run.Run(Request);
    EXPECT_THROW(Run.WriteListLog("log"), FileError);
    EXPECT_EQ(ReadBytes(Folder.Path / "out" / "LIST.log"), CrLf({"LIST", "A"}));
    EXPECT_FALSE(fs::exists(Folder.Path / "out" / "List.log"));
}

// Asked to write List.log after the run, the run looks at it first: one
// that would be refused ends the run before any program is written.
TEST_F(DivisionTest, AListLogThatWouldBeRefusedStopsTheRunBeforeItsPrograms) {
    Run.WritesLogFiles = true;
    const fs::path out = Folder.Path / "out";
    const std::pair<bool, std::function<void()>> cases[] = {
        {false, [&] { fs::create_symlink("elsewhere", out / "List.log"); }},
        {true, [&] { fs::create_directory(out / "Calls.log"); }}};
    for (const auto &[calls, refused] : cases) {
        fs::remove_all(out);
        fs::create_directory(out);
        refused();
        Run.CollectCalls = calls;
        EXPECT_THROW(RunOn(Example), FileError) << calls;
        EXPECT_FALSE(fs::exists(out / "O1000.NC")) << calls;
    }
}

// Runs of lines that need nothing but to be copied are passed over at once,
// or every line is looked at on its own: both give the same files and the
// same calls report, and tell every line done, in order, on inputs of
// several pieces with every kind of line, under every option, both ways of
// reading, with the calls read or not.
TEST_F(DivisionTest, RunsOfPlainLinesGoOutAsLinesOneByOne) {
    std::string input;
    uint32_t seed = 11;
    const auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7FFF;
    };
    const char *const odd[] = {"%",   "&F=SUB",  "  N10 G01", "\xEF\xBB\xBFG01",
                               "",    "M99O777", "(TOOL O1)", "\tX1.",
                               "&F=", ":1234",   "M98 P2000", "G65 p2001 A1."};
    for (int program = 0; input.size() < InputPiece + 54321; ++program) {
        input +=
            "O" + std::to_string(1000 + program % 900) + "(P" + std::to_string(program) + ")\r\n";
        for (uint32_t n = next() % 300; n > 0; --n) {
            const uint32_t pick = next() % 100;
            if (pick < 80)
                input += "N" + std::to_string(next()) + " G01 X" + std::to_string(next()) +
                         std::string(next() % 70, '1') + "\r\n";
            else if (pick < 90)
                input += std::string(odd[next() % std::size(odd)]) + "\r\n";
            else if (pick < 95)
                input += "G00 Z" + std::to_string(next()) + "\n"; // LF alone
            else
                input += "\r\n";
        }
    }
    input += std::string(InputPiece + 99, 'L') + "\r\nM30\r\n"; // a line longer than a piece

    const auto filesBelow = [](const fs::path &folder) {
        Files files;
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
        return files;
    };
    const fs::path out = Folder.Path / "out";
    for (unsigned options = 0; options < 64; options += 21) { // a spread of the combinations
        Host.Options.PercentAtHead = (options & 1) != 0;
        Host.Options.PercentAtEnd = (options & 2) != 0;
        Host.Options.DropEmptyLines = (options & 4) != 0;
        Host.Options.NumberNames = (options & 8) != 0;
        Host.Options.SplitGlued = (options & 16) != 0;
        Host.Options.Folders = (options & 32) != 0;
        Run.CollectCalls = (options & 2) == 0;
        for (const bool once : {false, true}) {
            std::map<bool, Files> written;
            std::map<bool, TextLines> calls;
            for (const bool passes : {false, true}) {
                fs::remove_all(out);
                fs::create_directory(out);
                Run.ReadOnce = once;
                Run.PassesPlainLines = passes;
                int done = 0;
                bool inOrder = true;
                Host.OnLine = [&](int line) { inOrder = inOrder && line == ++done; };
                ASSERT_EQ(RunOn(input), RunEnd::Completed) << options;
                EXPECT_TRUE(inOrder) << options << " " << once << " " << passes;
                EXPECT_EQ(done, std::count(input.begin(), input.end(), '\n'));
                written[passes] = filesBelow(out);
                calls[passes] = Run.CallLines;
            }
            ASSERT_GT(written[false].size(), 100u);
            EXPECT_EQ(written[true], written[false]) << "options " << options << ", once " << once;
            EXPECT_EQ(calls[true], calls[false]) << "options " << options << ", once " << once;
            EXPECT_EQ(calls[true].empty(), !Run.CollectCalls);
        }
    }
}

TEST_F(DivisionTest, EveryFileTakesTheExtensionOfTheInputTheRunWasGiven) {
    // The run takes its input path once: a caller's request changed during
    // the run changes nothing.
    Host.OnLine = [&](int line) {
        if (line == 2)
            Request.InputPath = (Folder.Path / "other.txt").string();
    };
    RunOn(CrLf({"O1", "A", "O2", "B"}));
    EXPECT_EQ(Output(), (Files{{"O1.NC", CrLf({"O1", "A"})}, {"O2.NC", CrLf({"O2", "B"})}}));
}

TEST_F(DivisionTest, InputWithoutExtensionGivesNamesWithoutOne) {
    const fs::path bare = Folder.Path / "JOB";
    WriteBytes(bare, CrLf({"O1", "A"}));
    Request.InputPath = bare.string();
    Run.Run(Request);
    EXPECT_EQ(FilesIn(Folder.Path / "out"), (Files{{"O1", CrLf({"O1", "A"})}}));
}

TEST_F(DivisionTest, OptionsAreReadAtEachUse) {
    // DropEmptyLines switched on after line 3 and NumberNames after line 4 apply from there on.
    Host.OnLine = [&](int line) {
        if (line == 3)
            Host.Options.DropEmptyLines = true;
        if (line == 4)
            Host.Options.NumberNames = true;
    };
    RunOn(CrLf({"O1", "", "A", "", "O2", "B"}));
    EXPECT_EQ(Output(),
              (Files{{"O1.NC", CrLf({"O1", "", "A"})}, {"O2_002.NC", CrLf({"O2", "B"})}}));
}

TEST_F(DivisionTest, EmptyFieldsAreReportedInOrder) {
    Request.InputPath = "";
    Host.Options.LeadLetter = "";
    EXPECT_EQ(RunOn(Example), RunEnd::FieldEmpty);
    EXPECT_EQ(Host.Missing, (std::vector<RunField>{RunField::InputPath, RunField::LeadLetter}));
    EXPECT_TRUE(Host.Log.empty());
    EXPECT_EQ(Host.States, (std::vector<RunState>{RunState::Checking, RunState::Idle}));
    EXPECT_TRUE(Output().empty());

    Request.InputPath = " ";
    Host.Options.LeadLetter = "O";
    EXPECT_NE(Run.Run(Request), RunEnd::FieldEmpty) << "a text of blanks is not empty";
}

TEST_F(DivisionTest, MissingFolderCreatedOnYes) {
    const fs::path nested = Folder.Path / "new" / "a" / "b";
    Request.OutputFolder = nested.string();
    Host.Answers[Question::CreateFolder] = Answer::Yes;
    EXPECT_EQ(RunOn(Example), RunEnd::Completed);
    EXPECT_EQ(Host.Asked, std::vector<Question>{Question::CreateFolder});
    EXPECT_EQ(FilesIn(nested).size(), 2u);
}

TEST_F(DivisionTest, MissingFolderDeclinedIsReported) {
    Request.OutputFolder = (Folder.Path / "new").string();
    Host.Answers[Question::CreateFolder] = Answer::No;
    EXPECT_EQ(RunOn(Example), RunEnd::FolderDeclined);
    EXPECT_EQ(Host.FoldersDeclined, 1);
    EXPECT_FALSE(fs::exists(Folder.Path / "new"));
    EXPECT_EQ(Host.States, (std::vector<RunState>{RunState::Checking, RunState::Idle}));
}

TEST_F(DivisionTest, RootFolderIsTakenAsExistingWithoutAQuestion) {
    Request.OutputFolder = "/";
    Host.Options.LeadLetter = "Z"; // no program line: nothing is written to /
    EXPECT_EQ(RunOn(Example), RunEnd::Completed);
    EXPECT_TRUE(Host.Asked.empty());
    EXPECT_EQ(Run.OutputFolder, "");
}

TEST_F(DivisionTest, UncreatableFileEndsTheRunWithItsPath) {
    const std::string missing = (Folder.Path / "missing").string();
    Request.OutputFolder = missing;
    Host.Answers[Question::CreateFolder] = Answer::Other; // go on without creating
    WriteBytes(Input, Example);
    try {
        Run.Run(Request);
        FAIL() << "the run must fail";
    } catch (const FileError &error) {
        EXPECT_EQ(error.Path, missing + "/O1000.NC");
        std::string expected = Text(TextId::CannotCreate);
        expected.replace(expected.find("%s"), 2, missing + "/O1000.NC");
        EXPECT_EQ(error.what(), expected);
    }
    EXPECT_FALSE(Run.Running());
    EXPECT_EQ(Run.Log.back(), "O1000") << "no closing line after a failure";
    EXPECT_TRUE(Host.Viewed.empty());
}

// A name refused late in a run, when the files are made ahead on the pool's
// thread, is told where a refused first name is: between the log lines of
// the two programs after it (none for the last), with the files before it
// in place, none after it, and no hidden file left.
TEST_F(DivisionTest, ANameRefusedLateInTheRunEndsItWhereItWould) {
    for (const int refused : {20, 39, 40}) {
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out" / ("O" + std::to_string(refused) + ".NC"));
        std::string input;
        for (int k = 1; k <= 40; ++k)
            input += CrLf({("O" + std::to_string(k)).c_str(), "G00 X1.", "M30"});
        Host.Log.clear();
        const std::string path =
            (Folder.Path / "out").string() + "/O" + std::to_string(refused) + ".NC";
        try {
            RunOn(input);
            ADD_FAILURE() << "the run completed";
        } catch (const FileError &error) {
            EXPECT_EQ(error.Path, path);
            EXPECT_EQ(std::string(error.what()),
                      WithPath(Text(TextId::CannotCreate), path) + Text(TextId::NotRegularFile));
        }
        const std::string lastLogged = "O" + std::to_string(std::min(refused + 1, 40));
        ASSERT_FALSE(Host.Log.empty());
        EXPECT_EQ(Host.Log.back(), lastLogged) << refused;
        const Files files = FilesIn(Folder.Path / "out", "O" + std::to_string(refused) + ".NC");
        EXPECT_EQ(files.size(), static_cast<size_t>(refused - 1)) << "the files before only";
        for (int k = 1; k < refused; ++k) {
            const std::string name = "O" + std::to_string(k);
            EXPECT_EQ(files.count(name + ".NC") ? files.at(name + ".NC") : "",
                      CrLf({name.c_str(), "G00 X1.", "M30"}));
        }
        EXPECT_TRUE(Host.Viewed.empty());
    }
}

TEST_F(DivisionTest, NeverReplacesTheInputFile) {
    // The input sits in the output folder and its first program bears its name.
    const fs::path input = Folder.Path / "out" / "O2.NC";
    const std::string bytes = CrLf({"O1", "A", "O2", "B"});
    WriteBytes(input, bytes);
    Request.InputPath = input.string();
    EXPECT_THROW(Run.Run(Request), FileError);
    EXPECT_EQ(ReadBytes(input), bytes);
    EXPECT_EQ(ReadBytes(Folder.Path / "out" / "O1.NC"), CrLf({"O1", "A"})) << "earlier files stay";
}

TEST_F(DivisionTest, PausesAfterEveryFileButTheLast) {
    const std::pair<int, std::vector<int>> cases[] = {
        {2, {2000, 2000}}, {-1, {}}, {0, {}}, {INT_MAX, {INT_MAX, INT_MAX}}};
    for (const auto &[seconds, pauses] : cases) {
        Host.Options.PauseSeconds = seconds;
        Host.Pauses.clear();
        RunOn(CrLf({"O1", "O2", "O3"}));
        EXPECT_EQ(Host.Pauses, pauses) << seconds;
    }
}

TEST_F(DivisionTest, AbortDuringFirstProgramStopsAtTheNextProgram) {
    Host.OnLine = [&](int line) {
        if (line == 2)
            Run.RequestAbort();
    };
    EXPECT_EQ(RunOn(CrLf({"O1", "A", "B", "O2", "C", "O3"})), RunEnd::Aborted);
    EXPECT_EQ(Output(), (Files{{"O1.NC", CrLf({"O1", "A", "B"})}}));
    EXPECT_EQ(LogEntries(Run.Log), (std::vector<std::string>{"O1", "O2"}));
    EXPECT_EQ(Run.Log.back(), ToCp932(texts::LogAborted));
    ASSERT_EQ(Host.Told.size(), 1u);
    EXPECT_EQ(Host.Told[0], std::make_pair(std::string(Text(TextId::AbortMessage)),
                                           std::string(Text(TextId::AbortCaption))));
    EXPECT_EQ(Host.Status.back(), "");
    EXPECT_EQ(Host.States, (std::vector<RunState>{RunState::Checking, RunState::Dividing,
                                                  RunState::Aborted, RunState::Idle}));
    EXPECT_TRUE(Host.Viewed.empty());
    EXPECT_FALSE(Run.Input.Empty()) << "an aborted run keeps the input view";
}

TEST_F(DivisionTest, AbortDuringLastProgramHasNoEffect) {
    Host.OnLine = [&](int line) {
        if (line == 3)
            Run.RequestAbort();
    };
    EXPECT_EQ(RunOn(CrLf({"O1", "O2", "A"})), RunEnd::Completed);
    EXPECT_EQ(Host.Viewed.size(), 1u);
    EXPECT_TRUE(Host.Told.empty());
}

TEST_F(DivisionTest, AbortWhileLoadingIsCheckedBeforeTheScan) {
    Host.Answers[Question::ReadNonText] = Answer::Yes;
    Host.OnAsk = [&] { Run.RequestAbort(); };
    EXPECT_EQ(RunOn("\0O1\nA\n"s), RunEnd::Aborted);
}

TEST_F(DivisionTest, StopEndsQuietlyWithCompleteFilesAndNoViewer) {
    Host.OnLine = [&](int line) {
        if (line == 1)
            Run.RequestStop();
    };
    EXPECT_EQ(RunOn(CrLf({"O1", "A", "O2", "B"})), RunEnd::Stopped);
    EXPECT_EQ(Output(), (Files{{"O1.NC", CrLf({"O1", "A"})}}));
    EXPECT_TRUE(Host.Told.empty());
    EXPECT_TRUE(Host.Viewed.empty());

    // During the last program the run writes it whole, then skips the viewer.
    Host.OnLine = [&](int line) {
        if (line == 3)
            Run.RequestStop();
    };
    EXPECT_EQ(RunOn(CrLf({"O1", "A", "O2", "B"})), RunEnd::Stopped);
    EXPECT_EQ(Output().size(), 2u);
    EXPECT_TRUE(Host.Viewed.empty());
}

TEST_F(DivisionTest, NonTextFileIsReadLineByLineOnYes) {
    Host.Answers[Question::ReadNonText] = Answer::Yes;
    EXPECT_EQ(RunOn("\0junk\nO1\r\n\r\nA\x1A"
                    "O2\n"s),
              RunEnd::Completed);
    EXPECT_EQ(Host.Asked, std::vector<Question>{Question::ReadNonText});
    EXPECT_EQ(Output(), (Files{{"O1.NC", CrLf({"O1", "A"})}}));
}

TEST_F(DivisionTest, EmptyOrMissingInputAsksThenCompletesWithoutFiles) {
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        Host.Answers[Question::ReadNonText] = answer;
        Host.Asked.clear();
        EXPECT_EQ(RunOn(""), RunEnd::Completed);
        EXPECT_EQ(Host.Asked, std::vector<Question>{Question::ReadNonText});
        EXPECT_EQ(Run.Log.size(), 2u);
    }
    Request.InputPath = (Folder.Path / "nothing.nc").string();
    Host.Asked.clear();
    EXPECT_EQ(Run.Run(Request), RunEnd::Completed);
    EXPECT_EQ(Host.Asked, std::vector<Question>{Question::ReadNonText});
    EXPECT_TRUE(Output().empty());
}

TEST_F(DivisionTest, SecondRunHandsOverOnlyItsOwnEntries) {
    RunOn(Example);
    RunOn(CrLf({"O7"}));
    ASSERT_EQ(Host.Viewed.size(), 2u);
    EXPECT_EQ(LogEntries(Host.Viewed[1]), std::vector<std::string>{"O7"});
}

TEST_F(DivisionTest, DryRunPredictsEveryFileByteForByte) {
    const std::string input = CrLf({"(HEAD)", "O1", "A", "", "%", "O2(X)", "B", "O1", "C"});
    Host.Options.PercentAtHead = Host.Options.PercentAtEnd = true;
    Run.DryRun = true;
    RunOn(input);
    EXPECT_TRUE(Output().empty());
    const std::map<std::string, std::string> predicted = Host.DryRunBytes;
    Run.DryRun = false;
    RunOn(input);
    Files written;
    for (const auto &[path, bytes] : predicted)
        written[fs::path(path).filename().string()] = bytes;
    EXPECT_EQ(Output(), written);
}

TEST_F(DivisionTest, AFailedWriteLeavesNoFileCutShort) {
    // A file-size limit makes the second program's write fail as a full disk
    // would; the run goes on in a child process that then reports back.
    WriteBytes(Folder.Path / "out" / "O2.NC", "the file of an earlier run");
    const std::string big(64 * 1024, 'X');
    WriteBytes(Input, CrLf({"O1", "A", "O2"}) + big + "\r\n" + CrLf({"O3", "C"}));
    EXPECT_TRUE(FailsUnderAFileSizeLimit([&](const FileError &error) {
        return error.Path == (Folder.Path / "out" / "O2.NC").string();
    })) << "the write fails and names its file";
    EXPECT_EQ(Output(),
              (Files{{"O1.NC", CrLf({"O1", "A"})}, {"O2.NC", "the file of an earlier run"}}))
        << "the earlier file stays, nothing cut short, no hidden file left";
}

// The files are written and named on a thread of their own, behind the
// scan: a write that fails there (a file-size limit, as a full disk) ends
// the run with that file's error and nothing said to be complete; the files
// named before stay, and none of the many handed over after it is named.
TEST_F(DivisionTest, AWriteFailingBehindTheScanNamesNoFileAfterIt) {
    std::string input;
    for (int k = 1; k <= 300; ++k) {
        input += "O" + std::to_string(k) + "\r\nG00 X1.\r\n";
        if (k == 30)
            input += std::string(64 * 1024, 'X') + "\r\n";
    }
    WriteBytes(Input, input);
    EXPECT_TRUE(FailsUnderAFileSizeLimit([&](const FileError &error) {
        const std::string path = (Folder.Path / "out" / "O30.NC").string();
        const bool named =
            error.Path == path && std::string(error.what()).find(Text(TextId::WriteError)) == 0;
        const bool completeSaid =
            std::count(Run.Log.begin(), Run.Log.end(), ToCp932(texts::LogCompleted)) != 0 ||
            !Host.Viewed.empty();
        return named && !completeSaid;
    })) << "the write's error, and no word of completion";
    Files expected;
    for (int k = 1; k < 30; ++k)
        expected["O" + std::to_string(k) + ".NC"] = "O" + std::to_string(k) + "\r\nG00 X1.\r\n";
    EXPECT_EQ(Output(), expected) << "the files before only, none cut short, no hidden file";
}

// One program far longer than the cursor's buffers, which it fills in turn
// while the writer writes the views into the one before: lines that go out
// as they stand, lines copied (leading blanks, a lone LF), a line longer
// than a buffer, and a program after it.
TEST_F(DivisionTest, AProgramAcrossManyBuffersIsWrittenWhole) {
    std::string input = "O1\r\n", expected = "O1\r\n";
    for (int k = 0; expected.size() < (size_t{7} << 20); ++k) {
        const std::string line = "G01 X" + std::to_string(k) + " Y" + std::to_string(k % 977);
        input += (k % 5 == 3 ? "  " : "") + line + (k % 5 == 4 ? "\n" : "\r\n");
        expected += line + "\r\n";
        if (k == 50000) {
            const std::string longLine(3 << 20, 'Z');
            input += longLine + "\r\n";
            expected += longLine + "\r\n";
        }
    }
    input += CrLf({"O2", "A"});
    for (const bool readOnce : {true, false}) {
        SCOPED_TRACE(readOnce ? "read once" : "counted for a view");
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
        Run.ReadOnce = readOnce;
        EXPECT_EQ(RunOn(input), RunEnd::Completed);
        const Files files = Output();
        ASSERT_EQ(files.size(), 2u);
        EXPECT_TRUE(files.at("O1.NC") == expected) << "O1.NC differs";
        EXPECT_EQ(files.at("O2.NC"), CrLf({"O2", "A"}));
    }
}

// Whatever the host hears once a file is done (a pause after it, the abort
// notice, the result) finds the files before it named and whole, though
// they are named behind the scan.
TEST_F(DivisionTest, TheHostHearsOfFilesOnlyOnceTheyAreOnDisk) {
    std::string input;
    for (int k = 1; k <= 60; ++k)
        input += CrLf({("O" + std::to_string(k)).c_str(), "G00 X1.", "M30"});
    const auto first = [](int count) {
        Files files;
        for (int k = 1; k <= count; ++k)
            files["O" + std::to_string(k) + ".NC"] =
                CrLf({("O" + std::to_string(k)).c_str(), "G00 X1.", "M30"});
        return files;
    };
    const auto fresh = [this] {
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
    };

    fresh();
    Host.Options.PauseSeconds = 1;
    int pausesSeeingTheirFiles = 0;
    Host.OnPause = [&] {
        pausesSeeingTheirFiles += Output() == first(static_cast<int>(Host.Pauses.size())) ? 1 : 0;
    };
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    EXPECT_EQ(Host.Pauses.size(), 59u);
    EXPECT_EQ(pausesSeeingTheirFiles, 59);
    Host.Options.PauseSeconds = 0;
    Host.OnPause = {};

    fresh();
    Host.OnLine = [&](int line) {
        if (line == 3 * 45) // the last line of O45: the abort takes effect at O46
            Run.RequestAbort();
    };
    Files told;
    Host.OnTell = [&] { told = Output(); };
    EXPECT_EQ(RunOn(input), RunEnd::Aborted);
    EXPECT_EQ(told, first(45));
    EXPECT_EQ(Output(), first(45));
    Host.OnLine = {};

    fresh();
    Files shown;
    Host.OnShowResult = [&] { shown = Output(); };
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    EXPECT_EQ(shown, first(60));
}

TEST_F(DivisionTest, TheOutputFolderMustBeAFolderThatCanBeMade) {
    WriteBytes(Folder.Path / "file", "x");
    Request.OutputFolder = (Folder.Path / "file").string();
    try {
        RunOn(Example);
        FAIL() << "a file is no output folder";
    } catch (const FileError &error) {
        EXPECT_EQ(error.what(), (Folder.Path / "file").string() + " はディレクトリではありません");
    }
    EXPECT_TRUE(Host.Asked.empty()) << "no offer to create what cannot be made";

    Request.OutputFolder = (Folder.Path / "file" / "sub").string();
    Host.Answers[Question::CreateFolder] = Answer::Yes;
    try {
        RunOn(Example);
        FAIL() << "a folder below a file cannot be made";
    } catch (const FileError &error) {
        EXPECT_EQ(error.what(),
                  "ディレクトリ " + (Folder.Path / "file" / "sub").string() + " を作成できません");
        EXPECT_EQ(error.Reason, std::strerror(ENOTDIR));
    }
    EXPECT_FALSE(Run.Running());
}

// Whether a descriptor of this process is open on path.
bool OpenHere(const fs::path &path) {
    for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == path)
            return true;
    }
    return false;
}

// Reads of the input fail with EIO from 1 MiB on, as on a failing disk.
ssize_t FailFromOneMiB(int fd, void *into, size_t length, off_t offset) {
    constexpr off_t Failing = off_t{1} << 20;
    if (offset >= Failing) {
        errno = EIO;
        return -1;
    }
    return ::pread(fd, into, std::min<size_t>(length, static_cast<size_t>(Failing - offset)),
                   offset);
}

// The encoding is decided from the whole text: when the rest of it cannot
// be read, the run fails there, rather than naming the files that follow by
// the part it had (here UTF-8, while a byte beyond the failure makes the
// text CP932). A program read whole before keeps its file.
TEST_F(DivisionTest, AnEncodingIsNeverDecidedFromPartOfTheText) {
    std::string input = CrLf({"O1", "A", "O\xD1\x9B", "B", "O3"});
    while (input.size() < (size_t{2} << 20))
        input += "G01 X1.000 Y2.000 F300\r\n";
    input += CrLf({"(\xB8)", "M30"});
    for (const bool readOnce : {true, false}) {
        SCOPED_TRACE(readOnce ? "read once" : "counted for a view");
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
        Run.ReadOnce = readOnce;
        PreadForTests = FailFromOneMiB;
        EXPECT_THROW(RunOn(input), FileError);
        PreadForTests = ::pread;
        // A count reads the whole text before the first program.
        EXPECT_EQ(Output(), (readOnce ? Files{{"O1.NC", CrLf({"O1", "A"})}} : Files{}));
    }
}

struct CutShortCase {
    const char *Name;
    bool ReadOnce;  // as the command line reads, or counted for a view as the window does
    bool ReadFails; // a read fails from 1 MiB on; otherwise the file shrinks to 1.5 MiB
    const char *Reason;
    bool FirstWritten; // whether O1 was read whole first (a count reads ahead)
};

void PrintTo(const CutShortCase &c, std::ostream *os) {
    *os << c.Name;
}

class CutShortTest : public DivisionTest, public ::testing::WithParamInterface<CutShortCase> {};

// An input that cannot be read to its end fails the run: the programs read
// whole before are written, the one being read gets no file (an older file
// of its name stays), those after it are missing, and nothing says the run
// completed.
TEST_P(CutShortTest, FailsTheRunAndWritesNoProgramCutShort) {
    const CutShortCase &c = GetParam();
    std::string input = CrLf({"O1", "A"}) + "O2\r\n";
    while (input.size() < (size_t{2} << 20))
        input += "G01 X1.000 Y2.000 F300\r\n";
    input += CrLf({"M30", "O3", "M30"});
    WriteBytes(Folder.Path / "out" / "O2.NC", "older");
    Run.ReadOnce = c.ReadOnce;
    if (c.ReadFails) {
        PreadForTests = FailFromOneMiB;
    } else {
        Host.OnLine = [&](int line) {
            if (line == 3) {
                ASSERT_EQ(truncate(Input.c_str(), off_t{3} << 19), 0);
            }
        };
    }
    try {
        RunOn(input);
        ADD_FAILURE() << "the run completed";
    } catch (const FileError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "ファイル " + Input.string() + " を最後まで読み込めません");
        EXPECT_EQ(error.Path, Input.string());
        EXPECT_EQ(error.Reason, c.Reason);
    }
    PreadForTests = ::pread;
    Files expected{{"O2.NC", "older"}};
    if (c.FirstWritten)
        expected["O1.NC"] = CrLf({"O1", "A"});
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(std::count(Run.Log.begin(), Run.Log.end(), ToCp932(texts::LogCompleted)), 0);
    EXPECT_TRUE(Host.Viewed.empty());
    EXPECT_FALSE(Run.Running());
    EXPECT_FALSE(OpenHere(Input)) << "the input is let go";
}

INSTANTIATE_TEST_SUITE_P(
    Input, CutShortTest,
    ::testing::Values(
        CutShortCase{"ReadOnceReadFails", true, true, "Input/output error", true},
        CutShortCase{"CountedReadFails", false, true, "Input/output error", false},
        CutShortCase{"ReadOnceShrinks", true, false, "読み込み中にファイルが短くなりました", true},
        CutShortCase{"CountedShrinks", false, false, "読み込み中にファイルが短くなりました", true}),
    [](const auto &info) { return std::string(info.param.Name); });

// However a run ends, the input is let go; after an abort the view still
// shows it, reading it again by its name.
TEST_F(DivisionTest, TheInputIsLetGoWhenTheRunEnds) {
    Host.OnLine = [&](int line) {
        if (line == 2)
            Run.RequestAbort();
    };
    EXPECT_EQ(RunOn(Example), RunEnd::Aborted);
    EXPECT_FALSE(OpenHere(Input));
    EXPECT_EQ(Run.Input.Lines(0, 3, 100), (std::vector<std::string>{"%", "O1000", "G00 X0"}));
    EXPECT_FALSE(OpenHere(Input));
    // Another file under the name is not shown as the input.
    WriteBytes(Input, "X\r\n");
    EXPECT_TRUE(Run.Input.Lines(0, 3, 100).empty());

    Host.OnLine = {};
    EXPECT_EQ(RunOn(Example), RunEnd::Completed);
    EXPECT_FALSE(OpenHere(Input));
}

struct MarkCase {
    const char *Name;
    std::string Input;
    Files Expected;
    std::uint64_t FirstLine, Count; // of the warning; 0, 0: none
};

void PrintTo(const MarkCase &c, std::ostream *os) {
    *os << c.Name;
}

class MarkTest : public DivisionTest, public ::testing::WithParamInterface<MarkCase> {};

// A UTF-8 byte-order mark at the head of a line is no part of it, whatever
// the input's encoding: not matched, not written, and said once.
TEST_P(MarkTest, IsNoPartOfTheLine) {
    const MarkCase &c = GetParam();
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        Host = FakeHost{};
        Host.Options.LeadLetter = "O";
        Run.DryRun = dryRun;
        EXPECT_EQ(RunOn(c.Input), RunEnd::Completed);
        if (dryRun) {
            Files predicted;
            for (const auto &[path, bytes] : Host.DryRunBytes)
                predicted[fs::path(path).filename().string()] = bytes;
            EXPECT_EQ(predicted, c.Expected);
        } else {
            EXPECT_EQ(Output(), c.Expected);
        }
        if (c.Count == 0) {
            EXPECT_TRUE(Host.MarksDropped.empty());
        } else {
            ASSERT_EQ(Host.MarksDropped.size(), 1u);
            EXPECT_EQ(Host.MarksDropped[0].Position, c.FirstLine);
            EXPECT_EQ(Host.MarksDropped[0].BytesNotRead, c.Count);
            EXPECT_EQ(Host.MarksDropped[0].Text,
                      "入力ファイル " + Input.string() + " の " + std::to_string(c.Count) +
                          " 行の先頭に UTF-8 のバイト順マーク (BOM) がありました (最初は " +
                          std::to_string(c.FirstLine) +
                          " 行目)。\nバイト順マークは行の一部ではないものとして読み込み、"
                          "書き込んでいません。");
        }
    }
}

const std::string Mark = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Division, MarkTest,
    ::testing::Values(MarkCase{"ThreeFilesJoined",
                               Mark + "O1\r\nA\r\n" + Mark + "O2\r\nB\r\n" + Mark + "O3\n",
                               {{"O1.NC", CrLf({"O1", "A"})},
                                {"O2.NC", CrLf({"O2", "B"})},
                                {"O3.NC", CrLf({"O3"})}},
                               3,
                               2},
                      MarkCase{"AtTheHeadOfAUtf8Text",
                               Mark + "O1(試作)\r\nA\r\n",
                               {{"O1.NC", "O1(試作)\r\nA\r\n"}},
                               0,
                               0},
                      MarkCase{"AtTheHeadOfACp932Text",
                               Mark + "O1\r\n(\x82\xA0)\r\nO2\r\n",
                               {{"O1.NC", "O1\r\n(\x82\xA0)\r\n"}, {"O2.NC", CrLf({"O2"})}},
                               1,
                               1},
                      MarkCase{"BeforeALineThatIsNoProgramLine",
                               "O1\r\n" + Mark + "A\r\n" + Mark + "\r\n",
                               {{"O1.NC", CrLf({"O1", "A", ""})}},
                               2,
                               2}),
    [](const auto &info) { return std::string(info.param.Name); });

// Lines before the first program-number line are held back, not written:
// an input without a program line leaves nothing, however long it is.
TEST_F(DivisionTest, AnInputWithoutProgramLinesWritesNothing) {
    std::string input;
    while (input.size() < (size_t{3} << 20))
        input += "X1.0 Y2.0\r\n";
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    EXPECT_EQ(Run.ProgramsFound(), 0u);
    EXPECT_TRUE(fs::is_empty(Folder.Path / "out"));

    // With a program line after them, they go into its file.
    EXPECT_EQ(RunOn(input + "O7\r\nM30\r\n"), RunEnd::Completed);
    EXPECT_EQ(Output(), (Files{{"O7.NC", input + "O7\r\nM30\r\n"}}));
}

// A line of any length is written through in pieces; a program line longer
// than the log keeps is logged cut, with "…", and named from what is kept.
TEST_F(DivisionTest, LongLinesAreWrittenWhole) {
    const std::string comment(5 << 20, 'C');
    const std::string programLine = "O12(" + comment + ")";
    std::string blocks;
    while (blocks.size() < (size_t{5} << 20))
        blocks += "G01X1.;";
    for (const char *lineEnd : {"\r\n", "\n", "\n\r\r"}) {
        SCOPED_TRACE(std::string(lineEnd) == "\n" ? "LF"
                     : lineEnd[1] == '\n'         ? "CR LF"
                                                  : "LF CR CR");
        const std::string input = programLine + lineEnd + "  " + blocks + lineEnd + "M30" + lineEnd;
        EXPECT_EQ(RunOn(input), RunEnd::Completed);
        EXPECT_EQ(Output(), (Files{{"O12.NC", programLine + "\r\n" + blocks + "\r\nM30\r\n"}}));
        ASSERT_EQ(Run.Log.size(), 3u);
        EXPECT_EQ(Run.Log[1], programLine.substr(0, 4096) + "\x81\x63");
    }
}

TEST_F(DivisionTest, ATextEndingAtANulWithDataAfterItIsReported) {
    RunOn("O1\r\nA\r\n\0O2\r\nB\r\n"s);
    EXPECT_EQ(Output(), (Files{{"O1.NC", CrLf({"O1", "A"})}})) << "the division is unchanged";
    ASSERT_EQ(Host.EndedAtNul.size(), 1u);
    // "O1", CR LF, "A", CR LF: the NUL is the 8th byte, 7 bytes after it.
    EXPECT_EQ(Host.EndedAtNul[0].Position, 8u);
    EXPECT_EQ(Host.EndedAtNul[0].BytesNotRead, 7u);
    EXPECT_EQ(Host.EndedAtNul[0].Text, "入力ファイル " + Input.string() +
                                           " は 8 バイト目の NUL (0x00) で終わるものとして読み込み"
                                           "ました。\nその後の 7 バイトは分割していません。");

    // NUL bytes only after the text (a padded tape image): nothing is lost.
    Host.EndedAtNul.clear();
    RunOn("O1\r\nA\r\n\0\0\0\0"s);
    EXPECT_TRUE(Host.EndedAtNul.empty());
}

TEST_F(DivisionTest, ListLogIsWrittenOnlyWhereItHarmsNothing) {
    RunOn(Example);
    Run.WriteListLog("log\r\n");
    EXPECT_EQ(ReadBytes(Folder.Path / "out" / "List.log"), "log\r\n");

    // The input itself named List.log in the output folder.
    const fs::path input = Folder.Path / "out" / "List.log";
    WriteBytes(input, Example);
    Request.InputPath = input.string();
    Run.Run(Request);
    EXPECT_THROW(Run.WriteListLog("log"), FileError);
    EXPECT_EQ(ReadBytes(input), Example);

    // A program whose own file is List.log.
    fs::remove(input);
    WriteBytes(Folder.Path / "x.log", CrLf({"List", "A"}));
    Request.InputPath = (Folder.Path / "x.log").string();
    Host.Options.LeadLetter = "L";
    Run.Run(Request);
    try {
        Run.WriteListLog("log");
        FAIL() << "the program's file is kept";
    } catch (const FileError &error) {
        EXPECT_NE(std::string(error.what()).find(Text(TextId::IsProgramFile)), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(Folder.Path / "out" / "List.log"), CrLf({"List", "A"}));
}

// Programs far larger than the pieces the input is read in, their lines
// ending in CR LF, LF or nothing at the very end, some with leading blanks:
// every file holds its program byte for byte, as the rules make it.
TEST_F(DivisionTest, LargeProgramsAreWrittenWholeAcrossPieces) {
    std::string input = "  (HEAD)\n";
    Files expected;
    std::string current = "(HEAD)\r\n";
    std::string name;
    uint32_t seed = 3;
    for (int line = 0; input.size() < (size_t{5} << 20); ++line) {
        seed = seed * 1103515245 + 12345;
        const uint32_t pick = (seed >> 16) % 1000;
        std::string text;
        if (pick == 0 || line == 10) {
            text = "O" + std::to_string(line);
        } else if (pick < 100) {
            text = "\t G00 X" + std::to_string(line);
        } else if (pick < 110) {
            text = "%";
        } else {
            text = "G01 X" + std::to_string(seed % 99999) + " Y" + std::to_string(line);
        }
        input += text + (pick % 2 ? "\r\n" : "\n");
        const std::string stripped = text.substr(text.find_first_not_of(" \t"));
        if (stripped.front() == 'O') {
            if (!name.empty()) { // the lines before the first program stay with it
                expected[name] = current;
                current.clear();
            }
            name = stripped + ".NC";
        }
        if (stripped.front() != '%')
            current += stripped + "\r\n";
    }
    input += "M30"; // the last line without a break
    current += "M30\r\n";
    expected[name] = current;
    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    const Files written = Output();
    ASSERT_EQ(written.size(), expected.size());
    for (const auto &[file, bytes] : expected) {
        ASSERT_EQ(written.count(file), 1u) << file;
        EXPECT_TRUE(written.at(file) == bytes) << file << ": " << written.at(file).size()
                                               << " bytes written, " << bytes.size() << " expected";
    }
}

// A large input is counted on a thread of its own while the run divides it:
// the host learns the line count, and a run aborted early still holds the
// whole input for the view, to its last line.
TEST_F(DivisionTest, ALargeInputIsCountedWhileItIsDivided) {
    std::string input;
    size_t lines = 0;
    for (int program = 0; input.size() < (size_t{9} << 20); ++program) {
        input += "O" + std::to_string(1000 + program) + "\r\n";
        for (int k = 0; k < 200; ++k)
            input += "G01 X" + std::to_string(k) + " Y" + std::to_string(program) + "\r\n";
        lines += 201;
    }
    input += "M30";
    ++lines;

    EXPECT_EQ(RunOn(input), RunEnd::Completed);
    EXPECT_EQ(Host.ProgressMaximum, static_cast<int>(lines));

    Host.OnLine = [&](int line) {
        if (line == 10)
            Run.RequestAbort();
    };
    EXPECT_EQ(RunOn(input), RunEnd::Aborted);
    EXPECT_EQ(Host.ProgressMaximum, static_cast<int>(lines));
    ASSERT_TRUE(Run.Input.LinesCounted());
    EXPECT_EQ(Run.Input.LineCount(), lines);
    EXPECT_EQ(Run.Input.Lines(lines - 2, 5, 100),
              (std::vector<std::string>{"G01 X199 Y" + std::to_string((lines - 2) / 201), "M30"}));
}

TEST_F(DivisionTest, DryRunNamesFilesButWritesNothing) {
    Run.DryRun = true;
    Request.OutputFolder = (Folder.Path / "new").string();
    Host.Answers[Question::CreateFolder] = Answer::Yes;
    EXPECT_EQ(RunOn(Example), RunEnd::Completed);
    EXPECT_EQ(Host.Created, (std::vector<std::string>{(Folder.Path / "new/O1000.NC").string(),
                                                      (Folder.Path / "new/O2000.NC").string()}));
    EXPECT_FALSE(fs::exists(Folder.Path / "new"));
}

// Every file below folder, by its path from there.
Files FilesBelow(const fs::path &folder) {
    Files files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

// Folder markers: with the option on, "&F=" PATH sends the programs after it
// into PATH below the output folder and goes into no file; a path that
// could leave the folder is refused with a warning.
TEST_F(DivisionTest, FolderMarkersSendProgramsIntoFolders) {
    struct Case {
        const char *Name;
        bool Folders;
        std::string Input;
        Files Expected;
        size_t Refused; // warnings
    };
    const std::vector<Case> cases = {
        {"off by default",
         false,
         CrLf({"&F=A", "O1", "M30"}),
         {{"O1.NC", CrLf({"&F=A", "O1", "M30"})}},
         0},
        {"at the head",
         true,
         CrLf({"  &F=JOB1", "O1", "M30"}),
         {{"JOB1/O1.NC", CrLf({"O1", "M30"})}},
         0},
        {"between programs",
         true,
         CrLf({"O1", "M30", "&F=/A/B/", "O2", "M30"}),
         {{"O1.NC", CrLf({"O1", "M30"})}, {"A/B/O2.NC", CrLf({"O2", "M30"})}},
         0},
        {"repeated",
         true,
         CrLf({"O1", "&F=A", "O1", "&F=B", "O2", "&F=A", "O3"}),
         {{"O1.NC", CrLf({"O1"})},
          {"A/O1.NC", CrLf({"O1"})},
          {"B/O2.NC", CrLf({"O2"})},
          {"A/O3.NC", CrLf({"O3"})}},
         0},
        {"dot dot", true, CrLf({"&F=..", "O1"}), {{"O1.NC", CrLf({"O1"})}}, 1},
        {"absolute climbing", true, CrLf({"&F=/../../x/", "O1"}), {{"O1.NC", CrLf({"O1"})}}, 1},
        {"empty and dot parts",
         true,
         CrLf({"&F=A//B", "O1", "&F=./A", "O2", "&F=", "O3"}),
         {{"O1.NC", CrLf({"O1"})}, {"O2.NC", CrLf({"O2"})}, {"O3.NC", CrLf({"O3"})}},
         3},
        {"refused after a good one",
         true,
         CrLf({"&F=A", "O1", "&F=A/..", "O2"}),
         {{"A/O1.NC", CrLf({"O1"})}, {"O2.NC", CrLf({"O2"})}},
         1},
        // A NUL ends the text, so no line holds one; "\\" and ":" are name
        // characters here, as in a program's name.
        {"other characters", true, CrLf({"&F=A\\B:C", "O1"}), {{"A\\B:C/O1.NC", CrLf({"O1"})}}, 0},
    };
    struct Warnings : FakeHost {
        size_t Refused = 0;
        void FolderMarkerRefused(const std::string &) override { ++Refused; }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Folder.Path / "out");
        fs::create_directory(Folder.Path / "out");
        Warnings host;
        host.Options.LeadLetter = "O";
        host.Options.Folders = c.Folders;
        Division run{host};
        WriteBytes(Input, c.Input);
        ASSERT_EQ(
            run.Run(RunRequest{Input.string(), (Folder.Path / "out").string(), &host.Options}),
            RunEnd::Completed);
        EXPECT_EQ(FilesBelow(Folder.Path / "out"), c.Expected);
        EXPECT_EQ(host.Refused, c.Refused);
        EXPECT_TRUE(host.CreatedAgain.empty()) << "names repeat only within a folder";
        if (c.Folders) { // the log shows every marker where it stands
            EXPECT_EQ(std::count_if(host.Log.begin(), host.Log.end(),
                                    [](const std::string &l) { return l.rfind("&F=", 0) == 0; }),
                      std::count(c.Input.begin(), c.Input.end(), '&'));
        }
    }
}

// A folder of a marker is never reached through a symbolic link: the run
// stops there, and nothing is written where the link points.
TEST_F(DivisionTest, AFolderMarkerNeverFollowsALink) {
    fs::create_directory(Folder.Path / "elsewhere");
    fs::create_directory_symlink(Folder.Path / "elsewhere", Folder.Path / "out" / "LINK");
    Host.Options.Folders = true;
    for (const char *marker : {"&F=LINK", "&F=LINK/SUB"}) {
        SCOPED_TRACE(marker);
        EXPECT_THROW(RunOn(CrLf({marker, "O1", "M30"})), FileError);
        EXPECT_TRUE(fs::is_empty(Folder.Path / "elsewhere"));
    }
}

// The changes report compares every file written with the file there
// before the run, in a real run and in a dry run alike, and lists the
// program files the run did not write.
TEST_F(DivisionTest, ChangesReportTellsNewChangedSameAndNotWritten) {
    const fs::path out = Folder.Path / "out";
    Host.Options.Folders = true;
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        fs::remove_all(out);
        fs::create_directories(out / "J");
        WriteBytes(out / "O1.NC", CrLf({"O1", "M30"})); // the same bytes
        WriteBytes(out / "O2.NC", CrLf({"O2", "M31"})); // same size, other bytes
        WriteBytes(out / "J" / "O3.NC", CrLf({"O3"}));  // other size
        WriteBytes(out / "O9.nc", "old");               // not written
        WriteBytes(out / "J" / "O8.NC", "old");         // not written, in a folder
        for (const char *other : {"List.log", "Calls.log", ".O7.NC", "O6.TXT"})
            WriteBytes(out / other, "x");
        const Files before = FilesBelow(out);
        Run.DryRun = dryRun;
        Run.CollectChanges = true;
        ASSERT_EQ(RunOn(CrLf({"O1", "M30", "O2", "M30", "&F=J", "O3", "M30", "O4", "M30"})),
                  RunEnd::Completed);
        EXPECT_EQ(Run.ChangeLines,
                  (std::vector<std::string>{
                      ToCp932("----- 変更 -----"), ToCp932("新規 J/O4.NC"), ToCp932("変更 O2.NC"),
                      ToCp932("変更 J/O3.NC"), ToCp932("同一 O1.NC"),
                      ToCp932("----- この分割にないファイル -----"), "O9.nc", "J/O8.NC"}));
        if (dryRun)
            EXPECT_EQ(FilesBelow(out), before);
        else
            EXPECT_EQ(FilesBelow(out)["J/O4.NC"], CrLf({"O4", "M30"}));
    }
    Run.CollectChanges = false;
    ASSERT_EQ(RunOn(CrLf({"O1"})), RunEnd::Completed);
    EXPECT_TRUE(Run.ChangeLines.empty());
}

// A name written twice in one run is one line of the report, where it was
// first written: its last program is compared with the file before the run
// while that file still holds its old bytes, and a name the run made new or
// changed stays so. Thousands of names are looked up as well as a few.
TEST_F(DivisionTest, ChangesReportTellsANameWrittenTwiceOnce) {
    const fs::path out = Folder.Path / "out";
    struct Case {
        const char *name;
        std::string input;
        std::vector<std::string> report; // the lines after the header
        bool foldsCase = false;          // the folder takes names differing in case for one
    };
    const std::string same = CrLf({"O1", "M30"}), other = CrLf({"O1", "M31"});
    const std::string newName = CrLf({"O5", "M30"});
    std::string many, manyAgain;
    std::vector<std::string> manyReport;
    for (int k = 1; k <= 3000; ++k) {
        const std::string number = "O" + std::to_string(k + 100);
        many += CrLf({number.c_str(), "M30"});
        manyAgain += CrLf({number.c_str(), "M31"});
        manyReport.push_back(ToCp932("新規 ") + number + ".NC");
    }
    manyReport.push_back(ToCp932("同一 O1.NC"));
    const Case cases[] = {
        {"the same bytes twice", same + same, {ToCp932("同一 O1.NC")}},
        {"the same, then other bytes", same + other, {ToCp932("変更 O1.NC")}},
        {"other bytes, then the same", other + same, {ToCp932("変更 O1.NC")}},
        {"a new name twice",
         newName + same + newName,
         {ToCp932("新規 O5.NC"), ToCp932("同一 O1.NC")}},
        {"thousands of new names twice", many + same + manyAgain, manyReport},
        // Where the folder takes both for one name, the second program goes
        // into the file first made, under its name.
        {"one name in two letter cases",
         same + CrLf({"o1", "M30"}) + CrLf({"O7", "M30"}) + CrLf({"o7", "M30"}),
         {ToCp932("新規 O7.NC"), ToCp932("変更 O1.NC")},
         true},
    };
    for (const bool dryRun : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dryRun ? ", dry run" : ", run"));
            fs::remove_all(out);
            fs::create_directories(out);
            WriteBytes(out / "O1.NC", same);
            Run.FoldsCase = [](const HeldFolder &) { return true; };
            if (!c.foldsCase)
                Run.FoldsCase = &FolderFoldsCase;
            Run.DryRun = dryRun;
            Run.CollectChanges = true;
            ASSERT_EQ(RunOn(c.input), RunEnd::Completed);
            std::vector<std::string> expected{ToCp932("----- 変更 -----")};
            expected.insert(expected.end(), c.report.begin(), c.report.end());
            expected.push_back(ToCp932("----- この分割にないファイル -----"));
            EXPECT_EQ(Run.ChangeLines, expected);
        }
    }
}

// The files are written behind the scan when there is a processor for the
// writer's thread, else as the scan goes: either way the files, the log, the
// reports and the pauses are the same, with old files replaced, a folder, both
// percent lines and a pause after each file.
TEST_F(DivisionTest, WritingBehindTheScanOrAsItGoesGivesTheSameResult) {
    std::string input = CrLf({"(HEAD)"});
    for (int k = 1; k <= 80; ++k) {
        if (k == 60)
            input += CrLf({"&F=J"});
        input += CrLf({("O" + std::to_string(k)).c_str(), "M98 P1", " G01 Y2.", "M30"});
    }
    const fs::path out = Folder.Path / "out";
    Run.CollectChanges = Run.CollectCalls = true;
    Host.Options.Folders = Host.Options.PercentAtHead = Host.Options.PercentAtEnd = true;
    Host.Options.PauseSeconds = 1;
    struct Result {
        Files Written;
        std::vector<std::string> Log;
        TextLines Changes, Calls;
        std::vector<int> Pauses;
    };
    std::vector<Result> results;
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "behind" : "as it goes");
        fs::remove_all(out);
        fs::create_directories(out / "J");
        WriteBytes(out / "O3.NC", "older");
        WriteBytes(out / "J" / "O70.NC", "older");
        Host.Pauses.clear();
        Run.WritesBehind = behind;
        ASSERT_EQ(RunOn(input), RunEnd::Completed);
        results.push_back({FilesBelow(out), Run.Log, Run.ChangeLines, Run.CallLines, Host.Pauses});
    }
    EXPECT_EQ(results[0].Written.size(), 80u);
    EXPECT_EQ(results[0].Written["O3.NC"], CrLf({"%", "O3", "M98 P1", "G01 Y2.", "M30", "%"}));
    EXPECT_EQ(results[0].Written["J/O70.NC"], CrLf({"%", "O70", "M98 P1", "G01 Y2.", "M30", "%"}));
    EXPECT_EQ(results[0].Written, results[1].Written);
    EXPECT_EQ(results[0].Log, results[1].Log);
    EXPECT_EQ(results[0].Changes, results[1].Changes);
    EXPECT_EQ(results[0].Calls, results[1].Calls);
    EXPECT_EQ(results[0].Pauses, results[1].Pauses);
    EXPECT_EQ(results[0].Pauses.size(), 79u);
    Run.CollectChanges = Run.CollectCalls = false;
}

} // namespace
} // namespace segmora
