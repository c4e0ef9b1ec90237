#include "app/startup.h"

#include "platform/application_id.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace qorv {

void 准备应用程序(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Qorvinel"));
    // No display name: Qt would append it to every window title ("X:120 Y:45 —
    // Qorvinel"), and the picker's title must read exactly the coordinates.
    // Untitled windows and message boxes fall back to the application name.
    app.setDesktopFileName(platform::applicationId);
    app.setWindowIcon(QIcon(QStringLiteral(":/qorvinel.png")));
    // The main window stays alive while hidden during a capture; only its
    // destruction ends the program.
    app.setQuitOnLastWindowClosed(false);

    // The interface is Chinese, so are Qt's own dialogs and buttons.
    auto *qtTexts = new QTranslator(&app);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTexts);

    // The layout was drawn for 12-pixel characters of a Chinese interface
    // face, whose Latin letters are narrower than most Western sans faces'.
    QFont base = app.font();
    base.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      base.family()});
    base.setPixelSize(12);
    app.setFont(base);

    // 宋体 is not on a Linux desktop: map it to the CJK faces that are.
    QFont::insertSubstitutions(QString::fromUtf8("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("Droid Sans Fallback")});
}

} // namespace qorv
