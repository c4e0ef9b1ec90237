/*
 * Picks the folder for the language data and, as a separate step, checks its files. The choice
 * does not look at those files, so a folder lacking one is reported by the check, not passed over
 * for the next.
 */
#include "ocr/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef QORV_TESSDATA_DIR
#define QORV_TESSDATA_DIR ""
#endif

namespace qorv::ocr {

QStringList 语言数据文件()
{
    return QString::fromLatin1(语言).split(u'+');
}

QString 语言数据目录()
{
    const QString fromEnvironment = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // (No application object in some tests: then only the system's folder.)
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessdata"));
        if (QFileInfo(beside).isDir())
            return beside;
    }
    return QString::fromUtf8(QORV_TESSDATA_DIR);
}

QString 检查语言数据(const QString &folder)
{
    // Refused first, since QDir takes an empty path for the current folder.
    if (folder.isEmpty())
        return QString::fromUtf8("找不到文字识别的语言数据");
    for (const QString &name : 语言数据文件()) {
        const QFileInfo f(QDir(folder).filePath(name + QStringLiteral(".traineddata")));
        // A file of zero bytes counts as missing too.
        if (!f.isFile() || !f.isReadable() || f.size() == 0)
            return QString::fromUtf8("缺少文字识别的语言数据 %1").arg(QDir::toNativeSeparators(f.filePath()));
    }
    return {};
}

} // namespace qorv::ocr
