/*
 * Runs the shared error alert and checks the code it returns, the code it remembers and the texts
 * it shows. The call that shows the alert blocks until a button is pressed, so each test first
 * schedules a helper that runs inside the alert's own event loop, reads its labels and clicks the
 * button with a given title. The helper has to be scheduled before the call, and the list it fills
 * must outlive it.
 */
#include "UI/RKErrorHandler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct ButtonCase {
    const char *press;
    int code;
};

class AlertButtons : public ::testing::TestWithParam<ButtonCase> {};

// Presses the named button of the alert once it is up, and keeps the texts it showed.
void pressWhenShown(const QString &title, QStringList *texts)
{
    QTimer::singleShot(0, [title, texts] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            texts->append(box->text());
            // What the user sees: every label of the alert that shows the message must show it as text.
            for (QLabel *label : box->findChildren<QLabel *>())
                if (label->text() == box->informativeText() && label->textFormat() == Qt::PlainText)
                    texts->append(label->text());
            for (QAbstractButton *button : box->buttons())
                if (button->text() == title)
                    button->click();
            return;
        }
        // No alert is visible yet, so try again on the next pass of the event loop. This goes on
        // until one appears.
        pressWhenShown(title, texts);
    });
}

} // namespace

TEST_P(AlertButtons, EachButtonAnswersItsStandardCodeAndTheMessageIsShownLiterally)
{
    const ButtonCase &c = GetParam();
    QStringList texts;
    pressWhenShown(QString::fromLatin1(c.press), &texts);
    // Holds placeholders of several formatting styles and a markup tag, so a message used as a
    // format or shown as rich text would come out changed.
    const QString message = QStringLiteral("%1 of <b>%d</b> %@ left");
    const int code = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        QStringLiteral("Replace?"), message, QStringLiteral("Replace"), QStringLiteral("Cancel"),
        QStringLiteral("Other"), nullptr);
    EXPECT_EQ(code, c.code) << c.press;
    EXPECT_EQ(RKErrorHandler::sharedErrorHandler()->returnCode(), c.code);
    // One entry is the alert's title text, the other the label with the message. A label not set
    // to plain text adds nothing, and the size would be 1.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.at(1), message);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AlertButtons,
                         ::testing::Values(ButtonCase{"Replace", 1}, ButtonCase{"Cancel", 0},
                                           ButtonCase{"Other", -1}));

TEST(RKErrorHandler, AnAlertWithoutButtonsStillHasOneToCloseIt)
{
    // Over a window: without one a failure would be the desktop's notice.
    QWidget window;
    window.show();
    QStringList texts;
    // All three titles passed below are empty, so a button named OK can only come from the alert
    // itself.
    pressWhenShown(QStringLiteral("OK"), &texts);
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        QStringLiteral("Error"), QStringLiteral("Failed"), {}, {}, {}, &window);
    EXPECT_EQ(RKErrorHandler::sharedErrorHandler()->returnCode(), RKErrorHandler::kDefaultReturn);
}
