#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/HashSlots.h"
#include "engine/NameSet.h"
#include "engine/SafeFile.h"
#include "engine/TextEncoding.h"
#include "engine/TextLines.h"

namespace segmora {

// How a program file a run wrote compares with the file of that name in the
// output folder before the run.
enum class Change {
    New,     // no file of that name
    Changed, // a file of that name with other bytes
    Same,    // the same bytes
};

// Collects the changes report of a run, file by file, as the run writes
// them. The old file is looked at in its folder, never through a link, and
// read only when its size is the new file's (a dry run, which has no new
// file, reads it alongside the bytes the run would write, while they agree).
class ChangeTracker {
public:
    // A name written again in one run compares its last program with the
    // file before the run as far as that is still known: a name new before
    // stays new, and one the earlier program changed stays changed.
    //
    // A file the run is about to give its name: name in folder, shown (and
    // keyed, so that a name written twice is one entry) as relative, the
    // name from the output folder. Looked at before the new file replaces
    // the old one.
    void Written(const HeldFolder &folder, const std::string &name, const std::string &key,
                 const std::string &relative, const OutputFile &file);
    // Whether Written would read the new file back for name in folder (a
    // file of the name may have been there before the run, and the run has
    // not written the name since): its bytes must be in it by then.
    bool ReadsWritten(const HeldFolder &folder, const std::string &name,
                      const std::string &key) const;

    // A dry run: the file the bytes after this go to; its old file is
    // opened now (a folder not held has none).
    void BeginDry(const HeldFolder *folder, const std::string &name, const std::string &key,
                  const std::string &relative);
    // Bytes the dry run would write to the file begun (before BeginDry: to
    // the first file, whose name comes later).
    void AddDry(std::string_view bytes);
    // The file begun is complete.
    void EndDry();

    // A folder the run writes to, relative ("" for the output folder), told
    // before the run writes its first file there: its program files that the
    // run did not write are listed at the end. Its names are read now, once,
    // so that a name that was not there costs no look of its own; on a
    // folder that folds letter case (exactNames false) every name is looked
    // up in the folder instead, which knows best what it takes for one.
    void Folder(const std::string &relative, const HeldFolder &folder, bool exactNames);

    // The report (lines in encoding): "----- 変更 -----", a line a file
    // written ("新規 "/"変更 "/"同一 " and its relative name), new ones
    // first, then changed, then the same, each in the order written; then
    // "----- この分割にないファイル -----" and the program files (extension, in
    // any letter case; List.log, Calls.log, Changes.log and hidden files
    // left out) in the folders written to that the run did not write: of a
    // folder whose names were read when it was told, those of its files
    // that were there then.
    // caseFolding: the keys were made with letter case folded.
    TextLines Lines(TextEncoding encoding, std::string_view extension,
                                   bool caseFolding) const;

    ~ChangeTracker();

private:
    // A file written: its name from the output folder and its key, held in
    // Names, so that a run of a million files costs a few dozen bytes a
    // file rather than two strings each.
    struct Entry {
        std::uint64_t At;          // the name's first byte in Names
        std::uint32_t RelativeSize;
        std::uint32_t KeySize;     // the key follows the name, unless KeyApart is clear
        Change Kind;
        bool KeyApart;             // clear: the key is the name itself
    };
    std::string Names;
    std::string_view RelativeOf(const Entry &entry) const {
        return std::string_view(Names).substr(entry.At, entry.RelativeSize);
    }
    std::string_view KeyOf(const Entry &entry) const {
        return entry.KeyApart
                   ? std::string_view(Names).substr(entry.At + entry.RelativeSize, entry.KeySize)
                   : RelativeOf(entry);
    }
    // Puts the name and key of entry into Names.
    void Keep(Entry &entry, std::string_view key, std::string_view relative);
    // The files written, each name once, in the order first written (a
    // deque: an entry is never moved again once made).
    std::deque<Entry> Entries;
    // Entries by key: an open hash table of entry numbers, at most half
    // full, so that looking up a name seldom visits an entry but its own; a
    // run writes a file and looks it up for each program.
    HashSlots Slots;
    static constexpr size_t None = static_cast<size_t>(-1);
    static std::uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    // The slot that holds key (of the given hash), or the empty one where it would go.
    size_t SlotOf(std::string_view key, std::uint64_t hash) const;
    // The entry of key; None when the run has not written the name.
    size_t Find(std::string_view key) const;
    // Records the change of the file at key; at: its entry, from Find.
    void Record(size_t at, const std::string &key, const std::string &relative, Change change);
    // Whether the file of the entry's name still holds the bytes it had
    // before the run: the run has not written it (None), or wrote the same
    // bytes. A name written with other bytes holds no old bytes any more.
    bool HoldsOldBytes(size_t at) const { return at == None || Entries[at].Kind == Change::Same; }
    // Whether a file of name may have been in folder before the run: false
    // only when the folder's names were read and it was not among them.
    bool MayHaveBeen(const HeldFolder &folder, const std::string &name) const;
    struct KnownFolder {
        std::string Relative;
        const HeldFolder *Held;
        bool Listed; // Before holds its names
        NameSet Before;
    };
    std::vector<KnownFolder> Folders; // in the order told
    // Each folder's place in Folders; a run holds one folder per relative name.
    std::unordered_map<const HeldFolder *, size_t> FolderAt;

    // The dry run's file in progress.
    bool DryOpen = false;
    int OldFd = -1;            // its old file, or -1
    std::uint64_t OldSize = 0; // that file's size
    std::uint64_t Offset = 0;  // bytes of the new file so far
    bool Agrees = true;        // the bytes so far are the old file's
    std::string DryKey, DryRelative;
    std::string Pending;         // bytes before the first BeginDry
    bool PendingTooLong = false; // more than kept: compared by size only
};

} // namespace segmora
