// What both command-line programs share, tested on its own.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// The header declares ProgramName and leaves its definition to the program that links it, so this
// test gives its own.
const char *const segmora::ProgramName = "cli-test";

namespace segmora {
namespace {

// One case: the bytes handed to EscapeControls and the text expected back.
struct EscapeCase {
    const char *Name;
    std::string Text;
    std::string Shown;
};

// Lets googletest print a case by its Name alone, so a failure report does not write the case's
// raw control bytes to the terminal.
void PrintTo(const EscapeCase &c, std::ostream *out) {
    *out << c.Name;
}

class ControlsOnATerminal : public testing::TestWithParam<EscapeCase> {};

TEST_P(ControlsOnATerminal, AreShownEscaped) {
    EXPECT_EQ(EscapeControls(GetParam().Text), GetParam().Shown);
}

using namespace std::string_literals;

// Controls come out as three-digit octal escapes, as ESC (27) becomes \033. Tab and LF stay as
// they are. Each byte of a UTF-8 C1 control is escaped, as C2 9B becomes \302\233. Other high
// bytes are kept, including a lead byte at the very end. Name also names each test, so it must be
// a unique identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlsOnATerminal,
    testing::Values(EscapeCase{"PlainText", "O1000 (G01 X1.5) %\\", "O1000 (G01 X1.5) %\\"},
                    EscapeCase{"TitleAndClearScreen", "O\x1b]0;PWNED\x07\x1b[2J(X)",
                               "O\\033]0;PWNED\\007\\033[2J(X)"},
                    EscapeCase{"EveryOtherC0AndDel", "\x01\r\x1f\x7f"s + '\0',
                               "\\001\\015\\037\\177\\000"},
                    EscapeCase{"LineFeedAndTabKept", "a\tb\nc", "a\tb\nc"},
                    EscapeCase{"Utf8C1Controls",
                               "O\xC2\x9B"
                               "2J\xC2\x80\xC2\x9F",
                               "O\\302\\2332J\\302\\200\\302\\237"},
                    EscapeCase{"Utf8TextKept", "O試作 \xC2\xA0\xC3\x80", "O試作 \xC2\xA0\xC3\x80"},
                    EscapeCase{"Cp932BytesKept", "O\x8e\x8e\x8d\xec\x80\x9b\xff",
                               "O\x8e\x8e\x8d\xec\x80\x9b\xff"},
                    EscapeCase{"ALeadByteAtTheEnd", "x\xC2", "x\xC2"}),
    [](const testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.Name); });

} // namespace
} // namespace segmora
