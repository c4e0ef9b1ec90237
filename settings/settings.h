#pragma once
// The program's settings as values: what each one is when the settings file
// says nothing, and how the text of the file becomes a value. The fields are
// named as the file's keys, grouped by the file's sections.
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

namespace qorv::settings {

struct Settings
{
    // Keys as "Ctrl+Alt+A"; an empty sequence is no key at all.
    struct Keys
    {
        QKeySequence capture{Qt::Key_F1};
        QKeySequence capture_last{Qt::SHIFT | Qt::Key_F1};
        QKeySequence pin{Qt::Key_F3};
        QKeySequence pick;
        QKeySequence end_pick{Qt::ALT | Qt::Key_A};
        bool operator==(const Keys &) const = default;
    };
    struct Save
    {
        bool ask = true;
        // Empty: the default folder (see saveFolder()).
        QString folder;
        // Qt's date and time format.
        QString name = QStringLiteral("Qorvinel_yyyyMMdd_HHmmss");
        // One of saveFormats.
        QString format = QStringLiteral("png");
        bool copy = false;
        bool operator==(const Save &) const = default;
    };
    struct Capture
    {
        bool selection_notice = true;
        bool operator==(const Capture &) const = default;
    };
    struct General
    {
        bool autostart = false;
        bool operator==(const General &) const = default;
    };

    Keys keys;
    Save save;
    Capture capture;
    General general;
    bool operator==(const Settings &) const = default;
};

// The formats a picture is saved in straight into a folder, as the file
// names them (and as the files' suffixes are).
inline const QStringList saveFormats{QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpg")};

// One key with its modifiers, in Qt's portable text ("Ctrl+Alt+A", "F1");
// the empty text is no key. Nothing for a key Qt does not know, a modifier
// alone, or more than one key in a row ("Ctrl+K, Ctrl+C").
std::optional<QKeySequence> parseKey(const QString &text);
QString keyText(const QKeySequence &key);

// true or false in any case, or 1 or 0.
std::optional<bool> parseBool(const QString &text);
QString boolText(bool value);

// One of saveFormats, in any case; the format as saveFormats names it.
std::optional<QString> parseFormat(const QString &text);

// An absolute path, or the empty text for the default folder.
bool isUsableFolder(const QString &text);

} // namespace qorv::settings
