#pragma once
// A label that can receive a feedback event from the platform: the global hot
// key is delivered to the program as this event, on the interface thread.
#include <QLabel>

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

} // namespace qorv::platform
