#pragma once

#include <QString>
#include <QVariant>

// The owner of a text style section: it keeps the text style and stores what the section's controls
// change.
class RKTextCustomPropertyhandlerDelegate {
public:
    virtual ~RKTextCustomPropertyhandlerDelegate() = default;
    virtual void updateProperty(const QVariant &value, const QString &key) = 0;
    // The value stored under the key; invalid when none.
    virtual QVariant propertyForKey(const QString &key) const = 0;
    // A size slider drag begins and ends: its writes form one undo step.
    virtual void textDragStarted() {}
    virtual void textDragEnded() {}
};
