#pragma once

// The console's message boxes for tests and benchmarks: recorded instead of shown.

#include "window/message_boxes.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace vt480::test {

// Message boxes that return at once, or stay open for a while as a real modal box does (the
// event loop keeps running underneath, so timer ticks and serial events are served meanwhile).
class RecordingBoxes final : public MessageBoxes
{
public:
    void Show(QWidget *, const MessageBoxContent &box) override
    {
        shown.push_back(box);
        if (holdOpenMs > 0) {
            QEventLoop loop;
            QTimer::singleShot(holdOpenMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    QStringList texts() const
    {
        QStringList all;
        for (const auto &box : shown)
            all << box.text;
        return all;
    }

    std::vector<MessageBoxContent> shown;
    int holdOpenMs = 0;
};

} // namespace vt480::test
