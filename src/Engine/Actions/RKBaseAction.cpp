/*
 * Keeps the data source as an engine; null or another kind of source gives null.
 */
#include "Engine/Actions/RKBaseAction.h"

#include "Engine/RKEngine.h"

RKBaseAction::RKBaseAction(RKObjectCreatorDataSource *dataSource)
{
    setDataSource(dataSource);
}

void RKBaseAction::setDataSource(RKObjectCreatorDataSource *dataSource)
{
    mDataSource = dynamic_cast<RKEngine *>(dataSource);
}
