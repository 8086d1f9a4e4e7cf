#pragma once
// The skeleton every dataset loader follows: the loading and file lines of the log, numbered
// lines turned into fields, the field-count check, and the messages all datasets share
// ("Error in line n: ..." at FATAL ERROR, "Warning in line n: ..." at WARNING), each with the
// file's path as its place.

#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "engine/color.h"

/// A message about a dataset line as the log shows it: the fields it quotes are the file's bytes,
/// so unprintable ones are escaped and an overlong message (a binary line quoted) is cut. Every
/// message of the loaders passes through it once; their texts themselves quote fields raw.
std::string datasetMessage(const std::string& text);

/// A colour text of a data file's line. A text that names no colour is told at the line, not at
/// the colour reading's own place: "Error in line n: " (or "Warning in line n: ", as the reading
/// judges the fault), then `lead`, the fault and, when the column is given, " in column " and its
/// number, with the file's path as place.
XColor readLineColor(const std::string& text, const std::string& path, int lineNumber,
                     const std::string& lead, std::optional<size_t> column = std::nullopt);

/// Thrown after a FATAL ERROR entry when the log's fatal handler returns (no fatal screen):
/// the loader stops at the bad line instead of reading on with a broken record.
struct DatasetAborted {};

class DatasetFile {
public:
    /// Logs "Loading <display name>...", opens the file and logs its "[File: ...] " line. A file
    /// that cannot be opened logs "Unable to open <path>" at FATAL ERROR and closes the block of
    /// the loading driver.
    DatasetFile(const std::string& path, const std::string& displayName);
    ~DatasetFile();
    DatasetFile(const DatasetFile&) = delete;
    DatasetFile& operator=(const DatasetFile&) = delete;

    bool isOpen() const { return open_; }
    const std::string& path() const { return path_; }

    /// Runs a loader's body; false when a fatal entry stopped it.
    bool run(const std::function<void()>& body);
    /// Runs a processing step that may stop at a fatal entry; false when one stopped it.
    static bool runStep(const std::function<void()>& step);

    /// Moves to the next line that has fields; false at the end of the file.
    bool nextRecord();
    /// The next physical line as it stands (carriage return of the line end removed), for the
    /// parts of a file that have a format of their own; false at the end of the file.
    bool nextRawLine(std::string& line);
    const std::vector<std::string>& fields() const { return fields_; }
    const std::string& field(size_t i) const { return fields_[i]; }
    size_t fieldCount() const { return fields_.size(); }
    /// The current line after tokenizing (comments removed, tabs as blanks).
    const std::string& lineText() const { return line_; }
    int lineNumber() const { return lineNumber_; }

    /// Column i as a number: "-" is 0, other text reads as stringToInt does; the strict check
    /// warns of a text that is no whole number or lies past the 32-bit range, naming the column.
    int intOrNone(size_t i) const { return parseIntOrNone(fields_[i], static_cast<int>(i)); }
    /// The same for a column that has no "-" form.
    int intField(size_t i) const { return parseDataInt(fields_[i], static_cast<int>(i)); }
    /// A number written inside column i (a degree, a radius), read and checked the same way.
    int intIn(size_t i, const std::string& text) const { return parseDataInt(text, static_cast<int>(i)); }

    /// Column i as a colour: a text that names none is told at this line (its ERROR or WARNING
    /// naming the column), not at the colour reading's own place.
    XColor colorField(size_t i) const;

    /// Exactly `count` fields, else the data-count message (fatal).
    void expectCount(size_t count) const;
    /// At least `count` fields, else the data-count message (fatal).
    void expectAtLeast(size_t count) const;

    /// "Error in line n: " + text at FATAL ERROR; never returns.
    [[noreturn]] void fail(const std::string& text) const;
    /// "Error in line n: " + text at ERROR; loading goes on.
    void error(const std::string& text) const;
    /// "Warning in line n: " + text at WARNING; loading goes on.
    void warn(const std::string& text) const;
    /// A FATAL ERROR entry with a place of its own (the process steps' places); never returns.
    [[noreturn]] static void failAt(const std::string& message, const std::string& place);

    /// `lookupEnum` over a name table; a miss is the "specifies unknown" message with the
    /// enumeration's type name.
    int readEnum(const char* const* names, int count, const char* typeName, const std::string& tag,
                 const std::string& text) const;

    /// The file being read by the loader that runs now, or null (number checks report to it).
    static const DatasetFile* current();

private:
    std::string path_;
    std::ifstream in_;
    bool open_ = false;
    int lineNumber_ = 0;
    std::string line_;
    std::vector<std::string> fields_;
    const DatasetFile* previous_ = nullptr;
};

/// The duplicate check of a new record: its tag against every record before it, from the one
/// just before it down to the first; an equal tag is fatal and names the current line.
template <class Compendium, class TagOf>
void checkDuplicateTag(const DatasetFile& file, const Compendium& compendium, TagOf tagOf) {
    if (compendium.empty()) return;
    const std::string& tag = tagOf(*compendium.back());
    for (size_t i = compendium.size() - 1; i-- > 0;) {
        if (tagOf(*compendium[i]) == tag) file.fail("Duplicate tag found: \"" + tag + "\"");
    }
}
