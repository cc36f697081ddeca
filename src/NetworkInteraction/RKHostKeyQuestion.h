#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

// Asks the person whether to trust a server whose key is not known yet, showing the key's fingerprint.
// Called from a worker: the question is put on the main thread and the worker waits for the answer ("No"
// is the default). An answer that can no longer come (the question was withdrawn) is "No".
class RKHostKeyQuestion {
public:
    RKHostKeyQuestion();
    ~RKHostKeyQuestion();

    bool ask(const QPointer<QWidget> &window, const QString &host, const QString &fingerprint);
    // Answers a question still open with "No" (the asker is going away).
    void withdraw();

    struct State;

private:
    std::shared_ptr<State> mState;
};
