#pragma once

#include "Library/RKCollection.h"

// A collection computed by a query: the library, the trash, a smart collection or a search. It queries
// again only when the database's change counter moved since its last query.
class RKSmartCollection : public RKCollection {
public:
    QVariantMap smartRules() const;
    // Takes the parent collection's key from the rules' "ParentCollectionKey" (searches).
    void setSmartRules(const QVariantMap &rules);
    QString parentCollectionKey() const override;
    // The next count queries again.
    void resetPersistentId();

    qsizetype numberOfDocuments() override;

private:
    QVariantMap mSmartRules;
    QString mParentCollectionKey;
    // The members last stored for this collection by this process.
    QStringList mWrittenKeys;
};
