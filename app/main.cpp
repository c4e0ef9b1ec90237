#include "app/bindings.h"
#include "app/build_config.h"
#include "app/commands.h"
#include "app/layout.h"
#include "app/services.h"
#include "app/startup.h"
#include "convert/command_line.h"
#include "ocr/command_line.h"
#include "platform/instance.h"
#include "platform/session.h"
#include "platform/terminal.h"
#include "shared/values.h"
#include "widgets/window.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    // `qorvinel convert ...` is for scripts: no window, no display needed.
    if (argc > 1 && std::strcmp(argv[1], "convert") == 0)
        return qorv::运行命令行转换(argc, argv);
    // `qorvinel ocr FILE...` likewise.
    if (argc > 1 && std::strcmp(argv[1], "ocr") == 0)
        return qorv::ocr::运行命令行识别(argc, argv);

    QStringList 参数;
    for (int i = 1; i < argc; ++i)
        参数 << QString::fromLocal8Bit(argv[i]);
    const qorv::命令行结果 命令行 = qorv::解析命令行(参数);
    // Commands answer on standard error; on Windows that first connects the
    // console the command was typed in.
    if (!参数.isEmpty())
        qorv::platform::standardErrorIsTerminal();
    if (!命令行.错误.isEmpty()) {
        std::fprintf(stderr, "%s\n", 命令行.错误.toUtf8().constData());
        return 2;
    }
    // One instance per desktop session: a later start hands its command to
    // the one that runs and ends.
    auto 通道 = qorv::platform::makeInstanceChannel();
    if (const auto status = qorv::交给运行中的实例(*通道, 命令行.what, stderr))
        return *status;

    qorv::platform::preferX11Windows();
    QApplication app(argc, argv);
    qorv::准备应用程序(app);

    // The program-wide values live for the whole run, past the event loop,
    // so that the routine registered for the end of the run can release 起点.
    static qorv::程序值 值;
    qorv::创建起点(值);
    std::atexit([] { qorv::释放起点(值); });

    qorv::服务 服务 = qorv::本机服务();
    qorv::主界面 ui;
    qorv::建立主界面(ui, QString::fromUtf8(QORV_AUTHOR_EMAIL));
    qorv::绑定主界面(值, 服务, ui);
    QObject::connect(ui.窗口_主界面, &QObject::destroyed, &app, &QCoreApplication::quit);
    ui.窗口_主界面->load();
    通道->serve([&ui, main = QPointer<QWidget>(ui.窗口_主界面)](const QString &word) {
        const auto c = qorv::读命令词(word);
        if (!main) // closed; the event loop is about to end
            return QStringLiteral("Qorvinel 正在退出");
        return c ? qorv::执行命令(ui, *c) : QStringLiteral("未知的命令：%1").arg(word);
    });
    if (命令行.what != qorv::命令::打开)
        QTimer::singleShot(0, ui.窗口_主界面, [&ui, c = 命令行.what] { qorv::执行命令(ui, c); });

    app.exec();
    // While the application object still exists: the channel watches its
    // socket through the event loop.
    通道.reset();
    return 0;
}
