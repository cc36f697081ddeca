#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// An error record: a domain, a code and a dictionary of details. A default-constructed record means
// "no error".
class Error {
public:
    Error() = default;
    Error(QString domain, qint64 code, QVariantMap userInfo = {});

    static Error withDescription(const QString &domain, qint64 code, const QString &description);

    bool isNull() const { return mDomain.isEmpty() && mCode == 0; }
    explicit operator bool() const { return !isNull(); }

    const QString &domain() const { return mDomain; }
    qint64 code() const { return mCode; }
    const QVariantMap &userInfo() const { return mUserInfo; }

    // The "NSLocalizedDescription" entry when present, else a text naming the domain and the code.
    QString localizedDescription() const;

    bool operator==(const Error &other) const = default;

private:
    QString mDomain;
    qint64 mCode = 0;
    QVariantMap mUserInfo;
};

inline const QString kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
inline const QString kUnderlyingErrorKey = QStringLiteral("NSUnderlyingError");
inline const QString kFilePathErrorKey = QStringLiteral("NSFilePath");
// Where in a text file a reading error was found (1-based line and column).
inline const QString kLineNumberErrorKey = QStringLiteral("LineNumber");
inline const QString kColumnNumberErrorKey = QStringLiteral("ColumnNumber");

} // namespace platform
