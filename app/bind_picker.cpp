// Binds the events of the picker tool to its handlers.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "picker/colour_forms.h"
#include "picker/copy_colour.h"
#include "picker/magnifier.h"
#include "picker/magnifier_maths.h"
#include "picker/pick_mode.h"
#include "platform/clipboard.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/feedback_label.h"
#include "widgets/period_timer.h"
#include "widgets/pointer_moves.h"
#include "widgets/window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

namespace qorv {
namespace {

class 选中时才复制 final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *box = qobject_cast<QLineEdit *>(watched);
        // Not handed on: the shortcut map then runs the window's own Ctrl+C.
        return box && !box->hasSelectedText() && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy);
    }
};

void 绑定复制颜色(服务 &服务, 主界面 &ui);

} // namespace

void 绑定取色(程序值 &值, 服务 &服务, 主界面 &ui)
{
    取色控件 &c = ui.取色;
    platform::Window *w = c.窗口_主界面;
    QObject::connect(c.按钮_开始, &QPushButton::clicked, w, [&] { 按钮_开始点击(值, *服务.屏幕, c); });
    QObject::connect(c.反馈, &platform::FeedbackLabel::feedback, w, [&] { 反馈_热键(值, *服务.屏幕, c); });
    // Without the screen pick mode shows nothing useful: it ends as Alt+A
    // would end it.
    服务.屏幕->whenUnavailable([&](const QString &) {
        if (值.取色中)
            反馈_热键(值, *服务.屏幕, c);
    });
    // A desktop that answers later may still refuse Alt+A.
    服务.热键->whenRefused([&](int id) {
        if (id != 0 && id == 值.热键标识)
            热键不可用(值, c);
    });
    w->setEscHandler([&] { return 主界面按Esc(值, *服务.屏幕, c); });
    // The still picture's window: a left click keeps the colour shown and
    // ends pick mode as Alt+A does; so does Esc.
    c.建立静止窗口 = [&] {
        静止窗口控件 s = 建立静止窗口();
        platform::Window *sw = s.窗口_静止画面;
        // The picture's canvas covers the whole window and takes its presses.
        QObject::connect(s.画板_静止画面, &platform::Canvas::pressed, sw, [&](Qt::MouseButton b, QPoint) {
            if (b == Qt::LeftButton)
                反馈_热键(值, *服务.屏幕, c);
        });
        sw->setEscHandler([&] {
            反馈_热键(值, *服务.屏幕, c);
            return true;
        });
        return s;
    };
    w->setKeyHandler([&](int key, Qt::KeyboardModifiers modifiers) { return 主界面按键(值, *服务.屏幕, key, modifiers); });
    QObject::connect(c.时钟_取色, &QTimer::timeout, w, [&] { 时钟_取色周期(值, *服务.屏幕, c); });
    // Moves over the window's controls count as moves over the window: the
    // controls have no move handling of their own, and the window must dodge
    // a pointer that reaches it over a button or an edit box just the same.
    auto *moves = new platform::PointerMoves(w);
    QObject::connect(moves, &platform::PointerMoves::moved, w, [&] { 主界面鼠标移动(值, *服务.屏幕, c); });
    绑定复制颜色(服务, ui);
}

namespace {

void 绑定复制颜色(服务 &服务, 主界面 &ui)
{
    取色控件 &c = ui.取色;
    platform::Window *w = c.窗口_主界面;
    QWidget *page = c.画板_大图->parentWidget();
    // The colours copied during this run, for the swatch's menu.
    auto 最近 = std::make_shared<最近颜色>();
    auto *copy = new QShortcut(QKeySequence::Copy, w);
    QObject::connect(copy, &QShortcut::activated, w, [&c, &服务, page, &ui, 最近] {
        if (ui.选择夹_转换->currentWidget() == page)
            if (服务.剪贴板)
                复制颜色(c, *服务.剪贴板, 最近.get());
    });
    // An edit box takes Ctrl+C for itself; it keeps it only while it has
    // text selected to copy.
    for (QLineEdit *box : {c.编辑框_颜色值, c.编辑框_红色, c.编辑框_绿色, c.编辑框_蓝色})
        box->installEventFilter(new 选中时才复制(box));

    QLabel *swatch = c.标签_色块;
    swatch->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(swatch, &QWidget::customContextMenuRequested, swatch, [&c, &服务, swatch, 最近](QPoint at) {
        if (!服务.剪贴板)
            return;
        platform::Clipboard &剪贴板 = *服务.剪贴板;
        QMenu menu(swatch);
        QAction *web = menu.addAction(QString::fromUtf8("复制颜色"));
        // The colour shown, in the forms other programs take; each entry
        // copies its own text.
        QList<QAction *> forms;
        const auto shown = 读颜色值文本(c.编辑框_颜色值->text());
        if (shown) {
            menu.addSeparator();
            for (const QString &form : 颜色形式(*shown)) {
                // The text to copy rides along as data: a desktop theme may
                // add accelerator marks to what the menu shows.
                forms << menu.addAction(form);
                forms.back()->setData(form);
            }
        }
        QMenu *recent = menu.addMenu(QString::fromUtf8("最近的颜色"));
        recent->setEnabled(!最近->列表().empty());
        for (颜色值 colour : 最近->列表()) {
            QPixmap patch(16, 16);
            patch.fill(转QColor(colour));
            recent->addAction(QIcon(patch), 网页颜色文本(colour))->setData(QVariant::fromValue(colour));
        }
        QAction *chosen = menu.exec(swatch->mapToGlobal(at));
        if (!chosen)
            return;
        if (chosen == web) {
            复制颜色(c, 剪贴板, 最近.get());
        } else if (forms.contains(chosen)) {
            剪贴板.setText(chosen->data().toString());
            最近->记下(*shown);
        } else if (chosen->data().isValid()) {
            const 颜色值 colour = chosen->data().value<颜色值>();
            剪贴板.setText(网页颜色文本(colour));
            最近->记下(colour);
        }
    });
}

} // namespace

} // namespace qorv
