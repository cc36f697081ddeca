#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

class RKXmlWriter;

// Completes a library movie package around the movie a recording already wrote into its Original folder:
// the summary, a thumbnail of the first frame and the document XML. Packages are written, never read back.
class RKDummyMovieDocument {
public:
    // The package's path; the name is its folder name without the extension.
    explicit RKDummyMovieDocument(const QString &filePath);

    const QString &documentPath() const { return mDocumentPath; }
    const QString &documentName() const { return mDocumentName; }
    const QDateTime &creationDate() const { return mCreationDate; }
    void setCreationDate(const QDateTime &date) { mCreationDate = date; }

    // Writes the summary, the thumbnail and the XML. A movie whose first frame cannot be read gets no
    // thumbnail; answers whether the summary and the XML were both written.
    [[nodiscard]] bool saveDocument();
    [[nodiscard]] bool writeInfoAt(const QString &packagePath);
    QString moviePath() const;
    [[nodiscard]] bool saveThumbnail(const QImage &image);
    [[nodiscard]] bool writeDataToXml(const QString &xmlPath);
    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath);

private:
    QString movieName() const;

    QString mDocumentPath;
    QString mDocumentName;
    QDateTime mCreationDate;
};
