// The reader on a dialog's text rendered here in Chinese and English: dark
// on light at 12, 14 and 20 pixels, light on dark, and the same text from a
// 200% screen. Each case prints its character error rate; the engine's fast
// models read such renderings without a fault, so a case above its limit
// points at how the picture was prepared. Then the tidying of the engine's
// text, and a reader without its language data or its engine module.
#include "ocr/picture.h"
#include "ocr/reader.h"
#include "ocr/text.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace qorv::ocr;

namespace {

const QStringList kDialog = {
    QString::fromUtf8("无法保存文件“季度报告.xlsx”"),
    QString::fromUtf8("磁盘空间不足，请删除一些文件后重试。"),
    QStringLiteral("Error 0x80070070: There is not enough space on the disk."),
    QString::fromUtf8("是否要打开“设置”以释放空间？"),
};

// The text as a window would show it: the interface's face at `px` logical
// pixels, lines 1.6 times apart, on a screen of `scale` device pixels per
// logical one.
QImage dialog(int px, double scale, bool dark)
{
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(px);
    // Unhinted, as a screen with grey-scale smoothing and no hinting shows
    // it; hinted to full strength, 12-pixel Chinese comes out of shape
    // enough that the engine misreads a character a line.
    f.setHintingPreference(QFont::PreferNoHinting);
    const int width = int(std::ceil((40 + 36 * px) * scale));
    const int height = int(std::ceil((30 + kDialog.size() * px * 1.6) * scale));
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(dark ? QColor(0x2B, 0x2B, 0x2B) : QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&img);
    p.scale(scale, scale);
    p.setFont(f);
    p.setPen(dark ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x10, 0x10, 0x10));
    for (int i = 0; i < kDialog.size(); ++i)
        p.drawText(QPointF(20, 15 + px + i * px * 1.6), kDialog[i]);
    return img;
}

// Lines without their outer spaces, blank ones dropped: paragraph breaks
// are the engine's to choose.
QString lines(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split(u'\n'))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out.join(u'\n');
}

const QString kModule = QStringLiteral(QORV_TEST_OCR_MODULE);

// The file of a library this process has mapped (Qt's zlib, say).
QString mappedLibrary(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (const qsizetype at = line.indexOf('/'); at >= 0 && line.contains(name))
            return QString::fromLocal8Bit(line.mid(at));
    return {};
}

int distance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

class OcrTest : public QObject
{
    Q_OBJECT
private slots:
    void readsRenderedText_data();
    void readsRenderedText();
    void enlargesOnlySmallText();
    void tidiesTheEnginesText_data();
    void tidiesTheEnginesText();
    void withoutLanguageData();
    void withoutItsEngine_data();
    void withoutItsEngine();
    void cancelled();

private:
    std::unique_ptr<TextReader> reader_ = makeTextReader({}, kModule);
};

void OcrTest::readsRenderedText_data()
{
    QTest::addColumn<int>("px");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("limit");
    QTest::newRow("12 px") << 12 << 1.0 << false << 0.02;
    QTest::newRow("14 px") << 14 << 1.0 << false << 0.01;
    QTest::newRow("20 px") << 20 << 1.0 << false << 0.01;
    QTest::newRow("14 px white on dark") << 14 << 1.0 << true << 0.01;
    QTest::newRow("12 px white on dark") << 12 << 1.0 << true << 0.02;
    QTest::newRow("14 px at 200%") << 14 << 2.0 << false << 0.01;
    QTest::newRow("12 px at 200%, white on dark") << 12 << 2.0 << true << 0.01;
}

void OcrTest::readsRenderedText()
{
    QFETCH(int, px);
    QFETCH(double, scale);
    QFETCH(bool, dark);
    QFETCH(double, limit);
    QVERIFY2(reader_->unavailable().isEmpty(), qPrintable(reader_->unavailable()));
    const std::atomic<bool> go{false};
    const 识别结果 r = reader_->read(dialog(px, scale, dark), scale, go);
    QCOMPARE(r.状态, 识别结果::状态::完成);
    const QString want = kDialog.join(u'\n');
    const QString got = lines(r.文字);
    const double rate = double(distance(want, got)) / want.size();
    qInfo("character error rate %s: %.2f%% (%d of %lld)", QTest::currentDataTag(), rate * 100,
          distance(want, got), qlonglong(want.size()));
    if (rate > limit)
        qInfo("read:\n%s", qPrintable(got));
    QVERIFY(rate <= limit);
}

