#pragma once

// Receives the progress of a library rebuild: stage 0 start (count = entries to read), 1 step (count =
// packages read so far), 2 end; the kind is always 5, a library build.
class RKDatabaseBuilderDelegate {
public:
    virtual ~RKDatabaseBuilderDelegate() = default;
    virtual void databaseBuildProgressType(int stage, int count, int progressType) = 0;
};
