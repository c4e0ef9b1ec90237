#pragma once
// What the program and the engine's module (qorvinel-ocr, the one piece
// that links Tesseract and Leptonica) agree on. The program opens the module
// only at the first reading, so that a start that reads no text maps none of
// the engine's forty-odd libraries. Plain C across the boundary: the module
// needs neither Qt nor our classes, and nothing of the C++ library passes
// between two binaries.
//
// The module exports one function, qorv_ocr_engine_api(), which hands out
// the table below.
#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever the table changes, so that a module of another build is
// refused instead of called wrongly.
#define QORV_OCR_ENGINE_API_VERSION 1

typedef struct qorv_ocr_engine qorv_ocr_engine;

enum qorv_ocr_status { qorv_ocr_done = 0, qorv_ocr_cancelled = 1, qorv_ocr_failed = 2 };

typedef struct qorv_ocr_engine_table {
    int version; // QORV_OCR_ENGINE_API_VERSION of the module's build
    // The engine with the language data `languages` ("chi_sim+eng") from
    // `folder` (in the system's encoding of file names); null when the data
    // cannot be loaded.
    qorv_ocr_engine *(*open)(const char *folder, const char *languages);
    // Reads a grey picture, one byte a pixel and `stride` bytes a row, at
    // `dpi` dots an inch. `cancelled(context)` is asked while the engine
    // works; once it answers non-zero the reading stops. When done, `*text`
    // is the text in UTF-8 (null when none), to be given to free_text.
    enum qorv_ocr_status (*read)(qorv_ocr_engine *engine, const unsigned char *pixels, int width, int height,
                                 int stride, int dpi, int (*cancelled)(void *context), void *context, char **text);
    void (*free_text)(char *text);
    void (*close)(qorv_ocr_engine *engine);
} qorv_ocr_engine_table;

typedef const qorv_ocr_engine_table *(*qorv_ocr_engine_api_function)(void);

#ifdef __cplusplus
}
#endif
