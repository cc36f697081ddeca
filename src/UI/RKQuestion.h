#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Something the program asks the person: a title, a message and the buttons to answer with, optionally
// with a box that switches the question off. The error presenter shows it (RKErrorPresenter::ask).
struct RKQuestion {
    enum class Icon { None, Warning, Question, Information };
    enum class Role { Accept, Reject, Destructive, Reset };
    struct Button {
        QString title;
        Role role = Role::Accept;
    };

    QString title;
    QString message;
    // The alert window's own title; empty leaves the desktop's.
    QString windowTitle;
    Icon icon = Icon::Warning;
    // None gives one "OK" button.
    std::vector<Button> buttons;
    // Indexes into buttons; -1 leaves the choice to the alert (the escape key then takes the reject button).
    int defaultButton = 0;
    int escapeButton = -1;
    // The text of the "do not show again" box; empty shows none.
    QString suppression;
    bool suppressed = false;
    // Told each time the box is ticked or cleared, before any answer.
    std::function<void(bool suppressed)> suppressionToggled;
    // Outside text (file names, a peer's name) is never read as markup; a question of our own may be.
    bool richText = false;
    QString objectName;
    // The window the question belongs to; without one, or when it is not up, the window in front.
    QWidget *window = nullptr;
};

// The button pressed (its index in the question's buttons, -1 when the question was closed without one)
// and the state of the suppression box.
struct RKAnswer {
    int button = -1;
    bool suppressed = false;
};
