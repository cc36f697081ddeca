#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IAction;
class RKObjectCreatorDataSource;
class RKPropertiesHandler;

// The classes the tool list may name, by class name: handlers, creators and actions (made with their
// data source) and property panels (kept by the panel registry). A name from the resource can only ever
// select one of these; a name that is not here makes no object. Each class registers itself from the
// registration function of its own file (see Global Declarations/RKRegistrations.h).
class RKEngineClassRegistry {
public:
    using EntryFactory = std::function<std::shared_ptr<IAction>(RKObjectCreatorDataSource *dataSource)>;
    using PanelFactory = std::function<std::shared_ptr<RKPropertiesHandler>()>;

    // False when the name is taken.
    static bool registerEntryClass(const QString &className, EntryFactory factory);
    static bool registerPanelClass(const QString &className, PanelFactory factory);
    static bool isEntryClass(const QString &className);
    static bool isPanelClass(const QString &className);
    // Null for a name that is not registered.
    static std::shared_ptr<IAction> createEntry(const QString &className,
                                                RKObjectCreatorDataSource *dataSource);
    static std::shared_ptr<RKPropertiesHandler> createPanel(const QString &className);

    template <class T> static EntryFactory entryFactoryOf()
    {
        return [](RKObjectCreatorDataSource *dataSource) {
            return std::static_pointer_cast<IAction>(std::make_shared<T>(dataSource));
        };
    }
};
