#include "settings/Settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "engine/Cp932.h"
#include "engine/FolderPath.h"
#include "engine/RegularFile.h"
#include "engine/SafeFile.h"
#include "engine/Text.h"
#include "engine/TextEncoding.h"
#include "settings/IniFile.h"
#include "settings/SettingsTexts.h"

namespace segmora {
namespace {

constexpr const char *MainSection = "Main";
constexpr const char *ViewSection = "View";
constexpr const char *SettingSection = "Setting";

// A string value is read up to this many bytes.
constexpr size_t MaxValueBytes = 2047;

bool IsCp932LeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// How the values of one settings file are written: CP932, as the program
// writes a file, or UTF-8 when an editor saved the file with a UTF-8
// byte-order mark (the mark says the editor wrote its text as UTF-8); such a
// file keeps both its mark and its encoding.
struct ValueCodec {
    bool Utf8 = false;

    // The part of a stored value that is read: up to a NUL byte and at most
    // MaxValueBytes, never ending in half of a character.
    std::string_view Readable(std::string_view raw) const {
        raw = raw.substr(0, raw.find('\0'));
        if (raw.size() <= MaxValueBytes)
            return raw;
        size_t end = 0;
        if (Utf8) {
            end = MaxValueBytes;
            while (end > 0 && IsUtf8Continuation(raw[end]))
                --end;
            return raw.substr(0, end);
        }
        while (end < raw.size()) {
            const size_t length = IsCp932LeadByte(raw[end]) ? 2 : 1;
            if (end + length > MaxValueBytes)
                break;
            end += length;
        }
        return raw.substr(0, end);
    }

    // The text (UTF-8) a stored value holds. In a UTF-8 file a value that is
    // no UTF-8 is taken as CP932 (a line the program wrote before the mark).
    std::string Text(std::string_view raw) const {
        const std::string_view readable = Readable(raw);
        if (Utf8 && IsUtf8(readable))
            return std::string(readable);
        return FromCp932(readable);
    }

    // The bytes to store for text, written so that reading them gives text
    // again; nothing when no plain value can do that.
    std::optional<std::string> Plain(const std::string &text) const;

