#include "UI/RKErrorHandler.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>

RKErrorHandler *RKErrorHandler::sharedErrorHandler()
{
    static QMutex lock;
    static RKErrorHandler *handler = nullptr;
    QMutexLocker locker(&lock);
    if (!handler)
        handler = new RKErrorHandler;
    return handler;
}

int RKErrorHandler::runAlert(const Alert &alert)
{
    QMessageBox box(alert.window);
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    // Messages are built from file names and other outside text: never read as markup. The box's own
    // setting reaches only the title's label, so the message's label is set by itself.
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->text() == alert.message)
            label->setTextFormat(Qt::PlainText);
    box.setWindowTitle(alert.title);
    if (alert.window)
        box.setWindowModality(Qt::WindowModal);
    QAbstractButton *defaultButton = box.addButton(
        alert.defaultButton.isEmpty() ? QStringLiteral("OK") : alert.defaultButton, QMessageBox::AcceptRole);
    QAbstractButton *alternateButton = alert.alternateButton.isEmpty()
                                           ? nullptr
                                           : box.addButton(alert.alternateButton, QMessageBox::RejectRole);
    QAbstractButton *otherButton = alert.otherButton.isEmpty()
                                       ? nullptr
                                       : box.addButton(alert.otherButton, QMessageBox::DestructiveRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(defaultButton));
    if (alternateButton)
        box.setEscapeButton(alternateButton);
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == alternateButton)
        return kAlternateReturn;
    if (clicked && clicked == otherButton)
        return kOtherReturn;
    return kDefaultReturn;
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
    const Alert alert{title, subTitle, defaultButton, alternateButton, otherButton, window};
    mReturnCode = mPresenter ? mPresenter(alert) : runAlert(alert);
    return mReturnCode;
}
