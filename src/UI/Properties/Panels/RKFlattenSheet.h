#pragma once

#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

inline const QString kShowFlattenMsg = QStringLiteral("ShowFlattenMsg");

// The question before an effect is flattened into the picture, with a box that stops it from being
// asked again. Flattening runs at once while the setting says not to ask.
class RKFlattenSheet {
public:
    // When the box's choice is kept: with the confirmation only, or at once as it is clicked (whatever
    // the answer then is).
    enum class Suppression { OnConfirm, AtOnce };

    // Runs flatten now, or once the person confirms over the window; a cancel does nothing.
    static void flattenWithQuestion(QWidget *window, const std::function<void()> &flatten,
                                    Suppression suppression = Suppression::OnConfirm);
    // The question up now, if any.
    static QDialog *alert();

private:
    static QPointer<QDialog> &current();
};
