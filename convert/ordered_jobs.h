#pragma once
// Several files worked on at once and reported as if one after another:
// the work of each index runs on one of a few threads, while the calling
// thread hears about the indices strictly in order, whatever order they
// finish in, so what a person or a script reads does not change with the
// number of threads.
#include <QtGlobal>

#include <functional>
#include <vector>

namespace qorv::convert {

struct OrderedJobs {
    qsizetype count = 0;
    int threads = 1; // at most this many work() calls at a time
    // after[i]: earlier indices whose work must be finished before work(i)
    // starts (a file that an earlier one writes, or one that writes a file
    // an earlier one reads). Empty, or one list per index.
    std::vector<std::vector<qsizetype>> after;
};

// How many worker threads runInOrder() starts for `jobs`: none for one
// work() at a time, which runs on the calling thread.
qsizetype workerThreads(const OrderedJobs &jobs);

// Indices are taken in order. work(i) runs on a worker thread and must not
// throw; before(i) and then done(i) run on the calling thread, in index
// order: before(i) as soon as i is the next to report, done(i) once its
// work has finished. Whatever work(i) stored for done(i) is visible to it.
// Without threads to be had, everything runs on the calling thread.
void runInOrder(const OrderedJobs &jobs, const std::function<void(qsizetype)> &work,
                const std::function<void(qsizetype)> &before, const std::function<void(qsizetype)> &done);

} // namespace qorv::convert
