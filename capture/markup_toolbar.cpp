/*
 * Builds the mark-up bar's two rows of buttons, turns clicks into signals, and works out where the
 * bar goes. A tool is known by its index in one table, which the key lookup, the button array and
 * toolClicked share. The bar decides nothing itself: the state it shows is handed in through
 * showTool, showUndo and setReadText, which reach buttons the constructor has stored. Placement is
 * a free function on plain rectangles and touches no widget.
 */
#include "capture/markup_toolbar.h"

#include "capture/markup_icons.h"
#include "capture/marks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorv {

// The position in this table is the tool's number, so the order must follow marks::Kind, with the
// select tool last at index 10.
const std::array<工具说明, 标注工具数> 标注工具表 = {{
    {"矩形", Qt::Key_R},
    {"椭圆", Qt::Key_E},
    {"箭头", Qt::Key_A},
    {"直线", Qt::Key_L},
    {"画笔", Qt::Key_P},
    {"记号笔", Qt::Key_M},
    {"文字", Qt::Key_T},
    {"序号", Qt::Key_N},
    {"马赛克", Qt::Key_X},
    {"模糊", Qt::Key_B},
    {"选择", Qt::Key_V},
}};

// Key_T gives 6, the text tool; a key that is not in the table gives nothing. Modifiers are not
// looked at here.
std::optional<int> 按键对应工具(int 键)
{
    for (int i = 0; i < 标注工具数; ++i)
        if (标注工具表[size_t(i)].键 == 键)
            return i;
    return std::nullopt;
}

namespace {

QString 文(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QFrame *分隔(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setObjectName(QStringLiteral("分隔"));
    return line;
}

QWidget *行(QWidget *parent, const char *name)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(4, 3, 4, 3);
    l->setSpacing(2);
    return row;
}

} // namespace

// `row` must already have a layout, as 行 gives it. The row owns the button, so the pointers kept
// in the bar last as long as the row does.
QToolButton *MarkupBar::按钮(QWidget *row, const QString &名称, const QString &提示, int)
{
    auto *b = new QToolButton(row);
    b->setObjectName(名称);
    b->setAccessibleName(名称);
    // What the screen reader reports as the control's name in the program.
    b->setAccessibleDescription(名称);
    b->setToolTip(提示);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    row->layout()->addWidget(b);
    return b;
}

MarkupBar::MarkupBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("工具栏_标注"));
    setAccessibleDescription(objectName());
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // sets.
    setAttribute(Qt::WA_StyledBackground);
    // Its own look whatever the skin: the bar lies over the dimmed screen.
    setStyleSheet(QStringLiteral(
        "QWidget#工具栏_标注 { background-color: #2b2b2b; border: 1px solid #555555; }"
        "QToolButton { border: none; padding: 3px; border-radius: 3px; background: transparent; }"
        "QToolButton:hover { background-color: #444444; }"
        "QToolButton:checked { background-color: #1e6fd9; }"
        "QToolButton:disabled { background: transparent; }"
        "QFrame#分隔 { color: #555555; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *tools = 行(this, "工具行");
    column->addWidget(tools);
    for (int i = 0; i < 标注工具数; ++i) {
        const 工具说明 &t = 标注工具表[size_t(i)];
        const QString name = 文(t.名称);
        QToolButton *b = 按钮(tools, name, name + QStringLiteral(" (") + QKeySequence(t.键).toString() + QLatin1Char(')'), i);
        b->setIcon(工具图标(i));
        b->setCheckable(true);
        // The state comes from the capture (显示工具), not from the click.
        connect(b, &QToolButton::clicked, this, [this, b, i] {
            // Qt has already flipped a checkable button when clicked arrives. Flipping it back
            // leaves the old state standing until showTool is called.
            b->setChecked(!b->isChecked());
            emit toolClicked(i);
        });
        工具_[size_t(i)] = b;
    }
    tools->layout()->addWidget(分隔(tools));
    struct 动作 {
        const char *名称;
        const char *键;
        图标 icon;
        // Pointer to the signal, so that one loop can connect every action.
        void (MarkupBar::*signal)();
    };
    const 动作 actions[] = {
        {"撤销", "Ctrl+Z", 图标::撤销, &MarkupBar::undoClicked},
        {"重做", "Ctrl+Shift+Z, Ctrl+Y", 图标::重做, &MarkupBar::redoClicked},
        {nullptr, nullptr, 图标::撤销, nullptr},
        {"识别文字", "Ctrl+Shift+O", 图标::识别文字, &MarkupBar::readTextClicked},
        {"钉住", "Ctrl+T", 图标::钉住, &MarkupBar::pinClicked},
        {"复制", "Ctrl+C", 图标::复制, &MarkupBar::copyClicked},
        {"保存", "Ctrl+S", 图标::保存, &MarkupBar::saveClicked},
        {"取消", "Esc", 图标::取消, &MarkupBar::cancelClicked},
    };
    for (const 动作 &a : actions) {
        // A row without a name stands for a separator. Leaving here keeps its null signal away
        // from connect and its icon unread.
        if (!a.名称) {
            tools->layout()->addWidget(分隔(tools));
            continue;
        }
        const QString name = 文(a.名称);
        QToolButton *b = 按钮(tools, name, name + QStringLiteral(" (") + 文(a.键) + QLatin1Char(')'), 0);
        b->setIcon(动作图标(a.icon));
        connect(b, &QToolButton::clicked, this, a.signal);
        // These three are kept because showUndo and setReadText change them later.
        if (a.icon == 图标::撤销)
            撤销_ = b;
        else if (a.icon == 图标::重做)
            重做_ = b;
        else if (a.icon == 图标::识别文字)
            识别_ = b;
    }

    样式行_ = 行(this, "样式行");
    column->addWidget(样式行_);
    for (int i = 0; i < 8; ++i) {
        // Names and tooltips count from 1, while the signal carries 0 to 7.
        const QString name = 文("颜色") + QString::number(i + 1);
        QToolButton *b = 按钮(样式行_, name, name + QStringLiteral(" (") + QString::number(i + 1) + QLatin1Char(')'), 0);
        b->setIcon(颜色图标(marks::palette[i]));
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, i] { emit colourClicked(i); });
        颜色_[size_t(i)] = b;
    }
    样式行_->layout()->addWidget(分隔(样式行_));
    const char *粗细名[3] = {"细", "中", "粗"};
    for (int i = 0; i < 3; ++i) {
        QToolButton *b = 按钮(样式行_, 文(粗细名[i]), 文(粗细名[i]) + 文(" ([ ] 或滚轮)"), 0);
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, i] { emit widthClicked(i); });
        粗细_[size_t(i)] = b;
    }
    填充_ = 按钮(样式行_, 文("填充"), 文("填充 (F)"), 0);
    填充_->setIcon(动作图标(图标::填充));
    填充_->setCheckable(true);
    connect(填充_, &QToolButton::clicked, this, &MarkupBar::fillClicked);
    static_cast<QHBoxLayout *>(样式行_->layout())->addStretch(1);
    // Must come after all the buttons exist, since showTool goes through every stored pointer.
    // With no tool the style row starts hidden.
    showTool(std::nullopt, 0, 1, false);
    showUndo(false, false);
}

