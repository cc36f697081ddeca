#pragma once

#include "Platform/Foundation/XmlParserDelegate.h"

#include <QString>

#include <functional>

// Takes the parser over from an element's start tag to its end tag and keeps that element's markup as
// the file holds it, so that an element this build cannot interpret is written back unchanged.
class RKMarkupCapture : public platform::XmlParserDelegate {
public:
    using Completion = std::function<void(const QString &markup)>;

    // Call during the element's start event. When the element ends, the parser goes back to parent and
    // done receives the markup.
    void begin(platform::XmlParser &parser, platform::XmlParserDelegate *parent, Completion done);
    bool isCapturing() const { return mParent != nullptr; }
    // Markup that may be written back: one whole element that our reader takes and that Qt's reader reads
    // through as well. Qt's reader holds names to the rules of XML 1.0 before its fifth edition, as most
    // readers still do (ours takes the fifth edition's wider ones), and every name the program itself
    // writes satisfies both: a kept name beyond the older rules would make the whole saved document
    // unreadable to those readers.
    static bool isKeepable(const QString &markup);

    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;
    void didEndElement(platform::XmlParser &parser, const QString &name) override;

private:
    platform::XmlParserDelegate *mParent = nullptr;
    Completion mDone;
    qsizetype mStart = 0;
    int mDepth = 0;
};
