#pragma once

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Global Declarations/RKBindable.h"
#include "Platform/Foundation/XmlParserDelegate.h"
#include "Platform/Graphics/BezierPath.h"

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class RKBaseLayer;
class RKKnob;
class RKXmlWriter;

namespace platform {
class CIImage;
class GraphicsContext;
class UndoManager;
class XmlParser;
} // namespace platform

// The base of every annotation drawn on an image document. Its path lies in the unit square centred on
// the origin and is placed by translating to the location, rotating by the angle (degrees,
// counter-clockwise, y up) and scaling by the signed size. It draws on one layer and shows its knobs on a
// second one, the selection layer, which it invalidates only while selected. Every setter of geometry and
// lock state registers its inverse with the undo manager before changing the value.
class RKDrawableObject : public RKBindable, public platform::XmlParserDelegate {
public:
    RKDrawableObject();
    RKDrawableObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKDrawableObject() override;
    RKDrawableObject(const RKDrawableObject &) = delete;
    RKDrawableObject &operator=(const RKDrawableObject &) = delete;

    // The class's own name; a few checks compare it exactly, so subclasses do not match them.
    virtual QString className() const;
    // True for this class and every class derived from the named one.
    virtual bool isKindOfClass(const QString &className) const;

    // Wiring.
    // Virtual so that an object drawn by another (the arrow by its body) passes the layers on.
    virtual void setLayer(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    std::shared_ptr<RKBaseLayer> layer() const { return mLayer; }
    std::shared_ptr<RKBaseLayer> selectionLayer() const { return mSelectionLayer; }
    QString toolId() const { return mToolId; }
    virtual void setToolId(const QString &toolId) { mToolId = toolId; }
    std::shared_ptr<platform::UndoManager> currentUndoManager() const { return mUndoManager.lock(); }
    void setCurrentUndoManager(std::shared_ptr<platform::UndoManager> undoManager);
    QVariantMap getInfo() const { return mInfoDictionary; }
    void setInfo(const QVariantMap &info) { mInfoDictionary = info; }
    QString xmlVersionNumber() const { return mXMLVersionNumber; }
    void setXMLVersionNumber(const QString &version) { mXMLVersionNumber = version; }
    QString parsedTextCache() const { return mParsedTextCache.value_or(QString()); }
    void setParsedTextCache(const QString &text) { mParsedTextCache = text; }

    // Geometry, in document coordinates. Virtual so that an object made of another (the arrow and its
    // body line) can answer with the other's geometry.
    virtual QPointF location() const { return mLocation; }
    virtual QSizeF size() const { return mSize; }
    virtual double angle() const { return mRotationAngle; }
    virtual void moveBy(QPointF delta);
    virtual void moveToLocation(QPointF location);
    // Sets the angle to the given value (not an increment).
    virtual void rotateByAngle(double angle);
    virtual void setSize(QSizeF size);
    // As setSize, without undo.
    virtual void updateSize(QSizeF size);
    virtual void flipHorizontal();
    virtual void flipVertical();
    virtual QTransform transform() const;
    // As transform, scaled by the whole-number magnitudes of the size: no mirroring.
    virtual QTransform absTransform() const;
    // The path in document coordinates; empty when the object has no path.
    virtual platform::BezierPath transformedPath() const;
    static QRectF unitRectAtOrigin() { return {-0.5, -0.5, 1.0, 1.0}; }
    // The path in the unit square; empty in the base.
    virtual platform::BezierPath bezierPath() const { return {}; }

    // Selection, knobs and locking.
    virtual void setSelectionState(bool selected);
    virtual bool selectionState() const { return mIsSelected; }
    virtual void setLockState(bool locked);
    virtual bool isLocked() const { return mIsLocked; }
    QImage knobImage() const;
    QImage rotateknobImage() const;
    QImage cornerResizeKnob() const;
    // 0 resize knobs, 1 rotation knobs, 2 corner resize knobs; a switch the masks forbid changes nothing.
    virtual void changeSelectionKnobTo(int32_t knobBehaviour);
    int32_t knobBehaviour() const { return mKnobBehaviour; }
    void setResizableWithKnobs(int64_t mask) { mResizeKnobs = mask; }
    void setRotatebleWithKnobs(int64_t mask) { mRotateKnobs = mask; }
    int64_t resizeKnobs() const { return mResizeKnobs; }
    int64_t rotateKnobs() const { return mRotateKnobs; }
    std::shared_ptr<RKKnob> selectionKnob() const { return mKnob; }
    virtual int32_t knobTypeForPartCode(int64_t code) const;
    virtual QPointF knobPoint(int64_t code) const;
    virtual QPointF pointForKnob(int64_t code) const;
    virtual QRectF knobRect(int64_t code) const;
    QRectF getABSKnobRect(int64_t code) const;
    virtual QRectF knobBounds() const;
    virtual QPointF canonicalCornerPoint(int64_t code) const;
    // The bounds of the untransformed outline, which the knobs stand on.
    virtual QRectF canonicalBounds() const;
    virtual int64_t partcodeOppositeKnob(int64_t code) const;
    virtual int64_t knobAtPoint(QPointF point) const;
    virtual int64_t knobAtCursorPoint(QPointF point) const;
    double angleOfKnob(int64_t code) const;
    virtual int32_t hitTest(QPointF point) const;
    // Covers every point where hitTest can answer a hit, apart from the knobs' own hit margin and the
    // rotation zones beyond the corners; a walk over many objects tests this first.
    virtual QRectF hitReach() const;

    // Control points the editor drags (a cornered line's corners, an arrow's bend): the part code of the
    // one at the point (0 for none) and its move; the base has none.
    virtual int64_t getControlPointPartCodeAtPoint(QPointF) const { return 0; }
    virtual void moveControlPointPartCode(int64_t, QPointF, QPointF) {}
    // Whether Shift keeps a dragged control point level with or plumb below the point before it.
    virtual bool straightensControlSegmentsWithShift() const { return false; }
    // Whether Shift keeps a resized end level with or plumb below the other end (two-ended kinds).
    virtual bool levelsResizeWithShift() const { return false; }
    // The class of the engine's handler (as registered) that takes a press on a part the kind handles
    // itself, such as editing its text in place or resizing its text box; empty leaves the part to the
    // shared handlers.
    virtual QString handlerClassForHitPart(int32_t) const { return {}; }
    // A font trait (2 bold, 1 italic) turned on or off for all of the annotation's text; false for a kind
    // without text of its own.
    virtual bool toggleFontTrait(uint64_t) { return false; }

    // Cursors.
    virtual QCursor cursorAtPoint(QPointF point) const;
    virtual QCursor cursorForKnob(int64_t code) const;
    // The image key of the cursor for a knob ("arrow" for the system arrow).
    virtual QString cursorKeyForKnob(int64_t code) const;
    // The cursor of the image "cursor_<key>" with its hot spot at (8, 8); the arrow when there is none.
    static QCursor getCursorForKey(const QString &key);

    // Resizing and rotating with the mouse.
    virtual QPointF getResizeAnchorForPoint(QPointF point, int64_t *anchorPartCode) const;
    virtual bool resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint, int64_t anchorCode);
    virtual void rotateWithKnob(int64_t code, QPointF point);

