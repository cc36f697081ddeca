#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace platform {

// What a thread wrote while it left flushing to later: new files still to reach the disk, and whole-file
// replacements written aside that go in place only once every file of the set is on the disk. So a
// replacement (a package's summary, say) is never seen beside files of the set that a crash could empty.
// Dropping a set removes the temporaries of replacements that never went in place.
class PendingWrites {
public:
    PendingWrites() = default;
    ~PendingWrites();
    PendingWrites(PendingWrites &&other) noexcept;
    PendingWrites &operator=(PendingWrites &&other) noexcept;
    PendingWrites(const PendingWrites &) = delete;
    PendingWrites &operator=(const PendingWrites &) = delete;

    void addFile(const QString &path);
    void addReplacement(const QString &temporary, const QString &destination);
    bool isEmpty() const { return mFiles.isEmpty() && mReplacements.isEmpty(); }
    // The new files and the replacements' temporaries: everything that must be flushed.
    QStringList filesToSync() const;
    // Once filesToSync are on the disk: renames each replacement into place, in the order written. False
    // when one cannot be; the rest are then removed.
    [[nodiscard]] bool putReplacementsInPlace();
    // Removes the temporaries of replacements not put in place.
    void discard();

private:
    QStringList mFiles;
    QList<std::pair<QString, QString>> mReplacements;
};

// While one lives on a thread, copyFile and writeFileAtomically on that thread do not flush: they add
// what they wrote to its set, whose owner makes it durable later (all files at once, see syncFiles).
// Scopes nest; the innermost collects.
class DeferredSyncScope {
public:
    explicit DeferredSyncScope(PendingWrites &writes);
    ~DeferredSyncScope();
    DeferredSyncScope(const DeferredSyncScope &) = delete;
    DeferredSyncScope &operator=(const DeferredSyncScope &) = delete;

    // The set of the innermost scope on this thread, if any.
    static PendingWrites *current();

private:
    PendingWrites *mPrevious;
};

// Replaces the file at path with data as a whole: readers see the old bytes or the new ones, never a
// part, and once this answers true the new bytes are on the disk (or, inside a DeferredSyncScope, will
// go in place when its set has been made durable). errorString says why it failed.
[[nodiscard]] bool writeFileAtomically(const QByteArray &data, const QString &path,
                                       QString *errorString = nullptr);

// Flushes each file's data to the disk, several files at once so that their waits overlap. For each path
// in order: whether it is on the disk.
QList<bool> syncFiles(const QStringList &paths);

} // namespace platform
