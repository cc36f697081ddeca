#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {

// A failure the person must know of, in the words they are shown.
struct ErrorReport {
    QString title;
    QString message;
    // What the failure belongs to (a window, or a widget in it): its alert goes over that window.
    QPointer<QObject> owner = {};
};

using ErrorPresenter = std::function<void(const ErrorReport &report)>;

// The one road for failures a person must see. Callable from any thread; the program's presenter shows
// the report on the main thread. Every report is also logged, and stays only a log line while no presenter
// is installed (tools without a user). The owner, when given, is the window (or a widget of the window)
// the failure belongs to; without one, or when it is not up, the presenter takes the window in front.
void presentError(const QString &title, const QString &message, QObject *owner = nullptr);

// Each program installs its presenter once at start; an empty one takes it out again.
void setErrorPresenter(ErrorPresenter presenter);

} // namespace platform