    // Zoom and display.
    virtual void setZoomFactor(double zoomFactor);
    virtual double zoomFactor() const;
    void changeKnobDrawingToMakeRetinaCompatible(bool retina);
    virtual void updateDirtyRect();
    void updateRect(const QRectF &rect);

    // Drawing hooks; the base draws nothing.
    virtual QRectF bounds() const;
    // bounds(), kept until the object next invalidates itself (every change does) or its place, size,
    // angle, zoom or selection changes: a repaint tests every annotation against the dirty area.
    QRectF cachedBounds() const;
    virtual QRectF boundsWithoutSelection() const { return QRectF(0, 0, 0, 0); }
    virtual void drawInRect(const QRectF &rect, platform::GraphicsContext &context);
    virtual void drawInRect(const QRectF &rect, const QTransform &transformation,
                            platform::GraphicsContext &context);
    virtual void drawSelectedState(platform::GraphicsContext &context);
    virtual void drawKnob(int64_t code, platform::GraphicsContext &context);
    virtual void drawSelectionRectangle(platform::GraphicsContext &) {}
    // Kinds that filter the pictures beneath them (blurs) draw over an image object's picture here,
    // right after that image object; the others draw nothing. The key names the picture as it is now (the
    // image object's transformed picture key), for kinds that keep what they filtered.
    virtual bool filtersImagesBeneath() const { return false; }
    // Whether the kind only lays paint over what lies beneath it, with normal blending: no copying over
    // it and no filtering of it. Such an object looks the same drawn into a picture of its own that is
    // then laid over the rest, which a repaint may do with what lies above an edited annotation.
    virtual bool drawsOverWhatLiesBeneath() const { return !filtersImagesBeneath(); }
    // Counts the changes that may move the object's bounds or change its look: every invalidation, and
    // every change of selection or zoom. A repaint keeps what it drew of an object while this stays.
    quint64 changeCount() const { return mChangeCount; }
    virtual void drawOverImage(const platform::CIImage &, const QByteArray &,
                               platform::GraphicsContext &) const
    {
    }
    virtual void drawMarchingAntsWithPhaseValue(double phase, platform::GraphicsContext &context);
    // Called after every size change.
    virtual void reshapePath() {}
    virtual bool pointHitsPath(QPointF) const { return false; }
    virtual bool isSelectable() const { return true; }
    virtual int64_t objectStyleTags() const { return 0; }
    virtual double textXRadius() const { return 0.0; }
    virtual double textYRadius() const { return 0.0; }
    virtual double blurIntensity() const { return 0.0; }
    // Whether the object shows a close box (capture shapes).
    virtual bool isClosed() const { return false; }

