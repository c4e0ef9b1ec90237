/*
 * Settings become INI text and back through one table: forEachSetting pairs a section and key with
 * its field and a codec, and both directions walk it. Reading starts from a default Settings and
 * overwrites the fields whose text parses, so whatever is absent or unusable keeps its default.
 * Writing first proves that the values would read back, then loads the file afresh, changes the
 * lines that say something else and replaces the file. load() serves both and keeps an absent file
 * apart from one that is there but unusable.
 */
#include "settings/settings_file.h"

#include "platform/config_home.h"
#include "platform/private_files.h"
#include "settings/file_name.h"
#include "settings/ini_document.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace qorv::settings {
namespace {

Q_LOGGING_CATEGORY(lcSettings, "qorvinel.settings", QtWarningMsg)

constexpr auto fileName = "qorvinel.ini";
// A settings file is a few hundred bytes; a larger one is not ours.
constexpr qint64 mostBytes = 1024 * 1024;

// How a setting's text in the file becomes its value and back.
template<typename T>
struct Codec
{
    // Nothing means the text is unusable. These are plain function pointers, so a lambda given
    // here must not capture.
    std::optional<T> (*parse)(const QString &text);
    QString (*text)(const T &value);
    const char *problem; // what is wrong with a text that does not parse
};

QString same(const QString &text) { return text; }

const Codec<QKeySequence> keyCodec{parseKey, keyText,
                                   "is not one key with its modifiers (as Ctrl+Alt+A; empty for none)"};
// boolText takes its bool by value, which is another function type than `text`, hence the lambda
// around it.
const Codec<bool> boolCodec{parseBool, [](const bool &value) { return boolText(value); }, "is neither true nor false"};
const Codec<QString> folderCodec{
    [](const QString &text) { return isUsableFolder(text) ? std::optional(text) : std::nullopt; }, same,
    "is not an absolute path (empty for Qorvinel in the pictures folder)"};
const Codec<QString> nameCodec{
    [](const QString &text) {
        return isUsableNamePattern(text, QDateTime::currentDateTime()) ? std::optional(text) : std::nullopt;
    },
    same, "does not make a file name in the folder"};
const Codec<QString> formatCodec{parseFormat, same, "is none of png, bmp, jpg"};

// Every setting of the file, in the order a new file lists them.
template<typename S, typename Visit>
void forEachSetting(S &s, Visit &&visit)
{
    // S is Settings when reading and const Settings when writing, so one table serves both. The
    // fields differ in type, so `visit` has to be generic. A setting without a row here is neither
    // read nor written.
    visit("keys", "capture", s.keys.capture, keyCodec);
    visit("keys", "capture_last", s.keys.capture_last, keyCodec);
    visit("keys", "pin", s.keys.pin, keyCodec);
    visit("keys", "pick", s.keys.pick, keyCodec);
    visit("keys", "end_pick", s.keys.end_pick, keyCodec);
    visit("save", "ask", s.save.ask, boolCodec);
    visit("save", "folder", s.save.folder, folderCodec);
    visit("save", "name", s.save.name, nameCodec);
    visit("save", "format", s.save.format, formatCodec);
    visit("save", "copy", s.save.copy, boolCodec);
    visit("capture", "selection_notice", s.capture.selection_notice, boolCodec);
    visit("general", "autostart", s.general.autostart, boolCodec);
}

// Both members empty means there is no file. Otherwise one of them is set: the document when it
// parsed, the problem when the file cannot be used.
struct Loaded
{
    std::optional<IniDocument> document; // nothing when absent or damaged
    QString problem;                     // why a file that is there is not used
};

Loaded load(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as missing. The second test
    // lets it through to be reported as not a file, instead of passing for a first start.
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(path);
    if (!info.isFile())
        return {std::nullopt, QStringLiteral("%1 is not a file").arg(path)};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1 cannot be read (%2)").arg(path, file.errorString())};
    // One byte more than allowed is enough to tell: 1048576 bytes pass, 1048577 are refused, and a
    // huge file is never read whole.
    const QByteArray bytes = file.read(mostBytes + 1);
    // A read that fails midway can still return bytes; without this check a cut-off file would be
    // parsed as if complete.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("%1 cannot be read (%2)").arg(path, file.errorString())};
    if (bytes.size() > mostBytes)
        return {std::nullopt, QStringLiteral("%1 is no settings file (it is larger than 1 MiB)").arg(path)};
    QString why;
    Loaded loaded{IniDocument::parse(bytes, &why), {}};
    if (!loaded.document)
        loaded.problem = QStringLiteral("%1 is no settings file (it %2)").arg(path, why);
    return loaded;
}

} // namespace

FileLocation locateSettingsFile(const QString &configFolder, const QString &programFolder,
                                const std::function<bool(const QString &)> &isFile)
{
    const QString name = QLatin1String(fileName);
    // An empty folder must not reach QDir, which would take it for the current directory.
    if (!programFolder.isEmpty() && isFile(QDir(programFolder).filePath(name)))
        return {QDir(programFolder).filePath(name), true};
    if (configFolder.isEmpty())
        return {};
    return {QDir(configFolder).filePath(name), false};
}

