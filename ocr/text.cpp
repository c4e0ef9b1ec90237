#include "ocr/text.h"

#include <QStringList>

namespace qorv::ocr {
namespace {

// Han characters, kana, and the full-width forms and punctuation that stand
// between them without spaces.
bool 中文字符(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)
        || (u >= 0x3000 && u <= 0x303F) || u == 0x201C || u == 0x201D || u == 0x2018 || u == 0x2019
        || u == 0x2026 || u == 0x2014;
}

bool 汉字(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

QChar 全角(QChar c)
{
    switch (c.unicode()) {
    case u'?': return QChar(0xFF1F);
    case u'!': return QChar(0xFF01);
    case u':': return QChar(0xFF1A);
    case u';': return QChar(0xFF1B);
    case u',': return QChar(0xFF0C);
    default: return c;
    }
}

QString 整理一行(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (c.isSpace()) {
            // A run of spaces between two Chinese characters (or a Chinese
            // character and full-width punctuation) goes; between anything
            // else it stays one space.
            qsizetype j = i;
            while (j < line.size() && line[j].isSpace())
                ++j;
            const bool between = !out.isEmpty() && j < line.size() && 中文字符(out.back())
                                 && (中文字符(line[j]) || (汉字(out.back()) && 全角(line[j]) != line[j]));
            if (!between && !out.isEmpty() && j < line.size())
                out += u' ';
            i = j - 1;
            continue;
        }
        // A narrow mark right after a Han character is the full-width one,
        // unless a Latin letter or digit follows it directly (a time, "a:b").
        if (!out.isEmpty() && 汉字(out.back()) && 全角(c) != c
            && !(i + 1 < line.size() && line[i + 1].isLetterOrNumber() && !汉字(line[i + 1])))
            c = 全角(c);
        out += c;
    }
    return out;
}

} // namespace

QString 整理文字(const QString &engineText)
{
    QStringList lines;
    for (const QString &line : engineText.split(u'\n'))
        lines << 整理一行(line);
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // The engine ends each paragraph with a blank line: one stays.
    QStringList out;
    for (const QString &line : lines)
        if (!(line.isEmpty() && !out.isEmpty() && out.back().isEmpty()))
            out << line;
    return out.join(u'\n');
}

} // namespace qorv::ocr
