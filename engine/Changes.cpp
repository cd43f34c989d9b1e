/*
 * Tracks whether each file the run writes is new, changed or the same as the file that was at its
 * name before the run, and reports that together with the files of the wanted extension that the
 * run left alone. Written compares a finished output file with the old one. A dry run streams its
 * bytes through BeginDry, AddDry and EndDry, and they are compared with the old file as they come.
 * Entries sit in one vector with their names packed into one string, found through a hash table
 * keyed by name. Folder must be told of a folder before its files are written, so that its listing
 * shows what was there before.
 */
#include "engine/Changes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Cp932.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

constexpr size_t Chunk = 64 * 1024;
// Bytes of a dry run's first file kept until its name is known.
constexpr size_t PendingKept = 1 << 20;

// The old file at name in folder, opened for reading when it is a regular
// file (never through a link), with its size; -1 when there is none.
int OpenOld(const HeldFolder &folder, const std::string &name, std::uint64_t &size) {
    if (!folder.Held())
        return -1;
    // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps the open of a FIFO from waiting;
    // fstat then turns both away as not regular.
    const int fd = ::openat(folder.Descriptor(), folder.At(name).c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// Reads length bytes at offset; false when fewer are there.
bool ReadAt(int fd, char *into, size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file, so a file shorter than expected reads as false.
        if (got <= 0)
            return false;
        into += got;
        length -= static_cast<size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Whether two files of size bytes hold the same bytes.
bool SameBytes(int a, int b, std::uint64_t size) {
    const auto left = std::make_unique_for_overwrite<char[]>(Chunk);
    const auto right = std::make_unique_for_overwrite<char[]>(Chunk);
    // Files of size 0 are the same without a read; a read that fails, as when a file shrank,
    // counts as different.
    for (std::uint64_t at = 0; at < size; at += Chunk) {
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(Chunk, size - at));
        if (!ReadAt(a, left.get(), n, at) || !ReadAt(b, right.get(), n, at) ||
            std::memcmp(left.get(), right.get(), n) != 0)
            return false;
    }
    return true;
}

// Only ASCII letters are folded; CP932 and UTF-8 bytes pass unchanged.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

ChangeTracker::~ChangeTracker() {
    if (OldFd >= 0)
        ::close(OldFd);
}

size_t ChangeTracker::SlotOf(std::string_view key, std::uint64_t hash) const {
    return Slots.Find(hash, [&](size_t at) { return KeyOf(Entries[at]) == key; });
}

size_t ChangeTracker::Find(std::string_view key) const {
    // An empty table has no slots to probe.
    if (Slots.Empty())
        return None;
    const std::uint64_t slot = Slots[SlotOf(key, HashOf(key))];
    // A slot value of 0 marks an empty slot; any other value holds the entry's place.
    return slot == 0 ? None : HashSlots::PlaceOf(slot);
}

void ChangeTracker::Record(size_t at, const std::string &key, const std::string &relative,
                           Change change) {
    if (at != None) {
        Entry &entry = Entries[at];
        // The name is shown as last written; written again under the same
        // name, as it mostly is, it is kept once.
        if (RelativeOf(entry) != relative)
            Keep(entry, key, relative);
        entry.Kind = change;
        return;
    }
    // Keeps the table at most half full. For example, with 8 slots and 4 entries, (4 + 1) * 2 = 10
    // > 8, so the fifth entry grows it first.
    if ((Entries.size() + 1) * 2 > Slots.Size())
        Slots.Grow(10, [this](size_t entry) { return HashOf(KeyOf(Entries[entry])); });
    const std::uint64_t hash = HashOf(key);
    // The slot is sought after growing, so it lies in the table in use.
    Slots.Fill(SlotOf(key, hash), hash, Entries.size());
    Entry &added = Entries.emplace_back();
    added.Kind = change;
    Keep(added, key, relative);
}

void ChangeTracker::Keep(Entry &entry, std::string_view key, std::string_view relative) {
    // Names is only appended to: the shown name at At, then the key right after it when it differs
    // (case folding). A renamed entry leaves its old bytes behind.
    entry.At = Names.size();
    entry.RelativeSize = static_cast<std::uint32_t>(relative.size());
    entry.KeyApart = key != relative;
    entry.KeySize = entry.KeyApart ? static_cast<std::uint32_t>(key.size()) : 0;
    Names += relative;
    if (entry.KeyApart)
        Names += key;
}

bool ChangeTracker::ReadsWritten(const HeldFolder &folder, const std::string &name,
                                 const std::string &key) const {
    // An unlisted or unknown folder counts as possibly holding the name.
    return HoldsOldBytes(Find(key)) && MayHaveBeen(folder, name);
}

void ChangeTracker::Written(const HeldFolder &folder, const std::string &name,
                            const std::string &key, const std::string &relative,
                            const OutputFile &file) {
    const size_t at = Find(key);
    // The name holds a file this run wrote with other bytes: it stays as
    // the earlier program left it.
    if (!HoldsOldBytes(at)) {
        // The entry keeps its earlier kind; only its shown name may change.
        Record(at, key, relative, Entries[at].Kind);
        return;
    }
    std::uint64_t oldSize = 0;
    // A name missing from the folder's listing before the run is new without opening anything.
    const int old = MayHaveBeen(folder, name) ? OpenOld(folder, name, oldSize) : -1;
    if (old < 0) {
        Record(at, key, relative, Change::New);
        return;
    }
    Change change = Change::Changed;
    // Differing sizes mean Changed without reading; a written file that cannot be reopened stays
    // Changed too.
    if (file.Size() >= 0 && static_cast<std::uint64_t>(file.Size()) == oldSize) {
        const int written = file.OpenForReading();
        if (written >= 0) {
            if (SameBytes(old, written, oldSize))
                change = Change::Same;
            ::close(written);
        }
    }
    ::close(old);
    Record(at, key, relative, change);
}

void ChangeTracker::BeginDry(const HeldFolder *folder, const std::string &name,
                             const std::string &key, const std::string &relative) {
    // Only one dry file is open at a time; starting the next one closes the last.
    if (DryOpen)
        EndDry();
    DryOpen = true;
    DryKey = key;
    DryRelative = relative;
    Offset = 0;
    Agrees = true;
    OldSize = 0;
    if (HoldsOldBytes(Find(key)))
        OldFd = folder && MayHaveBeen(*folder, name) ? OpenOld(*folder, name, OldSize) : -1;
    // The moved-from string is cleared, since its state after a move is unspecified. The bytes
    // that came before the name are then compared as if just written.
    const std::string pending = std::move(Pending);
    Pending.clear();
    AddDry(pending);
    // Bytes were dropped from Pending, so the comparison is incomplete and the file cannot count
    // as Same.
    if (PendingTooLong)
        Agrees = false;
    PendingTooLong = false;
}

void ChangeTracker::AddDry(std::string_view bytes) {
    if (!DryOpen) {
        // Up to 1 MiB is kept before the first file is named. A piece that does not fit is dropped
        // and marks the overflow.
        if (Pending.size() + bytes.size() <= PendingKept)
            Pending += bytes;
        else
            PendingTooLong = true;
        return;
    }
    if (Agrees && OldFd >= 0) {
        // Bytes past the old file's end settle it as different without a read.
        if (Offset + bytes.size() > OldSize) {
            Agrees = false;
        } else {
            const auto old = std::make_unique_for_overwrite<char[]>(Chunk);
            for (size_t done = 0; Agrees && done < bytes.size(); done += Chunk) {
                const size_t n = std::min(Chunk, bytes.size() - done);
                Agrees = ReadAt(OldFd, old.get(), n, Offset + done) &&
                         std::memcmp(old.get(), bytes.data() + done, n) == 0;
            }
        }
    }
    // Offset advances even after a mismatch, as EndDry compares it with the old size.
    Offset += bytes.size();
}

void ChangeTracker::EndDry() {
    if (!DryOpen)
        return;
    DryOpen = false;
    const size_t at = Find(DryKey);
    Change change = Change::New;
    if (!HoldsOldBytes(at))
        change = Entries[at].Kind;
    else if (OldFd >= 0)
        change = Agrees && Offset == OldSize ? Change::Same : Change::Changed;
    if (OldFd >= 0)
        ::close(OldFd);
    OldFd = -1;
    Record(at, DryKey, DryRelative, change);
}

void ChangeTracker::Folder(const std::string &relative, const HeldFolder &folder, bool exactNames) {
    // Told before every file: a folder known already costs a look only.
    if (FolderAt.contains(&folder))
        return;
    FolderAt.emplace(&folder, Folders.size());
    KnownFolder &added = Folders.emplace_back();
    added.Relative = relative;
    added.Held = &folder;
    // A listing is taken only for exact names in a folder that is held; otherwise MayHaveBeen
    // always answers true.
    added.Listed = exactNames && folder.Held();
    if (added.Listed) {
        added.Before.Clear(false);
        for (const std::string &name : NamesIn(folder))
            added.Before.Add(name);
    }
}

bool ChangeTracker::MayHaveBeen(const HeldFolder &folder, const std::string &name) const {
    const auto known = FolderAt.find(&folder);
    if (known == FolderAt.end())
        return true;
    const KnownFolder &at = Folders[known->second];
    return !at.Listed || at.Before.Contains(name);
}

TextLines ChangeTracker::Lines(TextEncoding encoding, std::string_view extension,
                                              bool caseFolding) const {
    // Names are kept in UTF-8 and converted to CP932 for any other log encoding.
    const auto inEncoding = [encoding](std::string_view utf8) {
        return encoding == TextEncoding::Utf8 ? std::string(utf8) : ToCp932(utf8);
    };
    TextLines lines;
    lines.reserve(Entries.size() + 2);
    lines.push_back(FixedText(texts::ChangesHeader, encoding));
    // Entries are grouped New, Changed, Same, each group in the order its names were first
    // recorded.
    for (const Change kind : {Change::New, Change::Changed, Change::Same}) {
        const std::string word = FixedText(kind == Change::New       ? texts::ChangeNew
                                           : kind == Change::Changed ? texts::ChangeChanged
                                                                     : texts::ChangeSame,
                                           encoding);
        for (const Entry &entry : Entries)
            if (entry.Kind == kind)
                lines.push_back(word + inEncoding(RelativeOf(entry)));
    }
    lines.push_back(FixedText(texts::NotWrittenHeader, encoding));
    const std::string wantedExtension = Lower(extension);
    for (const KnownFolder &known : Folders) {
        const std::string &relative = known.Relative;
        const HeldFolder *folder = known.Held;
        std::vector<std::string> names;
        const auto notWritten = [&](std::string_view leaf) {
            // Hidden names and the run's own three logs are never listed.
            if (leaf.empty() || leaf.front() == '.' || leaf == texts::ListLogName ||
                leaf == texts::CallsLogName || leaf == texts::ChangesLogName)
                return;
            // The extension includes its dot and is compared without case: "O1000.NC" gives ".NC",
            // which matches ".nc". A name without a dot matches only an empty extension.
            const size_t dot = leaf.rfind('.');
            const std::string_view nameExtension =
                dot == std::string_view::npos ? std::string_view() : leaf.substr(dot);
            if (Lower(nameExtension) != wantedExtension)
                return;
            const std::string name(leaf);
            const std::string shown = relative.empty() ? name : relative + "/" + name;
            // The lookup key is the shown path, lowercased when names fold case, as the run's keys
            // are.
            if (Find(caseFolding ? Lower(shown) : shown) != None)
                return;
            struct stat st {};
            // Links are not followed, so only regular files themselves are listed.
            if (::fstatat(folder->Descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                names.push_back(shown);
        };
        // A file the run did not write was there before it: where the
        // folder's names were read then, only those are looked at, and the
        // files the run made cost nothing here. Elsewhere the folder is read
        // now.
        if (known.Listed)
            known.Before.ForEach(notWritten);
        else
            for (const std::string &name : NamesIn(*folder))
                notWritten(name);
        // Each folder's names are sorted by byte order; folders stay in the order they were told.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
            lines.push_back(inEncoding(name));
    }
    return lines;
}

} // namespace segmora
