#include "widgets/tray.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace qorv::platform {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
{
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::set(const QByteArray &iconFileBytes, const QString &tip)
{
    if (iconFileBytes.isEmpty()) {
        if (icon_)
            icon_->hide();
        return;
    }
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        if (menu_)
            icon_->setContextMenu(menu_.get());
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            switch (why) {
            case QSystemTrayIcon::Trigger: emit event(1); break;
            case QSystemTrayIcon::Context: emit event(2); break;
            case QSystemTrayIcon::DoubleClick: emit event(3); break;
            case QSystemTrayIcon::MiddleClick: emit event(4); break;
            default: break;
            }
        });
    }
    QPixmap pixmap;
    pixmap.loadFromData(iconFileBytes, "ICO");
    icon_->setIcon(QIcon(pixmap));
    icon_->setToolTip(tip);
    icon_->show();
}

QAction *TrayIcon::addMenuEntry(const QString &text)
{
    if (!menu_) {
        menu_ = std::make_unique<QMenu>();
        if (icon_)
            icon_->setContextMenu(menu_.get());
    }
    return menu_->addAction(text);
}

bool TrayIcon::isShown() const
{
    return icon_ && icon_->isVisible();
}

QString TrayIcon::tip() const
{
    return icon_ ? icon_->toolTip() : QString();
}

} // namespace qorv::platform
