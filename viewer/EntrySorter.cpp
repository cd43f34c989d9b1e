#include "viewer/EntrySorter.h"

#include <algorithm>
#include <utility>

#include <QCollator>
#include <QMetaObject>

namespace segmora {

EntrySorter::~EntrySorter() {
    for (const std::shared_ptr<Job> &job : jobs)
        job->cancelled = true;
    for (const std::shared_ptr<Job> &job : jobs)
        if (job->thread.joinable())
            job->thread.join();
}

void EntrySorter::reapEnded() {
    for (auto it = jobs.begin(); it != jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void EntrySorter::cancel() {
    reapEnded();
    for (const std::shared_ptr<Job> &job : jobs)
        job->cancelled = true;
    result.reset();
}

void EntrySorter::start(const LineList &entries, qsizetype first, qsizetype count) {
    cancel();
    auto job = std::make_shared<Job>();
    jobs.push_back(job);
    // The thread holds the list (shared) and its job; the result comes back
    // through the event loop, where only the current job's is taken.
    job->thread = std::thread([this, job, entries, first, count] {
        auto order = std::make_shared<const Order>(sorted(entries, first, count, &job->cancelled));
        if (!job->cancelled) {
            QMetaObject::invokeMethod(
                this,
                [this, job, order] {
                    if (jobs.empty() || jobs.back() != job || job->cancelled)
                        return;
                    result = order;
                    emit finished();
                },
                Qt::QueuedConnection);
        }
        job->done = true;
    });
}

namespace {

// Entries are sorted in runs of this many, merged at the end: a run's sort
// keys are all held at once (about a hundred bytes each), a million
// entries' keys would take more memory than the rest of the window.
constexpr qsizetype RunLength = 1 << 16;

} // namespace

EntrySorter::Order EntrySorter::sorted(const LineList &entries, qsizetype first, qsizetype count,
                                       const std::atomic<bool> *cancelled) {
    // One collator for the whole list (made afresh each time, so it follows
    // the user's locale as it is now); a stable sort keeps equal entries in
    // the order they came in, as a list kept sorted while filled would.
    // Each entry's sort key is made once per run: comparing keys is far
    // cheaper than comparing the texts through the collator again and
    // again. Keys ignore case only on some platforms, so they are made from
    // the entries in lower case.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto keyOf = [&](qsizetype i) { return collator.sortKey(entries.at(first + i).toLower()); };
    Order order;
    order.reserve(static_cast<size_t>(count));
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(static_cast<size_t>(std::min(count, RunLength)));
    for (qsizetype runStart = 0; runStart < count; runStart += RunLength) {
        keys.clear();
        for (qsizetype i = runStart; i < std::min(count, runStart + RunLength); ++i) {
            if (cancelled && (i & 4095) == 0 && *cancelled)
                return {};
            keys.emplace_back(keyOf(i), i);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        for (const auto &key : keys)
            order.push_back(key.second);
    }
    keys = {};
    if (count <= RunLength)
        return order;

    // The runs merged: the least key of the runs' heads goes next, of equal
    // keys the earlier run's (its entries came first), which keeps the
    // whole sort stable. A head's key is made again when it comes up.
    struct Head {
        QCollatorSortKey key;
        size_t next, end; // in order
        size_t run;
    };
    const auto after = [](const Head &a, const Head &b) {
        const int c = a.key.compare(b.key);
        return c > 0 || (c == 0 && a.run > b.run);
    };
    std::vector<Head> heads;
    for (size_t start = 0; start < order.size(); start += size_t{RunLength}) {
        const size_t end = std::min(order.size(), start + size_t{RunLength});
        heads.push_back({keyOf(order[start]), start, end, heads.size()});
    }
    std::make_heap(heads.begin(), heads.end(), after);
    Order merged;
    merged.reserve(order.size());
    while (!heads.empty()) {
        if (cancelled && (merged.size() & 4095) == 0 && *cancelled)
            return {};
        std::pop_heap(heads.begin(), heads.end(), after);
        Head &head = heads.back();
        merged.push_back(order[head.next]);
        if (++head.next < head.end) {
            head.key = keyOf(order[head.next]);
            std::push_heap(heads.begin(), heads.end(), after);
        } else {
            heads.pop_back();
        }
    }
    return merged;
}

} // namespace segmora
