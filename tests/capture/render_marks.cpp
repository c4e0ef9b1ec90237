// The marks renderer from the command line, so that the end-to-end tests can
// compare what the running program saved with the renderer's own picture of
// the marks they drew:
//   render_marks FROZEN.png LEFT,TOP,WIDTH,HEIGHT MARKS.txt OUT.png
// MARKS.txt holds one mark a line, in list order:
//   KIND colour=I width=I filled=0|1 font=I scale=S from=X,Y to=X,Y [text=...]
// KIND is rectangle, ellipse, arrow, line, text, step, mosaic or blur;
// colour, width and font are indexes into the bar's choices; text runs to the
// end of the line, with \n for a new line.
#include "capture/mark_render.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

using qorv::marks::Kind;

QPoint point(const QString &s)
{
    const QStringList xy = s.split(QLatin1Char(','));
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

bool parse(const QString &line, qorv::marks::Mark &m)
{
    static const std::map<QString, Kind> kinds{
        {QStringLiteral("rectangle"), Kind::Rectangle}, {QStringLiteral("ellipse"), Kind::Ellipse},
        {QStringLiteral("arrow"), Kind::Arrow},         {QStringLiteral("line"), Kind::Line},
        {QStringLiteral("text"), Kind::Text},           {QStringLiteral("step"), Kind::Step},
        {QStringLiteral("mosaic"), Kind::Mosaic},       {QStringLiteral("blur"), Kind::Blur}};
    QString rest = line;
    const int textAt = rest.indexOf(QStringLiteral(" text="));
    if (textAt >= 0) {
        m.text = rest.mid(textAt + 6).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        rest.truncate(textAt);
    }
    const QStringList fields = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.isEmpty() || !kinds.count(fields[0]))
        return false;
    m.kind = kinds.at(fields[0]);
    for (const QString &f : fields.mid(1)) {
        const QString key = f.section(QLatin1Char('='), 0, 0), value = f.section(QLatin1Char('='), 1);
        if (key == QLatin1String("colour"))
            m.style.colour = qorv::marks::palette[qBound(0, value.toInt(), 7)];
        else if (key == QLatin1String("width"))
            m.style.width = qorv::marks::widths[qBound(0, value.toInt(), 2)];
        else if (key == QLatin1String("font"))
            m.style.fontSize = qorv::marks::fontSizes[qBound(0, value.toInt(), 2)];
        else if (key == QLatin1String("filled"))
            m.style.filled = value == QLatin1String("1");
        else if (key == QLatin1String("scale"))
            m.scale = value.toDouble();
        else if (key == QLatin1String("from"))
            m.from = point(value);
        else if (key == QLatin1String("to"))
            m.to = point(value);
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Text is drawn with the fonts of the machine, as in the program.
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: render_marks FROZEN.png LEFT,TOP,WIDTH,HEIGHT MARKS.txt OUT.png\n");
        return 2;
    }
    const QImage frozen = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QStringList r = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','));
    QFile marksFile(QString::fromLocal8Bit(argv[3]));
    if (frozen.isNull() || r.size() != 4 || !marksFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "render_marks: unreadable input\n");
        return 2;
    }
    std::vector<qorv::marks::Mark> list;
    QTextStream in(&marksFile);
    in.setEncoding(QStringConverter::Utf8);
    for (QString line; in.readLineInto(&line);) {
        if (line.trimmed().isEmpty())
            continue;
        qorv::marks::Mark m;
        m.id = int(list.size()) + 1;
        if (!parse(line, m)) {
            std::fprintf(stderr, "render_marks: cannot read the mark \"%s\"\n", qPrintable(line));
            return 2;
        }
        list.push_back(m);
    }
    const QRect selection(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
    return qorv::marks::rendered(frozen, selection, list).save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}
