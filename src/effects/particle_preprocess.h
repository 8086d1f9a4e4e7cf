#pragma once
// The two text mechanisms both particle files run on every line before it is read as a record:
// global variables ("__NAME__ value", substituted into later fields) and templates (a block of
// particle lines built once per row of values), plus the "+" child lines that wait until the
// whole file is read because they may name templates defined further down; and the load loop
// both families run those in, each family giving its own record and line readers.

#include <cstddef>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/dataset_file.h"
#include "effects/particle_common.h"
#include "toolkit/compendium.h"

/// The line that closes a template block.
extern const std::string templateEndMarker;

/// The global variables of one file load, in definition order.
class GlobalVariableParse {
public:
    /// `path` is the file's path, the place of the line errors this class reports.
    explicit GlobalVariableParse(std::string path) : path_(std::move(path)) {}

    /// True when the tokens were a variable definition (the caller skips the line); otherwise
    /// substitutes variables into the tokens in place and returns false. A definition whose
    /// value names itself, and a field naming a variable never defined, are refused (FATAL).
    bool parseDataValues(std::vector<std::string>& tokens, int lineNumber);

    const std::vector<GlobalVariable>& variables() const { return variables_; }

private:
    /// One substitution per token, by the first variable (definition order) found in it; true
    /// when one was made.
    bool substitute(std::string& token) const;

    std::string path_;
    std::vector<GlobalVariable> variables_;
};

/// A deferred child line: the record it belongs to, its tokens (the "+" removed) and its line.
template <class Record>
struct ParticleLineRecord {
    Record* record = nullptr;
    std::vector<std::string> tokens;
    int lineNumber = 0;
};

/// Collects one template block at a time; the file reader turns each closed block into records.
class ParticleTemplateParser {
public:
    /// One stored line of one row with its variables replaced, and the line it is reported under.
    struct ExpandedLine {
        std::vector<std::string> tokens;
        int lineNumber = 0;
    };

    /// False when the template mechanism took the line (the caller skips it). True when the
    /// caller must act: with a template open the line was the end marker (call takeCopies), else
    /// it is an ordinary record line.
    bool parse(int lineNumber, std::vector<std::string>& tokens);

    /// At the end marker: the stored lines once per row, every variable replaced (first
    /// occurrence per token) by the row's values and numbered back from the marker's line;
    /// `perRow` gets the number of lines one copy has. A block without rows warns at `place`
    /// and gives its lines unchanged. Closes the template.
    std::vector<ExpandedLine> takeCopies(const char* place, int markerLine, size_t& perRow);

    /// At the end of the file: a template still open is refused (FATAL at `place`).
    void checkClosed(const char* place) const;

    bool hasTemplate() const { return !variables.empty(); }
    const std::string& firstVariable() const { return variables.front(); }

private:
    std::vector<ExpandedLine> expandRows(int markerLine) const;
    void clearTemplate();

    std::vector<std::string> variables;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::string>> storedLines;
};

/// "Error in line n: " + text at FATAL ERROR with the file's path as place; never returns.
[[noreturn]] void particleLineFatal(const std::string& path, int lineNumber, const std::string& text);
/// "Incorrect data count, expected n <what> elements" for the line; never returns.
[[noreturn]] void particleCountFatal(const std::string& path, int lineNumber, size_t expected,
                                     const char* what);

/// The duplicate check of a family's newest record: its tag against every record before it,
/// from the one just before it down to the first. An equal tag is refused (FATAL) as
/// `prefix` + "Error in line n: Duplicate tag found: ..." with the file's path as place.
template <class Record>
void checkDuplicateParticle(const Compendium<Record>& records, const std::string& path, int lineNumber,
                            const std::string& prefix = "") {
    if (records.empty()) return;
    const std::string& tag = records.back()->tag;
    for (size_t i = records.size() - 1; i-- > 0;)
        if (records[i]->tag == tag)
            DatasetFile::failAt(prefix + "Error in line " + std::to_string(lineNumber) +
                                    ": Duplicate tag found: \"" + tag + "\"",
                                path);
}

/// A family's own continuation line, read where it stands ("+T"): its keyword, the number of columns
/// after the keyword, the name its count message gives them, and the reader of those columns
/// (the first at `first`).
template <class Record>
struct ParticleContinuation {
    const char* keyword;
    size_t columns;
    const char* what;
    void (*read)(const std::string& path, int lineNumber, Record& record,
                 const std::vector<std::string>& tokens, size_t first);
};

