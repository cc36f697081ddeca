/*
 * Follows a link in a text field from the attributes that mark its range to the address opened by
 * a click. An object standing in for the desktop collects the opened addresses, and a delegate
 * counts the clicks. The tests ask the field where its links are and aim mouse events there, so
 * they need no fixed glyph positions.
 */
#include "UI/HyperlinkTextField.h"
#include "UI/HyperLink.h"
#include "WidgetTestSupport.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the addresses the desktop would open, so that no browser starts.
class Opener : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;
    Opener()
    {
        // The handlers are global to the process and find the slot by its name, which is why the
        // class needs Q_OBJECT and a slot called "open". "file" is included so that a file address
        // opened by mistake would be recorded too.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Without this the desktop services would keep a handler pointing to a destroyed object when
    // the next test starts.
    ~Opener() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public slots:
    void open(const QUrl &url) { opened << url; }
};

struct ClickRecorder : HyperlinkTextFieldDelegate {
    int clicks = 0;
    void didClickOnLink(HyperlinkTextField *) override { ++clicks; }
};

// The range is a start and a length: {8, 4} in "see our site" covers "site", characters 8 to 11.
platform::AttributedString linkedText(const QString &text, platform::TextRange range, const QString &url)
{
    platform::AttributedString string(text);
    Hyperlink::addHyperLink(string, HyperLink(url, range));
    return string;
}

} // namespace

TEST(HyperLink, OnlyTheLinkedPartIsColouredAndUnderlined)
{
    const platform::AttributedString string =
        linkedText(QStringLiteral("see our site"), {8, 4}, QStringLiteral("https://example.org/"));
    // Indexes 3 and 7 lie before the link, 7 being the space right in front of it; 8 and 11 are
    // its first and last characters.
    EXPECT_FALSE(string.attributeAtIndex(platform::kLinkAttributeName, 3).isValid());
    EXPECT_FALSE(string.attributeAtIndex(platform::kUnderlineStyleAttributeName, 7).isValid());
    EXPECT_EQ(string.attributeAtIndex(platform::kLinkAttributeName, 9).toString(),
              QStringLiteral("https://example.org/"));
    EXPECT_EQ(string.attributeAtIndex(platform::kUnderlineStyleAttributeName, 11).toInt(), 1);
    EXPECT_TRUE(string.attributeAtIndex(platform::kForegroundColorAttributeName, 8).isValid());
}

TEST(HyperlinkTextField, AClickOnTheLinkOpensItOnceAndTellsTheDelegateAndAClickBesideDoesNothing)
{
    Opener opener;
    ClickRecorder recorder;
    HyperlinkTextField field;
    field.resize(300, 40);
    field.setDelegate(&recorder);
    field.setAttributedStringValue(
        linkedText(QStringLiteral("Visit the site"), {6, 8}, QStringLiteral("https://example.org/")));
    const QList<HyperlinkTextField::LinkInfo> infos = field.hyperlinkInfos();
    ASSERT_EQ(infos.size(), 1);
    // The release alone counts as the click; no press is sent before it.
    widgettest::mouse(field, QEvent::MouseButtonRelease, infos[0].rect.center());
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    EXPECT_EQ(recorder.clicks, 1);
    // Over the plain word before it, and past the end of the text.
    widgettest::mouse(field, QEvent::MouseButtonRelease, QPointF(3, infos[0].rect.center().y()));
    widgettest::mouse(field, QEvent::MouseButtonRelease, QPointF(290, infos[0].rect.center().y()));
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(recorder.clicks, 1);
    // The pointing hand over the link only.
    widgettest::mouse(field, QEvent::MouseMove, infos[0].rect.center(), Qt::NoButton);
    EXPECT_EQ(field.cursor().shape(), Qt::PointingHandCursor);
    widgettest::mouse(field, QEvent::MouseMove, QPointF(3, infos[0].rect.center().y()), Qt::NoButton);
    EXPECT_EQ(field.cursor().shape(), Qt::ArrowCursor);
}

TEST(HyperlinkTextField, ALinkWrappedOverTwoLinesHasAnEntryPerLineAndOpensOnce)
{
    Opener opener;
    HyperlinkTextField field;
    const QString text = QStringLiteral("aaaa bbbbbbbb cccccccc dddddddd");
    field.setAttributedStringValue(
        linkedText(text, {5, text.size() - 5}, QStringLiteral("https://example.org/long")));
    // The width is measured in the field's own font and ends inside "cccccccc", so the link has to
    // wrap whatever font is in use.
    field.resize(QFontMetrics(field.font()).horizontalAdvance(QStringLiteral("aaaa bbbbbbbb cc")), 80);
    const QList<HyperlinkTextField::LinkInfo> infos = field.hyperlinkInfos();
    ASSERT_GE(infos.size(), 2);
    // Both entries carry the whole link's range and not just the part on their line; only the
    // rectangles differ.
    EXPECT_EQ(infos[0].range, infos[1].range);
    EXPECT_GT(infos[1].rect.top(), infos[0].rect.top());
    widgettest::mouse(field, QEvent::MouseButtonRelease, infos[1].rect.center());
    EXPECT_EQ(opener.opened.size(), 1);
}

TEST(HyperlinkTextField, OnlyWebAddressesAreOpened)
{
    Opener opener;
    ClickRecorder recorder;
    HyperlinkTextField field;
    field.resize(300, 40);
    field.setDelegate(&recorder);
    field.setAttributedStringValue(
        linkedText(QStringLiteral("a file"), {0, 6}, QStringLiteral("file:///etc/passwd")));
    // value(0) gives a default entry if no link was found, where indexing would read past the end
    // of the list.
    widgettest::mouse(field, QEvent::MouseButtonRelease, field.hyperlinkInfos().value(0).rect.center());
    EXPECT_TRUE(opener.opened.isEmpty());
    // The delegate hears of the click even though the address is not opened.
    EXPECT_EQ(recorder.clicks, 1);
}

#include "HyperlinkTextFieldTest.moc"
