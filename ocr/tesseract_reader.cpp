// The reader over Tesseract's C++ interface, fed the prepared picture's
// pixels from memory. One engine for the whole run, loaded once; readings
// take turns on it (the engine is not made for two at once).
#include "ocr/reader.h"

#include "ocr/data_folder.h"
#include "ocr/picture.h"
#include "ocr/text.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <QDir>

#ifdef QORV_ENGINE_OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace qorv::ocr {
namespace {

// What the reader and its warm-up thread share: the thread may outlive the
// reader's owner at the end of the run.
struct 引擎 {
    std::mutex lock;
    QString folder;
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString failed; // set once loading failed: later readings say why at once
    bool warming = false;

    // Under `lock`.
    bool load()
    {
        if (api)
            return true;
        if (!failed.isEmpty())
            return false;
        auto a = std::make_unique<tesseract::TessBaseAPI>();
        const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
        // The data only: no user words, no patterns, nothing else read from
        // the disk.
        if (a->Init(path.constData(), 语言, tesseract::OEM_LSTM_ONLY) != 0) {
            failed = QString::fromUtf8("无法载入文字识别的语言数据（%1）").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        // Screen text comes in blocks of lines: a dialog's message, a page,
        // a column. The engine's own page layout splits such a block into
        // pieces and loses some of them.
        a->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        // Nothing goes to the console.
        a->SetVariable("debug_file", "/dev/null");
        api = std::move(a);
        return true;
    }
};

bool 停下(void *cancelled, int)
{
    return static_cast<const std::atomic<bool> *>(cancelled)->load();
}

class TesseractReader final : public TextReader
{
public:
    explicit TesseractReader(QString folder)
        : engine_(std::make_shared<引擎>())
    {
        engine_->folder = std::move(folder);
    }

    QString unavailable() const override
    {
        {
            std::lock_guard g(engine_->lock);
            if (!engine_->failed.isEmpty())
                return engine_->failed;
        }
        return 检查语言数据(engine_->folder);
    }

    void warmUp() override
    {
        {
            std::lock_guard g(engine_->lock);
            if (engine_->api || engine_->warming || !engine_->failed.isEmpty())
                return;
            engine_->warming = true;
        }
        if (!unavailable().isEmpty())
            return;
        std::thread([e = engine_] {
            std::lock_guard g(e->lock);
            e->load();
        }).detach();
    }

    识别结果 read(const QImage &picture, double scale, const std::atomic<bool> &cancelled) override
    {
        const QString missing = 检查语言数据(engine_->folder);
        if (!missing.isEmpty())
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
        tesseract::TessBaseAPI &api = *engine_->api;
        api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
        // A screen's 96 dots an inch (less a little: screen faces run larger
        // than print at the same point size), times what the picture was
        // enlarged by. Told 300, as for a scan, the engine takes 12-pixel
        // text for a footnote and reads Chinese lines as Latin.
        api.SetSourceResolution(std::max(70, int(70 * scale * enlarged)));
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = &停下;
        monitor.cancel_this = const_cast<std::atomic<bool> *>(&cancelled);
#ifdef QORV_ENGINE_OPENMP
        // The engine asks for 4 to 10 threads at each step of a line, and
        // they wait for one another spinning: on two cores a 1000x300
        // selection took 2.1 s so, 0.5 s in one thread. The setting holds
        // for the thread that sets it, the one the engine runs on.
        omp_set_max_active_levels(0);
#endif
        const int status = api.Recognize(&monitor);
        if (cancelled) {
            api.Clear();
            return {识别结果::状态::取消, {}, {}};
        }
        if (status != 0) {
            api.Clear();
            return {识别结果::状态::失败, {}, QString::fromUtf8("文字识别失败")};
        }
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        api.Clear();
        return {识别结果::状态::完成, 整理文字(QString::fromUtf8(text ? text.get() : "")), {}};
    }

private:
    std::shared_ptr<引擎> engine_;
};

} // namespace

std::unique_ptr<TextReader> makeTextReader(const QString &dataFolder)
{
    return std::make_unique<TesseractReader>(dataFolder.isEmpty() ? 语言数据目录() : dataFolder);
}

} // namespace qorv::ocr
