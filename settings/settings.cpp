#include "settings/settings.h"

#include <QDir>

namespace qorv::settings {
namespace {

// A modifier alone cannot be pressed as a key of its own: the text "Ctrl"
// reads as the Control key.
bool isModifierKey(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QKeySequence> parseKey(const QString &text)
{
    if (text.isEmpty())
        return QKeySequence();
    // Qt reads a word it does not know ("Ctrl+Foo", "Ctrl + A") as the
    // unknown key rather than failing.
    const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (key.count() != 1 || key[0].key() == Qt::Key_unknown || isModifierKey(key[0].key()))
        return std::nullopt;
    if (QKeySequence::fromString(keyText(key), QKeySequence::PortableText) != key)
        return std::nullopt;
    return key;
}

QString keyText(const QKeySequence &key)
{
    return key.toString(QKeySequence::PortableText);
}

std::optional<bool> parseBool(const QString &text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<QString> parseFormat(const QString &text)
{
    for (const QString &format : saveFormats) {
        if (text.compare(format, Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

bool isUsableFolder(const QString &text)
{
    return text.isEmpty() || QDir::isAbsolutePath(text);
}

} // namespace qorv::settings
