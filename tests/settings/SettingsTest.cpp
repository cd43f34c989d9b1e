/*
 * Tests how the settings file is read, written and placed, through LoadSettings, SaveSettings,
 * SettingsText, SettingsPath, PrepareSettingsFile and HomeFolder. The SettingsFile fixture gives
 * each test a fresh temporary folder holding the path segmora.INI and sets HOME to a fixed folder.
 * Afterwards it puts back every environment variable it saved and removes the folder. The tests
 * cover loose key spelling, integer and boolean parsing and the extra ".UTF-8" keys for strings
 * the plain CP932 line cannot carry. They also cover files marked as UTF-8, refused or failed
 * writes, special files and where the file goes for a given executable.
 */
#include "settings/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/Cp932.h"
#include "engine/Text.h"
#include "settings/SettingsTexts.h"

using namespace segmora;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path &path, const std::string &bytes) {
    // The temporary stream flushes and closes at the end of the statement, before the file is read
    // again.
    std::ofstream(path, std::ios::binary) << bytes;
}

// UTF-8 text with "\n" line ends as the settings file holds it: CP932, CR LF.
std::string FileText(const std::string &utf8) {
    std::string text;
    // Converts to CP932 first and then puts a CR before each LF, so "a\nb\n" becomes "a\r\nb\r\n".
    for (char c : ToCp932(utf8)) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

std::string CannotWrite(const std::string &path) {
    // The message SettingsWriteError is expected to carry: the text with its "%s" replaced by the
    // path. find must succeed, so the text has to hold "%s".
    std::string message = Text(TextId::SettingsCannotWrite);
    return message.replace(message.find("%s"), 2, path);
}

// A fresh folder per test and a fixed home folder, so the defaults of
// LastInputFolder and ChosenOutputFolder are known.
class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp creates the folder and rewrites the trailing XXXXXX in place, which is why it
        // gets the string's writable buffer.
        std::string pattern = (fs::temp_directory_path() / "segmora-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        Ini = (Folder / "segmora.INI").string();
        // Saved before they change, so TearDown can put them back.
        Keep("HOME");
        Keep("XDG_CONFIG_HOME");
        ::setenv("HOME", "/home/tester", 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        for (const auto &[name, value] : Saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        fs::remove_all(Folder);
    }
    void Keep(const std::string &name) {
        const char *value = std::getenv(name.c_str());
        // nullopt records an unset variable, which differs from one set to an empty string.
        Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Loads the file at Ini.
    SettingsFields Load(WindowPosition *position = nullptr) {
        SettingsFields fields;
        WindowPosition where;
        LoadSettings(Ini, fields, where);
        if (position)
            *position = where;
        return fields;
    }
    // Writes the text, loads it, saves what was loaded, and gives the file.
    std::string LoadAndSave(const std::string &text) {
        WriteBytes(Ini, text);
        WindowPosition position;
        const SettingsFields fields = Load(&position);
        // Saving over the path that was just read lets SaveSettings rework that same text.
        SaveSettings(Ini, fields, position);
        return ReadBytes(Ini);
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path Folder;
    std::string Ini;
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// Main/Language is written back as it was read, whatever it holds; a file
// without it gets none. The window's language is the key's when it names one,
// else the locale's.
TEST_F(SettingsFile, LanguageIsKeptAsReadAndChoosesTheWindowsLanguage) {
    // LANG alone decides the locale here, because LC_ALL and LC_MESSAGES are unset below.
    Keep("LC_ALL");
    Keep("LC_MESSAGES");
    Keep("LANG");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct Case {
        std::string line;
        const char *lang;
        Language expected;
    };
    // "en" or "ja" in the key wins over LANG. An empty value or one naming no known language
    // ("fr") falls back to the locale: en_US gives English, while C and ja_JP give Japanese. The
    // last row has no key, and an English locale.
    const std::vector<Case> cases = {
        {"Language=en\r\n", "ja_JP.UTF-8", Language::English},
        {"Language=ja\r\n", "en_US.UTF-8", Language::Japanese},
        {"Language=\r\n", "en_US.UTF-8", Language::English},
        {"Language=\r\n", "C", Language::Japanese},
        {"Language=fr\r\n", "ja_JP.UTF-8", Language::Japanese},
        {"", "en_US.UTF-8", Language::English},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line + c.lang);
        ::setenv("LANG", c.lang, 1);
        const std::string text = "[Main]\r\nTop=5\r\n" + c.line;
        const std::string saved = LoadAndSave(text);
        // A file without the key gets none written back.
        if (c.line.empty())
            EXPECT_EQ(saved.find("Language"), std::string::npos) << saved;
        else
            EXPECT_NE(saved.find("\r\n" + c.line), std::string::npos) << saved;
        // WindowLanguage reads the file that was just saved.
        EXPECT_EQ(WindowLanguage(Ini), c.expected);
    }
}

TEST_F(SettingsFile, NoFileGivesDefaultsAndTheFirstSaveWritesAllKeysInOrder) {
    // The position starts non-zero to show that loading without a file resets it to the defaults.
    WindowPosition position{1, 2};
    const SettingsFields fields = Load(&position);
    EXPECT_EQ(position, WindowPosition{});
    EXPECT_EQ(fields, DefaultSettings());
    EXPECT_EQ(fields.LastInputFolder, "/home/tester");
    EXPECT_EQ(fields.ChosenOutputFolder, "/home/tester");
    EXPECT_EQ(fields.Division.LeadLetter, "O");
    EXPECT_EQ(fields.UserType1Mask, "*.*");

    SaveSettings(Ini, fields, position);
    // Compared byte for byte with a stored reference file, which fixes both the order of the keys
    // and their default values.
    EXPECT_EQ(ReadBytes(Ini), ReadBytes(SEGMORA_SETTINGS_TEST_DATA "/new.INI"));
}

TEST_F(SettingsFile, ReadsLooseSpellingAndRewritesInPlaceKeepingUnknownLines) {
    // The text mixes a comment, lower-case section and key names, blanks around "=", a hex value,
    // unknown sections and keys, and a value that is no number.
    WriteBytes(Ini, FileText("; kept comment\n"
                             "[main]\n"
                             "dirpath = /from/file\n"
                             "Top=-20\n"
                             "InvTime=abc\n"
                             "OP1=2\n"
                             "ChgPath=\n"
                             "[Extra]\n"
                             "Foo=bar\n"
                             "[SETTING]\n"
                             "mask_no = 0x0A\n"
                             "Unknown=1\n"));
    WindowPosition position;
    const SettingsFields fields = Load(&position);
    EXPECT_EQ(fields.LastInputFolder, "/from/file");
    // ChgPath is present but empty, so it reads as empty and not as the home folder default.
    EXPECT_EQ(fields.ChosenOutputFolder, "");
    // InvTime=abc is no integer, so it reads as 0, and it is written back as 0 below.
    EXPECT_EQ(fields.Division.PauseSeconds, 0);
    EXPECT_TRUE(fields.Division.PercentAtHead);
    // mask_no=0x0A reads as 10 through its hex prefix.
    EXPECT_EQ(fields.FilterIndex, 10);
    // Top comes from the file; Left is absent and takes its default of 10.
    EXPECT_EQ(position, (WindowPosition{10, -20}));

    SaveSettings(Ini, fields, position);
    // The user type keys are missing from [SETTING], so the save appends them there with their
    // defaults.
    const std::string user = std::string("User1_Name=") + settingstexts::DefaultUser1Name +
                             "\nUser1_Mask=*.*\nUser2_Name=" + settingstexts::DefaultUser2Name +
                             "\nUser2_Mask=*.*\n";
    // Known lines keep their place and the spelling of their names, but lose their blanks and get
    // their values as written by the save: OP1=2 becomes OP1=1, InvTime=abc becomes 0 and 0x0A
    // becomes 10. Keys missing from [main] follow its last line, unknown lines stay, and the
    // absent [View] is appended at the end.
    EXPECT_EQ(ReadBytes(Ini), FileText("; kept comment\n"
                                       "[main]\n"
                                       "dirpath=/from/file\n"
                                       "Top=-20\n"
                                       "InvTime=0\n"
                                       "OP1=1\n"
                                       "ChgPath=\n"
                                       "Left=10\n"
                                       "oChg=O\n"
                                       "OP2=0\n"
                                       "OP3=0\n"
                                       "OP4=0\n"
                                       "OP5=0\n"
                                       "OP6=0\n"
                                       "[Extra]\n"
                                       "Foo=bar\n"
                                       "[SETTING]\n"
                                       "mask_no=10\n"
                                       "Unknown=1\n" +
                                       user +
                                       "[View]\n"
                                       "Left=10\n"
                                       "Top=10\n"
                                       "Width=500\n"
                                       "Height=500\n"
                                       "FontSize=10\n"));
}

struct IntegerCase {
    const char *Name;
    const char *Stored;
    int Read; // View/Width, whose default is 500
};

void PrintTo(const IntegerCase &c, std::ostream *out) {
    *out << c.Name;
}

class IntegerValues : public SettingsFile, public testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerValues, ReadAsNumberOrDefault) {
    WriteBytes(Ini, std::string("[View]\r\nWidth=") + GetParam().Stored + "\r\n");
    // View/Width stands in each case, since its default of 500 is distinct from every parsed
    // value.
    EXPECT_EQ(Load().ViewerWidth, GetParam().Read);
}

// Decimal with an optional sign is accepted, and so is hex after "$", "0x" or "0X" with an
// optional minus ("-$10" gives -16). A value outside the 32-bit signed range, with any stray or
// inner character, with a fraction or with only a sign or prefix, reads as the default 500.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerValues,
    testing::Values(
        IntegerCase{"Decimal", "42", 42}, IntegerCase{"Negative", "-5", -5},
        IntegerCase{"Plus", "+7", 7}, IntegerCase{"HexDollar", "$1F", 31},
        IntegerCase{"Hex0x", "0x0A", 10}, IntegerCase{"Hex0X", "0X0a", 10},
        IntegerCase{"NegativeHex", "-$10", -16}, IntegerCase{"Largest", "2147483647", INT_MAX},
        IntegerCase{"Smallest", "-2147483648", INT_MIN}, IntegerCase{"TooLarge", "2147483648", 500},
        IntegerCase{"HexTooLarge", "$100000000", 500}, IntegerCase{"Letters", "abc", 500},
        IntegerCase{"Empty", "", 500}, IntegerCase{"TrailingJunk", "12abc", 500},
        IntegerCase{"InnerBlank", "1 2", 500}, IntegerCase{"PrefixOnly", "0x", 500},
        IntegerCase{"SignOnly", "-", 500}, IntegerCase{"BadHexDigit", "$FG", 500},
        IntegerCase{"Fraction", "1.5", 500}),
    [](const testing::TestParamInfo<IntegerCase> &info) { return std::string(info.param.Name); });

TEST_F(SettingsFile, BooleansReadAsIntegersAndWriteAsOneOrZero) {
    // Any non-zero integer is on ("2", "-1"); zero ("0x0") and a non-number ("x") are off. Each is
    // written back as 1 or 0.
    const std::string text = LoadAndSave("[Main]\r\nOP1=2\r\nOP2=-1\r\nOP3=x\r\nOP4=0x0\r\n");
    const SettingsFields fields = Load();
    EXPECT_TRUE(fields.Division.PercentAtHead);
    EXPECT_TRUE(fields.Division.PercentAtEnd);
    EXPECT_FALSE(fields.Division.DropEmptyLines);
    EXPECT_FALSE(fields.Division.NumberNames);
    EXPECT_NE(text.find("OP1=1\r\nOP2=1\r\nOP3=0\r\nOP4=0\r\n"), std::string::npos) << text;
}

TEST_F(SettingsFile, EveryKeyRoundTrips) {
    // Every field takes a value that differs from its default, including negative and large
    // numbers, non-ASCII text and the characters "|", "(" and ";".
    SettingsFields fields;
    fields.LastInputFolder = "/data/入力";
    fields.ChosenOutputFolder = "";
    fields.Division.LeadLetter = "N";
    fields.Division.PauseSeconds = -3;
    fields.Division.PercentAtHead = true;
    fields.Division.DropEmptyLines = true;
    fields.Division.SplitGlued = true;
    fields.Division.Folders = true;
    fields.ViewerLeft = -100;
    fields.ViewerTop = 2000;
    fields.ViewerWidth = 0;
    fields.ViewerHeight = 123456;
    fields.ViewerFontSize = 14;
    fields.FilterIndex = 7;
    fields.UserType1Name = "ﾃｷｽﾄ 定義";
    fields.UserType1Mask = "*.nc2";
    fields.UserType2Name = "x|y(z)";
    fields.UserType2Mask = "*.a;*.b";
    const WindowPosition position{-5, 99999};
    // An unrelated section already in the file stays first, and [Main] is written after it.
    WriteBytes(Ini, FileText("[Other]\nKeep=this\n"));

    SaveSettings(Ini, fields, position);
    WindowPosition loadedPosition;
    EXPECT_EQ(Load(&loadedPosition), fields);
    EXPECT_EQ(loadedPosition, position);
    // rfind with a start of 0 tests that the file begins with this text.
    EXPECT_EQ(ReadBytes(Ini).rfind(FileText("[Other]\nKeep=this\n[Main]\n"), 0), 0u);
    // A second save of the same fields changes nothing.
    const std::string first = ReadBytes(Ini);
    SaveSettings(Ini, fields, position);
    EXPECT_EQ(ReadBytes(Ini), first);
}

// OP5 came after the first four options, and OP6 after OP5: a file written
// before one reads it as off, and a save adds it to [Main], leaving the
// lines there as they were; a file holding it on reads it on and writes it
// back on.
TEST_F(SettingsFile, ALaterOptionMissingReadsOffAndASaveAddsIt) {
    struct Case {
        const char *Key;
        // A pointer to member lets one loop check both options against their keys.
        bool DivisionOptions::*Field;
    };
    for (const Case &c :
         {Case{"OP5", &DivisionOptions::SplitGlued}, Case{"OP6", &DivisionOptions::Folders}}) {
        SCOPED_TRACE(c.Key);
        // An older file with OP4 but neither later option, a comment line inside [Main] and
        // another section after it.
        const std::string old = "[Main]\r\nOP4=1\r\n; note\r\n[View]\r\nWidth=7\r\n";
        WriteBytes(Ini, old);
        EXPECT_FALSE(Load().Division.*c.Field);
        std::string saved = LoadAndSave(old);
        // The existing lines of [Main] stay at the start, unchanged and in order.
        EXPECT_EQ(saved.rfind("[Main]\r\nOP4=1\r\n; note\r\n", 0), 0u) << saved;
        const size_t added = saved.find("\r\n"s + c.Key + "=0\r\n");
        // The added key lands inside [Main], before the [View] section.
        EXPECT_LT(added, saved.find("[View]\r\nWidth=7\r\n")) << saved;

        const std::string on = "[Main]\r\n"s + c.Key + "=1\r\n";
        WriteBytes(Ini, on);
        const SettingsFields fields = Load();
        EXPECT_TRUE(fields.Division.*c.Field);
        SaveSettings(Ini, fields, WindowPosition{});
        saved = ReadBytes(Ini);
        // The file still begins with the key as 1, so the value is written back on and in place.
        EXPECT_EQ(saved.rfind(on, 0), 0u) << saved;
        EXPECT_TRUE(Load().Division.*c.Field);
    }
}

// Strings the plain line cannot carry back exactly come back exactly all the
// same, and the plain key holds their nearest CP932 form.
struct ExactCase {
    const char *Name;
    std::string Text;
    std::string PlainLine; // the DirPath line as written
};

void PrintTo(const ExactCase &c, std::ostream *out) {
    *out << c.Name;
}

class UnplainStrings : public SettingsFile, public testing::WithParamInterface<ExactCase> {};

// For each text, the plain key gets its nearest CP932 form, and a "<key>.UTF-8" line right after
// it holds the exact value; Load gives back the exact value. Both a Main key and a Setting key are
// checked.
TEST_P(UnplainStrings, SurviveASaveUnchanged) {
    SettingsFields fields = DefaultSettings();
    fields.LastInputFolder = GetParam().Text;
    fields.UserType2Name = GetParam().Text;
    SaveSettings(Ini, fields, {});
    EXPECT_EQ(Load(), fields);
    const std::string text = ReadBytes(Ini);
    EXPECT_NE(text.find("\r\n" + GetParam().PlainLine + "\r\nDirPath.UTF-8="), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nUser2_Name.UTF-8="), std::string::npos);
}

// Characters outside CP932, bytes that are not UTF-8, line breaks and NUL become '?' in the plain
// line. A trailing blank, a leading tab and a value longer than 2047 bytes survive in the plain
// line, but they would be trimmed or cut when read back, so they get the exact form as well.
// Longer is 2101 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnplainStrings,
    testing::Values(ExactCase{"NotInCp932", "/home/é/x", "DirPath=/home/?/x"},
                    ExactCase{"Emoji", "/\xF0\x9F\x98\x80", "DirPath=/?"},
                    ExactCase{"NotUtf8", "/tmp/\xFF\xFE", "DirPath=/tmp/??"},
                    ExactCase{"LineBreaks", "/tmp/a\nb\r", "DirPath=/tmp/a?b?"},
                    ExactCase{"TrailingBlank", "/tmp/dir ", "DirPath=/tmp/dir "},
                    ExactCase{"LeadingTab", "\tx", "DirPath=\tx"},
                    ExactCase{"Nul", std::string("/a\0b", 4), "DirPath=/a?b"},
                    ExactCase{"Longer", "/" + std::string(2100, 'p'),
                              "DirPath=/" + std::string(2100, 'p')}),
    [](const testing::TestParamInfo<ExactCase> &info) { return std::string(info.param.Name); });

// 15 is the length of "DirPath=/home/?". After the edit the plain value no longer matches the
// nearest form of the exact one, so the plain value is taken, and the next save drops the exact
// key.
TEST_F(SettingsFile, AHandEditOfThePlainKeyWinsOverTheExactForm) {
    SettingsFields fields = DefaultSettings();
    fields.LastInputFolder = "/home/é";
    SaveSettings(Ini, fields, {});
    std::string text = ReadBytes(Ini);
    text.replace(text.find("DirPath=/home/?"), 15, "DirPath=/srv");
    WriteBytes(Ini, text);
    EXPECT_EQ(Load().LastInputFolder, "/srv");
    EXPECT_EQ(LoadAndSave(text).find("DirPath.UTF-8"), std::string::npos);
}

TEST_F(SettingsFile, APlainValueDropsAnEarlierExactForm) {
    SettingsFields fields = DefaultSettings();
    fields.LastInputFolder = "/home/é";
    SaveSettings(Ini, fields, {});
    // "/home/?" can be written plainly, so the save removes the exact form that the earlier value
    // left behind, and Load does not bring that old value back.
    fields.LastInputFolder = "/home/?"; // the nearest form of the earlier value
    SaveSettings(Ini, fields, {});
    EXPECT_EQ(Load().LastInputFolder, "/home/?");
    EXPECT_EQ(ReadBytes(Ini).find("DirPath.UTF-8"), std::string::npos);
}

// Stale exact forms, however many (a file grown by hand or by a fault), all
// go in one save, and the lines around them stay. Removing them one at a time
// from the start took minutes for this many.
TEST(SettingsText, ManyStaleExactFormsAllGoInOneSave) {
    // 120000 stale exact lines sit between two comments in [Main], plus one in [View], which
    // belongs to another section and must stay.
    std::string old = "[Main]\r\n;before\r\n";
    for (int k = 0; k < 120000; ++k)
        old += "DirPath.UTF-8=/stale\r\n";
    old += ";after\r\n[View]\r\nDirPath.UTF-8=/other\r\n";
    SettingsFields fields = DefaultSettings();
    fields.LastInputFolder = "/srv";
    // SettingsText works on text in memory: the old file text goes in and the new one comes out,
    // with no file involved.
    const std::string text = SettingsText(old, fields, {});
    EXPECT_EQ(text.find("/stale"), std::string::npos);
    EXPECT_NE(text.find(";before\r\n"), std::string::npos);
    EXPECT_NE(text.find(";after\r\n"), std::string::npos);
    EXPECT_NE(text.find("[View]\r\nDirPath.UTF-8=/other\r\n"), std::string::npos);
    EXPECT_NE(text.find("DirPath=/srv\r\n"), std::string::npos);
}

TEST_F(SettingsFile, UnchangedStringsKeepTheirBytes) {
    // 0xED40 and 0xFA5C are two codes of one character; 0x80 is no CP932.
    const std::string text = LoadAndSave("[Main]\r\nDirPath=/\x80\xA0x\r\n"
                                         "[Setting]\r\nUser1_Name=\xED\x40\r\n");
    // The values did not change, so their bytes are kept as they were, even the ones that are no
    // CP932, and no exact forms are added.
    EXPECT_NE(text.find("DirPath=/\x80\xA0x\r\n"), std::string::npos);
    EXPECT_NE(text.find("User1_Name=\xED\x40\r\n"), std::string::npos);
    EXPECT_EQ(text.find(".UTF-8"), std::string::npos);
}

// An editor that saves the file as UTF-8 puts a byte-order mark first: the
// file is read as UTF-8, its first section found, and it stays UTF-8.
TEST_F(SettingsFile, AFileWithAUtf8MarkIsReadAndKeptAsUtf8) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string text = LoadAndSave(mark + "[Main]\r\nTop=33\r\nDirPath=/試作\r\n"
                                                "[Setting]\r\nUser1_Name=ユーザ一\r\n");
    WindowPosition position;
    const SettingsFields fields = Load(&position);
    EXPECT_EQ(position.Top, 33);
    EXPECT_EQ(fields.LastInputFolder, "/試作");
    EXPECT_EQ(fields.UserType1Name, "ユーザ一");
    // The mark stays first and the file is not converted to CP932.
    EXPECT_EQ(text.rfind(mark + "[Main]\r\nTop=33\r\n", 0), 0u) << text;
    // [Main] found after the mark is reused rather than appended a second time.
    EXPECT_EQ(text.find("[Main]", 1), text.rfind("[Main]")) << "no second [Main]";
    EXPECT_NE(text.find("DirPath=/試作\r\n"), std::string::npos);

    // A new text goes in as UTF-8 too.
    SettingsFields changed = fields;
    changed.UserType2Name = "第二";
    SaveSettings(Ini, changed, position);
    // The new value is written as UTF-8 bytes, and Load reads them back as they were.
    EXPECT_NE(ReadBytes(Ini).find("User2_Name=第二\r\n"), std::string::npos);
    EXPECT_EQ(Load().UserType2Name, "第二");
}

TEST_F(SettingsFile, StringsAreReadUpTo2047BytesAndNeverHalfACharacter) {
    const std::string longValue(3000, 'a');
    const std::string straddling = std::string(2046, 'b') + "\x82\xA0" + "c"; // あ at 2047
    WriteBytes(Ini, "[Main]\r\nDirPath=" + longValue + "\r\nChgPath=" + straddling + "\r\n");
    const SettingsFields fields = Load();
    // 3000 bytes are cut to the first 2047.
    EXPECT_EQ(fields.LastInputFolder, std::string(2047, 'a'));
    // The two-byte character would straddle the limit, so the cut falls just before it and leaves
    // 2046 bytes.
    EXPECT_EQ(fields.ChosenOutputFolder, std::string(2046, 'b'));
    // A save of the cut value loses nothing of what is in the file.
    SaveSettings(Ini, fields, {});
    // The loaded value counts as unchanged, so the stored 3000 bytes are kept rather than the
    // shorter value.
    EXPECT_NE(ReadBytes(Ini).find("DirPath=" + longValue + "\r\n"), std::string::npos);
}

TEST_F(SettingsFile, ValuesStopAtANulByte) {
    // 18 bytes, the NUL among them; only the "O" before the NUL is read.
    WriteBytes(Ini, std::string("[Main]\r\noChg=O\0P\r\n", 18));
    EXPECT_EQ(Load().Division.LeadLetter, "O");
}

TEST_F(SettingsFile, AFailedRenameLeavesTheOldFileAndNoTemporaryFile) {
    const std::string old = FileText("[Main]\nTop=77\n[Mine]\nx=1\n");
    WriteBytes(Ini, old);
    try {
        // The fourth argument takes the place of the rename step; this one fails with EIO, so the
        // save must throw.
        SaveSettings(Ini, DefaultSettings(), {}, [](const char *, const char *) {
            errno = EIO;
            return -1;
        });
        FAIL() << "no error";
    } catch (const SettingsWriteError &error) {
        EXPECT_EQ(error.what(), CannotWrite(Ini));
    }
    EXPECT_EQ(ReadBytes(Ini), old);
    // Only the original file remains in the folder.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"segmora.INI"});
}

TEST_F(SettingsFile, AnUnwritableFolderIsReported) {
    // "plain" is a regular file, so no folder can be made below it.
    WriteBytes(Folder / "plain", "x");
    const std::string path = (Folder / "plain" / "segmora.INI").string();
    try {
        SaveSettings(path, DefaultSettings(), {});
        FAIL() << "no error";
    } catch (const SettingsWriteError &error) {
        EXPECT_EQ(error.what(), CannotWrite(path));
    }
    // The file in the way keeps its bytes.
    EXPECT_EQ(ReadBytes(Folder / "plain"), "x");
}

TEST_F(SettingsFile, AReadOnlyFileStaysAsItIs) {
    // root may write a file whatever its permissions say, so the check would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    WriteBytes(Ini, "[Main]\r\nTop=1\r\n");
    fs::permissions(Ini, fs::perms::owner_read);
    // The save throws, and the file keeps its bytes.
    EXPECT_THROW(SaveSettings(Ini, DefaultSettings(), {}), SettingsWriteError);
    EXPECT_EQ(ReadBytes(Ini), "[Main]\r\nTop=1\r\n");
}

TEST_F(SettingsFile, SpecialFilesReadAsNoFileAndAreNotReplaced) {
    // A FIFO: opening it to read would block until something writes, hence the note "does not
    // hang".
    ASSERT_EQ(::mkfifo(Ini.c_str(), 0600), 0);
    EXPECT_EQ(Load(), DefaultSettings()); // and does not hang
    EXPECT_THROW(SaveSettings(Ini, DefaultSettings(), {}), SettingsWriteError);
    EXPECT_TRUE(fs::is_fifo(Ini));
    fs::remove(Ini);
    // Then a directory at the same path, which must also read as no file and stay a directory.
    fs::create_directory(Ini);
    EXPECT_EQ(Load(), DefaultSettings());
    EXPECT_THROW(SaveSettings(Ini, DefaultSettings(), {}), SettingsWriteError);
    EXPECT_TRUE(fs::is_directory(Ini));
}

TEST_F(SettingsFile, GarbageReadsAsDefaultsAroundTheKeysItHolds) {
    std::string garbage;
    // 4096 bytes made by a fixed formula, so every run sees the same input.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    // The real section sits between two blocks of garbage; only its FontSize is read, and every
    // other field keeps its default.
    WriteBytes(Ini, garbage + "\n[View]\nFontSize=12\n" + garbage);
    SettingsFields expected = DefaultSettings();
    expected.ViewerFontSize = 12;
    EXPECT_EQ(Load(), expected);
}

TEST_F(SettingsFile, SaveFollowsALinkKeepsPermissionsAndMakesMissingFolders) {
    const fs::path real = Folder / "real.INI";
    WriteBytes(real, "[Main]\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // Ini is a symbolic link to real.
    fs::create_symlink(real, Ini);
    SaveSettings(Ini, DefaultSettings(), {});
    // The link stays a link, and the new text goes to its target.
    EXPECT_TRUE(fs::is_symlink(Ini));
    EXPECT_EQ(ReadBytes(real), ReadBytes(SEGMORA_SETTINGS_TEST_DATA "/new.INI"));
    // Masked with perms::all, so only the permission bits are compared.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // None of these folders exists yet; the save creates them.
    const std::string nested = (Folder / "config" / "segmora" / "segmora.INI").string();
    SaveSettings(nested, DefaultSettings(), {});
    EXPECT_EQ(ReadBytes(nested), ReadBytes(SEGMORA_SETTINGS_TEST_DATA "/new.INI"));
}

TEST_F(SettingsFile, PathBesideTheExecutableWhenItsFolderIsWritable) {
    const std::string folder = Folder.string();
    // The extension is replaced by ".INI", or added when there is none, and the name keeps its
    // case.
    EXPECT_EQ(SettingsPath(folder + "/segmora"), folder + "/segmora.INI");
    EXPECT_EQ(SettingsPath(folder + "/Seg.bin"), folder + "/Seg.INI");
    EXPECT_EQ(SettingsPath(folder + "/seg.ini"), folder + "/seg.INI");
    fs::create_directory(Folder / "a.b");
    // A dot in a folder name is not taken as an extension.
    EXPECT_EQ(SettingsPath(folder + "/a.b/seg"), folder + "/a.b/seg.INI");
}

TEST_F(SettingsFile, PathInTheConfigFolderOtherwise) {
    // The executable's folder does not exist, so the file goes to the config folder below HOME.
    const std::string exe = (Folder / "missing" / "segmora.bin").string();
    EXPECT_EQ(SettingsPath(exe), "/home/tester/.config/segmora/segmora.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(SettingsPath(exe), "/home/tester/.config/segmora/segmora.INI");
    ::setenv("XDG_CONFIG_HOME", "/xdg/", 1);
    // A trailing slash on XDG_CONFIG_HOME is not doubled in the result.
    EXPECT_EQ(SettingsPath(exe), "/xdg/segmora/segmora.INI");
}

// Where the settings of an executable in Folder/bin go. Folder/bin stands in
// for a system folder when listed as one; "root" is the user who owns and can
// write a system folder, as root does /usr/bin.
struct PlaceCase {
    const char *Name;
    bool SystemFolder;      // Folder/bin is listed as a system folder
    bool OwnedByUser;       // the running user owns Folder/bin
    bool FolderWritable;    // Folder/bin can be written
    const char *BesideFile; // nullptr: none; "rw" or "r": its permissions
    bool Beside;            // the file beside the executable is used
};

void PrintTo(const PlaceCase &c, std::ostream *out) {
    *out << c.Name;
}

class SettingsPlace : public SettingsFile, public testing::WithParamInterface<PlaceCase> {};

TEST_P(SettingsPlace, BesideOnlyForTheUsersOwnCopy) {
    const PlaceCase &c = GetParam();
    // As root, the cases that rely on a refused write are skipped: a read-only folder, or a
    // read-only file ("r" is one character long).
    if (::geteuid() == 0 && (!c.FolderWritable || (c.BesideFile && c.BesideFile[1] == '\0')))
        GTEST_SKIP() << "root can write anything";
    ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    const fs::path bin = Folder / "bin";
    fs::create_directory(bin);
    const std::string beside = (bin / "segmora.INI").string();
    const std::string own = (Folder / "config" / "segmora" / "segmora.INI").string();
    if (c.BesideFile) {
        WriteBytes(beside, "[Main]\r\nOP4=1\r\n");
        if (c.BesideFile[1] == '\0')
            fs::permissions(beside, fs::perms::owner_read);
    }
    SettingsPlaces places;
    places.SystemFolders = {"/usr", "/bin", "/opt"};
    if (c.SystemFolder)
        places.SystemFolders.push_back(bin.string() + "/");
    // A different user id makes the folder count as someone else's, without changing its owner.
    places.User = c.OwnedByUser ? ::geteuid() : ::geteuid() + 1;
    if (!c.FolderWritable)
        fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string executable = (bin / "segmora").string();

    // SettingsPath and PrepareSettingsFile must agree on the place.
    EXPECT_EQ(SettingsPath(executable, places), c.Beside ? beside : own);
    EXPECT_EQ(PrepareSettingsFile(executable, places), c.Beside ? beside : own);
    // Nothing is ever made beside the executable.
    EXPECT_EQ(fs::exists(beside), c.BesideFile != nullptr);
    if (!c.Beside) {
        // The user's own file starts from the one beside the executable.
        EXPECT_EQ(fs::exists(own), c.BesideFile != nullptr);
        if (c.BesideFile) {
            EXPECT_EQ(ReadBytes(own), "[Main]\r\nOP4=1\r\n");
            // Once there, it is the user's: never seeded again.
            WriteBytes(own, "[Main]\r\nOP4=0\r\n");
            // A second prepare finds the user's file and leaves it as it is.
            PrepareSettingsFile(executable, places);
            EXPECT_EQ(ReadBytes(own), "[Main]\r\nOP4=0\r\n");
        }
    }
    // Gives back write permission, so TearDown's remove_all can delete what is inside.
    fs::permissions(bin, fs::perms::owner_all);
}

// The file beside the executable is used only when its folder is the user's own and not listed as
// a system folder, and when either the folder can be written or a file there can be. A read-only
// file always sends the settings to the user's config folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPlace,
    testing::Values(PlaceCase{"OwnWritableFolder", false, true, true, nullptr, true},
                    PlaceCase{"OwnFolderWithItsFile", false, true, true, "rw", true},
                    PlaceCase{"ReadOnlyOwnFolderWithAWritableFile", false, true, false, "rw", true},
                    PlaceCase{"ReadOnlyOwnFolderWithoutAFile", false, true, false, nullptr, false},
                    PlaceCase{"AFileTheUserCannotWrite", false, true, true, "r", false},
                    PlaceCase{"SomebodyElsesFolder", false, false, true, nullptr, false},
                    PlaceCase{"SomebodyElsesFolderWithAFile", false, false, true, "rw", false},
                    PlaceCase{"SystemFolderAsRoot", true, true, true, nullptr, false},
                    PlaceCase{"SystemFolderAsRootWithAFile", true, true, true, "rw", false}),
    [](const testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.Name); });

TEST_F(SettingsFile, SystemFoldersAndAllBelowThemAreSystemFolders) {
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    SettingsPlaces places;
    places.SystemFolders = {Folder.string()};
    fs::create_directories(Folder / "local" / "bin");
    // A folder below a listed system folder counts as one too.
    EXPECT_EQ(SettingsPath((Folder / "local" / "bin" / "segmora").string(), places),
              "/xdg/segmora/segmora.INI");
    // A folder that only starts with the same letters is not below it.
    const fs::path sibling = Folder.string() + "-sibling";
    fs::create_directory(sibling);
    EXPECT_EQ(SettingsPath((sibling / "segmora").string(), places),
              (sibling / "segmora.INI").string());
    fs::remove_all(sibling);
    // The real list holds the folders programs are installed in.
    EXPECT_EQ(SettingsPath("/usr/bin/segmora"), "/xdg/segmora/segmora.INI");
    EXPECT_EQ(SettingsPath("/usr/local/bin/segmora"), "/xdg/segmora/segmora.INI");
    EXPECT_EQ(SettingsPath("/opt/segmora/segmora"), "/xdg/segmora/segmora.INI");
}

TEST_F(SettingsFile, HomeFolderWithoutTrailingSlash) {
    ::setenv("HOME", "/home/u/", 1);
    // The trailing slash is dropped, except for the root folder "/" itself.
    EXPECT_EQ(HomeFolder(), "/home/u");
    ::setenv("HOME", "/", 1);
    EXPECT_EQ(HomeFolder(), "/");
}

} // namespace
