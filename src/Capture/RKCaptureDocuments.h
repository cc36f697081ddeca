#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

class RKDocument;

// New image documents from capture results, each added to the library through the organizer and saved on a
// worker thread. The same dictionary form serves every capture source.
namespace RKCaptureDocuments {

// A new image document of the picture, named when a name is given, with its library path and creation
// type; not yet added to the library.
std::shared_ptr<RKDocument> createDocumentFromImage(const QImage &image, int documentType,
                                                    const QString &name);

// One document per result whose "CapturedImage" is a decoded picture, in order; answers those the library
// took.
QList<std::shared_ptr<RKDocument>> createDocumentWithInfo(const QVariantList &results, int documentType);

} // namespace RKCaptureDocuments
