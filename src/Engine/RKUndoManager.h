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

    // Closing with no open group does nothing; every closed group is announced.
    void endUndoGrouping() override;
    void removeAllActionsWithTarget(const void *target) override;
};
