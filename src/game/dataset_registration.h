#pragma once
// Fills in the dataset table's loaders of the layers above data, so that the loading driver
// reads every dataset. Run once before the datasets are loaded.

void registerDatasetLoaders();
