/*
 * Puts a confirmation in front of a flatten callback, and runs the callback at once when the
 * stored setting is off. One static guarded pointer holds the question that is up, so a second
 * request made meanwhile is dropped, not queued. The decision is taken later, in the answer
 * handler.
 */
#include "UI/Properties/Panels/RKFlattenSheet.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorPresenter.h"

#include <QDialog>

// The QPointer turns null by itself when the dialog is destroyed, so nothing has to clear it
// before the next question.
QPointer<QDialog> &RKFlattenSheet::current()
{
    static QPointer<QDialog> alert;
    return alert;
}

QDialog *RKFlattenSheet::alert()
{
    return current();
}

void RKFlattenSheet::flattenWithQuestion(QWidget *window, const std::function<void()> &flatten,
                                         Suppression suppression)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(kShowFlattenMsg)) {
        flatten();
        return;
    }
    if (current())
        return;
    RKQuestion question;
    question.title = platform::localized(QStringLiteral("FLATTEN_IMAGE_TITLE"));
    question.message = platform::localized(QStringLiteral("FLATTEN_IMAGE_MSG"));
    question.icon = RKQuestion::Icon::None;
    question.buttons = {{platform::localized(QStringLiteral("Flatten_Ok")), RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("CANCEL")), RKQuestion::Role::Reject}};
    question.suppression = platform::localized(QStringLiteral("DONT_SHOW_AGAIN"));
    const bool atOnce = suppression == Suppression::AtOnce;
    if (atOnce)
        question.suppressionToggled = [](bool checked) {
            // The setting is the opposite of the box: a ticked box stores false.
            platform::UserDefaults::standardUserDefaults().setObject(!checked, kShowFlattenMsg);
        };
    question.window = window;
    // The handler holds its own copy of flatten, since the answer may come after this call has
    // returned.
    current() = RKErrorPresenter::sharedPresenter()->ask(question, [flatten, atOnce](const RKAnswer &answer) {
        // Button 0 is the accept button, first in the list above, so the order there matters.
        if (answer.button != 0)
            return;
        if (!atOnce)
            platform::UserDefaults::standardUserDefaults().setObject(!answer.suppressed, kShowFlattenMsg);
        flatten();
    });
}
