#pragma once
// Fills in the dataset table's loaders of the layers above data, so that the loading driver
// reads every dataset. Run once before the datasets are loaded.

void registerDatasetLoaders();

/// Deletes the records of every dataset, those that point at others first, as the game manager
/// does at exit; the datasets can then be loaded again.
void clearDatasetRecords();
