#include "engine/ProgramWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sched.h>
#include <string>

#include "engine/HelperThread.h"

namespace segmora {
namespace {

constexpr size_t CopiesSize = 256 * 1024;
constexpr size_t MostPieces = IOV_MAX;

// The copies start small and grow, up to CopiesSize, only right after a
// flush, when no piece points into them: a small program costs no large
// buffer.
constexpr size_t FirstCopiesSize = 4096;

// What the writer's queue may hold: hand-overs (each a batch of bytes or a
// file to name, so at most this many files held open besides the pool's),
// and bytes copied (views cost nothing: they stay in the input's buffers,
// which wait for the writer before they are filled again). A hand-over
// beyond either waits until half of the queue is done.
constexpr size_t MostQueued = 64;
constexpr size_t MostQueuedCopies = size_t{4} << 20;
// An idle writer is woken only once this much waits (or when the handing
// thread waits for it): a wake-up costs about as much as a small file.
constexpr size_t WakeAtJobs = 16;
constexpr size_t WakeAtBytes = 256 * 1024;

std::unique_ptr<WriteBatch> NewBatch() {
    auto batch = std::make_unique<WriteBatch>();
    batch->Copies = std::make_unique_for_overwrite<char[]>(FirstCopiesSize);
    batch->CopiesCapacity = FirstCopiesSize;
    return batch;
}

} // namespace

FileWriter::FileWriter() : BusyAt(MostQueued / 2), Worker([this] { Work(); }) {
}

bool FileWriter::Overlaps() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return ::sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) > 1;
}

FileWriter::~FileWriter() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    WorkCame.notify_one();
    Worker.join();
}

void FileWriter::Work() {
    ActAsHelperThread();
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        while (Queue.empty() && !Stopping) {
            WorkerIdle = true;
            WorkCame.wait(hold);
        }
        WorkerIdle = false;
        if (Queue.empty())
            return; // stopping, and everything done
        Job job = std::move(Queue.front());
        Queue.pop_front();
        const bool failedBefore = Failed.has_value();
        hold.unlock();

        std::optional<FileError> failure;
        if (!failedBefore) {
            try {
                if (job.Batch && !job.Batch->Pieces.empty())
                    job.File->Append(job.Batch->Pieces.data(),
                                     static_cast<int>(job.Batch->Pieces.size()));
                if (job.Committed)
                    job.Committed->Commit();
            } catch (const FileError &error) {
                failure = error; // the file is discarded already
            }
        }
        job.Committed.reset(); // a file not named (after a failure) is discarded
        size_t copies = 0, bytes = 0;
        if (job.Batch) {
            copies = job.Batch->CopiesUsed;
            bytes = job.Batch->Bytes;
            job.Batch->Pieces.clear();
            job.Batch->CopiesUsed = 0;
            job.Batch->Bytes = 0;
        }

        hold.lock();
        if (failure && !Failed)
            Failed = std::move(failure);
        if (job.Batch)
            Written.push_back(std::move(job.Batch));
        QueuedCopies -= copies;
        QueuedBytes -= bytes;
        ++DoneCount;
        if (WaitedFor != 0 && DoneCount >= WaitedFor)
            WorkDone.notify_one();
    }
}

void FileWriter::WaitLocked(std::unique_lock<std::mutex> &hold, std::uint64_t count) {
    if (DoneCount >= count)
        return;
    WaitedFor = count;
    if (WorkerIdle)
        WorkCame.notify_one();
    WorkDone.wait(hold, [&] { return DoneCount >= count; });
    WaitedFor = 0;
}

void FileWriter::HandOver(Job job, size_t bytes) {
    const size_t copies = job.Batch ? job.Batch->CopiesUsed : 0;
    std::unique_lock<std::mutex> hold(Lock);
    if (Failed)
        throw *Failed; // the job goes: a file in it is discarded
    Queue.push_back(std::move(job));
    ++HandedCount;
    QueuedCopies += copies;
    QueuedBytes += bytes;
    if (Queue.size() >= MostQueued || QueuedCopies >= MostQueuedCopies)
        WaitLocked(hold, DoneCount + (Queue.size() + 1) / 2);
    else if (WorkerIdle && (Queue.size() >= WakeAtJobs || QueuedBytes >= WakeAtBytes))
        WorkCame.notify_one();
}

void FileWriter::Append(OutputFile &file, std::unique_ptr<WriteBatch> batch) {
    const size_t bytes = batch->Bytes;
    HandOver(Job{&file, std::move(batch), nullptr}, bytes);
}

void FileWriter::Commit(std::unique_ptr<OutputFile> file, std::unique_ptr<WriteBatch> last) {
    const size_t bytes = last ? last->Bytes : 0;
    OutputFile *to = file.get();
    HandOver(Job{to, std::move(last), std::move(file)}, bytes);
}

