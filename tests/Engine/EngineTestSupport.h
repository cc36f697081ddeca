#pragma once

#include "Document/RKDocumentLibraryServices.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKBaseEventHandler.h"
#include "Engine/RKCreatorProtocol.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKUndoManager.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QMouseEvent>
#include <QStringList>

// A property panel that binds the shape's style keys and counts what it is asked.
class TestPanel : public RKPropertiesHandler, public RKBindable {
public:
    QVariantMap values;
    int updates = 0;
    int resets = 0;

    void setProperties() override { ++resets; }
    void updateView() override { ++updates; }
    QVariantMap propertiesDict() const override { return values; }
    void removePropertyForKey(const QString &key) override { values.remove(key); }
    QWidget *propertiesView() override { return nullptr; }
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    QVariantMap shadowPropDictionary() const override { return {}; }
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return QStringLiteral("values"); }

    QStringList bindableKeyPaths() const override
    {
        static const QStringList keys = RKShapeObject(nullptr, nullptr).bindableKeyPaths();
        return keys;
    }
    QVariant valueForKey(const QString &key) const override { return values.value(key); }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        values.insert(key, value);
        didChangeValueForKey(key);
    }
};

// Records the calls a handler gets from the tables.
struct HandlerLog {
    QStringList calls;
    // What a handler's entries look like: "begin@<handler>".
    static QString entry(const QString &call, const void *handler)
    {
        return call + QLatin1Char('@') + QString::number(quintptr(handler), 16);
    }
    static HandlerLog &shared()
    {
        static HandlerLog log;
        return log;
    }
};

// Draws a rectangle from the press to the release point; one undo step per shape.
class TestShapeCreator : public RKBaseEventHandler, public RKCreatorProtocol {
public:
    explicit TestShapeCreator(RKObjectCreatorDataSource *dataSource) : RKBaseEventHandler(dataSource)
    {
        // Tools made while the engine starts find it already.
        madeWithSharedEngine = dataSource == RKEngine::sharedEngine();
    }
    QString className() const override { return QStringLiteral("TestShapeCreator"); }
    bool madeWithSharedEngine = false;
    void log(const QString &call) const { HandlerLog::shared().calls.append(HandlerLog::entry(call, this)); }
    std::shared_ptr<RKShapeObject> pending;

    void beginEventHandler() override { log(QStringLiteral("begin")); }
    void resignEventHandler() override { log(QStringLiteral("resign")); }
    void cleanUpDanglingObject() override
    {
        log(QStringLiteral("cleanup"));
        pending.reset();
        RKBaseEventHandler::cleanUpDanglingObject();
    }
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return pending; }

    void mouseDown(const RKEvent &event) override
    {
        RKBaseEventHandler::mouseDown(event);
        if (auto undo = dataSource()->getActiveUndoManager())
            undo->disableUndo();
        pending = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        pending->setToolId(QStringLiteral("1001"));
        pending->setCurrentUndoManager(dataSource()->getActiveUndoManager());
        pending->moveToLocation(mouseDownPoint());
    }
    void mouseDragged(const RKEvent &event) override
    {
        RKBaseEventHandler::mouseDragged(event);
        if (!pending)
            return;
        pending->moveToLocation((mouseDownPoint() + mouseDragPoint()) / 2.0);
        pending->setSize(QSizeF(mouseDowntoDragOffset().x(), mouseDowntoDragOffset().y()));
    }
    void mouseUp(const RKEvent &event) override
    {
        RKBaseEventHandler::mouseUp(event);
        if (auto undo = dataSource()->getActiveUndoManager())
            undo->enableUndo();
        if (pending && pending->size().width() != 0 && pending->size().height() != 0)
            dataSource()->addObject(pending, actionInfo());
        pending.reset();
    }
};

inline void registerEngineTestClasses()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("TestShapeCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<TestShapeCreator>());
    RKEngineClassRegistry::registerPanelClass(QStringLiteral("TestPanel"),
                                              [] { return std::make_shared<TestPanel>(); });
}

// The engine of the test program, started from the tests' tool list.
inline RKEngine *testEngine()
{
    static RKEngine *engine = [] {
        registerEngineTestClasses();
        RKEngine::setToolListPath(testsupport::fixturePath(QStringLiteral("engine/ToolList")));
        return RKEngine::sharedEngine();
    }();
    return engine;
}

// The library side: records what the engine asks and loads documents the way the organizer does.
class FakeLibrary : public RKDocumentLibraryServices {
public:
    int addResult = kResultDone;
    QStringList calls;

    FakeLibrary() { setShared(this); }
    ~FakeLibrary() override { setShared(nullptr); }

    void updateDocumentAnnotationState(bool, const QString &) override {}
    void updateDocumentPublishType(const QVariantList &, const QString &) override {}
    void updateDocumentUploadURLInfo(const QVariantMap &, const QString &) override {}
    int updateDocumentType(qint64, const QString &) override { return kResultDone; }
    int updateDocumentMediaType(qint64, const QString &) override { return kResultDone; }
    int updateDocumentTags(const QStringList &, const QString &) override { return kResultDone; }
    int updateDocumentDescription(const QString &, const QString &) override { return kResultDone; }
    int updateDocumentTitle(const QString &, const QString &) override { return kResultDone; }
    int updateDocumentURL(const QString &, const QString &) override { return kResultDone; }
    int updateDocumentSize(const QString &, const QString &) override { return kResultDone; }
    int updateDocumentDuration(qint64, const QString &) override { return kResultDone; }
    int updateDocumentCreationDate(const QDateTime &, const QString &) override { return kResultDone; }

    int addDocument(const std::shared_ptr<RKDocument> &document) override
    {
        calls.append(QStringLiteral("add:") + document->documentName());
        return addResult;
    }
    void saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document) override
    {
        calls.append(QStringLiteral("save:") + (document ? document->documentName() : QString()));
    }
    void loadDocument(const std::shared_ptr<RKDocument> &document) override
    {
        calls.append(QStringLiteral("load:") + document->documentName());
        if (document->isLoaded())
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("SetActiveDocumentSettingNotification"), document.get());
    }
    void setDocumentPath(const std::shared_ptr<RKDocument> &document) override
    {
        if (document->documentName().isEmpty())
            document->setDocumentName(QStringLiteral("Capture %1").arg(++mNames));
    }

private:
    int mNames = 0;
};

// A new loaded image document with a canvas and base image of a picture (400 x 300 unless given).
inline std::shared_ptr<RKImageDocument> makeImageDocument(const QString &name, QSize size = QSize(400, 300))
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentName(name);
    document->initializeDocumentMembersWithImage(picture);
    return document;
}

// Leaves the engine with no document, no selection and an empty stack.
inline void resetEngine(RKEngine *engine)
{
    engine->setDocumentPinned(false);
    engine->setActiveDocument(nullptr);
    engine->getEventManager()->cleanup();
    HandlerLog::shared().calls.clear();
}
