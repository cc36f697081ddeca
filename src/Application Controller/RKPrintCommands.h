#pragma once

#include <QPointer>
#include <functional>
#include <memory>

class QWidget;
class RKMainMenu;
class RKMainUIControllerProtocol;
namespace platform {
class PrintOperation;
}

// File › Print: the active document's picture printed through the print dialog, scaled to fit the
// paper inside 10-point margins unless the dialog's scaling page says otherwise.
class RKPrintCommands {
public:
    RKPrintCommands(QWidget *window, RKMainUIControllerProtocol *shell);

    void installIn(RKMainMenu &menu);
    // The operation the dialog will run for the active document; none without one.
    std::shared_ptr<platform::PrintOperation> printOperationForActiveDocument() const;
    void printDocument();

private:
    QPointer<QWidget> mWindow;
    RKMainUIControllerProtocol *mShell;
};
