/*
 * Cuts one element's text out of a document while it is being parsed. begin makes this object the
 * parser's delegate at depth 1, the start and end events count nested elements up and down, and
 * the end tag that brings the depth to 0 hands the parser back.
 */
#include "Document/RKMarkupCapture.h"

#include "Platform/Foundation/XmlParser.h"

#include <QXmlStreamReader>

bool RKMarkupCapture::isKeepable(const QString &markup)
{
    if (!platform::XmlParser(markup.toUtf8()).parse())
        return false;
    // The prefixes were declared around the element in the file it came from.
    QXmlStreamReader reader(markup);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

void RKMarkupCapture::begin(platform::XmlParser &parser, platform::XmlParserDelegate *parent, Completion done)
{
    mParent = parent;
    mDone = std::move(done);
    mStart = parser.tokenStart();
    mDepth = 1;
    parser.setDelegate(this);
}

void RKMarkupCapture::didStartElement(platform::XmlParser &, const QString &, const platform::XmlAttributes &)
{
    ++mDepth;
}

void RKMarkupCapture::didEndElement(platform::XmlParser &parser, const QString &)
{
    if (--mDepth > 0)
        return;
    const QString markup = parser.documentText().mid(mStart, parser.tokenEnd() - mStart);
    platform::XmlParserDelegate *parent = mParent;
    mParent = nullptr;
    parser.setDelegate(parent);
    // The parent is cleared and the completion moved out first, so done may begin another capture
    // on this same object.
    if (Completion done = std::move(mDone))
        done(markup);
}
