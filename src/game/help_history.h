#pragma once
// "helphistory.bin": which first-use help topics were shown, kept between runs as a gzip
// stream of a 4-byte count (10) and one 4-byte flag per topic.

#include <string>

inline const char* const kHelpHistoryFile = "helphistory.bin";

/// Fills helpHistory from the file: ten zeros when the file is missing or holds none; a count
/// other than 0 and 10, a file cut short, or one that cannot be read (with the cause) is reported
/// and gives ten zeros as well.
void readHelpHistory(const std::string& path = kHelpHistoryFile);
/// Writes helpHistory; a file that cannot be written is an ERROR with the cause, and any earlier
/// file stays as it was.
void writeHelpHistory(const std::string& path = kHelpHistoryFile);
