/*
 * Builds the index on a worker thread into a private InputText, and hands it over in MoveInto
 * after a join. A stop request unwinds Index by throwing from its piece callback; any other
 * exception is kept for MoveInto to rethrow.
 */
#include "engine/BackgroundIndex.h"

#include <cstdint>

#include "engine/InputText.h"

namespace segmora {

namespace {
// Thrown from the indexing thread's piece callback to stop it.
struct IndexStopped {};
} // namespace

BackgroundIndex::BackgroundIndex(const InputText &text) : Result(std::make_unique<InputText>()) {
    // The file and length are copied here so that the thread never reads text itself.
    std::shared_ptr<RegularFile> file = text.File;
    const std::uint64_t size = text.Length;
    Worker = std::thread([this, file = std::move(file), size]() mutable {
        try {
            if (file)
                Result->Index(std::move(file), size, [this] {
                    // Relaxed order is enough: the flag only asks the thread to stop, and the join
                    // orders everything else.
                    if (Stop.load(std::memory_order_relaxed))
                        throw IndexStopped{};
                });
        } catch (const IndexStopped &) {
            Result->Clear();
        } catch (...) {
            Result->Clear();
            Failure = std::current_exception();
        }
        // Release pairs with the acquire in Ready, so a caller that sees true also sees Result and
        // Failure as the thread left them.
        Done.store(true, std::memory_order_release);
    });
}

BackgroundIndex::~BackgroundIndex() {
    Stop = true;
    if (Worker.joinable())
        Worker.join();
}

void BackgroundIndex::MoveInto(InputText &text) {
    if (Worker.joinable())
        Worker.join();
    if (Failure)
        std::rethrow_exception(Failure);
    if (!Result->File)
        return; // stopped, or the file could not be read again: left as it is
    text.Length = Result->Length;
    text.Marks = std::move(Result->Marks);
    text.Count = Result->Count;
    text.Counted = true;
    text.LoneCr = Result->LoneCr;
    text.CutAt = Result->CutAt;
    text.NotRead = Result->NotRead;
    text.DecidedEncoding = Result->DecidedEncoding;
    text.EncodingDecided = Result->EncodingDecided;
    text.BomFirst = Result->BomFirst;
}

} // namespace segmora
