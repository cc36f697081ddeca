#pragma once

#include <QSet>
#include <QString>

// The picture file names an image document's image objects hold, so that no two of them share a file.
class RKImageNameGenerator {
public:
    void setImageName(const QString &name) { mImageNames.insert(name); }
    void removeNameFromList(const QString &name) { mImageNames.remove(name); }
    bool containsName(const QString &name) const { return mImageNames.contains(name); }
    // A name not in use built from the given one (its base numbered 1, 2, ... once any name is in use).
    // It is not registered: the caller registers the final file name.
    QString generateNameForPrefix(const QString &name) const;

private:
    QSet<QString> mImageNames;
};
