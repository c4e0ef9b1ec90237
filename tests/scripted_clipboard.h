#pragma once
// A clipboard that keeps what the program put on it, for tests to read.
#include "platform/clipboard.h"

namespace qorv::test {

class ScriptedClipboard final : public platform::Clipboard
{
public:
    QImage image;
    QString text;
    int puts = 0;
    void setImage(const QImage &picture) override
    {
        image = picture;
        ++puts;
    }
    void setText(const QString &t) override
    {
        text = t;
        ++puts;
    }
};

} // namespace qorv::test
