#pragma once
// The two text mechanisms both particle files run on every line before it is read as a record:
// global variables ("__NAME__ value", substituted into later fields) and templates (a block of
// particle lines built once per row of values), plus the "+" child lines that wait until the
// whole file is read because they may name templates defined further down.

#include <string>
#include <vector>

#include "data/dataset.h"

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

/// Collects one template block at a time; `build` (per particle family) turns it into records.
class ParticleTemplateParser {
public:
    virtual ~ParticleTemplateParser() = default;

    /// False when the template mechanism took the line (the caller skips it). True when the
    /// caller must act: with a template open the line was the end marker (call build), else it
    /// is an ordinary record line.
    bool parse(int lineNumber, std::vector<std::string>& tokens);

    /// At the end marker: turns the stored lines and rows into records of the family (the
    /// deferred child lines go to the family's list), then closes the template.
    virtual void build(const std::string& path, int lineNumber) = 0;

    bool hasTemplate() const { return !variables.empty(); }
    const std::string& firstVariable() const { return variables.front(); }

protected:
    /// Copies of the stored lines with every variable replaced (first occurrence per token) by
    /// the row's values, one list of lines per row; the marker's line number gives the
    /// numbers the lines are reported under. Clears the template.
    struct ExpandedLine {
        std::vector<std::string> tokens;
        int lineNumber = 0;
    };
    std::vector<ExpandedLine> expandRows(int markerLine) const;
    void clearTemplate();

    std::vector<std::string> variables;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::string>> storedLines;
};

/// "Error in line n: " + text at FATAL ERROR with the file's path as place; never returns.
[[noreturn]] void particleLineFatal(const std::string& path, int lineNumber, const std::string& text);
