#pragma once
// Which files of one `qorvinel convert` run may be converted at the same
// time. Worked on one after another, a file written by the run and read by
// a later file of it (or the other way round) gives the later file the
// earlier one's result to read; worked on at once it could give either.
// The plan keeps those pairs in their order, so the result does not depend
// on how many files are converted at once.
#include <QStringList>

#include <vector>

namespace qorv {

struct 转换计划 {
    // Not converted: an earlier file has the same destination, and would
    // be replaced by this one.
    std::vector<bool> 同名;
    // For each file, the earlier files that must be finished before it
    // starts.
    std::vector<std::vector<qsizetype>> 等待;
};

// sources[i] is converted to destinations[i].
转换计划 安排转换(const QStringList &sources, const QStringList &destinations);

} // namespace qorv
