#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Files a drag promises to a file manager, which then asks the program to write them where the drop
// landed: X's direct save ("XdndDirectSave0"). The drag offers the type and names the file on its source
// window; the receiver writes back the address of the file it wants and asks for the type; the program
// then writes the files and answers "S" (written), "F" (not written: the receiver may take the data
// another way) or "E" (not written, and the person has been told). Receivers that do not speak it take
// the drag's other types. One object per drag, made when the drag's data is, on the main thread; the
// name leaves the source window with it.
class DirectSave {
public:
    static inline const QString kType = QStringLiteral("XdndDirectSave0");
    enum class Result { Saved, Failed, Told };
    // Writes the promised files into the folder the receiver chose, the first under the name it gave.
    using Writer = std::function<Result(const QString &folder, const QString &fileName)>;

    DirectSave(const QString &fileName, Writer writer);
    ~DirectSave();
    DirectSave(const DirectSave &) = delete;
    DirectSave &operator=(const DirectSave &) = delete;

    QString fileName() const { return mFileName; }
    // The answer to the receiver's request for the type, worked out once, at its first request.
    QByteArray answer();

    // The folder and the file name a receiver's address names on this computer ("file:" with no host,
    // "localhost" or this computer's name); both empty for any other.
    struct Place {
        QString folder;
        QString fileName;
    };
    static Place localPlace(const QByteArray &address);

private:
    class SourceWindow;

    QString mFileName;
    Writer mWriter;
    std::unique_ptr<SourceWindow> mSource;
    QByteArray mAnswer;
};

} // namespace platform
