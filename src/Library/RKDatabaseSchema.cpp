#include "Library/RKDatabaseSchema.h"

namespace {

constexpr char kCreateCollections[] =
    "CREATE TABLE Collections (CollectionKey text PRIMARY KEY NOT NULL, "
    "CollectionName text, CollectionType INTEGER, SmartFilterSelection INTEGER)";
constexpr char kCreateDocuments[] =
    "CREATE TABLE Documents (DocumentKey text PRIMARY KEY NOT NULL, DocumentName text, DocumentType INTEGER, "
    "DocumentIsInTrash INTEGER, DocumentCreationDate text, DocumentIsAnnotated INTEGER, DocumentDescription "
    "text, DocumentURL text, DocumentIsTagged INTEGER, DocumentMediaType INTEGER, DocumentTitle text, "
    "DocumentSize text, DocumentDuration INTEGER, MovieName text, DocumentDurationString text)";
// Rows carried over from a database before media types read as images.
constexpr char kCreateUpgradedDocuments[] =
    "CREATE TABLE Documents (DocumentKey text PRIMARY KEY NOT NULL, DocumentName text, DocumentType INTEGER, "
    "DocumentIsInTrash INTEGER, DocumentCreationDate text, DocumentIsAnnotated INTEGER, DocumentDescription "
    "text, DocumentURL text, DocumentIsTagged INTEGER, DocumentMediaType INTEGER DEFAULT 0, DocumentTitle "
    "text, "
    "DocumentSize text, DocumentDuration INTEGER, MovieName text, DocumentDurationString text)";
constexpr char kCreateCollectionDocRelation[] =
    "CREATE TABLE CollectionDocRelation (CollectionKey text REFERENCES Collections, DocumentKey text "
    "REFERENCES Documents)";
constexpr char kCreateDatabaseInfo[] =
    "CREATE TABLE DatabaseInfo (CollectionKeyCount INTEGER, DocumentKeyCount INTEGER)";
constexpr char kCreateSmartRules[] = "CREATE TABLE SmartRules (CollectionKey text REFERENCES Collections, "
                                     "SmartFilter INTEGER, SmartFilterOption INTEGER, SmartFilterValue text)";
constexpr char kCreateTags[] = "CREATE TABLE Tags (DocumentKey text REFERENCES Documents, Tag text)";
constexpr char kCreateExport[] =
    "CREATE TABLE Export (DocumentKey text REFERENCES Documents, PublishType INTEGER)";
constexpr char kCreateUploadURL[] =
    "CREATE TABLE UploadURL (DocumentKey text REFERENCES Documents, SiteId text, UploadURL text)";
constexpr char kCreateRavikInfo[] =
    "CREATE TABLE RavikInfo (AppName text, DatabaseVersion text, PredefinedCollectionVersion text)";
constexpr char kCreateDeleteDocumentsTrigger[] =
    "CREATE TRIGGER delete_documents BEFORE DELETE ON Documents FOR EACH ROW BEGIN DELETE FROM "
    "CollectionDocRelation WHERE DocumentKey = old.DocumentKey; END";
constexpr char kCreateDeleteDocsTrigger[] =
    "CREATE TRIGGER delete_docs BEFORE DELETE ON Documents FOR EACH ROW "
    "BEGIN DELETE FROM Tags WHERE DocumentKey = old.DocumentKey; END";
constexpr char kCreateDeleteCollectionsTrigger[] =
    "CREATE TRIGGER delete_collections BEFORE DELETE ON Collections FOR EACH ROW BEGIN DELETE FROM "
    "CollectionDocRelation WHERE CollectionKey = old.CollectionKey; END";
constexpr char kCreateDeleteSmartRulesTrigger[] =
    "CREATE TRIGGER delete_smartrules BEFORE DELETE ON Collections FOR EACH ROW BEGIN DELETE FROM SmartRules "
    "WHERE CollectionKey = old.CollectionKey; END";

const char *const kCreateStatements[] = {
    kCreateCollections,
    kCreateDocuments,
    kCreateCollectionDocRelation,
    kCreateDatabaseInfo,
    kCreateSmartRules,
    kCreateTags,
    kCreateExport,
    kCreateUploadURL,
    kCreateRavikInfo,
    kCreateDeleteDocumentsTrigger,
    kCreateDeleteDocsTrigger,
    kCreateDeleteCollectionsTrigger,
    kCreateDeleteSmartRulesTrigger,
};

// The schema change from a database before "2.0": Documents gains its movie columns, UploadURL and the
// predefined-collection version appear. The other tables keep their REFERENCES to Documents through the
// rename (legacy renaming leaves references in other tables alone).
const char *const kUpgradeFromBeforeTwoStatements[] = {
    "PRAGMA legacy_alter_table = ON",
    "ALTER TABLE Documents RENAME TO DocumentsOld",
    kCreateUpgradedDocuments,
    "INSERT INTO Documents (DocumentKey, DocumentName, DocumentType, DocumentIsInTrash, "
    "DocumentCreationDate, "
    "DocumentIsAnnotated, DocumentDescription, DocumentURL, DocumentIsTagged) SELECT DocumentKey, "
    "DocumentName, "
    "DocumentType, DocumentIsInTrash, DocumentCreationDate, DocumentIsAnnotated, DocumentDescription, "
    "DocumentURL, "
    "DocumentIsTagged FROM DocumentsOld",
    "DROP TABLE DocumentsOld",
    "PRAGMA legacy_alter_table = OFF",
    kCreateDeleteDocumentsTrigger,
    kCreateDeleteDocsTrigger,
    kCreateUploadURL,
    "ALTER TABLE RavikInfo ADD COLUMN PredefinedCollectionVersion text",
};

} // namespace

namespace RKDatabaseSchema {

std::span<const char *const> createStatements()
{
    return kCreateStatements;
}

std::span<const char *const> upgradeFromBeforeTwoStatements()
{
    return kUpgradeFromBeforeTwoStatements;
}

} // namespace RKDatabaseSchema
