#pragma once
// An INI file kept as its lines, so that setting a value rewrites that one
// line and every other one (comments, blank lines, keys and sections the
// program does not know, lines it cannot make sense of) stays byte for byte
// as it was, in its place.
//
// The dialect: `[section]` lines, `key=value` lines (spaces around either
// part do not count), whole-line comments starting with ; or #. Values are
// taken literally to the end of the line: no quotes, no escapes, so a
// Windows path or a name with ; or # in it reads as written. Section and key
// names match in any ASCII case, as INI files on Windows do; of a key given
// twice the last one counts.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qorv::settings {

class IniDocument
{
public:
    struct Stray
    {
        int line; // from 1
        QString text;
    };

    // Nothing when the bytes are no text file: not UTF-8, or holding control
    // characters (binary data). `why` then says which, in a few words.
    static std::optional<IniDocument> parse(const QByteArray &bytes, QString *why);

    // The file, with the line ending it was read with (\n for a new one).
    QByteArray toBytes() const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    // Whether `value` reads back as itself once set: a value has no line
    // breaks, and its ends are not spaces.
    static bool canHold(const QString &value);
    // Changes the key's line, or adds the key at the end of its section,
    // or the section at the end of the file.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Whether setValue() changed any line since parse().
    bool changed() const { return changed_; }

    // The lines that are no section, key, comment or blank line.
    std::vector<Stray> strayLines() const;

private:
    enum class Kind { Blank, Section, Key, Stray }; // a comment is blank
    struct Line
    {
        QString text;
        Kind kind = Kind::Blank;
        QString name;               // the section's, or the key's
        QString section;            // a key's section
        qsizetype valueStart = 0;   // a key's value starts here in `text`
    };
    static Line parseLine(const QString &text, const QString &section);
    // The last key line of `key` in `section`, or -1.
    qsizetype findKey(const QString &section, const QString &key) const;
    // Where a new key of `section` goes, or -1 when there is no such section.
    qsizetype endOfSection(const QString &section) const;

    std::vector<Line> lines_;
    bool crlf_ = false;
    bool byteOrderMark_ = false;
    bool changed_ = false;
};

} // namespace qorv::settings
