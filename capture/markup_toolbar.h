#pragma once
// The bar of mark-up tools that stands beside a made selection, and under it
// the style of the tool in hand (colours, widths, fill, font size). Buttons
// never take the keyboard: the keys stay with the capture's window, which has
// a key for every button.
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QToolButton;

namespace qorv {

// The tools in the bar's order; the first ten are the kinds of mark in
// marks::Kind's order, the last the select tool.
inline constexpr int 标注工具数 = 11;
inline constexpr int 选择工具 = 10;
struct 工具说明 {
    const char *名称; // accessible name, tooltip
    int 键;            // Qt::Key, without modifiers
};
extern const std::array<工具说明, 标注工具数> 标注工具表;

// The tool a key chooses, if any.
std::optional<int> 按键对应工具(int 键);

class MarkupBar final : public QWidget
{
    Q_OBJECT
public:
    explicit MarkupBar(QWidget *parent);

    // The tool shown pressed (none: every tool button up), and the style row
    // for it: colour `颜色` (0-7), width or font size `粗细` (0-2), fill.
    void showTool(std::optional<int> 工具, int 颜色, int 粗细, bool 填充);
    void showUndo(bool 可撤销, bool 可重做);
    // 识别文字 enabled, or disabled with `原因` as its tooltip.
    void setReadText(const QString &原因);

signals:
    void toolClicked(int 工具);
    void colourClicked(int 颜色);
    void widthClicked(int 粗细);
    void fillClicked();
    void undoClicked();
    void redoClicked();
    void readTextClicked();
    void pinClicked();
    void copyClicked();
    void saveClicked();
    void cancelClicked();

private:
    QToolButton *按钮(QWidget *row, const QString &名称, const QString &提示, int 图标);

    std::array<QToolButton *, 标注工具数> 工具_{};
    std::array<QToolButton *, 8> 颜色_{};
    std::array<QToolButton *, 3> 粗细_{};
    QToolButton *填充_ = nullptr;
    QToolButton *撤销_ = nullptr;
    QToolButton *重做_ = nullptr;
    QToolButton *识别_ = nullptr;
    QWidget *样式行_ = nullptr;
};

// Where the bar goes, in device pixels: just below the selection, else just
// above it, else inside its bottom edge; wholly on the monitor that holds
// most of the selection, its right edge at the selection's right edge as far
// as that monitor allows. `监视器` and the selection count from the same
// corner.
QRect 工具栏位置(const QRect &选区, QSize 工具栏, const std::vector<QRect> &监视器, const QRect &桌面);

} // namespace qorv
