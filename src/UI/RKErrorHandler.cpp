/*
 * Turns a title, a message and button titles into an answer from the user.
 * indicateErrorConditionWithTitle tries the installed presenter first, then a desktop notice for a
 * failure without a window, and last a message box, and stores the result in mReturnCode. The box
 * is made in two steps: makeAlert translates the alert into an RKQuestion, and makeQuestion builds
 * the QMessageBox from it. Answers are read back in two ways: codeOfButton goes by the button's
 * role, answerOf by the index stored on the button.
 */
#include "UI/RKErrorHandler.h"

#include "Platform/System/UserNotifications.h"
#include "UI/RKErrorPresenter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>

#include <memory>

RKErrorHandler *RKErrorHandler::sharedErrorHandler()
{
    static QMutex lock;
    static RKErrorHandler *handler = nullptr;
    // The lock covers creation on the first call; nothing here deletes the handler afterwards.
    QMutexLocker locker(&lock);
    if (!handler)
        handler = new RKErrorHandler;
    return handler;
}

namespace {

// Holds a button's place in question.buttons, since QMessageBox arranges its buttons by role and
// platform and not in the order they were added.
const char *const kButtonIndex = "questionButton";

QMessageBox::Icon iconOf(RKQuestion::Icon icon)
{
    switch (icon) {
    case RKQuestion::Icon::Question:
        return QMessageBox::Question;
    case RKQuestion::Icon::Information:
        return QMessageBox::Information;
    case RKQuestion::Icon::None:
        return QMessageBox::NoIcon;
    case RKQuestion::Icon::Warning:
        break;
    }
    // Reached for Warning and for a value outside the enumeration.
    return QMessageBox::Warning;
}

QMessageBox::ButtonRole roleOf(RKQuestion::Role role)
{
    switch (role) {
    case RKQuestion::Role::Reject:
        return QMessageBox::RejectRole;
    case RKQuestion::Role::Destructive:
        return QMessageBox::DestructiveRole;
    case RKQuestion::Role::Reset:
        return QMessageBox::ResetRole;
    case RKQuestion::Role::Accept:
        break;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

QMessageBox *RKErrorHandler::makeQuestion(const RKQuestion &question, QWidget *window)
{
    auto *box = new QMessageBox(window);
    box->setObjectName(question.objectName);
    box->setIcon(iconOf(question.icon));
    box->setText(question.title);
    box->setInformativeText(question.message);
    if (!question.richText) {
        // Messages are built from file names and other outside text: never read as markup. The box's
        // own setting reaches only the title's label, so the message's label is set by itself.
        box->setTextFormat(Qt::PlainText);
        // setInformativeText has to come first, because it creates the message's label, which is
        // found here by its text.
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text() == question.message)
                label->setTextFormat(Qt::PlainText);
    }
    if (!question.windowTitle.isEmpty())
        box->setWindowTitle(question.windowTitle);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    std::vector<RKQuestion::Button> buttons = question.buttons;
    // Adding the button here rather than leaving it to QMessageBox gives it an index, so answerOf
    // can report 0 for it.
    if (buttons.empty())
        buttons.push_back({QStringLiteral("OK"), RKQuestion::Role::Accept});
    for (int index = 0; index < int(buttons.size()); ++index) {
        QPushButton *button =
            box->addButton(buttons[size_t(index)].title, roleOf(buttons[size_t(index)].role));
        button->setProperty(kButtonIndex, index);
        if (index == question.defaultButton)
            box->setDefaultButton(button);
        if (index == question.escapeButton)
            box->setEscapeButton(button);
    }
    if (!question.suppression.isEmpty()) {
        auto *suppression = new QCheckBox(question.suppression, box);
        suppression->setChecked(question.suppressed);
        box->setCheckBox(suppression);
        // Connected after setChecked, so a box that opens already ticked does not call
        // suppressionToggled.
        if (question.suppressionToggled)
            QObject::connect(suppression, &QCheckBox::toggled, box, question.suppressionToggled);
    }
    return box;
}

RKAnswer RKErrorHandler::answerOf(const QMessageBox &box)
{
    RKAnswer answer;
    if (const QAbstractButton *clicked = box.clickedButton()) {
        const QVariant index = clicked->property(kButtonIndex);
        // A click on a button without the property, or no click at all, leaves the button at
        // RKAnswer's initial value.
        if (index.isValid())
            answer.button = index.toInt();
    }
    if (const QCheckBox *suppression = box.checkBox())
        answer.suppressed = suppression->isChecked();
    return answer;
}

QMessageBox *RKErrorHandler::makeAlert(const Alert &alert)
{
    RKQuestion question;
    question.title = alert.title;
    question.message = alert.message;
    question.windowTitle = alert.title;
    question.buttons.push_back({alert.defaultButton.isEmpty() ? QStringLiteral("OK") : alert.defaultButton,
                                RKQuestion::Role::Accept});
    if (!alert.alternateButton.isEmpty()) {
        // The size before the push is the index the new button gets: 1, after the default button
        // at 0.
        question.escapeButton = int(question.buttons.size());
        question.buttons.push_back({alert.alternateButton, RKQuestion::Role::Reject});
    }
    if (!alert.otherButton.isEmpty())
        question.buttons.push_back({alert.otherButton, RKQuestion::Role::Destructive});
    return makeQuestion(question, alert.window);
}

int RKErrorHandler::codeOfButton(const QMessageBox &box, const QAbstractButton *clicked)
{
    // The roles mirror those given in makeAlert. buttonRole takes a non-const pointer, hence the
    // cast; a null clicked ends in the default case.
    switch (clicked ? box.buttonRole(const_cast<QAbstractButton *>(clicked)) : QMessageBox::InvalidRole) {
    case QMessageBox::RejectRole:
        return kAlternateReturn;
    case QMessageBox::DestructiveRole:
        return kOtherReturn;
    default:
        return kDefaultReturn;
    }
}

int RKErrorHandler::runAlert(const Alert &alert)
{
    // clickedButton points into the box, so the box must outlive the reading of the code.
    std::unique_ptr<QMessageBox> box(makeAlert(alert));
    box->exec();
    return codeOfButton(*box, box->clickedButton());
}

void RKErrorHandler::indicateErrorConditionWithTitle(const QString &title, const QString &subTitle,
                                                     const QString &defaultButton,
                                                     const QString &alternateButton,
                                                     const QString &otherButton)
{
    indicateErrorConditionWithTitle(title, subTitle, defaultButton, alternateButton, otherButton, nullptr);
}

int RKErrorHandler::indicateErrorConditionWithTitle(const QString &title, const QString &subTitle,
                                                    const QString &defaultButton,
                                                    const QString &alternateButton,
                                                    const QString &otherButton, QWidget *window)
{
    Alert alert{title, subTitle, defaultButton, alternateButton, otherButton, window};
    // The presenter sees the window as the caller passed it, before windowForAlert chooses one.
    if (mPresenter)
        return mReturnCode = mPresenter(alert);
    // Over the window the alert belongs to, or the one in front.
    alert.window = RKErrorPresenter::windowForAlert(window);
    // Only a single-button alert may become a notice: it has one possible answer, kDefaultReturn,
    // while a question needs a reply.
    const bool failure = alternateButton.isEmpty() && otherButton.isEmpty();
    // A failure with no window up is the desktop's notice when it can show one; an alert of its own when not.
    if (failure && !alert.window &&
        platform::UserNotifications::deliver(QCoreApplication::applicationName(), title, subTitle))
        return mReturnCode = kDefaultReturn;
    mReturnCode = runAlert(alert);
    return mReturnCode;
}
