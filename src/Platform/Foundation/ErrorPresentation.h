#pragma once

#include <QString>

#include <functional>

namespace platform {

// A failure the person must know of, in the words they are shown.
struct ErrorReport {
    QString title;
    QString message;
};

using ErrorPresenter = std::function<void(const ErrorReport &report)>;

// The one road for failures a person must see. Callable from any thread; the program's presenter shows
// the report on the main thread. Every report is also logged, and stays only a log line while no presenter
// is installed (tools without a user).
void presentError(const QString &title, const QString &message);

// Each program installs its presenter once at start; an empty one takes it out again.
void setErrorPresenter(ErrorPresenter presenter);

} // namespace platform
