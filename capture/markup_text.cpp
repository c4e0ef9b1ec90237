// Typing a text mark: a plain text editor over the selection, in the mark's
// font and colour at the mark's place, so that what is typed (through an
// input method too) looks as the mark will.
#include "capture/capture.h"
#include "capture/markup.h"

#include "widgets/window.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cmath>

namespace qorv {
namespace {

// The editor's size for its text: every line whole, room for the caret.
void 适应内容(QPlainTextEdit *editor)
{
    const QFontMetrics fm(editor->font());
    int width = fm.horizontalAdvance(QLatin1Char('M')) * 2;
    const QStringList lines = editor->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = qMax(width, fm.horizontalAdvance(line) + fm.horizontalAdvance(QLatin1Char('M')));
    editor->resize(width + 4, fm.lineSpacing() * int(lines.size()) + 4);
}

void 设样式(QPlainTextEdit *editor, const marks::Style &style)
{
    // In the window's logical units, which the screen scales as it scales
    // the mark's device pixels.
    marks::Mark logical;
    logical.style = style;
    logical.scale = 1;
    editor->setFont(marks::textFont(logical));
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: 1px dashed %1; color: %2; }")
                              .arg(QStringLiteral("#1e6fd9"), style.colour.name()));
    适应内容(editor);
}

} // namespace

void 开始文字(截图环境 &e, const marks::Mark &文字)
{
    结束文字(e);
    platform::Window *w = e.截屏.窗口_截屏;
    if (!w)
        return;
    e.标注.编辑中 = 文字;
    auto *editor = new QPlainTextEdit(w);
    editor->setObjectName(QStringLiteral("编辑框_标注文字"));
    editor->setAccessibleName(QString::fromUtf8("文字"));
    editor->setAccessibleDescription(editor->objectName());
    editor->setFrameShape(QFrame::NoFrame);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->document()->setDocumentMargin(0);
    editor->setPlainText(文字.text);
    设样式(editor, 文字.style);
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor] { 适应内容(editor); });
    // The border is outside the text: the text's first pixel is the mark's.
    const double s = 截屏缩放(e);
    editor->move(int(std::floor(文字.from.x() / s)) - 1, int(std::floor(文字.from.y() / s)) - 1);
    editor->moveCursor(QTextCursor::End);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    e.标注.文字框 = editor;
    // An edited mark is shown by the editor alone until it is finished.
    if (文字.id != 0)
        画标注(e, marks::bounds(文字));
}

void 文字样式(截图环境 &e, const marks::Style &样式)
{
    if (!e.标注.编辑中 || !e.标注.文字框)
        return;
    e.标注.编辑中->style = 样式;
    设样式(e.标注.文字框, 样式);
}

void 结束文字(截图环境 &e)
{
    if (!e.标注.编辑中)
        return;
    marks::Mark 文字 = *e.标注.编辑中;
    if (QPlainTextEdit *editor = e.标注.文字框) {
        文字.text = editor->toPlainText();
        editor->hide();
        editor->deleteLater();
    }
    e.标注.编辑中.reset();
    e.标注.文字框 = nullptr;
    std::vector<marks::Mark> before = e.标注.板.marks;
    auto &list = e.标注.板.marks;
    const auto old = std::find_if(list.begin(), list.end(), [&](const marks::Mark &m) { return m.id == 文字.id && 文字.id != 0; });
    if (文字.text.trimmed().isEmpty()) {
        if (old != list.end())
            list.erase(old);
    } else if (old != list.end()) {
        *old = 文字;
    } else {
        文字.id = marks::nextId(list);
        list.push_back(文字);
    }
    if (list != before)
        e.标注.板.commit(before);
    QRect area = marks::bounds(文字);
    for (const marks::Mark &m : before)
        if (m.id == 文字.id)
            area |= marks::bounds(m);
    画标注(e, area);
    if (platform::Window *w = e.截屏.窗口_截屏)
        w->setFocus(Qt::OtherFocusReason);
}

} // namespace qorv
