/*
 * Shows one question at a time and passes its answer to the delegate given with it. Asking closes
 * a question still up; the answer callback turns button 0 into code 1 and the rest into 0 for
 * sheetDidEnd, which calls the delegate.
 */
#include "UI/Editor/RKFlattenConfirmationHandler.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorPresenter.h"

#include <QDialog>

RKFlattenConfirmationHandler::~RKFlattenConfirmationHandler()
{
    if (mAlert) {
        mAlert->disconnect();
        mAlert->deleteLater();
    }
}

void RKFlattenConfirmationHandler::informFlattenPendingState(RKFlattenConfirmationDelegate *delegate,
                                                             QWidget *window)
{
    if (mAlert) {
        mAlert->disconnect();
        mAlert->deleteLater();
    }
    mSelfDelegate = delegate;
    RKQuestion question;
    question.title = platform::localized(kflattenConfirmTitle);
    question.message = platform::localized(kFlattenConfirmMessage);
    question.buttons = {{platform::localized(kFlattenConfirmButton), RKQuestion::Role::Accept},
                        {platform::localized(kFlattenCancel), RKQuestion::Role::Reject}};
    question.suppression = platform::localized(QStringLiteral("DONT_SHOW_AGAIN"));
    question.window = window;
    mAlert = RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        // Cleared before the delegate runs, so that a new question asked from its callback does
        // not close the dialog being answered.
        mAlert = nullptr;
        sheetDidEnd(answer.button == 0 ? 1 : 0, answer.suppressed);
    });
}

void RKFlattenConfirmationHandler::sheetDidEnd(int returnCode, bool suppressionChecked)
{
    RKFlattenConfirmationDelegate *delegate = mSelfDelegate;
    if (returnCode == 1) {
        if (delegate)
            delegate->flattenDiscardedOption();
        // Stored on accept only: a ticked box writes false, an unticked one true, and cancelling
        // leaves the setting as it was.
        platform::UserDefaults::standardUserDefaults().setObject(!suppressionChecked, kFlattenPendingMsg);
    } else if (delegate) {
        delegate->flattenCancelOption();
    }
}
