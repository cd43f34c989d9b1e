#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "engine/RunRequest.h"
#include "engine/Text.h"

namespace segmora {

// The settings the program keeps between sessions, each with its section
// and key in the settings file. The main window holds them; loading and
// saving live here, in one place, and need no window. Strings are held as
// UTF-8 (paths are native bytes); the file itself is CP932.
// The stored interface language, as its own type so that the settings file
// gets the key only when it had it or a language is chosen.
struct LanguageChoice {
    std::string Value;
    friend bool operator==(const LanguageChoice &, const LanguageChoice &) = default;
};

struct SettingsFields {
    // Main/DirPath: the folder of the last input file taken in; the open
    // dialog starts there. Default: the user's home folder.
    std::string LastInputFolder;
    // Main/ChgPath: the output folder last chosen with the folder browser.
    // Default: the user's home folder.
    std::string ChosenOutputFolder;
    // The division options: Main/OP1 PercentAtHead, OP2 PercentAtEnd, OP3
    // DropEmptyLines, OP4 NumberNames, OP5 SplitGlued, OP6 Folders (each 0 or 1);
    // Main/oChg LeadLetter, the lead letter field's first text (default
    // "O"); Main/InvTime PauseSeconds.
    DivisionOptions Division;
    int ViewerLeft = 10;       // View/Left
    int ViewerTop = 10;        // View/Top
    int ViewerWidth = 500;     // View/Width, frame included
    int ViewerHeight = 500;    // View/Height, frame included
    int ViewerFontSize = 10;   // View/FontSize, points
    int FilterIndex = 1;       // Setting/Mask_No: the open dialog's first entry, from 1
    std::string UserType1Name; // Setting/User1_Name
    std::string UserType1Mask; // Setting/User1_Mask
    std::string UserType2Name; // Setting/User2_Name
    std::string UserType2Mask; // Setting/User2_Mask
    // Main/Language: the interface language, "ja" or "en"; empty (or any
    // other value) follows the locale. Kept as read; a file without the key
    // keeps none while the value is empty.
    LanguageChoice Language;

    friend bool operator==(const SettingsFields &, const SettingsFields &) = default;
};

// The main window's position, stored as Main/Left and Main/Top.
struct WindowPosition {
    int Left = 10;
    int Top = 10;

    friend bool operator==(const WindowPosition &, const WindowPosition &) = default;
};

// A failed save: what() is "<path> に書き込めません" with the file's path.
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's home folder ($HOME, else the password entry, else "/"), without
// a trailing "/" unless it is the root. The default of LastInputFolder and ChosenOutputFolder.
std::string HomeFolder();

// The fields as they are when the settings file holds nothing: LastInputFolder and
// ChosenOutputFolder the home folder, Division.LeadLetter "O", the user types "ﾕｰｻﾞ1" / "ﾕｰｻﾞ2"
// with mask "*.*", the numbers as initialised above.
SettingsFields DefaultSettings();

// Where settings files may lie: the folders programs are installed in for
// every user, and the user the settings are for. A seam for tests; the
// defaults are the system's.
struct SettingsPlaces {
    // A folder is a system folder when it is one of these or lies below one.
    std::vector<std::string> SystemFolders = {"/usr", "/bin", "/sbin", "/opt", "/usr/local"};
    // The running user (effective user id).
    uid_t User = ::geteuid();
};

// The settings file for an executable: its path with the extension replaced
// by ".INI" for a copy the user keeps in a folder of their own (owned by the
// user, not a system folder), when that folder is writable or the file is
// already there and writable; otherwise
// $XDG_CONFIG_HOME/segmora/<executable file name>.INI (default ~/.config).
// So a program in a system folder never gets a file beside itself, not even
// run as root, and one user's settings never become every user's.
std::string SettingsPath(const std::string &executablePath, const SettingsPlaces &places = {});

// The settings file SettingsPath chooses, made ready: when that is the
// user's own file, it does not exist yet and a file lies beside the
// executable, it is first made as a copy of that file, so the user starts
// from the settings found there. A copy that fails leaves the file missing
// (the defaults are loaded; the save at close reports what is wrong).
std::string PrepareSettingsFile(const std::string &executablePath,
                                const SettingsPlaces &places = {});

// The window's interface language: the file's Main/Language when it names
// one, else the locale's (LanguageFromEnvironment).
Language WindowLanguage(const std::string &iniPath);

// Reads every key (missing file or bad values give the defaults; never
// fails) into fields and position.
void LoadSettings(const std::string &iniPath, SettingsFields &fields, WindowPosition &position);

// The same for the file's content (CP932 bytes; empty when there is none).
void LoadSettingsText(std::string_view text, SettingsFields &fields, WindowPosition &position);

// Writes all twenty-one keys in their order, keeping every other line of the
// file in place; atomically (temporary file + fsync + rename), so the file is
// either the old one or the new one, never a part. A missing folder above
// the file is created; a symbolic link is followed. An existing file that
// cannot be read (its lines would be lost), cannot be written (read-only)
// or is no regular file is refused. Throws SettingsWriteError on any failure
// and leaves the old file intact.
void SaveSettings(const std::string &iniPath, const SettingsFields &fields,
                  const WindowPosition &position);

// The same, with a stand-in for rename(2) (nullptr: the real one), so that a
// failing rename can be tested.
void SaveSettings(const std::string &iniPath, const SettingsFields &fields,
                  const WindowPosition &position, int (*renameFile)(const char *, const char *));

// The text a save writes: oldText (the file as it is, CP932; empty for a new
// file) with the twenty-one keys written into it in their order.
//
// A string the plain "key=value" line cannot carry back exactly (a character
// CP932 lacks, bytes that are not UTF-8, a line break, blanks at either end,
// more than 2047 bytes) keeps its nearest CP932 form ("?" for what CP932
// lacks) under its key and is also written exactly, percent-encoded UTF-8,
// under the key name plus ".UTF-8" (DirPath.UTF-8=...). Loading takes that
// exact form only while the plain key still holds what was written beside
// it, so a hand edit of the plain key wins. A string whose text did not
// change keeps the bytes it had in the file.
std::string SettingsText(std::string_view oldText, const SettingsFields &fields,
                         const WindowPosition &position);

} // namespace segmora
