#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include <QObject>
#include "ui/LineList.h"

namespace segmora {

// The ascending order of a log's entries: whole lines, ignoring case, in the
// user's locale; equal entries in the order they came. Made on a thread of
// its own, so that the viewer of a run of a million programs answers while
// it sorts.
class EntrySorter : public QObject {
    Q_OBJECT
public:
    using Order = std::vector<qsizetype>;

    explicit EntrySorter(QObject *parent = nullptr) : QObject(parent) {}
    // Cancels the sorts in flight and waits for their threads.
    ~EntrySorter() override;
    EntrySorter(const EntrySorter &) = delete;
    EntrySorter &operator=(const EntrySorter &) = delete;

    // Begins sorting entries[first] .. entries[first + count - 1] (the list
    // is shared, not copied). A sort still in flight is cancelled: its
    // result is never delivered.
    void start(const LineList &entries, qsizetype first, qsizetype count);
    // Cancels the sort in flight: no order until the next start.
    void cancel();
    // The order of the last sort begun, once it is made (null until then):
    // entry k of the sorted list is entries[first + (*order)[k]].
    std::shared_ptr<const Order> order() const { return result; }

    // The same order, made on the calling thread; empty when cancelled was
    // set meanwhile. A collator of its own: a QCollator is not to be shared
    // between threads.
    static Order sorted(const LineList &entries, qsizetype first, qsizetype count,
                        const std::atomic<bool> *cancelled = nullptr);

signals:
    // The order of the last sort begun is made.
    void finished();

private:
    struct Job {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        std::thread thread;
    };
    // Joins the threads that have ended.
    void reapEnded();

    std::list<std::shared_ptr<Job>> jobs; // the last one is the current sort
    std::shared_ptr<const Order> result;
};

} // namespace segmora
