#pragma once

// Each kind, effect, panel, handler and action registers itself from a function of its own file
// (`void ravikRegisterRKFoo()`); the build lists those functions per folder and gives every program one
// function that calls the lists of all the targets it links. A static object registering from its
// constructor would be dropped by the linker, which keeps only what is called.
namespace RKRegistrations {

// Runs every registration of the program once; each registry calls it before its first answer.
void ensureRegistered();

} // namespace RKRegistrations

// Written by the build for each program.
void ravikRegisterLinkedFolders();
