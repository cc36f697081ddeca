// The question before pending effect changes are discarded: the answer goes to the caller, the box stops
// further questions only when the discard is confirmed.
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKFlattenConfirmationHandler.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Counts the answers a flatten question gives its caller, so a test can tell a missing answer from
// a wrong or repeated one. The tests open the question through the handler, click a button of its
// message box and run the event loop until a count rises.
struct Answers : RKFlattenConfirmationDelegate {
    int discarded = 0;
    int cancelled = 0;
    void flattenDiscardedOption() override { ++discarded; }
    void flattenCancelOption() override { ++cancelled; }
};

} // namespace

TEST(FlattenConfirmation, TheAnswerReachesTheCallerAndTheBoxCountsOnlyForADiscard)
{
    struct Case {
        const char *what;
        bool confirm;
        bool ticked;
        int discarded;
        int cancelled;
        QVariant stored; // of "kFlattenPendingMsg", from true before the question
    };
    const QList<Case> cases{
        {"discard, box off", true, false, 1, 0, true},
        {"discard, box ticked", true, true, 1, 0, false},
        {"cancel, box ticked", false, true, 0, 1, true},
        {"cancel, box off", false, false, 0, 1, true},
    };
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    QWidget window;
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for every row, since the ticked discard leaves false behind and the next row
        // expects true.
        defaults.setObject(true, kFlattenPendingMsg);
        // Declared before the handler, so it outlives the handler that is given its address.
        Answers answers;
        RKFlattenConfirmationHandler handler;
        handler.informFlattenPendingState(&answers, &window);
        auto *alert = qobject_cast<QMessageBox *>(handler.alert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        ASSERT_TRUE(alert->checkBox());
        EXPECT_FALSE(alert->checkBox()->isChecked());
        alert->checkBox()->setChecked(c.ticked);
        const QList<QAbstractButton *> buttons = alert->buttons();
        QAbstractButton *chosen = nullptr;
        // The accept button is the discard. With confirm false the comparison picks a button of
        // another role instead.
        for (QAbstractButton *button : buttons)
            if ((alert->buttonRole(button) == QMessageBox::AcceptRole) == c.confirm)
                chosen = button;
        ASSERT_TRUE(chosen);
        chosen->click();
        // Waits for either answer, so a wrong one ends the wait and fails the counts below instead
        // of running on.
        testsupport::spinUntil([&] { return answers.discarded + answers.cancelled > 0; });
        EXPECT_EQ(answers.discarded, c.discarded);
        EXPECT_EQ(answers.cancelled, c.cancelled);
        EXPECT_EQ(defaults.boolForKey(kFlattenPendingMsg), c.stored.toBool());
    }
}

TEST(FlattenConfirmation, ASecondQuestionReplacesTheFirstsCaller)
{
    QWidget window;
    window.show();
    Answers first;
    Answers second;
    RKFlattenConfirmationHandler handler;
    handler.informFlattenPendingState(&first, &window);
    // Asked while the first question is still unanswered, on the same handler. The box is fetched
    // only afterwards, so the click below answers the current question.
    handler.informFlattenPendingState(&second, &window);
    auto *alert = qobject_cast<QMessageBox *>(handler.alert());
    ASSERT_TRUE(alert);
    for (QAbstractButton *button : alert->buttons())
        if (alert->buttonRole(button) == QMessageBox::RejectRole)
            button->click();
    testsupport::spinUntil([&] { return second.cancelled > 0; });
    EXPECT_EQ(second.cancelled, 1);
    // Checked after the second caller has its answer, when a stray one for the first would have
    // been counted too.
    EXPECT_EQ(first.cancelled + first.discarded, 0);
}
