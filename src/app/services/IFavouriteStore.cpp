/*
 * Defines the favourites interface's destructor once, outside the header.
 */
#include "app/services/IFavouriteStore.h"

namespace vexlane {

IFavouriteStore::~IFavouriteStore() = default;

} // namespace vexlane