    // The kind of image an image annotation holds (0 the document's base image); none for annotations
    // that hold no image.
    virtual std::optional<int32_t> imageType() const { return std::nullopt; }

    // Property dictionaries and copying.
    virtual void fillBasicProperties(QVariantMap &properties) const;
    virtual void fillDimensionProperties(QVariantMap &properties) const;
    virtual void addBasicProperties(const QVariantMap &properties);
    // A new object of the same class with the same layers, properties and undo manager; selection and
    // lock state are not copied. Null for a class the annotation registry does not know.
    virtual std::shared_ptr<RKDrawableObject> copy() const;

    // XML writing, into the element the writer has open (the object's Annotation element; the base
    // class's attributes go on the element its subclasses open inside).
    virtual void serializeWithObject(RKXmlWriter &writer) const;
    // The path as an element of its own (the element count and one child per path element) inside the
    // open element; also what the helper writes into the packages it makes.
    static void writeBezierpathElement(const platform::BezierPath &path, RKXmlWriter &writer);
    static void writeBezierpathElement(const platform::BezierPath &path, RKXmlWriter &writer,
                                       const QString &elementKey, const QString &pathElementKey);
    void writeTextData(const QString &text, RKXmlWriter &writer) const;

    // XML reading: the object is the parser's delegate from startParsing to the end of its
    // AnnotationProperty element, then hands the parser back to the parent.
    virtual void startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent);
    // After its element was read: whether the element could not be read as this class writes it (no
    // property element before the next annotation or the container's end, or a path that never got the
    // elements it announced). The document then keeps the element as the file holds it instead of the object.
    bool readFailed() const { return mReadFailed; }
    // Whether the object still holds the parser; where in the document's text its reading ended.
    bool isReading() const { return mParserDelegaate != nullptr; }
    qsizetype readEnd() const { return mReadEnd; }
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void foundCharacters(platform::XmlParser &parser, const QString &characters) override;
    void didEndElement(platform::XmlParser &parser, const QString &name) override;
    virtual void setAttributes(const platform::XmlAttributes &attributes);
    // Converts a path of a document older than the current format; unchanged in the base.
    virtual platform::BezierPath updatePath(const platform::BezierPath &path) { return path; }
    // Receivers of a read path and text; false when the class takes none.
    virtual bool setPath(const platform::BezierPath &) { return false; }
    virtual bool setTextData(const QString &) { return false; }

    // The standard text of a single-precision number: the shortest that reads back as the same float.
    static QString floatString(float value);
    // Stored text read as a number the way documents were written: the leading number, 0 without one.
    static qint64 integerValue(const QString &text);
    static double floatValue(const QString &text);
    static bool boolValue(const QString &text);

protected:
    // The delegate the parser goes back to when the object's element ends; null outside a parse.
    platform::XmlParserDelegate *parserDelegate() const { return mParserDelegaate; }
    // Registers an action that reverses a change, when there is an undo manager.
    void registerUndo(std::function<void()> action);
    bool isUndoingOrRedoing() const;
    void disableUndoRegistration();
    void enableUndoRegistration();
    // Invalidates the rectangle in the layer, and in the selection layer while selected.
    void invalidate(const QRectF &rect);

private:
    // Gives the parser back to the document after an element that could not be read.
    void giveUpReading(platform::XmlParser &parser);
    void setKnobImage(const QImage &image);
    int64_t lastKnobCode() const;
    bool knobsTakePart() const;

    bool mIsSelected = false;
    std::shared_ptr<RKBaseLayer> mLayer;
    std::shared_ptr<RKBaseLayer> mSelectionLayer;
    QString mToolId;
    double mRotationAngle = 0.0;
    QPointF mLocation;
    QSizeF mSize;
    std::shared_ptr<RKKnob> mKnob;
    platform::XmlParserDelegate *mParserDelegaate = nullptr;
    std::optional<QVariantMap> mPathDict;
    std::optional<QList<platform::XmlAttributes>> mPathElements;
    bool mReadFailed = false;
    bool mPropertyRead = false;
    qsizetype mReadEnd = -1;
    // The document owns its undo manager; the manager's actions own objects, so a strong reference back would
    // keep every document's annotations and history alive for ever.
    std::weak_ptr<platform::UndoManager> mUndoManager;
    bool mIsLocked = false;
    QString mXMLVersionNumber;
    int64_t mResizeKnobs = kAllKnobsMask;
    int64_t mRotateKnobs = kAllKnobsMask;
    int32_t mKnobBehaviour = 0;
    QVariantMap mInfoDictionary;
    std::optional<QString> mParsedTextCache;
    struct BoundsCache {
        QRectF bounds;
        QPointF location;
        QSizeF size;
        double angle;
        double zoom;
        bool selected;
    };
    mutable std::optional<BoundsCache> mBoundsCache;
    quint64 mChangeCount = 0;
};
