#pragma once

#include <span>

// The library database's file format: the statements that make its tables and triggers, and the change
// that brings a database from before version "2.0" to the current tables.
namespace RKDatabaseSchema {

// The nine tables with their columns in order, then the four delete triggers.
std::span<const char *const> createStatements();
// Run inside one transaction; the Documents table gains its movie columns (media type DEFAULT 0),
// UploadURL and the predefined-collection version column appear.
std::span<const char *const> upgradeFromBeforeTwoStatements();

} // namespace RKDatabaseSchema
