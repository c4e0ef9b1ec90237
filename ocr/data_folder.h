#pragma once
// Where the language data lies: TESSDATA_PREFIX when set (the engine's own
// setting, which people who installed other data use), else a folder
// "tessdata" beside the program (the Windows zip and installer), else the
// system's folder this build was configured with.
#include <QString>
#include <QStringList>

namespace qorv::ocr {

// The data files every reading needs, in the order they are loaded.
inline constexpr const char *语言 = "chi_sim+eng";
QStringList 语言数据文件();

QString 语言数据目录();
// Empty when `folder` holds every data file readable; else the reason, for
// the person.
QString 检查语言数据(const QString &folder);

} // namespace qorv::ocr
