#include "widgets/dialogs.h"

#include "platform/window_effects.h"
#include "widgets/window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>

namespace qorv::platform {
namespace {

// A window shown as pieces is never on the screen itself: a box belongs
// above the piece the person is looking at.
QWidget *shownParent(QWidget *parent)
{
    auto *w = qobject_cast<Window *>(parent);
    return w ? w->dialogParent() : parent;
}

} // namespace

void QtMessageBoxes::show(QWidget *parent, const QString &text, const QString &title)
{
    parent = shownParent(parent);
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("消息框"));
    focusWhenShown(&box);
    box.exec();
}

QStringList qtNameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QLatin1String(" (") + pattern + QLatin1Char(')');
    }
    return out;
}

bool QtFileDialogs::show(QWidget *parent, FileDialog &dialog)
{
    parent = shownParent(parent);
    QFileDialog d(parent, dialog.title);
    d.setObjectName(dialog.mode == FileDialog::Mode::Save ? QStringLiteral("保存对话框")
                                                          : QStringLiteral("打开对话框"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setAcceptMode(dialog.mode == FileDialog::Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(dialog.mode == FileDialog::Mode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(dialog.filter);
    if (!filters.isEmpty())
        d.setNameFilters(filters);
    QString suffix = dialog.defaultExtension;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    d.setDefaultSuffix(suffix);
    // A name typed without an extension gets the chosen type's: the first
    // pattern of the filter picked, or the dialog's default for "every file".
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d, suffix](const QString &chosen) {
        const qsizetype open = chosen.lastIndexOf(QLatin1String("(*."));
        const QString first = open < 0 ? QString() : chosen.mid(open + 3).section(QLatin1Char(' '), 0, 0);
        const QString ext = first.endsWith(QLatin1Char(')')) ? first.chopped(1) : first;
        d.setDefaultSuffix(ext.isEmpty() || ext.contains(QLatin1Char('*')) ? suffix : ext);
    });
    if (!dialog.fileName.isEmpty())
        d.selectFile(dialog.fileName);
    // The lists that complete a typed name are drop-downs to the window
    // system. Unmarked, a Wayland compositor's X window manager gives such a
    // list the keyboard while it shows and, when it closes, hands the
    // keyboard to another window (over a capture, the full-screen one): the
    // rest of the name is typed into the wrong window.
    for (QCompleter *completer : d.findChildren<QCompleter *>())
        completer->popup()->setAttribute(Qt::WA_X11NetWmWindowTypeDropDownMenu);
    focusWhenShown(&d);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    dialog.fileName = d.selectedFiles().constFirst();
    return true;
}

} // namespace qorv::platform
