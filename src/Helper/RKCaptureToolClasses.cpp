/*
 * Makes a capture tool from its class name: createTool() looks the name up in a fixed table and
 * calls the factory found there with the controller. A new tool needs its own row in that table.
 */
#include "Helper/RKCaptureController.h"
#include "Helper/RKFullScreenCapture.h"
#include "Helper/RKMenuCapture.h"
#include "Helper/RKSelectCaptureController.h"

#include <QMap>

namespace {

// Filling the table makes no tool yet: make_shared runs when the factory is called, and each call
// makes a new one.
template <class T> RKCaptureController::ToolFactory toolOf()
{
    return [](RKCaptureController *controller) {
        return std::static_pointer_cast<RKCaptureProtocol>(std::make_shared<T>(controller));
    };
}

// Every class the capture tool list may name.
const QMap<QString, RKCaptureController::ToolFactory> &toolClasses()
{
    static const QMap<QString, RKCaptureController::ToolFactory> classes = {
        {QStringLiteral("RKFullScreenCapture"), toolOf<RKFullScreenCapture>()},
        {QStringLiteral("RKSelectCaptureController"), toolOf<RKSelectCaptureController>()},
        {QStringLiteral("RKMenuCapture"), toolOf<RKMenuCapture>()},
    };
    return classes;
}

} // namespace

std::shared_ptr<RKCaptureProtocol> RKCaptureController::createTool(const QString &className,
                                                                   RKCaptureController *controller)
{
    // value() gives an empty factory for a name not in the table, and the caller then gets null.
    const RKCaptureController::ToolFactory factory = toolClasses().value(className);
    return factory ? factory(controller) : nullptr;
}
