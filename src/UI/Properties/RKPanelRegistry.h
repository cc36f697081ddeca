#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RKPropertiesHandler;

// What one property panel says about itself: the class name tool rows and kinds name it by, and how it
// is made.
struct RKPanelKind {
    QString className;
    std::function<std::shared_ptr<RKPropertiesHandler>()> factory;
};

// The property panels the program knows, filled from each panel's registration function. A name from
// the tool list can only ever select one of these.
class RKPanelRegistry {
public:
    // False when the name is taken or the descriptor makes nothing.
    static bool registerKind(RKPanelKind kind);
    static bool isRegisteredClass(const QString &className);
    static QStringList registeredClassNames();
    // Null for a name that is not registered.
    static std::shared_ptr<RKPropertiesHandler> createPanel(const QString &className);

    template <class T> static std::function<std::shared_ptr<RKPropertiesHandler>()> factoryOf()
    {
        return [] { return std::static_pointer_cast<RKPropertiesHandler>(std::make_shared<T>()); };
    }
};
