#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Document/RKImageNameGenerator.h"
#include "Document/RKImageQuicklookDocument.h"

#include "Engine/RKAnnotationsContainer.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/CIImage.h"

#include <QImage>
#include <QSizeF>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class RKBoundsIndex;
class RKEffectsRenderer;
class RKImageObject;
class RKRepaintCache;

// The editable image document: the read-only document plus the XML body it writes, rendering by render
// type, export to image files or a package copy, and a thumbnail kept current as the document is edited.
//
// Render types: 0 the editor's view, 1 output (export, thumbnails), 2 the flat image of the effects palette
// (the annotations without the canvas background).
class RKImageDocument : public RKImageQuicklookDocument {
public:
    RKImageDocument();
    ~RKImageDocument() override;

    void initMembers() override;
    // A new, loaded, unsaved document of the picture: the canvas and the base image, and the thumbnail.
    void initializeDocumentMembersWithImage(const QImage &picture);
    void initTransformationObjects(const QImage &picture) override;
    void setBasicPropertiesToAnnotation(const std::shared_ptr<RKDrawableObject> &annotation) override;
    void setImageName(const QString &name) override;
    RKImageNameGenerator *imageNameGenerator() const { return mImageNameGenerator.get(); }
    [[nodiscard]] bool renameWithName(const QString &name, const QString &packagePath) override;
    void setPathToAllImageObject(const QString &folder);
    // The first image object after the canvas of type 0.
    std::shared_ptr<RKImageObject> getbaseImage() const;
    QList<std::shared_ptr<RKImageObject>> imageObjects() const;
    void resizeBaseImageWithSize(const QSizeF &size);
    // A new image object of type 1 with a fresh picture file name, not yet added; null for no picture.
    std::shared_ptr<RKImageObject> getImageObjectFromCIImage(const QImage &picture, const QString &prefix);
    std::shared_ptr<RKImageObject> getImageObjectFromPath(const QString &path);
    // A dropped or pasted picture file: fitted into half the canvas, centred on the point, of type 2 and
    // added with undo. Null when the file is no picture.
    std::shared_ptr<RKImageObject> createImageObjectWithFilePath(const QString &path, QPointF point);
    // The same for a picture in memory (a dropped document's render), named after the name.
    std::shared_ptr<RKImageObject> createImageObjectWithImage(const QImage &picture, const QString &name,
                                                              QPointF point);
    void updateOriginalImageSize();
    QSizeF originalImageSize() const { return mOriginalImageSize; }
    void unloadDocument() override;
    void refreshUI() override;
    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath) override;
    // One Annotation element per annotation inside the writer's open container element.
    bool serializeAnnotationContainer(RKXmlWriter &writer);
    void setImageDocumentOrientation(const QVariant &orientation) override;
    int imageDocumentOrientation() const { return mImageOrientation; }
    double zoomFactor() const { return mZoomFactor; }
    void setZoomFactor(double zoomFactor) { mZoomFactor = zoomFactor; }

    // Import copies the picture into the package and checks it by making the thumbnail from it.
    bool importWithOutPostingNotification(bool moveSource) override;
    void readSummary(const QString &packagePath) override;
    [[nodiscard]] bool writeDataIntoDocument(const QString &packagePath) override;
    // The pristine copy of the base picture, made once and never overwritten.
    void backupOriginalImageOnFirstCreation();
    QString getOriginalImagePath() const;
    QSizeF documentSize() const override;

    // The effects palette (selected action 2) edits with the effects' undo manager.
    std::shared_ptr<RKUndoManager> undoManager() const override;

    // Annotated state follows whether anything beyond the canvas and the base image is there.
    void addAnnotation(const std::shared_ptr<RKDrawableObject> &annotation) override;
    void removeAnnotation(const std::shared_ptr<RKDrawableObject> &annotation) override;
    // Undoable insertion and removal at a place in the z-order.
    void addAnnotation(const std::shared_ptr<RKDrawableObject> &annotation, qsizetype index);
    void removeAnnotationAtIndex(qsizetype index);
    // Removes the selected objects that are not locked, front to back, with undo.
    // Removes the annotations, each from its own place, so undo puts each back where it was.
    void removeAnnotations(const RKAnnotationList &annotations);
    void removeSelectedObjects();
    // Removes everything, canvas and base image included, with undo.
    void clearDocumentFromAnnotations();
    // Removes every annotation that is neither the canvas, an image object nor locked, with undo.
    void wipeAnnotations();

    // Selection and list queries, in container or selection order.
    RKAnnotationList getSelectedAnnotationsExcludeCanvas() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvasAndLockedObjects() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvasAndBlur() const;
    RKAnnotationList getSelectedAnnotationsExcludeCanvasBlurAndLockedObjects() const;
    RKAnnotationList getAnnotationsExcludingCanvas() const;
    RKAnnotationList getAnnotationWithOutImageOrCanvasOrLockedObject() const;
    // Nothing while the flat image stands for the annotations.
    std::optional<RKAnnotationList> getAnnotationsOnFlattenedImageExcludingCanvas() const;
    bool isSelectedObjectIsLocked() const;
    bool isSelectedObjectCanvas() const;
    // Undoable moves of annotations to the front or the back.
    void frontAnnotations(const RKAnnotationList &annotations);
    void backAnnotations(const RKAnnotationList &annotations);
    void clearUndoManager();
    std::optional<platform::Color> bgColor() const;
    // A locked canvas keeps its colour.
    void setBgColor(const platform::Color &color);

    // Pictures of annotations for the clipboard: their area grown by 2 on every side.
    QImage createImageOfAnnotations(const RKAnnotationList &annotations);
    QImage getImageOfObjects(const RKAnnotationList &annotations, const QRectF &rect);

    // Rendering. The editor's view: the checkerboard behind a transparent canvas and the selection
    // adornments only when it draws to the screen (not when printing).
    void drawRect(const QRectF &rect, platform::GraphicsContext &context, bool onScreen);
    void drawCheckerBoardInRect(const QRectF &rect, platform::GraphicsContext &context);
    void drawSelectionInRect(const QRectF &rect, platform::GraphicsContext &context);
    // What a rendering holds: the editor's view, the whole picture, or the picture without the canvas
    // behind it.
    enum RenderType : int { kRenderForView = 0, kRenderWithCanvas = 1, kRenderWithoutCanvas = 2 };
    void drawImage(const QRectF &rect, int renderType, platform::GraphicsContext &context);
    // The whole picture or the one without the canvas only; a null image for any other type.
    QImage getImageWithType(int renderType);
    // What the current tool draws over the document that belongs in rendered pictures of it (the
    // spotlight's appearance); the engine installs it. Drawn over the flat picture only.
    static void setToolAppearance(std::function<void(platform::GraphicsContext &)> drawer);
    QImage flatImage() const { return mFlatImage; }
    // The picture through every effect of the list, in order, at full size.
    platform::CIImage getImageWithEffects(const platform::CIImage &picture) const;
    // Bakes canvas, annotations and effects into a new base picture and saves. The old base picture
    // stays on disk until a save has written the new one.
    void flattenDocument();
    // Every annotation gives way to the picture as the new base, under the old base's name; the
    // pictures replaced go once the next save has succeeded.
    void replaceAnnotationsWithPicture(const QImage &picture);
    // The picture keeps the place the canvas had when it was made, wherever the canvas goes after.
    void setFlatImage(const QImage &image);
    QRectF flatImageExtent() const { return QRectF(mFlatImageOrigin, QSizeF(mFlatImage.size())); }
    // Halved (or by the capture's scale) when the "ScaleDownImage" setting asks for it.
    QImage scaleDownIfRequired(const QImage &image) const;

    // Export: "ravik" copies the package; any other type is an image type identifier.
    bool exportImageToURL(const QUrl &url, const QString &fileType);
    QImage exportImage(const QUrl &url, const QString &fileType);
    bool doExport(const QUrl &destination) override;
    void exportInitialized();
    void exportCompleted(bool status) override;

    // Thumbnails.
    void updateThumbnailImage();
    void updateThumbnail();
    void setDirty();
    [[nodiscard]] bool writeThumbanilImageInsideDocument(const QString &packagePath) override;
    QImage getThumbnailFromThumbnailManager(bool flag) override;

