#pragma once

#include "Document/RKDocument.h"
#include "Document/RKMarkupCapture.h"

#include <QList>
#include <QStringList>

#include <QImage>
#include <QRectF>

#include <memory>

class RKAnnotationsContainer;
class RKCanvasObject;
class RKDrawableObject;
class RKEffect;
class RKEffectsContainer;
class RKRelayLayer;
class RKUndoManager;

namespace platform {
class GraphicsContext;
}

// An image document without an editor: reads the document XML into annotation objects made by class name,
// rebuilds itself from the stored picture when the XML cannot be read, and draws into any context. The
// library's thumbnail refresh and the preview generator use it; the editable image document builds on it.
class RKImageQuicklookDocument : public RKDocument {
public:
    RKImageQuicklookDocument();
    ~RKImageQuicklookDocument() override;

    void initMembers() override;
    void unloadDocument() override;
    platform::Error startParsing(const QString &xmlPath) override;
    // A torn file leaves nothing behind: on a parse error (not a refused version) the content is dropped.
    platform::Error parseDocumentData(const QByteArray &data) override;
    void refreshUI() override;

    std::shared_ptr<RKAnnotationsContainer> annotationContainer() const { return mAnnotations; }
    std::shared_ptr<RKEffectsContainer> effectContainer() const { return mEffects; }
    virtual std::shared_ptr<RKUndoManager> undoManager() const { return mUndoManager; }
    std::shared_ptr<RKUndoManager> effectsUndoManager() const { return mEffectsUndoManager; }

    std::shared_ptr<RKDrawableObject> getCanvasObject() const;
    QRectF getCanvasRect() const override;
    // The annotation and selection layers, which pass their objects' changes on to the display relay;
    // null for any other key.
    virtual std::shared_ptr<class RKBaseLayer> getLayer(const QString &layerKey) const;
    void setDisplayRelay(std::function<void(const QRectF &rect)> relay) override;

    void addObject(const std::shared_ptr<RKDrawableObject> &object);
    void removeObject(const std::shared_ptr<RKDrawableObject> &object);
    virtual void addAnnotation(const std::shared_ptr<RKDrawableObject> &annotation);
    virtual void removeAnnotation(const std::shared_ptr<RKDrawableObject> &annotation);

    // The canvas (and, with the image object, the base image) fitted to a picture.
    virtual void initTransformationObjects(const QImage &picture);
    void setPropertiesToObject(const std::shared_ptr<RKDrawableObject> &object, const QImage &picture);
    virtual void setBasicPropertiesToAnnotation(const std::shared_ptr<RKDrawableObject> &annotation);
    // Orientations 5 to 8 show the picture turned by a quarter: width and height exchange.
    static QRectF changeImageRect(const QRectF &rect, int orientation);
    virtual void setImageDocumentOrientation(const QVariant &) {}
    virtual void setImageName(const QString &) {}
    // The image properties of the file's first image; empty when it cannot be read as an image.
    static QVariantMap imageProperty(const QString &path);

    // Draws canvas and annotations into the context (document coordinates, y up).
    void drawDocumentInRect(const QRectF &rect, platform::GraphicsContext &context);
    void drawDocumentInRect(QRectF rect) override;
    // The document drawn within 640 x 480 with its aspect kept.
    QImage thumbnailCgImage();

    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void didEndElement(platform::XmlParser &parser, const QString &name) override;

    // Elements of the file this build cannot interpret (effects, and anything else beside the
    // annotations), kept as read with the name of the element that held them.
    struct PreservedElement {
        QString parentName;
        QString markup;
    };
    QList<PreservedElement> preservedElements() const { return mPreservedElements; }

protected:
    // The file name of the picture to rebuild from when the XML cannot be read.
    QString fallbackPictureName(const QString &storedName) const;
    // What a thumbnail shows of the canvas rectangle; the editable document draws its rendered picture.
    virtual void drawThumbnailContent(const QRectF &canvas, platform::GraphicsContext &context);

    std::shared_ptr<RKAnnotationsContainer> mAnnotations;
    std::shared_ptr<RKEffectsContainer> mEffects;
    std::shared_ptr<RKUndoManager> mUndoManager;
    std::shared_ptr<RKUndoManager> mEffectsUndoManager;
    QList<PreservedElement> mPreservedElements;
    std::shared_ptr<RKRelayLayer> mAnnotationLayer;
    std::shared_ptr<RKRelayLayer> mSelectionLayer;

    // Drops everything read so far and starts from empty containers.
    virtual void resetContent();

private:
    // Elements the document itself has open while it reads, outermost first.
    QStringList mOpenElements;
    // The base picture's name as far as a torn file gave it.
    QString mStoredBaseName;
    RKMarkupCapture mCapture;
    // The known annotation being read and where its element starts in the document's text, so that an
    // element it could not read is kept as the file holds it.
    std::shared_ptr<RKDrawableObject> mReadingAnnotation;
    // The effect whose element is being read.
    std::shared_ptr<RKEffect> mReadingEffect;
    QString mReadingAnnotationClass;
    // Once the annotation being read has given the parser back: keeps its element as read when it could not
    // be read; end is where the element ends, or -1 for where the object's reading ended.
    void settleReadAnnotation(platform::XmlParser &parser, qsizetype end);
    qsizetype mReadingAnnotationStart = 0;
};
