#pragma once

#include <QString>

// Why a file handed to the library cannot become a document of it, as the person is told ("not a movie
// this program can play"): a movie no track of which plays, a picture declaring more pixels than can be
// read. Empty when nothing in the file itself refuses it (its import may still fail for other reasons).
namespace RKImportRefusal {
QString forFile(const QString &path, int mediaType);
} // namespace RKImportRefusal
