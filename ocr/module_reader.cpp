// The reader over the engine's module (engine_api.h), opened at the first
// reading or warm-up, never when the program starts. One engine for the
// whole run, loaded once; readings take turns on it (the engine is not made
// for two at once).
#include "ocr/reader.h"

#include "ocr/data_folder.h"
#include "ocr/engine_api.h"
#include "ocr/picture.h"
#include "ocr/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

// The module's file name, and the folder it is installed into (empty where
// it lies beside the program): the build's, see ocr/CMakeLists.txt.
#ifndef QORV_OCR_MODULE_NAME
#define QORV_OCR_MODULE_NAME ""
#endif
#ifndef QORV_OCR_MODULE_DIR
#define QORV_OCR_MODULE_DIR ""
#endif

namespace qorv::ocr {
namespace {

// Beside the program first: a build tree's own module, and the only place on
// Windows. Then the folder the build installs it into. Nothing else: a module
// is code run with the program's rights.
QStringList 引擎模块位置()
{
    const QString name = QString::fromUtf8(QORV_OCR_MODULE_NAME);
    QStringList places;
    // (No application object in some tests: they name the module.)
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (const QString installed = QString::fromUtf8(QORV_OCR_MODULE_DIR); !installed.isEmpty())
        places << QDir(installed).filePath(name);
    return places;
}

// The first place that holds the module; if none does, the last one, where
// an installed program's module belongs, for the message that it is missing.
QString 找引擎模块()
{
    const QStringList places = 引擎模块位置();
    for (const QString &p : places)
        if (QFileInfo(p).isFile())
            return p;
    return places.isEmpty() ? QString::fromUtf8(QORV_OCR_MODULE_NAME) : places.last();
}

QString 缺少模块(const QString &module)
{
    if (QFileInfo(module).isFile())
        return {};
    return QString::fromUtf8("缺少文字识别引擎 %1").arg(QDir::toNativeSeparators(module));
}

// Loads the module, which stays loaded until the program ends (the engine's
// threads and the libraries it pulled in may outlive any one reading).
const qorv_ocr_engine_table *打开模块(const QString &module, QString *why)
{
    QLibrary library(module);
    // A module that lacks a library or a symbol fails here, not at the
    // first call into it.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        // (Qt's reason names the file.)
        *why = QString::fromUtf8("无法载入文字识别引擎（%1）").arg(library.errorString());
        return nullptr;
    }
    const auto entry = reinterpret_cast<qorv_ocr_engine_api_function>(library.resolve("qorv_ocr_engine_api"));
    const qorv_ocr_engine_table *table = entry ? entry() : nullptr;
    if (!table || table->version != QORV_OCR_ENGINE_API_VERSION) {
        *why = QString::fromUtf8("文字识别引擎 %1 与本程序的版本不符").arg(QDir::toNativeSeparators(module));
        return nullptr;
    }
    return table;
}

// What the reader and its warm-up thread share.
struct 引擎 {
    std::mutex lock;
    QString folder;
    QString module;
    const qorv_ocr_engine_table *table = nullptr;
    qorv_ocr_engine *engine = nullptr;
    QString failed; // set once loading failed: later readings say why at once

    ~引擎()
    {
        if (engine)
            table->close(engine);
    }

    // Under `lock`.
    bool load()
    {
        if (engine)
            return true;
        if (!failed.isEmpty())
            return false;
        if (!table && !(table = 打开模块(module, &failed)))
            return false;
        const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
        engine = table->open(path.constData(), 语言);
        if (!engine) {
            failed = QString::fromUtf8("无法载入文字识别的语言数据（%1）").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        return true;
    }
};

int 停下(void *cancelled)
{
    return static_cast<const std::atomic<bool> *>(cancelled)->load() ? 1 : 0;
}

class ModuleReader final : public TextReader
{
public:
    ModuleReader(QString folder, QString module)
        : engine_(std::make_shared<引擎>())
    {
        engine_->folder = std::move(folder);
        engine_->module = std::move(module);
    }

    // A warm-up still loading is waited for: left to run on, it would go on
    // using the engine while the program ends around it.
    ~ModuleReader() override
    {
        if (warm_.joinable())
            warm_.join();
    }

    QString unavailable() const override
    {
        {
            std::lock_guard g(engine_->lock);
            if (!engine_->failed.isEmpty())
                return engine_->failed;
        }
        const QString missing = 缺少模块(engine_->module);
        return missing.isEmpty() ? 检查语言数据(engine_->folder) : missing;
    }

    void warmUp() override
    {
        {
            std::lock_guard g(engine_->lock);
            if (engine_->engine || !engine_->failed.isEmpty())
                return;
        }
        // Once: the interface thread alone warms the engine up.
        if (warm_.joinable() || !unavailable().isEmpty())
            return;
        warm_ = std::thread([e = engine_] {
            std::lock_guard g(e->lock);
            e->load();
        });
    }

    识别结果 read(const QImage &picture, double scale, const std::atomic<bool> &cancelled) override
    {
        if (const QString missing = 缺少模块(engine_->module); !missing.isEmpty())
            return {识别结果::状态::失败, {}, missing};
        if (const QString missing = 检查语言数据(engine_->folder); !missing.isEmpty())
            return {识别结果::状态::失败, {}, missing};
        double enlarged = 1;
        const QImage grey = 准备识别图(picture, scale, &enlarged);
        if (grey.isNull())
            return {};
        std::lock_guard g(engine_->lock);
        if (cancelled)
            return {识别结果::状态::取消, {}, {}};
        if (!engine_->load())
            return {识别结果::状态::失败, {}, engine_->failed};
        // A screen's 96 dots an inch (less a little: screen faces run larger
        // than print at the same point size), times what the picture was
        // enlarged by. Told 300, as for a scan, the engine takes 12-pixel
        // text for a footnote and reads Chinese lines as Latin.
        const int dpi = std::max(70, int(70 * scale * enlarged));
        char *text = nullptr;
        const qorv_ocr_status status =
            engine_->table->read(engine_->engine, grey.constBits(), grey.width(), grey.height(),
                                 int(grey.bytesPerLine()), dpi, &停下,
                                 const_cast<std::atomic<bool> *>(&cancelled), &text);
        const std::unique_ptr<char, void (*)(char *)> owned(text, engine_->table->free_text);
        if (status == qorv_ocr_cancelled)
            return {识别结果::状态::取消, {}, {}};
        if (status != qorv_ocr_done)
            return {识别结果::状态::失败, {}, QString::fromUtf8("文字识别失败")};
        return {识别结果::状态::完成, 整理文字(QString::fromUtf8(text ? text : "")), {}};
    }

private:
    std::shared_ptr<引擎> engine_;
    std::thread warm_;
};

} // namespace

std::unique_ptr<TextReader> makeTextReader(const QString &dataFolder)
{
    return makeTextReader(dataFolder, 找引擎模块());
}

std::unique_ptr<TextReader> makeTextReader(const QString &dataFolder, const QString &engineModule)
{
    return std::make_unique<ModuleReader>(dataFolder.isEmpty() ? 语言数据目录() : dataFolder, engineModule);
}

} // namespace qorv::ocr
