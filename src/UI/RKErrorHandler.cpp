#include "UI/RKErrorHandler.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>

#include <memory>

RKErrorHandler *RKErrorHandler::sharedErrorHandler()
{
    static QMutex lock;
    static RKErrorHandler *handler = nullptr;
    QMutexLocker locker(&lock);
    if (!handler)
        handler = new RKErrorHandler;
    return handler;
}

QMessageBox *RKErrorHandler::makeAlert(const Alert &alert)
{
    auto *box = new QMessageBox(alert.window);
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    // Messages are built from file names and other outside text: never read as markup. The box's own
    // setting reaches only the title's label, so the message's label is set by itself.
    box->setTextFormat(Qt::PlainText);
    for (QLabel *label : box->findChildren<QLabel *>())
        if (label->text() == alert.message)
            label->setTextFormat(Qt::PlainText);
    box->setWindowTitle(alert.title);
    if (alert.window)
        box->setWindowModality(Qt::WindowModal);
    QAbstractButton *defaultButton = box->addButton(
        alert.defaultButton.isEmpty() ? QStringLiteral("OK") : alert.defaultButton, QMessageBox::AcceptRole);
    if (!alert.alternateButton.isEmpty())
        box->setEscapeButton(box->addButton(alert.alternateButton, QMessageBox::RejectRole));
    if (!alert.otherButton.isEmpty())
        box->addButton(alert.otherButton, QMessageBox::DestructiveRole);
    box->setDefaultButton(qobject_cast<QPushButton *>(defaultButton));
    return box;
}

int RKErrorHandler::codeOfButton(const QMessageBox &box, const QAbstractButton *clicked)
{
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
    const Alert alert{title, subTitle, defaultButton, alternateButton, otherButton, window};
    mReturnCode = mPresenter ? mPresenter(alert) : runAlert(alert);
    return mReturnCode;
}
