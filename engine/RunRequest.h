#pragma once

#include <string>

namespace segmora {

// The division options: how the programs are cut and written. The settings
// keep one set between sessions, the command line builds one from its flags.
struct DivisionOptions {
    bool PercentAtHead = false;  // a "%" line at the head of every output file
    bool PercentAtEnd = false;   // a "%" line at the end of every output file
    bool DropEmptyLines = false; // leave empty lines out
    bool NumberNames = false;    // add the file's sequence number to its name
    bool SplitGlued = false; // a program-number line glued after M30/M99/M02 ends the line there
    // A line "&F=" PATH is a folder marker: it goes into no file, and the
    // programs after it go into PATH below the output folder.
    bool Folders = false;
    // The first character of a program-number line (UTF-8; compared as its
    // CP932 byte, so a character of two bytes matches no line).
    std::string LeadLetter;
    int PauseSeconds = 0; // pause after each written file; 0 or less: none

    friend bool operator==(const DivisionOptions &, const DivisionOptions &) = default;
};

// What one division run is to do.
struct RunRequest {
    std::string InputPath;    // the file to divide (native path bytes)
    std::string OutputFolder; // where the program files go (native path bytes)
    // The options, owned by the caller and alive for the whole run. They are
    // read at each use, so a change made during the run (the window's menu)
    // applies from then on; the lead letter is read once, just before the
    // line scan.
    const DivisionOptions *Options = nullptr;
};

} // namespace segmora
