#include "convert/ordered_jobs.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qorv::convert {

namespace {

// What the workers and the reporting thread share, under one lock: which
// index is the next to take, and which have finished.
class Progress {
public:
    explicit Progress(const OrderedJobs &jobs) : jobs_(jobs), finished_(size_t(jobs.count), false) {}

    // The next index to work on, once every index it comes after has
    // finished; -1 when all are taken. Indices are taken in order and an
    // index only waits for earlier ones, so the earliest unfinished index
    // never waits and the wait always ends.
    qsizetype take()
    {
        std::unique_lock lock(mutex_);
        if (next_ >= jobs_.count)
            return -1;
        const qsizetype i = next_++;
        if (!jobs_.after.empty()) {
            const std::vector<qsizetype> &earlier = jobs_.after[size_t(i)];
            changed_.wait(lock, [&] {
                return std::all_of(earlier.begin(), earlier.end(), [&](qsizetype e) { return finished_[size_t(e)]; });
            });
        }
        return i;
    }

    void finish(qsizetype i)
    {
        {
            const std::lock_guard lock(mutex_);
            finished_[size_t(i)] = true;
        }
        changed_.notify_all();
    }

    void waitFor(qsizetype i)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bool(finished_[size_t(i)]); });
    }

private:
    const OrderedJobs &jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    qsizetype next_ = 0;
    std::vector<bool> finished_;
};

} // namespace

qsizetype workerThreads(const OrderedJobs &jobs)
{
    // One at a time needs no thread of its own: the calling thread works
    // between its reports, as it does when no thread can be had.
    const qsizetype atOnce = std::min<qsizetype>(std::max(jobs.threads, 1), jobs.count);
    return atOnce > 1 ? atOnce : 0;
}

void runInOrder(const OrderedJobs &jobs, const std::function<void(qsizetype)> &work,
                const std::function<void(qsizetype)> &before, const std::function<void(qsizetype)> &done)
{
    Progress progress(jobs);
    // Qt's threads rather than the standard library's: the work opens files
    // through Qt (QFile, QSaveFile), whose objects on a thread Qt did not
    // start make Qt adopt that thread, and on Windows the adopted thread's
    // end is watched from yet another thread, which was seen to crash when
    // the process ended soon after.
    std::vector<std::unique_ptr<QThread>> workers;
    const qsizetype wanted = workerThreads(jobs);
    for (qsizetype t = 0; t < wanted; ++t) {
        std::unique_ptr<QThread> worker(QThread::create([&] {
            for (qsizetype i; (i = progress.take()) >= 0;) {
                work(i);
                progress.finish(i);
            }
        }));
        worker->start();
        // A thread that could not be started: those started take every index.
        if (!worker->isRunning() && !worker->isFinished())
            break;
        workers.push_back(std::move(worker));
    }
    for (qsizetype i = 0; i < jobs.count; ++i) {
        before(i);
        if (workers.empty())
            work(i);
        else
            progress.waitFor(i);
        done(i);
    }
    for (const std::unique_ptr<QThread> &worker : workers)
        worker->wait();
}

} // namespace qorv::convert
