#include "app/bindings.h"
#include "app/build_config.h"
#include "app/layout.h"
#include "app/services.h"
#include "app/startup.h"
#include "convert/command_line.h"
#include "platform/screen_choice.h"
#include "platform/window.h"
#include "shared/values.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    // `qorvinel convert ...` is for scripts: no window, no display needed.
    if (argc > 1 && std::strcmp(argv[1], "convert") == 0)
        return qorv::运行命令行转换(argc, argv);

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

    app.exec();
    return 0;
}