/// What a particle family gives the shared file reader. The paths passed in are the file's.
template <class Record>
struct ParticleFamily {
    const char* fileTitle;   ///< the dataset's title in the load messages
    const char* buildPlace;  ///< place of the template-building messages
    const char* loadPlace;   ///< place of the unclosed-template FATAL
    const Compendium<Record>* records;
    size_t recordColumns;
    /// The child columns of a record line (deferred like a "+" line unless the first is "-"),
    /// and the number of columns after a "+".
    size_t childFirst;
    size_t childColumns;
    /// The keywords of the "+S" lines and the record's sound columns.
    const SoundLineRules* soundRules;
    /// Continuation lines besides "+" and "+S", tried in this order.
    std::vector<ParticleContinuation<Record>> continuations;
    /// Reads a record line of the right count into the compendium; gives the new record.
    Record* (*readRecord)(const std::string& path, int lineNumber, const std::vector<std::string>& tokens);
    /// Called when a line outside a template made a record (duplicate tags).
    void (*checkRecord)(const std::string& path, int lineNumber);
    /// The same for a templated line; null when templated records are not checked.
    void (*checkTemplatedRecord)(const std::string& path, int lineNumber);
    /// Reads one deferred child line once the whole file is in.
    void (*readChildLine)(const std::string& path, int lineNumber, Record& record,
                          const std::vector<std::string>& columns);
};

/// The load loop both particle files share: variables, then templates, then the line as a
/// record or a continuation of the record above it; the deferred child lines last, in order.
template <class Record>
class ParticleFileReader {
public:
    ParticleFileReader(const ParticleFamily<Record>& family, const std::string& path)
        : family_(family), path_(path) {}

    /// False when the file cannot be opened or a line is refused (after its FATAL entry).
    bool load() {
        DatasetFile file(path_, family_.fileTitle);
        return file.run([&] {
            GlobalVariableParse variables(path_);
            ParticleTemplateParser templates;
            Record* current = nullptr;
            while (file.nextRecord()) {
                std::vector<std::string> tokens = file.fields();
                const int n = file.lineNumber();
                if (variables.parseDataValues(tokens, n)) continue;
                if (!templates.parse(n, tokens)) continue;
                if (templates.hasTemplate()) {
                    buildTemplate(templates, n);
                    continue;
                }
                // Only a line that made a record is checked: after a template block the newest
                // record may be a templated one, which may share its tag.
                const size_t before = family_.records->size();
                current = readLine(n, current, tokens);
                if (family_.records->size() != before) family_.checkRecord(path_, n);
            }
            templates.checkClosed(family_.loadPlace);
            for (const auto& d : deferred_) family_.readChildLine(path_, d.lineNumber, *d.record, d.tokens);
        });
    }

private:
    void buildTemplate(ParticleTemplateParser& templates, int markerLine) {
        size_t perRow = 0;
        const std::vector<ParticleTemplateParser::ExpandedLine> lines =
            templates.takeCopies(family_.buildPlace, markerLine, perRow);
        Record* current = nullptr;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Continuation lines inside a template continue the record built before them in
            // the same copy, never one of another copy.
            if (perRow == 0 || i % perRow == 0) current = nullptr;
            const size_t before = family_.records->size();
            current = readLine(lines[i].lineNumber, current, lines[i].tokens);
            if (family_.checkTemplatedRecord && family_.records->size() != before)
                family_.checkTemplatedRecord(path_, lines[i].lineNumber);
        }
    }

    /// The record the line belongs to: `current` for a continuation line, else a new one.
    Record* readLine(int lineNumber, Record* current, const std::vector<std::string>& tokens) {
        if (tokens[0] == "+") {
            Record& r = continued(lineNumber, current, tokens, "+", family_.childColumns, "child data");
            deferred_.push_back({&r, std::vector<std::string>(tokens.begin() + 1, tokens.end()), lineNumber});
            return &r;
        }
        if (tokens[0] == "+S") {
            Record& r = continued(lineNumber, current, tokens, "+S", kSoundColumnCount, "sound data");
            readSoundLine(path_, lineNumber, r, tokens, 1, *family_.soundRules);
            return &r;
        }
        for (const ParticleContinuation<Record>& c : family_.continuations) {
            if (tokens[0] != c.keyword) continue;
            Record& r = continued(lineNumber, current, tokens, c.keyword, c.columns, c.what);
            c.read(path_, lineNumber, r, tokens, 1);
            return &r;
        }
        if (tokens.size() != family_.recordColumns)
            particleCountFatal(path_, lineNumber, family_.recordColumns, "particle data");
        Record* r = family_.readRecord(path_, lineNumber, tokens);
        const auto columns = tokens.begin() + static_cast<std::ptrdiff_t>(family_.childFirst);
        if (*columns != "-") {
            const auto end = columns + static_cast<std::ptrdiff_t>(family_.childColumns);
            deferred_.push_back({r, std::vector<std::string>(columns, end), lineNumber});
        }
        return r;
    }

    /// A continuation line needs the count of its kind and the record it continues.
    Record& continued(int lineNumber, Record* record, const std::vector<std::string>& tokens,
                      const std::string& kind, size_t columns, const char* what) const {
        if (tokens.size() - 1 != columns) particleCountFatal(path_, lineNumber, columns, what);
        if (!record)
            particleLineFatal(path_, lineNumber, "\"" + kind + "\" line has no particle record above it");
        return *record;
    }

    const ParticleFamily<Record>& family_;
    const std::string& path_;
    std::vector<ParticleLineRecord<Record>> deferred_;
};
