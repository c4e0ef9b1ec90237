// A build without the text engine (QORV_OCR=OFF): the reader says so, and
// the capture's button and `qorvinel ocr` pass it on.
#include "ocr/reader.h"

namespace qorv::ocr {
namespace {

class NoReader final : public TextReader
{
public:
    QString unavailable() const override { return QString::fromUtf8("此版本未包含文字识别引擎"); }
    void warmUp() override {}
    识别结果 read(const QImage &, double, const std::atomic<bool> &) override
    {
        return {识别结果::状态::失败, {}, unavailable()};
    }
};

} // namespace

std::unique_ptr<TextReader> makeTextReader(const QString &)
{
    return std::make_unique<NoReader>();
}

std::unique_ptr<TextReader> makeTextReader(const QString &, const QString &)
{
    return std::make_unique<NoReader>();
}

} // namespace qorv::ocr
