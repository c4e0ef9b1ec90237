// The engine's module: Tesseract's C++ interface behind the plain table of
// engine_api.h, fed the prepared picture's pixels from memory. Everything
// else a reading does (the picture's preparation, the text's tidying, the
// turns readings take) is the program's.
#include "ocr/engine_api.h"
#include "qorv_ocr_engine_export.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#ifdef QORV_ENGINE_OPENMP
#include <omp.h>
#endif

#include <memory>
#include <new>

struct qorv_ocr_engine {
    tesseract::TessBaseAPI api;
};

namespace {

qorv_ocr_engine *open_engine(const char *folder, const char *languages)
{
    auto e = std::unique_ptr<qorv_ocr_engine>(new (std::nothrow) qorv_ocr_engine);
    if (!e)
        return nullptr;
    // The data only: no user words, no patterns, nothing else read from
    // the disk.
    if (e->api.Init(folder, languages, tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    // Screen text comes in blocks of lines: a dialog's message, a page,
    // a column. The engine's own page layout splits such a block into
    // pieces and loses some of them.
    e->api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    // Nothing goes to the console.
    e->api.SetVariable("debug_file", "/dev/null");
    return e.release();
}

struct Watch {
    int (*cancelled)(void *);
    void *context;
};

bool stop(void *watch, int)
{
    const auto *w = static_cast<const Watch *>(watch);
    return w->cancelled(w->context) != 0;
}

qorv_ocr_status read_text(qorv_ocr_engine *e, const unsigned char *pixels, int width, int height, int stride, int dpi,
                     int (*cancelled)(void *), void *context, char **text)
{
    *text = nullptr;
    tesseract::TessBaseAPI &api = e->api;
    api.SetImage(pixels, width, height, 1, stride);
    api.SetSourceResolution(dpi);
    Watch watch{cancelled, context};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stop;
    monitor.cancel_this = &watch;
#ifdef QORV_ENGINE_OPENMP
    // The engine asks for 4 to 10 threads at each step of a line, and
    // they wait for one another spinning: on two cores a 1000x300
    // selection took 2.1 s so, 0.5 s in one thread. The setting holds
    // for the thread that sets it, the one the engine runs on.
    omp_set_max_active_levels(0);
#endif
    const int status = api.Recognize(&monitor);
    if (cancelled(context)) {
        api.Clear();
        return qorv_ocr_cancelled;
    }
    if (status != 0) {
        api.Clear();
        return qorv_ocr_failed;
    }
    *text = api.GetUTF8Text();
    api.Clear();
    return qorv_ocr_done;
}

void free_text(char *text)
{
    delete[] text;
}

void close_engine(qorv_ocr_engine *e)
{
    delete e;
}

constexpr qorv_ocr_engine_table table = {QORV_OCR_ENGINE_API_VERSION, &open_engine, &read_text, &free_text, &close_engine};

} // namespace

extern "C" QORV_OCR_ENGINE_EXPORT const qorv_ocr_engine_table *qorv_ocr_engine_api()
{
    return &table;
}
