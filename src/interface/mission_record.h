#pragma once
// The mission record: a small HTML page written at the end of a mission into the folder
// "records", with the version, the play's number, the seed, the outcome, the score table, the
// statistics and the whole combat log in the colours of its styles. Texts from data and play
// are escaped on copies, so the combat log keeps its own texts.

#include <string>

/// Computes the total score and writes the next free "mission%04d.htm" of the folder, creating
/// the folder when it is missing and never replacing a file; returns the page's path, or an
/// empty path after an ERROR when nothing could be written.
std::string writeMissionRecord(bool won, const std::string& folder = "records");
/// Why the last writeMissionRecord wrote nothing, as its ERROR entry says it (without the
/// place); empty after a record was written.
const std::string& missionRecordFault();

/// The page's file name for a play number: "mission" + the number filled to four digits.
std::string missionRecordPath(const std::string& folder, int number);

/// The text as a page may hold it: its control bytes, C1 controls and bytes of no UTF-8 as "\xNN"
/// and "\" as "\\" (printableUtf8Text), then "&", "<", ">" and '"' written as HTML entities.
std::string escapeRecordText(const std::string& text);
