#pragma once

// Marks a handler that creates annotations: choosing it among the tools resigns the previous creator
// and begins this one. Its operations are those of the event handler.
class RKCreatorProtocol {
public:
    virtual ~RKCreatorProtocol() = default;
};
