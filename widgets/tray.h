#pragma once
// The notification-area icon of a window. Its events arrive as operation
// codes: 1 for a left click, 2 for the context click, 3 for a double click,
// 4 for a middle click.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace qorv::platform {

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon made from the bytes of an icon file, with its tip.
    // Empty bytes remove the icon.
    void set(const QByteArray &iconFileBytes, const QString &tip);
    bool isShown() const;
    // An entry of the menu that the icon's context click opens.
    QAction *addMenuEntry(const QString &text);
    QString tip() const;

signals:
    void event(int operationCode);

private:
    QSystemTrayIcon *icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
};

} // namespace qorv::platform