void MarkupBar::showTool(std::optional<int> 工具, int 颜色, int 粗细, bool 填充)
{
    // An empty optional equals no index, so no tool leaves every button up.
    for (int i = 0; i < 标注工具数; ++i)
        工具_[size_t(i)]->setChecked(工具 == i);
    // The select tool restyles the mark it holds: it shows that mark's style.
    const bool 有样式 = 工具.has_value();
    const bool 文字 = 工具 == int(marks::Kind::Text);
    for (int i = 0; i < 8; ++i)
        颜色_[size_t(i)]->setChecked(i == 颜色);
    for (int i = 0; i < 3; ++i) {
        粗细_[size_t(i)]->setChecked(i == 粗细);
        // Set here and not in the constructor, because the picture changes between dots and
        // letters with the tool.
        粗细_[size_t(i)]->setIcon(粗细图标(i, 文字));
    }
    const bool 可填充 = 工具 == int(marks::Kind::Rectangle) || 工具 == int(marks::Kind::Ellipse) || 工具 == 选择工具;
    填充_->setVisible(可填充);
    填充_->setChecked(填充);
    // Asks whether the row is shown within the bar, which holds even while the bar itself is
    // hidden; isVisible() would then be false.
    if (样式行_->isVisibleTo(this) != 有样式)
        样式行_->setVisible(有样式);
    // The bar's size changes with the style row, so it is fitted again after each change.
    adjustSize();
}

void MarkupBar::showUndo(bool 可撤销, bool 可重做)
{
    撤销_->setEnabled(可撤销);
    重做_->setEnabled(可重做);
}

void MarkupBar::setReadText(const QString &原因)
{
    识别_->setEnabled(原因.isEmpty());
    识别_->setToolTip(原因.isEmpty() ? 文("识别文字 (Ctrl+Shift+O)") : 文("识别文字不可用：") + 原因);
}

QRect 工具栏位置(const QRect &选区, QSize 工具栏, const std::vector<QRect> &监视器, const QRect &桌面)
{
    // The monitor with the largest share of the selection.
    QRect 屏 = 桌面;
    // Below any area, so the first monitor is taken even if it misses the selection. On a tie the
    // earlier one stays; with no monitors the whole desktop is used.
    qint64 most = -1;
    for (const QRect &m : 监视器) {
        const QRect part = m.intersected(选区);
        const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
        if (area > most) {
            most = area;
            屏 = m;
        }
    }
    const int gap = 4;
    int y;
    // QRect::bottom() is the last row inside, hence the + 1. On a 1920x1080 monitor at 0,0, a
    // selection at 100,100 of 800x600 ends at row 699; a bar 70 high fits, as 774 <= 1080, and
    // goes to y = 704.
    if (选区.bottom() + 1 + gap + 工具栏.height() <= 屏.bottom() + 1)
        y = 选区.bottom() + 1 + gap;
    else if (选区.top() - gap - 工具栏.height() >= 屏.top())
        y = 选区.top() - gap - 工具栏.height();
    else
        y = qMin(选区.bottom(), 屏.bottom()) + 1 - gap - 工具栏.height();
    int x = 选区.right() + 1 - 工具栏.width();
    // The left edge is applied last, so a bar wider than the monitor keeps its left end in view;
    // the next line does the same for the top.
    x = qMax(屏.left(), qMin(x, 屏.right() + 1 - 工具栏.width()));
    y = qMax(屏.top(), qMin(y, 屏.bottom() + 1 - 工具栏.height()));
    return QRect(QPoint(x, y), 工具栏);
}

} // namespace qorv
