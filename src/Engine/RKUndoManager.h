#pragma once

#include "Platform/Foundation/UndoManager.h"

#include <QString>

// Posted with the undo manager as object and no details.
inline const QString kUndogroupDidClose = QStringLiteral("kUndogroupDidClose");
inline const QString kUndoActionsRemoved = QStringLiteral("UndoActionsRemoved");

// The undo manager of documents, the library organizer and layer engines. Besides the counted
// registration switch it has one that is either on or off however often it is thrown, and closing the
// open group when registration comes back on is what turns one mouse gesture into one undo step.
class RKUndoManager : public platform::UndoManager {
public:
    RKUndoManager() = default;

    // Registration on; a group still open is closed.
    void enableUndo();
    // Registration off. Any number of calls are undone by one enableUndo.
    void disableUndo();

    // The mouse gesture in progress: what it records is what Escape may take back, and nothing before it.
    void markGestureStart();
    void endGesture() { mGestureInProgress = false; }
    // Whether a gesture is in progress and has recorded a change.
    bool gestureRecordedChanges() const;
    // Undoes what the gesture in progress recorded, leaving no redo step; registration ends switched on.
    // Without such a change it only switches registration on.
    void cancelGesture();

    // Closing with no open group does nothing; every closed group is announced.
    void endUndoGrouping() override;
    void removeAllActionsWithTarget(const void *target) override;

private:
    bool mGestureInProgress = false;
    quint64 mGestureChangeCount = 0;
};
