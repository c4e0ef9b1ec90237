#pragma once
// The text read from a selection, in a small window above other windows
// beside where the selection was: the text in an edit box, all of it
// selected so that the first key replaces or copies it, a button that copies
// what the box holds now, and one that closes it (so does Esc). With no text
// it says so instead.
#include "widgets/window.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qorv {

class TextResult final : public platform::Window
{
    Q_OBJECT
public:
    explicit TextResult(const QString &文字);

    QString text() const;
    // Beside `选区` (device pixels of the desktop, in screen coordinates):
    // right of it, else left of it, else below, on the screen that holds it.
    void placeBeside(const QRect &选区);

signals:
    void copyClicked();

private:
    QPlainTextEdit *编辑框_;
    QLabel *标签_;
    QPushButton *复制_;
};

// Where a window of `大小` goes beside `选区` within `屏幕` (all in one
// coordinate space): right of it, else left, else below, else above, else
// over its top-right corner; always wholly on the screen.
QRect 结果窗口位置(const QRect &选区, QSize 大小, const QRect &屏幕);

} // namespace qorv