protected:
    void resetContent() override;
    void drawThumbnailContent(const QRectF &canvas, platform::GraphicsContext &context) override;

private:
    static std::function<void(platform::GraphicsContext &)> &toolAppearance();
    void drawAnnotationsForView(const RKAnnotationList &annotations, const QRectF &rect,
                                platform::GraphicsContext &context);
    // One annotation of a walk over the area it shares with the rectangle, with the blurs above an image
    // object that filter its pixels.
    void drawAnnotation(const RKAnnotationList &annotations, qsizetype position, const QRectF &rect,
                        bool forView, platform::GraphicsContext &context);
    void drawFinalAppearanceOfTool(platform::GraphicsContext &context);
    bool isActive() const;
    bool ensureLoadedForExport();
    [[nodiscard]] bool copyPackageTo(const QString &path);
    [[nodiscard]] bool writeExport(const QImage &picture, const QUrl &url, const QString &fileType);
    void observeEdits();
    void stopObservingEdits();

    void deleteReplacedPictures();
    // A removed picture annotation's file goes at the next save, and its name is free again, only once
    // nothing (no undo step) can bring the annotation back.
    void releasePicture(const std::shared_ptr<RKDrawableObject> &annotation);
    void updateAnnotatedStateAfterAdding(const RKDrawableObject &annotation);
    void removeAnnotationsWhere(const std::function<bool(const RKDrawableObject &)> &remove);

    // The layer order changes with one undo step that puts the whole order back, and none when
    // nothing moved.
    void reorderAnnotations(const std::function<void()> &reorder);
    void restoreAnnotationOrder(const RKAnnotationList &order);
    void registerOrderUndo(const RKAnnotationList &order);

    [[nodiscard]] bool writePicture(RKImageObject &image);
    // Where a save writes the image object's picture: the flattened base goes beside its old picture.
    QString pictureTarget(const RKImageObject &image) const;
    [[nodiscard]] bool moveFlattenedPictureIntoPlace();

    std::unique_ptr<RKImageNameGenerator> mImageNameGenerator;
    // Base pictures a flatten replaced; deleted once a save has written their successor.
    QStringList mReplacedPictures;
    QList<std::weak_ptr<RKImageObject>> mRemovedPictures;
    // The base a flatten made, until a save has put its picture in place of the old one.
    std::weak_ptr<RKImageObject> mFlattenedBase;
    QImage mExportImage;
    QImage mFlatImage;
    QPointF mFlatImageOrigin;
    std::unique_ptr<RKEffectsRenderer> mEffectsRenderer;
    std::unique_ptr<RKBoundsIndex> mBoundsIndex;
    std::unique_ptr<RKRepaintCache> mRepaintCache;
    double mZoomFactor = 0;
    // While the view draws the document on the screen (not when it prints).
    bool mDrawingOnScreen = false;
    QSizeF mOriginalImageSize{0, 0};
    int mImageOrientation = 1;
};

inline const QString kTextFinishedEdit = QStringLiteral("kTextFinishedEdit");
inline const QString kFlattenDidEndNotification = QStringLiteral("FlattenDidEndNotification");
