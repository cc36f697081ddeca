#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QString>

#include <memory>
#include <optional>

class RKCallout;

namespace platform {
class SvgDocument;
}

// Turns the art of a bubble callout into its parts: the "body" and "tail" outlines, the tip ("tailtip",
// else the bottom of the art under the body's centre) and the "glossy_body" highlight.
class RKCalloutBuilder {
public:
    // An unreadable or malformed file leaves the builder without a document: its callout has no outline.
    explicit RKCalloutBuilder(const QString &path);
    ~RKCalloutBuilder();

    bool hasDocument() const { return mDocument != nullptr; }
    // The outline of the element in the art's y-up space; none without it.
    std::optional<platform::BezierPath> findPathWithID(const QString &identifier) const;
    // A new bubble callout, its parts moved so that the union of body and tail starts at the origin.
    std::shared_ptr<RKCallout> makeCallout() const;

private:
    std::shared_ptr<platform::SvgDocument> mDocument;
};
