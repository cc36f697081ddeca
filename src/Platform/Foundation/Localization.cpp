#include "Platform/Foundation/Localization.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FoundationLogging.h"

#include <QFile>
#include <QMutex>

namespace platform {

namespace {

class StringsParser {
public:
    explicit StringsParser(const QString &text) : mText(text) {}

    bool parse(QHash<QString, QString> &table)
    {
        while (true) {
            skipBlanksAndComments();
            if (atEnd())
                return true;
            QString key;
            QString value;
            if (!readQuoted(key))
                return false;
            skipBlanksAndComments();
            if (!expect(QLatin1Char('=')))
                return false;
            skipBlanksAndComments();
            if (!readQuoted(value))
                return false;
            skipBlanksAndComments();
            if (!expect(QLatin1Char(';')))
                return false;
            table.insert(key, value);
        }
    }

    int line() const { return mText.left(mPosition).count(QLatin1Char('\n')) + 1; }

private:
    const QString &mText;
    qsizetype mPosition = 0;

    bool atEnd() const { return mPosition >= mText.size(); }

    bool expect(QChar c)
    {
        if (atEnd() || mText.at(mPosition) != c)
            return false;
        ++mPosition;
        return true;
    }

    void skipBlanksAndComments()
    {
        while (!atEnd()) {
            const QChar c = mText.at(mPosition);
            if (c.isSpace() || c == QChar(0xFEFF)) {
                ++mPosition;
            } else if (mText.mid(mPosition, 2) == QLatin1String("//")) {
                const qsizetype end = mText.indexOf(QLatin1Char('\n'), mPosition);
                mPosition = end < 0 ? mText.size() : end + 1;
            } else if (mText.mid(mPosition, 2) == QLatin1String("/*")) {
                const qsizetype end = mText.indexOf(QLatin1String("*/"), mPosition + 2);
                mPosition = end < 0 ? mText.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool readQuoted(QString &out)
    {
        if (!expect(QLatin1Char('"')))
            return false;
        while (!atEnd()) {
            const QChar c = mText.at(mPosition++);
            if (c == QLatin1Char('"'))
                return true;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            const QChar escaped = mText.at(mPosition++);
            switch (escaped.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 'U':
            case 'u': {
                bool ok = false;
                const uint code = mText.mid(mPosition, 4).toUInt(&ok, 16);
                if (!ok || mPosition + 4 > mText.size())
                    return false;
                mPosition += 4;
                out += QChar(char16_t(code));
                break;
            }
            default:
                out += escaped;
            }
        }
        return false;
    }
};

struct Tables {
    QMutex mutex;
    QHash<QString, QHash<QString, QString>> byName;
};

} // namespace

QHash<QString, QString> readStringsTable(const QString &path)
{
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFoundation) << "Strings table" << path << "unreadable:" << file.errorString();
        return table;
    }
    const QString text = QString::fromUtf8(file.readAll());
    StringsParser parser(text);
    if (!parser.parse(table))
        qCWarning(lcFoundation) << "Strings table" << path << "has a syntax error at line" << parser.line();
    return table;
}

QString localized(const QString &key)
{
    return localized(key, QStringLiteral("Localizable"));
}

QString localized(const QString &key, const QString &table)
{
    static Tables tables;
    QMutexLocker locker(&tables.mutex);
    auto found = tables.byName.find(table);
    if (found == tables.byName.end()) {
        const QString path = Bundle::mainBundle().pathForResource(table, QStringLiteral("strings"));
        found =
            tables.byName.insert(table, path.isEmpty() ? QHash<QString, QString>() : readStringsTable(path));
    }
    return found->value(key, key);
}

} // namespace platform
