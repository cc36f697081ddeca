#pragma once

#include <QObject>

class CaptureAppDelegate;

// The helper's own keys, taken before any of its windows sees them: Ctrl+Q quits as the quit key does,
// and Ctrl+H hides the helper.
class CaptureProcessApp : public QObject {
public:
    explicit CaptureProcessApp(CaptureAppDelegate &delegate) : mDelegate(delegate) {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CaptureAppDelegate &mDelegate;
};