std::unique_ptr<WriteBatch> FileWriter::TakeBatch() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (!Written.empty()) {
            std::unique_ptr<WriteBatch> batch = std::move(Written.back());
            Written.pop_back();
            return batch;
        }
    }
    return NewBatch();
}

void FileWriter::WaitFor(std::uint64_t count) {
    std::unique_lock<std::mutex> hold(Lock);
    WaitLocked(hold, count);
}

void FileWriter::Finish() {
    std::unique_lock<std::mutex> hold(Lock);
    WaitLocked(hold, HandedCount);
    if (Failed)
        throw *Failed;
}

std::optional<FileError> FileWriter::Failure() {
    std::lock_guard<std::mutex> hold(Lock);
    return Failed;
}

ProgramWriter::ProgramWriter(OutputFile &file)
    : Single(&file), Copies(std::make_unique_for_overwrite<char[]>(FirstCopiesSize)),
      CopiesCapacity(FirstCopiesSize) {
}

ProgramWriter::ProgramWriter(std::unique_ptr<OutputFile> &file, FileWriter &behind,
                             const bool *writeHere)
    : Owned(&file), Behind(&behind), WriteHere(writeHere),
      Copies(std::make_unique_for_overwrite<char[]>(FirstCopiesSize)),
      CopiesCapacity(FirstCopiesSize) {
}

void ProgramWriter::Add(const char *data, size_t length) {
    if (length == 0)
        return;
    if (!Pieces.empty()) {
        iovec &last = Pieces.back();
        if (static_cast<const char *>(last.iov_base) + last.iov_len == data) {
            last.iov_len += length; // the next bytes of the same run
            return;
        }
    }
    Pieces.push_back({const_cast<char *>(data), length});
}

void ProgramWriter::AddPiece(const char *data, size_t length) {
    if (Pieces.size() == MostPieces)
        Flush();
    Add(data, length);
}

void ProgramWriter::AddCopy(std::string_view bytes) {
    // Room for one more piece and for the bytes, before they are copied (a
    // flush empties the copies).
    if (Pieces.size() == MostPieces || bytes.size() > CopiesCapacity - CopiesUsed) {
        Flush();
        if (bytes.size() > CopiesSize) {
            // One long line: written at once (handed over, it waits until
            // the writer has it, as the bytes are not the batch's own).
            Add(bytes.data(), bytes.size());
            Flush();
            if (Behind)
                Behind->WaitFor(Behind->Handed());
            return;
        }
        if (CopiesCapacity < CopiesSize) {
            CopiesCapacity = std::min(CopiesSize, std::max(CopiesCapacity * 4, bytes.size()));
            Copies = std::make_unique_for_overwrite<char[]>(CopiesCapacity);
        }
    }
    char *at = Copies.get() + CopiesUsed;
    std::memcpy(at, bytes.data(), bytes.size());
    CopiesUsed += bytes.size();
    Add(at, bytes.size());
}

std::unique_ptr<WriteBatch> ProgramWriter::TakeAdded() {
    std::unique_ptr<WriteBatch> batch = Behind->TakeBatch();
    std::swap(batch->Pieces, Pieces);
    std::swap(batch->Copies, Copies);
    std::swap(batch->CopiesCapacity, CopiesCapacity);
    batch->CopiesUsed = std::exchange(CopiesUsed, 0);
    batch->Bytes = 0;
    for (const iovec &piece : batch->Pieces)
        batch->Bytes += piece.iov_len;
    Pieces.clear();
    return batch;
}

void ProgramWriter::WriteAddedHere() {
    File().Append(Pieces.data(), static_cast<int>(Pieces.size()));
    Pieces.clear();
    CopiesUsed = 0;
}

void ProgramWriter::Flush() {
    if (Pieces.empty())
        return;
    if (DryRun) {
        std::string bytes;
        for (const iovec &piece : Pieces)
            bytes.append(static_cast<const char *>(piece.iov_base), piece.iov_len);
        DryRun(bytes);
        Pieces.clear();
        CopiesUsed = 0;
    } else if (Behind && !(WriteHere && *WriteHere)) {
        Behind->Append(File(), TakeAdded());
        HandedBytes = true;
    } else {
        WriteAddedHere();
    }
}

void ProgramWriter::Commit() {
    if (!Behind || (WriteHere && *WriteHere)) {
        Flush();
        if (Behind)
            Behind->Finish(); // named after the files handed over before
        File().Commit();
        return;
    }
    auto next = std::make_unique<OutputFile>();
    next->UsePool((*Owned)->PoolInUse());
    std::unique_ptr<WriteBatch> last;
    if (!Pieces.empty()) {
        if (!HandedBytes && Behind->Busy()) {
            WriteAddedHere();
            ++WrittenHere;
        } else {
            last = TakeAdded();
        }
    }
    HandedBytes = false;
    Behind->Commit(std::exchange(*Owned, std::move(next)), std::move(last));
}

} // namespace segmora
