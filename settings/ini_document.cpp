/*
 * Reads an INI text into a list of lines and writes it back with comments, blank lines, order and
 * spacing kept. Parsing classifies each line and notes the section it stands in; lookups and edits
 * then work on that list, and toBytes() joins it again. An edit touches one key's line, or adds a
 * line where the section ends. Section and key names compare without regard to case.
 */
#include "settings/ini_document.h"

#include <QStringDecoder>
#include <QStringList>

namespace qorv::settings {
namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Text has tabs and line ends, never other control characters: those are
// what a binary file or a broken write leaves.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

// Sets `*why` only when it returns nullopt, so `why` must point to a string. Empty input, or a
// lone byte order mark, gives a document without lines.
std::optional<IniDocument> IniDocument::parse(const QByteArray &bytes, QString *why)
{
    IniDocument doc;
    QByteArrayView body = bytes;
    // What Notepad once put at the start of every UTF-8 file.
    doc.byteOrderMark_ = body.startsWith("\xEF\xBB\xBF");
    if (doc.byteOrderMark_)
        body = body.sliced(3);
    // Stateless, so a sequence cut off at the end counts as an error instead of waiting for more
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError()) {
        *why = QStringLiteral("is not UTF-8 text");
        return std::nullopt;
    }
    // Zero bytes and the like are valid UTF-8, so the decoder lets them through.
    if (hasControlCharacters(text)) {
        *why = QStringLiteral("holds binary data");
        return std::nullopt;
    }
    if (text.isEmpty())
        return doc;
    QStringList lines = text.split(u'\n');
    // The last line end ends the last line; it opens no empty one.
    if (lines.back().isEmpty())
        lines.removeLast();
    // The first line decides for the whole document: toBytes() ends all lines the same way, the
    // last one included.
    doc.crlf_ = lines.front().endsWith(u'\r');
    QString section;
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        doc.lines_.push_back(parseLine(line, section));
        if (doc.lines_.back().kind == Kind::Section)
            section = doc.lines_.back().name;
    }
    return doc;
}

// `valueStart` is an offset into the untrimmed text, so that setValue() can keep what stands
// before it: "  size = 12" gives the name "size" and valueStart 9.
IniDocument::Line IniDocument::parseLine(const QString &text, const QString &section)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        line.kind = Kind::Section;
        line.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return line;
    }
    const qsizetype equals = text.indexOf(u'=');
    const QString key = text.left(equals).trimmed();
    // Without a '=', left(-1) returned the whole text, so an empty key alone does not tell.
    if (equals < 0 || key.isEmpty()) {
        line.kind = Kind::Stray;
        return line;
    }
    line.kind = Kind::Key;
    line.name = key;
    line.section = section;
    line.valueStart = equals + 1;
    while (line.valueStart < text.size() && text.at(line.valueStart).isSpace())
        ++line.valueStart;
    return line;
}

QByteArray IniDocument::toBytes() const
{
    const QString end = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Line &line : lines_)
        text += line.text + end;
    return (byteOrderMark_ ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

// Searches from the end: of duplicate keys the last one counts, for reading and for writing.
qsizetype IniDocument::findKey(const QString &section, const QString &key) const
{
    for (qsizetype i = qsizetype(lines_.size()) - 1; i >= 0; --i) {
        const Line &line = lines_[size_t(i)];
        if (line.kind == Kind::Key && sameName(line.section, section) && sameName(line.name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    const Line &line = lines_[size_t(i)];
    return line.text.mid(line.valueStart).trimmed();
}

// Line ends would split the value over several lines, and value() trims outer spaces away.
bool IniDocument::canHold(const QString &value)
{
    return value == value.trimmed() && !value.contains(u'\n') && !value.contains(u'\r');
}

// The index after the last key of the section, or after its header when it has no keys; -1 without
// a header. For "[a]", "x=1", "", "[b]" section a gives 2, so a new key goes before the blank
// line. A repeated section gives the place in its last occurrence.
qsizetype IniDocument::endOfSection(const QString &section) const
{
    qsizetype end = -1;
    bool inside = false;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const Line &line = lines_[size_t(i)];
        if (line.kind == Kind::Section) {
            inside = sameName(line.name, section);
            if (inside)
                end = i + 1;
        } else if (inside && line.kind == Kind::Key) {
            end = i + 1;
        }
    }
    return end;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    if (const qsizetype i = findKey(section, key); i >= 0) {
        Line &line = lines_[size_t(i)];
        // The text before the value stays as it was, so `valueStart` remains right.
        const QString text = line.text.left(line.valueStart) + value;
        changed_ = changed_ || text != line.text;
        line.text = text;
        return;
    }
    changed_ = true;
    qsizetype at = endOfSection(section);
    if (at < 0) {
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
            lines_.push_back(Line{});
        lines_.push_back(parseLine(QLatin1Char('[') + section + QLatin1Char(']'), {}));
        at = qsizetype(lines_.size());
    }
    // Parsed like a line read from a file, so findKey() finds the new key at once.
    lines_.insert(lines_.begin() + at, parseLine(key + QLatin1Char('=') + value, section));
}

std::vector<IniDocument::Stray> IniDocument::strayLines() const
{
    std::vector<Stray> stray;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Numbered from 1, counting lines as they stand now, added ones included.
        if (lines_[i].kind == Kind::Stray)
            stray.push_back({int(i + 1), lines_[i].text});
    }
    return stray;
}

} // namespace qorv::settings
