#pragma once

#include "Document/RKDocument.h"

#include <QMutex>

#include <memory>

class RKMovie;

// The movie file's name inside the package when the helper application recorded it: the document name
// followed by this.
inline const QString kVideoFileName = QStringLiteral("Video.mov");

// A document whose content is one movie file in the package's Original folder. The document XML names the
// file; the thumbnail is the movie's first frame; the movie model plays it while the document is loaded.
class RKMovieDocument : public RKDocument {
public:
    RKMovieDocument();
    // A document that will import the movie file.
    explicit RKMovieDocument(const QString &importFilePath);
    ~RKMovieDocument() override;

    // The movie file a package's summary names, for previews without a loaded document; null without one.
    static QString movieFilepath(const QString &packagePath);

    std::shared_ptr<RKMovie> getMovie() const;
    void setMovie(std::shared_ptr<RKMovie> movie);
    QString moviePath() const;
    QString movieExportPath() const { return moviePath(); }
    // Seconds; measured from the file, and kept, while the record says it was never measured.
    double duration();
    QSizeF documentSize() const override;
    // Gives the movie file the new name with its own extension.
    [[nodiscard]] bool moveMovieFile(const QString &newName);
    // A movie that arrived in its package (a recording): the record gets its size and length, and the
    // package its summary, thumbnail and XML, now and not only when the program quits.
    [[nodiscard]] bool describeArrivedMovie();
    // Accepted for the organizer; the movie file is never written again by a save.
    void setShouldSaveMovie(bool) {}

    void initMembers() override;
    void unloadDocument() override;
    bool initializeDocument() override;
    bool importWithOutPostingNotification(bool moveSource) override;
    bool doExport(const QUrl &destination) override;
    bool serializeWithObject(RKXmlWriter &writer, const QString &xmlPath) override;
    void fillInfo(QVariantMap &info) const override;
    void readInfo(const QVariantMap &info) override;
    platform::Error startParsing(const QString &xmlPath) override;
    void refreshUI() override;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    QImage getThumbnailFromThumbnailManager(bool flag) override;
    [[nodiscard]] bool writeThumbanilImageInsideDocument(const QString &packagePath) override;
    [[nodiscard]] bool renameWithName(const QString &name, const QString &packagePath) override;

private:
    // The file a movie name stands for inside the package's Original folder; null for a name that is no
    // plain file name, so a stored name can never reach outside the package.
    static QString movieFileInPackage(const QString &packagePath, const QString &movieName);
    // The movie file the package holds: the one its name stands for, else the first file of Original.
    QString existingMovieFile() const;
    [[nodiscard]] bool moveMovieFileFrom(const QString &source, const QString &newName);
    void movieDidLoad(const std::shared_ptr<RKMovie> &movie, const platform::Error &error);

    mutable QMutex mMovieMutex;
    std::shared_ptr<RKMovie> mMovie;
};