FileLocation currentSettingsFile()
{
    // isFile() is false for a folder of that name beside the program, so the search then goes on
    // to the user's folder.
    return locateSettingsFile(platform::programConfigFolder(platform::currentConfigEnvironment()),
                              QCoreApplication::applicationDirPath(),
                              [](const QString &path) { return QFileInfo(path).isFile(); });
}

ReadResult readSettings(const FileLocation &location)
{
    ReadResult result;
    if (location.path.isEmpty())
        return result;
    const Loaded loaded = load(location.path);
    if (!loaded.problem.isEmpty()) {
        // result.settings has not been touched yet, so it still holds the defaults.
        result.damaged = true;
        result.warnings << loaded.problem
                + QStringLiteral("; every setting has its default, and the file is left as it is until a "
                                 "setting is changed");
        return result;
    }
    // No file is the normal first start: defaults, no warning, not damaged.
    if (!loaded.document)
        return result;
    const IniDocument &document = *loaded.document;
    for (const IniDocument::Stray &stray : document.strayLines()) {
        result.warnings << QStringLiteral("%1:%2: \"%3\" is no section, key or comment; it is ignored")
                               .arg(location.path)
                               .arg(stray.line)
                               .arg(stray.text);
    }
    forEachSetting(result.settings, [&](const char *section, const char *key, auto &value, const auto &codec) {
        const std::optional<QString> text = document.value(QLatin1String(section), QLatin1String(key));
        if (!text)
            return;
        // An empty text goes to the codec like any other: for a key it means none, for a bool it
        // is refused with a warning.
        if (const auto parsed = codec.parse(*text)) {
            value = *parsed;
            return;
        }
        // `value` still holds the default here.
        result.warnings << QStringLiteral("%1/%2: \"%3\" %4; the default \"%5\" is used")
                               .arg(QLatin1String(section), QLatin1String(key), *text, QLatin1String(codec.problem),
                                    codec.text(value));
    });
    return result;
}

bool writeSettings(const FileLocation &location, const Settings &settings, QString *why)
{
    // `why` is written through unchecked on each failure, so it must point to a string.
    if (location.path.isEmpty()) {
        *why = QStringLiteral("没有可以保存设置的文件夹");
        return false;
    }
    // A value the program could not read back is not written at all.
    QString unusable;
    forEachSetting(settings, [&](const char *section, const char *key, const auto &value, const auto &codec) {
        const QString text = codec.text(value);
        // A parse that yields nothing differs from every value, so it counts as unusable too: a
        // sequence of two keys has a text, but parseKey refuses it. The first such setting is
        // named, and one is enough to refuse the whole write before the file is touched.
        if (unusable.isEmpty() && (!IniDocument::canHold(text) || codec.parse(text) != value))
            unusable = QStringLiteral("%1/%2 = \"%3\"").arg(QLatin1String(section), QLatin1String(key), text);
    });
    if (!unusable.isEmpty()) {
        *why = QStringLiteral("设置的值无法使用：%1").arg(unusable);
        return false;
    }

    // Read again rather than remembered from the start, so that lines edited by hand in the
    // meantime survive. An absent or damaged file leaves an empty document, which then gets every
    // setting.
    Loaded loaded = load(location.path);
    const bool replacesOne = loaded.document.has_value();
    IniDocument document = loaded.document ? *loaded.document : IniDocument();
    forEachSetting(settings, [&](const char *section, const char *key, const auto &value, const auto &codec) {
        const std::optional<QString> text = document.value(QLatin1String(section), QLatin1String(key));
        // Values are compared, not texts: `ask=1` stays as written while ask is true, and
        // `format=PNG` while it is png. A text that does not parse equals no value and is
        // rewritten.
        if (!text || codec.parse(*text) != value)
            document.setValue(QLatin1String(section), QLatin1String(key), codec.text(value));
    });
    // Returns before the folder or the file is touched.
    if (replacesOne && !document.changed())
        return true;

    const QString folder = QFileInfo(location.path).absolutePath();
    // A portable file's folder is the program's: it is not closed to others.
    if (!location.portable && !platform::makePrivateFolder(folder)) {
        *why = QStringLiteral("无法建立只属于当前用户的文件夹 %1").arg(folder);
        return false;
    }
    if (!platform::replacePrivateFile(location.path, document.toBytes())) {
        *why = QStringLiteral("无法写入设置文件 %1").arg(location.path);
        return false;
    }
    return true;
}

void reportWarnings(const QStringList &warnings)
{
    // The text goes in through %s because a path or value in it may contain a percent sign.
    for (const QString &warning : warnings)
        qCWarning(lcSettings, "%s", qUtf8Printable(warning));
}

} // namespace qorv::settings
