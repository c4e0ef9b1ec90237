/*
 * Builds the small result window for either found text or none, and works out where on the screen
 * it goes. The constructor creates both the edit box and the label and shows one of them,
 * depending on whether the string is empty. Copying is left to whoever connects to copyClicked;
 * text() gives the box's contents with later edits. placeBeside converts the selection to logical
 * units and lets 结果窗口位置 choose the spot from plain rectangles.
 */
#include "capture/text_result.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace qorv {

TextResult::TextResult(const QString &文字)
    : 编辑框_(new QPlainTextEdit(this))
    , 标签_(new QLabel(QString::fromUtf8("未识别到文字"), this))
    , 复制_(new QPushButton(QString::fromUtf8("复制"), this))
{
    setObjectName(QStringLiteral("窗口_识别结果"));
    setAccessibleDescription(objectName());
    setWindowTitle(QString::fromUtf8("识别结果"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    // Closing deletes the object, so it has to be created with new, and a pointer kept elsewhere
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setAlwaysOnTop(true);
    setEscCloses(true);
    keepWhole();

    编辑框_->setObjectName(QStringLiteral("编辑框_识别结果"));
    编辑框_->setAccessibleDescription(编辑框_->objectName());
    编辑框_->setPlainText(文字);
    编辑框_->selectAll();
    标签_->setObjectName(QStringLiteral("标签_识别结果"));
    标签_->setAccessibleDescription(标签_->objectName());
    标签_->setAlignment(Qt::AlignCenter);
    复制_->setObjectName(QStringLiteral("按钮_复制"));
    复制_->setAccessibleDescription(复制_->objectName());
    auto *关闭 = new QPushButton(QString::fromUtf8("关闭"), this);
    关闭->setObjectName(QStringLiteral("按钮_关闭"));
    关闭->setAccessibleDescription(关闭->objectName());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(编辑框_, 1);
    column->addWidget(标签_, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(复制_);
    row->addWidget(关闭);
    column->addLayout(row);

    const bool found = !文字.isEmpty();
    编辑框_->setVisible(found);
    标签_->setVisible(!found);
    复制_->setEnabled(found);
    resize(found ? QSize(360, 200) : QSize(240, 110));
    connect(复制_, &QPushButton::clicked, this, &TextResult::copyClicked);
    connect(关闭, &QPushButton::clicked, this, &QWidget::close);
    setFocusProxy(found ? static_cast<QWidget *>(编辑框_) : 关闭);
}

QString TextResult::text() const
{
    return 编辑框_->toPlainText();
}

void TextResult::placeBeside(const QRect &选区)
{
    QScreen *screen = QGuiApplication::screenAt(选区.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Worked out in the screen's logical units, as Qt places windows.
    const qreal s = screen->devicePixelRatio();
    const QRect logical(QPoint(int(选区.left() / s), int(选区.top() / s)), QSize(int(选区.width() / s), int(选区.height() / s)));
    const QRect frame = frameGeometry();
    // Before the window is first shown its frame is not known and frameGeometry() is no wider than
    // the window itself, so 2 by 30 units are added for the frame.
    const QSize outer = frame.isValid() && frame.width() > width() ? frame.size() : size() + QSize(2, 30);
    move(结果窗口位置(logical, outer, screen->availableGeometry()).topLeft());
}

QRect 结果窗口位置(const QRect &选区, QSize 大小, const QRect &屏幕)
{
    // QRect::right() is left + width - 1, hence each + 1. For a selection at x 100, 200 wide, a
    // 360 wide window and a screen from 0 to 1919, 300 + 8 + 360 = 668 fits, so the window starts
    // at x 308.
    const int gap = 8;
    const int top = std::max(屏幕.top(), std::min(选区.top(), 屏幕.bottom() + 1 - 大小.height()));
    const int left = std::max(屏幕.left(), std::min(选区.left(), 屏幕.right() + 1 - 大小.width()));
    QPoint at;
    if (选区.right() + 1 + gap + 大小.width() <= 屏幕.right() + 1)
        at = QPoint(选区.right() + 1 + gap, top);
    else if (选区.left() - gap - 大小.width() >= 屏幕.left())
        at = QPoint(选区.left() - gap - 大小.width(), top);
    else if (选区.bottom() + 1 + gap + 大小.height() <= 屏幕.bottom() + 1)
        at = QPoint(left, 选区.bottom() + 1 + gap);
    else if (选区.top() - gap - 大小.height() >= 屏幕.top())
        at = QPoint(left, 选区.top() - gap - 大小.height());
    else
        at = QPoint(选区.right() + 1 - 大小.width(), 选区.top());
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // forbids; a window larger than the screen then starts at its left or top edge.
    at.setX(std::clamp(at.x(), 屏幕.left(), std::max(屏幕.left(), 屏幕.right() + 1 - 大小.width())));
    at.setY(std::clamp(at.y(), 屏幕.top(), std::max(屏幕.top(), 屏幕.bottom() + 1 - 大小.height())));
    return QRect(at, 大小);
}

} // namespace qorv
