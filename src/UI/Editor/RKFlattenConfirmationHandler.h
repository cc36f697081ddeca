#pragma once

#include <QPointer>
#include <QString>

class QDialog;
class QWidget;

inline const QString kflattenConfirmTitle = QStringLiteral("FlattenConfirmTitle");
inline const QString kFlattenConfirmButton = QStringLiteral("FlattenConfirmButton");
inline const QString kFlattenCancel = QStringLiteral("CANCEL");
inline const QString kFlattenConfirmMessage = QStringLiteral("FlattenConfirmMessage");
inline const QString kFlattenPendingMsg = QStringLiteral("kFlattenPendingMsg");

// The caller's answer to the question: drop the pending effect changes and go on, or stay.
class RKFlattenConfirmationDelegate {
public:
    virtual ~RKFlattenConfirmationDelegate() = default;
    virtual void flattenDiscardedOption() = 0;
    virtual void flattenCancelOption() = 0;
};

// Asks over the main window whether effect changes not yet flattened may be discarded, with a box that
// stops the question from being asked again.
class RKFlattenConfirmationHandler {
public:
    RKFlattenConfirmationHandler() = default;
    ~RKFlattenConfirmationHandler();

    // The answer goes to this delegate; a question still up is closed, its delegate hears nothing more.
    void informFlattenPendingState(RKFlattenConfirmationDelegate *delegate, QWidget *window);
    // Code 1 is the default button.
    void sheetDidEnd(int returnCode, bool suppressionChecked);
    // The question up now, if any.
    QDialog *alert() const { return mAlert; }

private:
    RKFlattenConfirmationDelegate *mSelfDelegate = nullptr;
    QPointer<QDialog> mAlert;
};
