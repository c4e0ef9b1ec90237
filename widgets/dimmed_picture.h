#pragma once
// A picture under a veil of one colour at some opacity, blended as a
// compositing manager blends a translucent window over it. The blending runs
// on worker threads from construction on, so that whoever asked for it can
// go on (map a window, say) and wait only when the pixels are needed.
#include <QColor>
#include <QImage>

#include <future>
#include <vector>

namespace qorv::platform {

class DimmedPicture
{
public:
    DimmedPicture(const QImage &picture, QColor veil, int opacity255);
    ~DimmedPicture();
    DimmedPicture(const DimmedPicture &) = delete;
    DimmedPicture &operator=(const DimmedPicture &) = delete;

    // The blended picture; waits for the workers the first time.
    const QImage &image();

private:
    QImage out_;
    std::vector<std::future<void>> work_;
};

} // namespace qorv::platform
