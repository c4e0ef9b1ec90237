#pragma once
// The engine's text as a person would have typed it: the engine sets Chinese
// characters apart with spaces as it does words, and reads the full-width
// question mark, colon and their kin after a Chinese character as their
// narrow Latin twins. Lines keep their order; blank lines at the ends go.
#include <QString>

namespace qorv::ocr {

QString 整理文字(const QString &engineText);

} // namespace qorv::ocr
