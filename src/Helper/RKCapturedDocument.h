#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class RKPictureDraft;
class RKXmlWriter;

// One captured picture written as a library image package without the main application's document
// classes: the summary, the document properties, the XML of a canvas and the picture, and the picture as
// PNG in the package's Original folder. Packages are written, never read back.
class RKCapturedDocument {
public:
    // Null when the picture is null.
    static std::shared_ptr<RKCapturedDocument> initWithImage(const QImage &image);
    // The picture as PNG bytes (written to the package as they are) with its pixel size; null when the
    // bytes are no PNG picture.
    static std::shared_ptr<RKCapturedDocument> initWithPNGData(const QByteArray &data);

    const QString &documentPath() const { return mDocumentPath; }
    void setDocumentPath(const QString &path) { mDocumentPath = path; }
    const QString &documentName() const { return mDocumentName; }
    void setDocumentName(const QString &name) { mDocumentName = name; }
    const QDateTime &documentCreationDate() const { return mDocumentCreationDate; }
    void setDocumentCreationDate(const QDateTime &date) { mDocumentCreationDate = date; }
    const QString &documentTitle() const { return mDocumentTitle; }
    void setDocumentTitle(const QString &title) { mDocumentTitle = title; }
    qint64 documentType() const { return mDocumentType; }
    void setDocumentType(qint64 type) { mDocumentType = type; }
    qint64 documentMediaType() const { return mDocumentMediaType; }
    void setDocumentMediaType(qint64 type) { mDocumentMediaType = type; }
    qint64 imageScaleFactor() const { return mImageScaleFactor; }
    void setImageScaleFactor(qint64 factor) { mImageScaleFactor = factor; }
    // The captured pixels (decoded on first use when the document was made from PNG bytes).
    QImage documentImage() const;
    // The picture as PNG: the bytes it came as, the package's picture file once written, or else encoded
    // on first use.
    QByteArray pngData() const;
    // The picture's extent in pixels.
    QSize imageSize() const { return mImageSize; }
    // A draft of the picture's PNG made while the capture waited: the picture's encoding takes from it.
    void setPictureDraft(std::shared_ptr<RKPictureDraft> draft) { mPictureDraft = std::move(draft); }

    // Writes the package at documentPath. Stops at the first failure among the folder, the summary, the
    // picture and the XML, answering false; a failed document-properties file is logged and the save
    // goes on. Every file and folder it makes is the user's alone.
    [[nodiscard]] bool saveDocument();
    [[nodiscard]] bool saveDocumentProperties(const QString &packagePath);
    [[nodiscard]] bool writeInfoAt(const QString &packagePath);
    [[nodiscard]] bool writeDataToXml(const QString &xmlPath);
    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath);
    // Inside the writer's open container element: the canvas and the picture, each through the element
    // writer of its annotation class, then the picture file.
    bool serializeAnnotationContainer(RKXmlWriter &writer);
    [[nodiscard]] bool writeImage(const QString &filePath);

private:
    RKCapturedDocument() = default;

    QString mDocumentPath;
    QString mDocumentName;
    QDateTime mDocumentCreationDate;
    QString mDocumentTitle;
    qint64 mDocumentType = 0;
    qint64 mDocumentMediaType = 0;
    qint64 mImageScaleFactor = 1;
    mutable QImage mDocumentImage;
    mutable QByteArray mPNGData;
    QSize mImageSize;
    std::shared_ptr<RKPictureDraft> mPictureDraft;
    bool mImageWritten = false; // the picture file at documentPath holds the picture
};
