#pragma once
// A label that can receive a feedback event from the platform: the global hot
// key is delivered to the program as this event, on the interface thread.
#include <QLabel>
#include <QPointer>

namespace qorv::platform {

class FeedbackLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    void raiseFeedback(int a = 0, int b = 0) { emit feedback(a, b); }

signals:
    void feedback(int a, int b);
};

// A hot key's press (what GlobalHotKeys::registerHotKey() runs) delivered to
// `label` as its feedback event; nothing once the label is gone.
struct RaiseFeedback {
    QPointer<FeedbackLabel> label;
    void operator()() const
    {
        if (label)
            label->raiseFeedback();
    }
};

} // namespace qorv::platform
