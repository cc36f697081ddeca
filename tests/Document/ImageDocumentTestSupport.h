#pragma once

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace imagetest {

// A new, loaded, unsaved document of the picture, as a capture makes it.
inline std::shared_ptr<RKImageDocument> newDocument(const QString &package, const QImage &picture)
{
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentPath(package);
    document->setDocumentName(QFileInfo(package).completeBaseName());
    document->initializeDocumentMembersWithImage(picture);
    return document;
}

// The package read the way the library opens it: the summary, then the load, ended on the main thread.
inline std::shared_ptr<RKImageDocument> loaded(const QString &package)
{
    auto document = std::make_shared<RKImageDocument>();
    document->readSummary(package);
    bool failed = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDocumentLoadError, document.get(), [&](const platform::Notification &) { failed = true; });
    document->beginLoad();
    testsupport::spinUntil([&] { return document->isLoaded() || failed; });
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    return document;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QImage filled(int width, int height, Qt::GlobalColor color)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(color);
    return picture;
}

} // namespace imagetest
