#pragma once
// Resident memory of this process, in KiB, as the kernel counts it (pages
// assumed 4 KiB, as on every machine the benchmarks run on); -1 if unknown.
#include <QByteArray>
#include <QFile>
#include <QList>

inline long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}
