#pragma once
// The key-binding help: seven groups of rows (keys text, action text) that the commands window
// lists, one group per screen: 0 a blank line, 1 the map, 2 targeting, 3 inventory, 4 combat log,
// 5 medi-kit, 6 abilities. A row with empty keys is a blank line; with an empty action it is a
// section header titled by its keys text.

#include <string>
#include <utility>
#include <vector>

using CommandHelpRow = std::pair<std::string, std::string>;

extern std::vector<std::vector<CommandHelpRow>> commandHelpTable;

/// Builds the table once, before any dataset is loaded; a second call builds it afresh.
void initCommandHelpTable();
/// The group's row count + 2 (the frame); 0 for a group the table lacks.
int commandHelpHeight(int group);
/// 2 x the longer of the longest keys text and the longest action or header title, + 9.
int commandHelpWidths(int group);