void OcrTest::enlargesOnlySmallText()
{
    // Twelve-pixel text comes to about twice its height; twenty-pixel text
    // less; a 200% screen's picture and a whole 4K desktop are read as they are.
    const auto grey = [](const QImage &i) { return i.convertToFormat(QImage::Format_Grayscale8); };
    const double small = 放大倍数(grey(dialog(12, 1, false)), 1);
    const double large = 放大倍数(grey(dialog(20, 1, false)), 1);
    QVERIFY2(small >= 1.8 && small <= 2.6, qPrintable(QString::number(small)));
    QVERIFY2(large >= 1.0 && large < small, qPrintable(QString::number(large)));
    QCOMPARE(放大倍数(grey(dialog(12, 2, false)), 2), 1.0);
    QImage desktop(3840, 2160, QImage::Format_Grayscale8);
    desktop.fill(240);
    QPainter(&desktop).drawImage(0, 0, grey(dialog(12, 1, false)));
    QVERIFY(放大倍数(desktop, 1) * 放大倍数(desktop, 1) * 3840 * 2160 <= 24e6 + 1);
    // Light text on a dark ground is turned round: the margin, the ground,
    // is light.
    QVERIFY(qGray(准备识别图(dialog(14, 1, true), 1).pixel(0, 0)) > 200);
}

void OcrTest::tidiesTheEnginesText_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("tidied");
    const auto u = [](const char *s) { return QString::fromUtf8(s); };
    QTest::newRow("spaces between Chinese characters") << u("无 法 保存 文件") << u("无法保存文件");
    QTest::newRow("words keep theirs") << u("There is  not enough") << u("There is not enough");
    QTest::newRow("Chinese beside Latin keeps the space") << u("打开 Word 文件") << u("打开 Word 文件");
    QTest::newRow("narrow marks after Chinese") << u("是否 释放 空间 ?") << u("是否释放空间？");
    QTest::newRow("a colon between digits stays") << u("时间 10:30") << u("时间 10:30");
    QTest::newRow("a colon before a number after Chinese stays") << u("错误:0x70") << u("错误:0x70");
    QTest::newRow("blank lines at the ends, one between paragraphs") << u("\n\n甲\n\n\n乙\n\n") << u("甲\n\n乙");
}

void OcrTest::tidiesTheEnginesText()
{
    QFETCH(QString, engine);
    QFETCH(QString, tidied);
    QCOMPARE(整理文字(engine), tidied);
}

void OcrTest::withoutLanguageData()
{
    // A folder with English only (the Chinese data removed): the reader
    // says which file is missing and reads nothing, without loading anything.
    QTemporaryDir dir;
    QFile::copy(QDir(QStringLiteral(QORV_TEST_TESSDATA)).filePath(QStringLiteral("eng.traineddata")),
                dir.filePath(QStringLiteral("eng.traineddata")));
    const auto reader = makeTextReader(dir.path(), kModule);
    QVERIFY(reader->unavailable().contains(QStringLiteral("chi_sim.traineddata")));
    reader->warmUp();
    const std::atomic<bool> go{false};
    const 识别结果 r = reader->read(dialog(14, 1, false), 1, go);
    QCOMPARE(r.状态, 识别结果::状态::失败);
    QCOMPARE(r.错误, reader->unavailable());
}

void OcrTest::withoutItsEngine_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // What unavailable() says before a reading and after it: a file that is
    // there but no module is found out only by the reading.
    QTest::newRow("missing") << QStringLiteral("missing") << QString::fromUtf8("缺少文字识别引擎 %1")
                             << QString::fromUtf8("缺少文字识别引擎 %1");
    QTest::newRow("not a library") << QStringLiteral("text") << QString() << QString::fromUtf8("无法载入文字识别引擎（");
    // A library of another kind: it loads, but has no entry point.
    QTest::newRow("another library") << QStringLiteral("zlib") << QString()
                                     << QString::fromUtf8("文字识别引擎 %1 与本程序的版本不符");
}

void OcrTest::withoutItsEngine()
{
    QFETCH(QString, module);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("libqorvinel-ocr.so"));
    if (module == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    } else if (module == QLatin1String("zlib")) {
        QVERIFY(QFile::copy(mappedLibrary("/libz.so"), file));
    }
    const auto reader = makeTextReader({}, file);
    const auto with = [&](const QString &s) { return s.isEmpty() ? s : s.arg(QDir::toNativeSeparators(file)); };
    QCOMPARE(reader->unavailable(), with(before));
    const std::atomic<bool> go{false};
    const 识别结果 r = reader->read(dialog(14, 1, false), 1, go);
    QCOMPARE(r.状态, 识别结果::状态::失败);
    QVERIFY2(r.错误.startsWith(with(after)) && r.错误.contains(QDir::toNativeSeparators(file)), qPrintable(r.错误));
    // From then on the capture's button is disabled and tells why.
    QCOMPARE(reader->unavailable(), r.错误);
}

void OcrTest::cancelled()
{
    const std::atomic<bool> stop{true};
    QCOMPARE(reader_->read(dialog(14, 1, false), 1, stop).状态, 识别结果::状态::取消);
}

QTEST_MAIN(OcrTest)
#include "tst_ocr.moc"
