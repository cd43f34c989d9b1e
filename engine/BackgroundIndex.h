#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace segmora {

class InputText;

// Counts and indexes a text opened to be read once (OpenWhole) on a thread
// of its own while the division reads the text: a window can show the whole
// text, and its line count as the progress maximum, soon after a run starts,
// and the run need not wait for a counting pass first. Destroying the
// builder stops its thread.
class BackgroundIndex {
public:
    explicit BackgroundIndex(const InputText &text);
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex &) = delete;
    BackgroundIndex &operator=(const BackgroundIndex &) = delete;

    bool Ready() const { return Done.load(std::memory_order_acquire); }
    // Waits for the index and gives it to text, the text it was started on,
    // which then reads as a text loaded by LoadWhole. Throws what ended the
    // thread (MemoryError).
    void MoveInto(InputText &text);

private:
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
    const std::unique_ptr<InputText> Result; // the index as it is made
    std::exception_ptr Failure;
    std::thread Worker;
};

} // namespace segmora
