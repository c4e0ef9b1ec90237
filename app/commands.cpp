#include "app/commands.h"

#include "app/layout.h"
#include "platform/instance.h"
#include "platform/terminal.h"
#include "platform/window_effects.h"
#include "widgets/window.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace qorv {
namespace {

// Our texts are UTF-8, as the converter's are (the Windows console is
// switched to UTF-8 for them).
void 告诉(std::FILE *to, const QString &text)
{
    platform::writeText(to, text + u'\n');
}

} // namespace

命令行结果 解析命令行(const QStringList &参数)
{
    // Qt's own options that take a value ("-platform xcb", "--style fusion").
    static const QStringList withValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("style"),          QStringLiteral("stylesheet"),
        QStringLiteral("session"),  QStringLiteral("display"),            QStringLiteral("geometry"),
        QStringLiteral("title"),    QStringLiteral("name"),
    };
    QStringList words;
    bool last = false;
    for (qsizetype i = 0; i < 参数.size(); ++i) {
        const QString &a = 参数[i];
        if (a == QLatin1String("--last")) {
            last = true;
            continue;
        }
        if (!a.startsWith(u'-')) {
            words << a;
            continue;
        }
        QString option = a;
        while (option.startsWith(u'-'))
            option.remove(0, 1);
        if (withValue.contains(option) && !option.contains(u'='))
            ++i;
    }
    const QString usage = QStringLiteral("用法：qorvinel [pick | capture [--last] | convert …]");
    if (words.isEmpty())
        return last ? 命令行结果{命令::打开, QStringLiteral("--last 只用于 capture\n") + usage} : 命令行结果{};
    const QString &word = words.front();
    const auto c = 读命令词(word);
    // Only the running instance hears the word of capture --last.
    if (!c || *c == 命令::打开 || *c == 命令::截取上次区域)
        return {命令::打开, QStringLiteral("未知的命令：%1\n").arg(word) + usage};
    if (words.size() > 1)
        return {*c, QStringLiteral("命令 %1 不带参数：%2").arg(word, words[1])};
    if (last && *c != 命令::截图)
        return {*c, QStringLiteral("--last 只用于 capture\n") + usage};
    return {last ? 命令::截取上次区域 : *c, {}};
}

QString 命令词(命令 c)
{
    switch (c) {
    case 命令::取色:
        return QStringLiteral("pick");
    case 命令::截图:
        return QStringLiteral("capture");
    case 命令::截取上次区域:
        return QStringLiteral("capture-last");
    case 命令::打开:
        break;
    }
    return QStringLiteral("show");
}

std::optional<命令> 读命令词(const QString &word)
{
    for (命令 c : {命令::打开, 命令::取色, 命令::截图, 命令::截取上次区域})
        if (word == 命令词(c))
            return c;
    return std::nullopt;
}

QString 执行命令(主界面 &ui, 命令 c)
{
    platform::Window *main = ui.窗口_主界面;
    // A capture hides the main window and holds a modal window; a message
    // box or a file dialog is modal too. A person could not click the
    // buttons then either.
    const bool busy = !main->isVisible() || QApplication::activeModalWidget();
    if (c == 命令::打开) {
        if (!busy)
            platform::requestActivation(main);
        return {};
    }
    if (busy)
        return QStringLiteral("Qorvinel 正在截图或有对话框未关闭，请先完成它");
    // Queued, so that the process that asked has its answer first: a
    // capture holds its own event loop until it ends, and pick mode may wait
    // for the desktop's picture (or for the person to allow it).
    if (c == 命令::取色) {
        // The picker's page shows the magnifier; the focus lets Alt+A reach
        // us where the desktop hands it only to the focused window.
        ui.选择夹_转换->setCurrentWidget(ui.取色.按钮_开始->parentWidget());
        platform::requestActivation(main);
    }
    if (c == 命令::截取上次区域) {
        QAction *last = ui.截图.动作_截取上次区域;
        QTimer::singleShot(0, last, [last] { last->trigger(); });
        return {};
    }
    QPushButton *button = c == 命令::取色 ? ui.取色.按钮_开始 : ui.截图.按钮_截图;
    QTimer::singleShot(0, button, [button] { button->click(); });
    return {};
}

std::optional<int> 交给运行中的实例(platform::InstanceChannel &通道, 命令 c, std::FILE *标准错误)
{
    using Claim = platform::InstanceChannel::Claim;
    using Outcome = platform::InstanceChannel::Outcome;
    // Twice at most: an instance that ends between our look and our word
    // leaves the session to us.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString why;
        switch (通道.claim(&why)) {
        case Claim::Ours:
            return std::nullopt;
        case Claim::Failed:
            告诉(标准错误, QStringLiteral("无法确认 Qorvinel 是否已在运行（%1），将另行启动").arg(why));
            return std::nullopt;
        case Claim::Taken:
            break;
        }
        const auto r = 通道.handOver(命令词(c));
        switch (r.outcome) {
        case Outcome::Delivered:
            return 0;
        case Outcome::NoInstance:
            continue;
        case Outcome::Refused:
            告诉(标准错误, r.message);
            return 1;
        case Outcome::Failed:
            告诉(标准错误, QStringLiteral("无法把命令交给正在运行的 Qorvinel：%1").arg(r.message));
            return 1;
        }
    }
    告诉(标准错误, QStringLiteral("无法把命令交给正在运行的 Qorvinel：它刚刚退出"));
    return 1;
}

} // namespace qorv