    // The nearest bytes for text: "?" for what the encoding lacks, and for
    // line breaks and NUL.
    std::string Nearest(const std::string &text) const;
};

// Strings the plain "key=value" line cannot carry back exactly (characters
// CP932 lacks, bytes that are not UTF-8, line breaks, NUL, blanks at either
// end, more than MaxValueBytes) are also written, exactly, under the key
// name plus this suffix, percent-encoded. The plain key then holds the
// nearest CP932 form ("?" for what it lacks), so the file stays readable.
// The exact form counts only while the plain key still holds what was
// written with it; a hand edit of the plain key wins.
constexpr const char *ExactSuffix = ".UTF-8";

std::string Escape(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string ValueCodec::Nearest(const std::string &text) const {
    std::string bytes;
    if (!Utf8) {
        bytes = ToCp932(text);
    } else {
        // Bytes that are no UTF-8 become "?" one by one.
        for (size_t k = 0; k < text.size();) {
            size_t length = 1;
            while (length < 4 && k + length < text.size() && IsUtf8Continuation(text[k + length]))
                ++length;
            const std::string_view character(text.data() + k, length);
            bytes += IsUtf8(character) ? std::string(character) : std::string("?");
            k += length;
        }
    }
    for (char &c : bytes)
        if (c == '\r' || c == '\n' || c == '\0')
            c = '?';
    return bytes;
}

std::optional<std::string> ValueCodec::Plain(const std::string &text) const {
    int unmapped = 0;
    std::string bytes = Utf8 ? text : ToCp932(text, &unmapped);
    if (unmapped != 0 || (Utf8 && !IsUtf8(text)) ||
        bytes.find_first_of("\r\n") != std::string::npos ||
        TrimBlanks(bytes).size() != bytes.size() || Text(bytes) != text)
        return std::nullopt;
    return bytes;
}

// The exact form of a key, when it is there and agrees with the plain value.
std::optional<std::string> ExactValue(const IniFile &ini, const ValueCodec &codec,
                                      const char *section, const std::string &key,
                                      const std::string &raw) {
    const std::optional<std::string> stored = ini.Read(section, key + ExactSuffix);
    if (!stored)
        return std::nullopt;
    std::optional<std::string> exact = Unescape(*stored);
    if (!exact || TrimBlanks(codec.Nearest(*exact)) != raw)
        return std::nullopt;
    return exact;
}

std::string ReadString(const IniFile &ini, const ValueCodec &codec, const char *section,
                       const std::string &key, const std::string &fallback) {
    const std::optional<std::string> raw = ini.Read(section, key);
    if (!raw)
        return fallback;
    if (std::optional<std::string> exact = ExactValue(ini, codec, section, key, *raw))
        return *exact;
    return codec.Text(*raw);
}

void WriteString(IniFile &ini, const ValueCodec &codec, const char *section, const std::string &key,
                 const std::string &text) {
    const std::string exactKey = key + ExactSuffix;
    if (const std::optional<std::string> raw = ini.Read(section, key)) {
        // An unchanged value keeps its bytes (CP932 has several codes for
        // some characters, and bytes that are not CP932 survive as well).
        if (const std::optional<std::string> exact = ExactValue(ini, codec, section, key, *raw)) {
            if (*exact == text) {
                ini.Write(section, key, *raw);
                return;
            }
        } else if (codec.Text(*raw) == text) {
            ini.Write(section, key, *raw);
            ini.Remove(section, exactKey);
            return;
        }
    }
    if (const std::optional<std::string> plain = codec.Plain(text)) {
        ini.Write(section, key, *plain);
        ini.Remove(section, exactKey);
        return;
    }
    ini.Write(section, key, codec.Nearest(text));
    ini.Write(section, exactKey, Escape(text));
}

// A whole number in decimal, or in hexadecimal after "$" or "0x", with an
// optional sign; nothing else, and nothing outside the 32-bit range.
std::optional<int> ParseInteger(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > std::int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

int ReadInteger(const IniFile &ini, const char *section, const char *key, int fallback) {
    const std::optional<std::string> raw = ini.Read(section, key);
    if (!raw)
        return fallback;
    return ParseInteger(*raw).value_or(fallback);
}

bool ReadBool(const IniFile &ini, const char *section, const char *key, bool fallback) {
    return ReadInteger(ini, section, key, fallback ? 1 : 0) != 0;
}

void WriteInteger(IniFile &ini, const char *section, const char *key, int value) {
    ini.Write(section, key, std::to_string(value));
}

void WriteBool(IniFile &ini, const char *section, const char *key, bool value) {
    ini.Write(section, key, value ? "1" : "0");
}

// One reading and one writing rule per kind of value.
void ReadKey(const IniFile &ini, const ValueCodec &codec, const char *section, const char *key,
             std::string &value) {
    value = ReadString(ini, codec, section, key, value);
}
void ReadKey(const IniFile &ini, const ValueCodec &, const char *section, const char *key,
             int &value) {
    value = ReadInteger(ini, section, key, value);
}
void ReadKey(const IniFile &ini, const ValueCodec &, const char *section, const char *key,
             bool &value) {
    value = ReadBool(ini, section, key, value);
}
void WriteKey(IniFile &ini, const ValueCodec &codec, const char *section, const char *key,
              const std::string &value) {
    WriteString(ini, codec, section, key, value);
}
void ReadKey(const IniFile &ini, const ValueCodec &codec, const char *section, const char *key,
             LanguageChoice &value) {
    value.Value = ReadString(ini, codec, section, key, value.Value);
}
void WriteKey(IniFile &ini, const ValueCodec &codec, const char *section, const char *key,
              const LanguageChoice &value) {
    if (!value.Value.empty() || ini.Read(section, key))
        WriteString(ini, codec, section, key, value.Value);
}
void WriteKey(IniFile &ini, const ValueCodec &, const char *section, const char *key, int value) {
    WriteInteger(ini, section, key, value);
}
void WriteKey(IniFile &ini, const ValueCodec &, const char *section, const char *key, bool value) {
    WriteBool(ini, section, key, value);
}

// The settings file's keys, each with the value it holds, in the order a
// save writes them into a file that lacks them: visit(section, key, value)
// for each, value a reference into fields or position (const when they are).
template <class Fields, class Position, class Visit>
void ForEachKey(Fields &fields, Position &position, Visit &&visit) {
    visit(MainSection, "Top", position.Top);
    visit(MainSection, "Left", position.Left);
    visit(MainSection, "DirPath", fields.LastInputFolder);
    visit(MainSection, "ChgPath", fields.ChosenOutputFolder);
    visit(MainSection, "oChg", fields.Division.LeadLetter);
    visit(MainSection, "InvTime", fields.Division.PauseSeconds);
    visit(MainSection, "OP1", fields.Division.PercentAtHead);
    visit(MainSection, "OP2", fields.Division.PercentAtEnd);
    visit(MainSection, "OP3", fields.Division.DropEmptyLines);
    visit(MainSection, "OP4", fields.Division.NumberNames);
    visit(MainSection, "OP5", fields.Division.SplitGlued);
    visit(MainSection, "Language", fields.Language);
    visit(MainSection, "OP6", fields.Division.Folders);
    visit(ViewSection, "Left", fields.ViewerLeft);
    visit(ViewSection, "Top", fields.ViewerTop);
    visit(ViewSection, "Width", fields.ViewerWidth);
    visit(ViewSection, "Height", fields.ViewerHeight);
    visit(ViewSection, "FontSize", fields.ViewerFontSize);
    visit(SettingSection, "Mask_No", fields.FilterIndex);
    visit(SettingSection, "User1_Name", fields.UserType1Name);
    visit(SettingSection, "User1_Mask", fields.UserType1Mask);
    visit(SettingSection, "User2_Name", fields.UserType2Name);
    visit(SettingSection, "User2_Mask", fields.UserType2Mask);
}

bool IsAbsolute(const char *path) {
    return path && path[0] == '/';
}

} // namespace

std::string HomeFolder() {
    const char *home = std::getenv("HOME");
    if (!IsAbsolute(home)) {
        const passwd *entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!IsAbsolute(home))
        return "/";
    const std::string folder = WithoutTrailingSeparator(home);
    return folder.empty() ? "/" : folder;
}

namespace {

struct SettingsCandidates {
    std::string Beside; // the file beside the executable
    std::string Own;    // the user's own file in the configuration folder
    bool UseBeside = false;
};

bool IsSystemFolder(const std::string &folder, const SettingsPlaces &places) {
    for (const std::string &system : places.SystemFolders) {
        const std::string prefix = WithoutTrailingSeparator(system);
        if (folder == prefix || folder.rfind(prefix + "/", 0) == 0)
            return true;
    }
    return false;
}

SettingsCandidates FindSettingsFile(const std::string &executablePath,
                                    const SettingsPlaces &places) {
    const std::string folder = FolderPartWithSeparator(executablePath);
    const std::string name = executablePath.substr(folder.size());
    const std::string fileName = name.substr(0, name.size() - FileExtension(name).size()) + ".INI";
    SettingsCandidates found;
    found.Beside = folder + fileName;
    const std::string folderPath =
        folder.empty() ? "." : (folder == "/" ? folder : WithoutTrailingSeparator(folder));
    struct stat folderInfo;
    struct stat fileInfo;
    // A copy of the user's own: a folder the user owns, outside the system
    // folders. Its file is used when it can be written, or made there.
    if (::stat(folderPath.c_str(), &folderInfo) == 0 && folderInfo.st_uid == places.User &&
        !IsSystemFolder(folderPath, places)) {
        if (::stat(found.Beside.c_str(), &fileInfo) == 0)
            found.UseBeside = ::access(found.Beside.c_str(), W_OK) == 0;
        else
            found.UseBeside = ::access(folderPath.c_str(), W_OK) == 0;
    }
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const std::string configFolder =
        IsAbsolute(config) ? WithoutTrailingSeparator(config) : HomeFolder() + "/.config";
    found.Own = configFolder + "/segmora/" + fileName;
    return found;
}

} // namespace

std::string SettingsPath(const std::string &executablePath, const SettingsPlaces &places) {
    const SettingsCandidates found = FindSettingsFile(executablePath, places);
    return found.UseBeside ? found.Beside : found.Own;
}

std::string PrepareSettingsFile(const std::string &executablePath, const SettingsPlaces &places) {
    const SettingsCandidates found = FindSettingsFile(executablePath, places);
    if (found.UseBeside)
        return found.Beside;
    struct stat info;
    if (::lstat(found.Own.c_str(), &info) != 0 && errno == ENOENT) {
        if (const std::optional<std::string> seed = ReadWholeFile(found.Beside)) {
            try {
                const std::string folder = FolderPart(found.Own);
                if (!folder.empty() && !FolderExists(folder))
                    CreateFolderPath(folder);
                WriteFileAtomically(found.Own, *seed, LinkPolicy::Follow);
            } catch (const std::exception &) {
                // Left missing: see the header.
            }
        }
    }
    return found.Own;
}

SettingsFields DefaultSettings() {
    SettingsFields fields;
    fields.LastInputFolder = HomeFolder();
    fields.ChosenOutputFolder = fields.LastInputFolder;
    fields.Division.LeadLetter = settingstexts::DefaultLeadLetter;
    fields.UserType1Name = settingstexts::DefaultUser1Name;
    fields.UserType1Mask = settingstexts::DefaultMask;
    fields.UserType2Name = settingstexts::DefaultUser2Name;
    fields.UserType2Mask = settingstexts::DefaultMask;
    return fields;
}

Language WindowLanguage(const std::string &iniPath) {
    SettingsFields fields;
    WindowPosition position;
    LoadSettings(iniPath, fields, position);
    return LanguageFromSetting(fields.Language.Value).value_or(LanguageFromEnvironment());
}

void LoadSettings(const std::string &iniPath, SettingsFields &fields, WindowPosition &position) {
    LoadSettingsText(ReadWholeFile(iniPath).value_or(std::string()), fields, position);
}

void LoadSettingsText(std::string_view text, SettingsFields &fields, WindowPosition &position) {
    ValueCodec codec;
    codec.Utf8 = text.substr(0, Utf8Bom.size()) == Utf8Bom;
    if (codec.Utf8)
        text.remove_prefix(Utf8Bom.size());
    const IniFile ini(text);
    // A key that is missing or holds no valid value keeps its default.
    fields = DefaultSettings();
    position = WindowPosition{};
    ForEachKey(fields, position, [&](const char *section, const char *key, auto &value) {
        ReadKey(ini, codec, section, key, value);
    });
}

std::string SettingsText(std::string_view oldText, const SettingsFields &fields,
                         const WindowPosition &position) {
    ValueCodec codec;
    codec.Utf8 = oldText.substr(0, Utf8Bom.size()) == Utf8Bom;
    if (codec.Utf8)
        oldText.remove_prefix(Utf8Bom.size());
    IniFile ini(oldText);
    ForEachKey(fields, position, [&](const char *section, const char *key, const auto &value) {
        WriteKey(ini, codec, section, key, value);
    });
    return (codec.Utf8 ? std::string(Utf8Bom) : std::string()) + ini.Text();
}

void SaveSettings(const std::string &iniPath, const SettingsFields &fields,
                  const WindowPosition &position, int (*renameFile)(const char *, const char *)) {
    try {
        struct stat info;
        const bool exists = ::stat(iniPath.c_str(), &info) == 0;
        std::optional<std::string> oldText;
        if (exists) {
            // A file that is there but cannot be read is not replaced: its
            // lines would be lost.
            oldText = ReadWholeFile(iniPath);
            if (!oldText)
                throw std::system_error(EACCES, std::generic_category(), iniPath);
        } else {
            const std::string folder = FolderPart(iniPath);
            if (!folder.empty() && !FolderExists(folder))
                CreateFolderPath(folder);
        }
        // A symbolic link is followed: the file it names is the settings file.
        WriteFileAtomically(iniPath,
                            SettingsText(oldText.value_or(std::string()), fields, position),
                            LinkPolicy::Follow, {}, renameFile);
    } catch (const std::exception &) {
        std::string message = Text(TextId::SettingsCannotWrite);
        message.replace(message.find("%s"), 2, iniPath);
        throw SettingsWriteError(message);
    }
}

} // namespace segmora

namespace segmora {

void SaveSettings(const std::string &iniPath, const SettingsFields &fields,
                  const WindowPosition &position) {
    SaveSettings(iniPath, fields, position, nullptr);
}

} // namespace segmora
