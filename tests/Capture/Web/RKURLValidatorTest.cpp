// What typed text the browser loads as an address, how it completes it, and what it searches for.
#include "Capture/Web/RKURLValidator.h"
#include "Capture/Web/RKCustomWebView.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// A scheme with both slashes is enough, in either case, and so is a dot with text on both sides,
// even inside a sentence: "3.5" makes the jack search an address. A leading dot, a single slash
// after the scheme, or a port with neither scheme nor dot is not.
TEST(RKURLValidator, TellsAddressesFromWords)
{
    const struct {
        const char *text;
        bool address;
    } cases[] = {
        {"example.com", true},  {"https://localhost", true},
        {"ftp://files", true},  {"www.x", true},
        {"a.b", true},          {"hello", false},
        {"two words", false},   {"https:/one", false},
        {".com", false},        {"localhost:8080", false},
        {"HTTPS://HOST", true}, {"search for 3.5 mm jack", true},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(RKURLValidator::isValidURL(QString::fromUtf8(entry.text)), entry.address) << entry.text;
}

// "HTTP:/example.com" gains its second slash and a lower-case scheme, "http:example.com" gains
// both slashes, and a text without a scheme gets http. Complete addresses come back unchanged,
// port and path included.
TEST(RKURLValidator, CompletesTheSchemeAndItsSlashes)
{
    const struct {
        const char *typed;
        const char *loaded;
    } cases[] = {
        {"example.com", "http://example.com"},
        {"http://example.com", "http://example.com"},
        {"HTTP:/example.com", "http://example.com"},
        {"http:example.com", "http://example.com"},
        {"https://example.com", "https://example.com"},
        {"ftp://files.example.com", "ftp://files.example.com"},
        {"http://127.0.0.1:8080/page.html", "http://127.0.0.1:8080/page.html"},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(RKURLValidator::getRedirectURLString(QString::fromUtf8(entry.typed)),
                  QString::fromUtf8(entry.loaded))
            << entry.typed;
}

// The words reach the engine as typed, whatever characters they hold.
TEST(RKSearchEngines, PutTheWholeTextIntoTheQuery)
{
    for (int type : {0, 1, 2}) {
        // Left unescaped, "&" would start another query item, "%" an escape and "#" the fragment,
        // and "+" would be read as a blank.
        for (const char *words : {"C&A", "50% off", "a+b #1", "two words", "ünïcode"}) {
            const QUrl url = RKSearchEngines::searchURL(type, QString::fromUtf8(words));
            ASSERT_TRUE(url.isValid()) << words;
            const QUrlQuery query(url);
            const QString key = type == 1 ? QStringLiteral("p") : QStringLiteral("q");
            // Form encoding: blanks travel as "+".
            QString value = query.queryItemValue(key, QUrl::FullyEncoded);
            // This must come before the percent decoding. "a+b #1" travels as "a%2Bb+%231": the
            // blank is restored first, then %2B becomes a plus. The other way round, the typed
            // plus would turn into a blank too.
            value.replace(QLatin1Char('+'), QLatin1Char(' '));
            EXPECT_EQ(QUrl::fromPercentEncoding(value.toUtf8()), QString::fromUtf8(words)) << type << words;
            EXPECT_EQ(url.fragment(), QString()) << words;
        }
    }
    EXPECT_TRUE(RKSearchEngines::searchURL(0, QStringLiteral("x"))
                    .toString()
                    .startsWith(QStringLiteral("https://www.google.com/search?q=x&ie=UTF-8&oe=UTF-8")));
    EXPECT_TRUE(RKSearchEngines::searchURL(2, QStringLiteral("x"))
                    .toString()
                    .endsWith(QStringLiteral("/search?q=x&form=MOZSBR&pc=MOZI")));
    // A type outside the three engines falls back to Google.
    EXPECT_EQ(RKSearchEngines::engineName(7), QStringLiteral("Google"));
}

// Names match in any case. The second keywords element replaces the list of the first, but the one
// that follows the description changes nothing, so the tags are "second" and "list", split at the
// comma and trimmed.
TEST(RKCustomWebView, ReadsKeywordsAndDescriptionFromTheMetaElementsInOrder)
{
    using Metas = QList<QPair<QString, QString>>;
    const QVariantMap first = RKCustomWebView::metaDataFromMetaElements(
        Metas{{QStringLiteral("Keywords"), QStringLiteral(" red ,green,  blue ")},
              {QStringLiteral("keywords"), QStringLiteral("second, list")},
              {QStringLiteral("DESCRIPTION"), QStringLiteral("<b>Bold</b> and <p>para</p> <i>it</i>")},
              {QStringLiteral("keywords"), QStringLiteral("after both")}});
    EXPECT_EQ(first.value(QStringLiteral("CaptureTag")).toStringList(),
              (QStringList{QStringLiteral("second"), QStringLiteral("list")}));
    // The b and i tags are dropped and their text kept, while the p tags stay in the description.
    EXPECT_EQ(first.value(QStringLiteral("CaptureDescription")).toString(),
              QStringLiteral("Bold and <p>para</p> it"));
    // An empty keywords content leaves the tags out.
    const QVariantMap empty =
        RKCustomWebView::metaDataFromMetaElements(Metas{{QStringLiteral("keywords"), QString()}});
    EXPECT_FALSE(empty.contains(QStringLiteral("CaptureTag")));
}

} // namespace
