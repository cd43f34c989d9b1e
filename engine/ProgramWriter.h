#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/uio.h>
#include <thread>
#include <utility>
#include <vector>

#include "engine/FileError.h"
#include "engine/SafeFile.h"

namespace segmora {

// Bytes on their way into an output file: pieces, some of them views into
// bytes held elsewhere, some into the batch's own copies, which never move
// while pieces point into them.
struct WriteBatch {
    std::vector<iovec> Pieces;
    std::unique_ptr<char[]> Copies;
    size_t CopiesCapacity = 0;
    size_t CopiesUsed = 0;
    size_t Bytes = 0; // of all pieces
};

// The output files of a run, written, named and closed on a thread of its
// own, in the order they are handed over, while the thread that hands them
// over reads and scans the input. (A file may also come written already, to
// be named and closed only: ProgramWriter does that while the writer is
// Busy.) Each hand-over is numbered (Handed);
// WaitFor tells when the bytes of those up to a number are written, so that
// the views among them may change.
//
// A failure (a FileError from a write, from naming or closing a file) ends
// the work: the failing file, every file after it and every file handed over
// later are discarded, never named; the files named before stay. The next
// hand-over, or Finish, throws that FileError on the handing thread.
//
// What is queued is bounded, in hand-overs (so in files held open) and in
// bytes copied: a hand-over beyond that waits for the thread.
class FileWriter {
public:
    FileWriter();
    // Whether a writer is worth its thread: only with more than one
    // processor to run on can it write while the scan goes on; on one, it
    // would only add the switches between the threads.
    static bool Overlaps();
    // Finishes what was handed over (its failure passed over: a run that
    // ends meanwhile reports its own) and stops the thread.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Appends the batch's pieces to file, which must stay until its Commit
    // has been handed over and the writer has come to it.
    void Append(OutputFile &file, std::unique_ptr<WriteBatch> batch);
    // Appends the last bytes (if any) to the file, gives it its name and
    // closes it, after the bytes handed over before.
    void Commit(std::unique_ptr<OutputFile> file, std::unique_ptr<WriteBatch> last = nullptr);
    // An empty batch, of those the thread has written (or a new one).
    std::unique_ptr<WriteBatch> TakeBatch();

    // The hand-overs so far.
    std::uint64_t Handed() const { return HandedCount; }
    // Whether the writer is behind: more than BusyAt hand-overs wait (by
    // default half of what the queue holds, twice what an idle writer is
    // woken for), so it gets them faster than it gets through them. For the
    // handing thread only.
    bool Busy() const { return HandedCount - DoneCount.load(std::memory_order_relaxed) > BusyAt; }
    size_t BusyAt;
    // Waits until the first count hand-overs are done (or dropped after a
    // failure): their views are read no more.
    void WaitFor(std::uint64_t count);
    // Waits until everything handed over is done: every file committed is
    // named. Throws the failure, if any.
    void Finish();
    // The failure, if there was one so far.
    std::optional<FileError> Failure();

private:
    struct Job {
        OutputFile *File = nullptr; // the file Batch goes to
        std::unique_ptr<WriteBatch> Batch;
        std::unique_ptr<OutputFile> Committed; // the file to name
    };
    void HandOver(Job job, size_t bytes);
    void Work();
    // With Lock held: waits until the first count hand-overs are done.
    void WaitLocked(std::unique_lock<std::mutex> &hold, std::uint64_t count);

    std::mutex Lock;
    std::condition_variable WorkCame;
    std::condition_variable WorkDone;
    std::deque<Job> Queue;
    std::vector<std::unique_ptr<WriteBatch>> Written; // for TakeBatch
    std::uint64_t HandedCount = 0;                    // written by the handing thread only
    std::atomic<std::uint64_t> DoneCount = 0;         // changed under Lock
    std::uint64_t WaitedFor = 0;     // under Lock: what the handing thread waits for (0: none)
    size_t QueuedCopies = 0;         // under Lock: copied bytes in the queue
    size_t QueuedBytes = 0;          // under Lock: bytes in the queue
    bool WorkerIdle = false;         // under Lock
    bool Stopping = false;           // under Lock
    std::optional<FileError> Failed; // under Lock
    std::thread Worker;
};

// The bytes of one program on their way into its output file. A line that
// goes out as it stands in the input (no leading blanks, a CR LF after it)
// is passed as a view into the input's buffer, and consecutive such lines
// become one piece; other bytes are copied. Everything is written together,
// with one writev, when Flush is called: before the input's buffer changes,
// at the end of the program, and whenever the pieces pile up. So a program
// costs no memory of its own, however long it is.
//
// With a FileWriter, Flush hands the pieces over to it instead, and the
// views must stay valid until the writer is done with them (FileWriter::
// WaitFor the hand-overs made so far).
class ProgramWriter {
public:
    // Writes into file at each Flush.
    explicit ProgramWriter(OutputFile &file);
    // Hands the bytes of file over to behind; Commit hands the file itself
    // over and puts a new one (taking files from the same pool) in its place.
    // While *writeHere is set, the file is written and named here instead,
    // after everything handed over before (its failure comes at once).
    ProgramWriter(std::unique_ptr<OutputFile> &file, FileWriter &behind,
                  const bool *writeHere = nullptr);

    // In a dry run: where the bytes go instead of the file.
    std::function<void(std::string_view bytes)> DryRun;
    // The files written here while the writer was busy.
    size_t WrittenHere = 0;

    // Bytes that stay where they are until the next Flush.
    void AddView(const char *data, size_t length) {
        // Most often the next bytes of the run of lines before them.
        if (!Pieces.empty()) {
            iovec &last = Pieces.back();
            if (static_cast<const char *>(last.iov_base) + last.iov_len == data) {
                last.iov_len += length;
                return;
            }
        }
        AddPiece(data, length);
    }
    // Bytes copied now.
    void AddCopy(std::string_view bytes);
    // Writes what was added, or hands it over (FileError when that fails,
    // or when the writer failed before).
    void Flush();
    // The file complete: flushed and named, at once or by the writer (with
    // its last bytes, in one hand-over). While the writer is busy, a file
    // whose bytes all come at once is written here and handed over only to
    // be named: so the two threads share the work of many small files.
    void Commit();

private:
    void Add(const char *data, size_t length);
    void AddPiece(const char *data, size_t length);
    // Writes what was added into the file now, leaving nothing added.
    void WriteAddedHere();
    OutputFile &File() { return Owned ? **Owned : *Single; }
    // What was added, as a batch for the writer (which gives other storage
    // in its place), leaving nothing added.
    std::unique_ptr<WriteBatch> TakeAdded();

    OutputFile *Single = nullptr;                 // the file, written here
    std::unique_ptr<OutputFile> *Owned = nullptr; // the file, handed to Behind
    FileWriter *Behind = nullptr;
    const bool *WriteHere = nullptr;
    bool HandedBytes = false; // some bytes of the file went to Behind already
    std::vector<iovec> Pieces;
    std::unique_ptr<char[]> Copies; // never moves while pieces point into it
    size_t CopiesCapacity = 0;
    size_t CopiesUsed = 0;
};

} // namespace segmora
