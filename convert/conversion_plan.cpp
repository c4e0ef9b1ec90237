/*
 * Plans the run in one pass in source order, comparing each file's identities with those of
 * earlier files only, so waits point backwards and cannot form a cycle.
 */
#include "convert/conversion_plan.h"

#include "platform/file_identity.h"

#include <QHash>

#include <algorithm>

namespace qorv {

转换计划 安排转换(const QStringList &sources, const QStringList &destinations)
{
    const qsizetype n = sources.size();
    转换计划 plan{std::vector<bool>(size_t(n), false), std::vector<std::vector<qsizetype>>(size_t(n))};
    QHash<QString, qsizetype> writer;          // destination -> the file that writes it
    QHash<QString, QList<qsizetype>> readers; // source -> the files that read it
    for (qsizetype i = 0; i < n; ++i) {
        const QString source = platform::fileIdentity(sources[i]);
        const QString destination = platform::fileIdentity(destinations[i]);
        if (writer.contains(destination)) {
            plan.同名[size_t(i)] = true;
            // Left out of both maps, so no later file waits for one that is not converted.
            continue;
        }
        std::vector<qsizetype> &after = plan.等待[size_t(i)];
        if (const auto w = writer.constFind(source); w != writer.cend())
            after.push_back(*w);
        for (const qsizetype r : readers.value(destination))
            after.push_back(r);
        // With A to B, then B to A, file 1 finds file 0 as writer and as reader; it is kept once.
        std::sort(after.begin(), after.end());
        after.erase(std::unique(after.begin(), after.end()), after.end());
        // Recorded after the lookups, so a file converted onto itself does not wait for itself.
        writer.insert(destination, i);
        readers[source].append(i);
    }
    return plan;
}

} // namespace qorv
