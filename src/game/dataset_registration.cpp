#include "game/dataset_registration.h"

#include "data/dataset_table.h"

// Each layer above data that owns a dataset registers its loader here, one call per dataset:
//   registerDatasetLoader(number, loader, record count, processing step, pending-list clearer);
// the number is the dataset's place in the loading order (data/dataset_table.cpp). Datasets
// without a registered loader are still opened and reported as not built.
void registerDatasetLoaders() {}
