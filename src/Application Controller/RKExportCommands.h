#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QWidget;
class RKDocument;
class RKImageDocument;
class RKMainMenu;
class RKResizeDocumentController;

// A document leaves the program: exported through the library to a file in a folder the user picks, in
// one of the export formats (Export…, and Save As… which opens where the last one was left), or copied to
// the clipboard as a file. A failed export is reported, and so is a folder that cannot be written.
class RKExportCommands : public QObject {
    Q_OBJECT

public:
    // What the save question shows: its title, the folder it opens in, the name and format offered.
    struct SaveRequest {
        QString title;
        QString folder;
        QString name;
        int format = 0;
        // The document package (format 6) besides the six image formats.
        bool offersPackage = false;
        // Shown under the question (Save As's size options), and told of each format chosen.
        QWidget *accessory = nullptr;
        std::function<void(int format)> formatChanged;
    };
    // Asks where to put the file: the chosen path (empty when cancelled), the format index and the folder
    // the question was left in.
    using SaveAnswer = std::function<void(const QString &path, int format, const QString &folder)>;
    using SaveQuestion = std::function<void(QWidget *window, const SaveRequest &request, SaveAnswer answer)>;

    explicit RKExportCommands(QWidget *window);
    ~RKExportCommands() override;

    void installIn(RKMainMenu &menu);
    void setSaveQuestion(SaveQuestion question) { mSaveQuestion = std::move(question); }
    // The size options Save As shows for the image formats: the resize sheet's, shared with Resize Image.
    void setResizeController(std::function<RKResizeDocumentController *()> provider)
    {
        mResizeController = std::move(provider);
    }
    // What Save As does with a movie document.
    void setMovieSaveAs(std::function<void()> saveAs) { mMovieSaveAs = std::move(saveAs); }

    // The documents the commands work on: the editor's document.
    std::shared_ptr<RKDocument> exportedDocument() const;
    void exportDocument();
    void saveAs();
    // The folder Save As opens in: the one it was last left in, else Documents in the home folder when
    // it exists, else the home folder.
    static QString saveAsFolder();
    // Starts the library's export of the document to the path in the format; the answer comes by the
    // document's progress notification.
    void exportDocumentToPath(const std::shared_ptr<RKDocument> &document, const QString &path, int format);
    void copyDocumentsToClipboard();

    // The path with the format's extension (replacing another export format's).
    static QString pathWithExtension(const QString &path, int format);

private:
    void exportFinished(const QString &path, bool succeeded);
    void putupWriteErrorMsg();
    // The copy at the size the options ask for, or null when they ask for the document's own size.
    std::shared_ptr<RKImageDocument> resizedCopy(const std::shared_ptr<RKDocument> &document,
                                                 RKResizeDocumentController *resize);
    static void discardCopy(const std::shared_ptr<RKDocument> &copy);

    QPointer<QWidget> mWindow;
    SaveQuestion mSaveQuestion;
    std::function<void()> mMovieSaveAs;
    QStringList mPendingExports;
    std::function<RKResizeDocumentController *()> mResizeController;
    // The resized copies being exported, by target path: each goes once its own export has reported.
    std::multimap<QString, std::shared_ptr<RKDocument>> mSaveAsCopies;
};
