// `qorvinel convert` with several files at once: what it writes to standard
// error against a scripted service whose files finish out of order, how
// many it converts at a time, which files wait for which, and the real
// service's files against those of a run that converts one at a time.
#include "convert/command_line.h"
#include "convert/conversion_plan.h"
#include "convert/conversion_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace qorv;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Answers by the source's file name: how long the conversion takes and its
// result code (1 when not scripted). Called from several threads at once; it
// records when each call starts and ends, and how many run together.
class ScriptedService : public convert::ConversionService
{
public:
    struct Script {
        int milliseconds = 0;
        std::int32_t code = convert::result::written;
        bool throwsBadAlloc = false;
    };
    QHash<QString, Script> scripts;

    QStringList events() const
    {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    int mostAtOnce() const
    {
        const std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }

    std::int32_t toPng(const QString &source, const QString &, int) override
    {
        const QString name = QFileInfo(source).fileName();
        const Script script = scripts.value(name);
        {
            const std::lock_guard lock(mutex_);
            events_ << "start " + name;
            mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(script.milliseconds));
        {
            const std::lock_guard lock(mutex_);
            events_ << "end " + name;
            --atOnce_;
        }
        if (script.throwsBadAlloc)
            throw std::bad_alloc();
        return script.code;
    }
    std::int32_t toSgi(const QString &, const QString &) override { return unused(); }
    std::int32_t toPic(const QString &, const QString &) override { return unused(); }
    std::int32_t toPcx(const QString &, const QString &) override { return unused(); }
    std::int32_t toPbm(const QString &, const QString &) override { return unused(); }
    std::int32_t toPgm(const QString &, const QString &, bool) override { return unused(); }
    std::int32_t toBmp(const QString &, const QString &) override { return unused(); }
    std::int32_t toTif(const QString &, const QString &, bool) override { return unused(); }
    std::int32_t toPpm(const QString &, const QString &, bool) override { return unused(); }
    std::int32_t toJpg(const QString &, const QString &, bool, int, bool, int) override { return unused(); }

private:
    static std::int32_t unused() { return -5; }

    mutable std::mutex mutex_;
    QStringList events_;
    int atOnce_ = 0;
    int mostAtOnce_ = 0;
};

struct Run {
    int status;
    QString standardError;
};

Run run(const QStringList &arguments, convert::ConversionService &service, int cores, bool terminal = false)
{
    std::FILE *err = std::tmpfile();
    命令行输出 output;
    output.标准输出 = err;
    output.标准错误 = err;
    output.显示进度 = terminal;
    output.核心数 = cores;
    const int status = 命令行转换(arguments, service, output);
    std::rewind(err);
    QByteArray text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;)
        text.append(buffer, qsizetype(n));
    std::fclose(err);
    return {status, QString::fromUtf8(text)};
}

// A picture different in every line, so every encoder has work to do.
QImage pattern(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7 + y) & 255, (y * 5) & 255, (x * y) & 255, alpha ? (x + y) & 255 : 255));
    return image;
}

} // namespace

class JobsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // a finishes last, c before it; b, d and e are quick. Failed files are
    // reported in the order of the sources, each after its own progress
    // line, on a terminal and in a script alike.
    void linesInTheOrderOfTheSources_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("expected");
        const QString a = path("a.bmp") + " -> " + path("out/a.png") + ": " + u("该文件格式，暂不被支持，文件转化失败！") + "\n";
        const QString c = path("c.bmp") + " -> " + path("out/c.png") + ": " + u("文件不存在，或不能打开！") + "\n";
        const QString e = path("e.bmp") + " -> " + path("out/e.png") + ": " + u("编码时出错，文件转化失败！") + "\n";
        QTest::newRow("script") << false << a + c + e;
        const QString clear = "\r\033[K";
        const auto progress = [&](int i, const char *name) {
            return clear + QString("[%1/5] ").arg(i) + path(name);
        };
        QTest::newRow("terminal") << true
                                  << progress(1, "a.bmp") + clear + a + progress(2, "b.bmp") + progress(3, "c.bmp")
                                         + clear + c + progress(4, "d.bmp") + progress(5, "e.bmp") + clear + e + clear
                                         + u("已转换 2 个，失败 3 个 (converted 2, failed 3)\n");
    }
    void linesInTheOrderOfTheSources()
    {
        QFETCH(bool, terminal);
        QFETCH(QString, expected);
        ScriptedService service;
        service.scripts = {{"a.bmp", {400, convert::result::unreadableSource}},
                           {"c.bmp", {150, convert::result::cannotOpenSource}},
                           {"e.bmp", {0, convert::result::encoderFailed}}};
        QStringList arguments{"--to", "png"};
        for (const char *name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
            arguments << path(name);
        const Run result = run(arguments << "-d" << path("out"), service, 4, terminal);
        QCOMPARE(result.status, 1);
        QCOMPARE(result.standardError, expected);
        // They did finish out of order.
        const QStringList events = service.events();
        QVERIFY(events.indexOf("end b.bmp") < events.indexOf("end a.bmp"));
        QVERIFY(events.indexOf("end c.bmp") < events.indexOf("end a.bmp"));
    }

    void filesAtOnce_data()
    {
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("atOnce");
        QTest::newRow("every core") << QStringList{} << 3 << 3;
        QTest::newRow("one core") << QStringList{} << 1 << 1;
        QTest::newRow("fewer than the cores") << QStringList{"--jobs", "2"} << 4 << 2;
        QTest::newRow("one at a time") << QStringList{"--jobs=1"} << 4 << 1;
        QTest::newRow("more than the cores") << QStringList{"--jobs", "8"} << 2 << 2;
        QTest::newRow("more than the files") << QStringList{"--jobs", "8"} << 16 << 6;
    }
    void filesAtOnce()
    {
        QFETCH(QStringList, jobs);
        QFETCH(int, cores);
        QFETCH(int, atOnce);
        ScriptedService service;
        QStringList arguments = QStringList{"--to", "png"} + jobs;
        for (int i = 0; i < 6; ++i) {
            const QString name = QString("%1.bmp").arg(i);
            service.scripts.insert(name, {150, convert::result::written});
            arguments << path(name);
        }
        const Run result = run(arguments << "-d" << path("out"), service, cores);
        QCOMPARE(result.standardError, QString());
        QCOMPARE(result.status, 0);
        QCOMPARE(service.events().size(), 12);
        QCOMPARE(service.mostAtOnce(), atOnce);
    }

    // Memory running out in one file's conversion is that file's failure.
    void anAllocationFailureFailsItsFileOnly()
    {
        ScriptedService service;
        service.scripts.insert("b.bmp", {0, convert::result::written, true});
        const Run result = run({"--to", "png", path("a.bmp"), path("b.bmp"), path("c.bmp"), "-d", path("out")}, service, 2);
        QCOMPARE(result.status, 1);
        QCOMPARE(result.standardError,
                 path("b.bmp") + " -> " + path("out/b.png") + ": " + u("系统资源部足，文件转化失败！") + "\n");
        QCOMPARE(service.events().size(), 6);
    }

    // Which files may not run beside which: paths compared as files, not as
    // texts.
    void plan()
    {
        QVERIFY(QDir().mkpath(path("out")));
        QVERIFY(QDir().mkpath(path("in")));
        QVERIFY(QFile::link(path("out"), path("link-to-out")));
        QVERIFY(QFile::link(path("out/x.png"), path("in/y.png"))); // dangling until x.png is written
        QFile(path("in/z.png")).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(path("in/z.png"), path("out/w.png")));
        const QStringList sources{path("in/x.bmp"), path("in/y.png"), path("other/x.bmp"), path("in/x.gif"),
                                  path("in/w.bmp"), path("in/z.png")};
        const QStringList destinations{path("out/x.png"), path("out/y.png"), path("link-to-out/x.png"),
                                       path("in/../out/x.png"), path("out/w.png"), path("out/z.png")};
        const 转换计划 plan = 安排转换(sources, destinations);
        QCOMPARE(plan.同名, (std::vector<bool>{false, false, true, true, false, false}));
        // y.png is a link to what x.bmp writes; w.png a link to z.png,
        // which is read later.
        QCOMPARE(plan.等待, (std::vector<std::vector<qsizetype>>{{}, {0}, {}, {}, {}, {4}}));
    }

    // A file that the run writes is read by a later file only once it is
    // written, however slowly.
    void aFileReadByTheRunWaitsForItsWriter()
    {
        QVERIFY(QDir().mkpath(path("wait/out")));
        QVERIFY(QFile::link(path("wait/out/x.png"), path("wait/y.png")));
        ScriptedService service;
        service.scripts.insert("x.bmp", {300, convert::result::written});
        const Run result = run({"--to", "png", path("wait/x.bmp"), path("wait/y.png"), path("wait/z.bmp"), "-d",
                                path("wait/out")}, service, 3);
        QCOMPARE(result.status, 0);
        const QStringList events = service.events();
        QVERIFY2(events.indexOf("end x.bmp") < events.indexOf("start y.png"), qPrintable(events.join(", ")));
        QVERIFY2(events.indexOf("start z.bmp") < events.indexOf("end x.bmp"), qPrintable(events.join(", ")));
    }

    // The real service on several threads writes the same bytes as one
    // file after another, for every format and for sources that are
    // decoded whole, streamed (JPEG) or read by our own readers.
    void sameFilesAsOneAtATime()
    {
        const QString in = path("real");
        QVERIFY(QDir().mkpath(in));
        QStringList sources;
        const auto save = [&](const QImage &image, const QString &name, const char *format) {
            QVERIFY(image.save(in + "/" + name, format));
            sources << in + "/" + name;
        };
        save(pattern(301, 203, false), "photo.jpg", "JPG");
        save(pattern(160, 90, true), "alpha.png", "PNG");
        save(pattern(97, 61, false), "plain.bmp", "BMP");
        save(pattern(64, 300, false).convertToFormat(QImage::Format_Grayscale8), "grey.png", "PNG");
        save(pattern(250, 40, false), "wide.ppm", "PPM");
        QFile broken(in + "/broken.png");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\x89PNG\r\n\x1a\n cut short");
        broken.close();
        sources.insert(2, broken.fileName());
        const QString brokenLine = broken.fileName() + " -> %1/broken.%2: " + u("该文件格式，暂不被支持，文件转化失败！") + "\n";

        convert::ImageConversionService service;
        for (const char *format : {"sgi", "pic", "pcx", "pbm", "pgm", "bmp", "tif", "png", "ppm", "jpg"}) {
            const QString one = path(QString("one-") + format), many = path(QString("many-") + format);
            const Run first = run(QStringList{"--to", format, "--jobs", "1"} + sources + QStringList{"-d", one}, service, 4);
            const Run all = run(QStringList{"--to", format} + sources + QStringList{"-d", many}, service, 4);
            QCOMPARE(first.standardError, brokenLine.arg(one, format));
            QCOMPARE(all.standardError, brokenLine.arg(many, format));
            QCOMPARE(all.status, 1);
            const QStringList written = QDir(one).entryList(QDir::Files, QDir::Name);
            QCOMPARE(written.size(), sources.size() - 1);
            QCOMPARE(QDir(many).entryList(QDir::Files, QDir::Name), written);
            for (const QString &name : written) {
                QFile a(one + "/" + name), b(many + "/" + name);
                QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
                QVERIFY2(a.readAll() == b.readAll(), qPrintable(format + QString(" ") + name));
            }
        }
    }
};

QTEST_GUILESS_MAIN(JobsTest)
#include "tst_convert_jobs.moc"
