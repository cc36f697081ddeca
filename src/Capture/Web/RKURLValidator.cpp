/*
 * Decides whether text from an address field is an address, completes its scheme, and builds
 * search addresses. The engines sit in one fixed table, and the name, the base and the query
 * parameters are read from it by the same type number. The functions keep no state between calls,
 * apart from constants built on first use.
 */
#include "Capture/Web/RKURLValidator.h"

#include <QRegularExpression>
#include <QUrlQuery>

bool RKURLValidator::isValidURL(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^((https|ftp):/{2})|(w{3}\\.)|(.+\\..+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString RKURLValidator::getRedirectURLString(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QStringLiteral("http://%1").arg(text);
    if (text.left(colon).compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return text;
    const qsizetype second = text.indexOf(QLatin1Char(':'), colon + 1);
    const QString rest = text.mid(colon + 1, second < 0 ? -1 : second - colon - 1);
    if (rest.startsWith(QLatin1String("//")))
        return text;
    if (rest.startsWith(QLatin1Char('/')))
        return QStringLiteral("http:/%1").arg(rest);
    return QStringLiteral("http://%1").arg(rest);
}

namespace RKSearchEngines {

namespace {

struct Engine {
    const char *name;
    const char *base;
    const char *path;
    const char *queryKey;
    // The fixed pairs after the words, in the engine's order.
    std::initializer_list<std::pair<const char *, const char *>> extra;
};

const Engine &engine(int type)
{
    static const Engine engines[] = {
        {"Google", "https://www.google.com", "/search", "q", {{"ie", "UTF-8"}, {"oe", "UTF-8"}}},
        {"Yahoo!", "https://search.yahoo.com", "/search", "p", {{"ie", "UTF-8"}, {"fr", "moz35"}}},
        {"Bing", "https://www.bing.com", "/search", "q", {{"form", "MOZSBR"}, {"pc", "MOZI"}}},
    };
    // A type outside 0 to 2 falls back to the first entry, so the index stays inside the table.
    return engines[type >= 0 && type <= 2 ? type : 0];
}

} // namespace

QString engineName(int type)
{
    return QString::fromUtf8(engine(type).name);
}

QString engineBase(int type)
{
    // The variable replaces the scheme and host alone; path and query key still come from the
    // chosen engine.
    const QString override = qEnvironmentVariable("RAVIK_SEARCH_ENGINE_BASE");
    return override.isEmpty() ? QString::fromLatin1(engine(type).base) : override;
}

QUrl searchURL(int type, const QString &text)
{
    const Engine &chosen = engine(type);
    QUrl url(engineBase(type) + QString::fromLatin1(chosen.path));
    // Blanks are spared by the escaping and then become "+", while a typed "+" is already "%2B":
    // "a+b c" is sent as "a%2Bb+c".
    QUrlQuery query;
    // Every character that means something in a query is escaped, blanks as "+".
    query.addQueryItem(
        QString::fromLatin1(chosen.queryKey),
        QString::fromUtf8(QUrl::toPercentEncoding(text, " ")).replace(QLatin1Char(' '), QLatin1Char('+')));
    for (const auto &[key, value] : chosen.extra)
        query.addQueryItem(QString::fromLatin1(key), QString::fromLatin1(value));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace RKSearchEngines
