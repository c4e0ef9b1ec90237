#pragma once
// Every pointer move over a top-level window's client area, whichever of its
// controls lies under the pointer, reported once per move. Qt hands a move to
// the child under the pointer and passes it up only if that child lets it go,
// so watching the widget alone misses moves over buttons and edit boxes, and
// watching every child as well would report some moves twice.
#include <QObject>

class QWidget;

namespace qorv::platform {

class PointerMoves : public QObject
{
    Q_OBJECT
public:
    // Watches `window`, a top-level widget, and lives as long as it does.
    explicit PointerMoves(QWidget *window);

signals:
    void moved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchNativeWindow();

    QWidget *window_;
};

} // namespace qorv::platform
