#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class RKDocument;
class RKMainMenu;

// A document leaves the program: exported through the library to a file in a folder the user picks, in
// one of the export formats, or copied to the clipboard as a file. A failed export is reported.
class RKExportCommands : public QObject {
    Q_OBJECT

public:
    // Asks where to put the file: the chosen path and format index, or an empty path when cancelled.
    using SaveQuestion = std::function<void(QWidget *window, const QString &suggestedName, int format,
                                            std::function<void(const QString &path, int format)> answer)>;

    explicit RKExportCommands(QWidget *window);
    ~RKExportCommands() override;

    void installIn(RKMainMenu &menu);
    void setSaveQuestion(SaveQuestion question) { mSaveQuestion = std::move(question); }

    // The documents the commands work on: the editor's document.
    std::shared_ptr<RKDocument> exportedDocument() const;
    void exportDocument();
    // Starts the library's export of the document to the path in the format; the answer comes by the
    // document's progress notification.
    void exportDocumentToPath(const std::shared_ptr<RKDocument> &document, const QString &path, int format);
    void copyDocumentsToClipboard();

    // The path with the format's extension (replacing another export format's).
    static QString pathWithExtension(const QString &path, int format);

private:
    void exportFinished(const QString &path, bool succeeded);

    QPointer<QWidget> mWindow;
    SaveQuestion mSaveQuestion;
    QStringList mPendingExports;
};
