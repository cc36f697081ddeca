#include "Document/RKMarkupCapture.h"

#include "Platform/Foundation/XmlParser.h"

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
    if (Completion done = std::move(mDone))
        done(markup);
}
