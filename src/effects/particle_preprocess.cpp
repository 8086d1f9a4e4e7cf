/*
 * Rewrites the token lines of a particle file before they are read as records: global variables
 * give way to their values, then template blocks are gathered and copied once per row.
 * ParticleFileReader::load gives each line to parseDataValues first and, unless it was a
 * definition, to parse. When parse returns true with a template open, takeCopies must follow,
 * since it is what closes the block. Refused input ends in DatasetFile::failAt, which does not
 * return, and the code after each check relies on that.
 */
#include "effects/particle_preprocess.h"

#include <cctype>

#include "data/dataset_file.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

const std::string templateEndMarker = "{/TEMPLATE}";

namespace {

const char* const kVariablePlace = "GlobalVariableParse::parseDataValues()";
const char* const kTemplatePlace = "ParticleTemplateParser::parse()";
const char* const kTemplatePrefix = "?";

// rfind from position 0 can match only at the start, so the rest of the text is not searched.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

/// Whether a whole field has the form of a variable name, "__NAME__" with NAME made of letters,
/// digits and underscores, starting with a letter or digit. Only a whole field counts: inside a
/// field, double underscores also join glyph lists ("A__B__C", "LSNS__LSEW__X").
bool looksLikeVariable(const std::string& token) {
    // The shortest name is five characters, as in "__A__"; the size test also keeps token[2] clear
    // of the closing underscores.
    if (token.size() <= 4 || token.compare(0, 2, "__") != 0 || token.compare(token.size() - 2, 2, "__") != 0)
        return false;
    if (!std::isalnum(static_cast<unsigned char>(token[2]))) return false;
    for (size_t i = 3; i + 2 < token.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(token[i])) && token[i] != '_') return false;
    return true;
}

}  // namespace

void particleLineFatal(const std::string& path, int lineNumber, const std::string& text) {
    DatasetFile::failAt("Error in line " + std::to_string(lineNumber) + ": " + text, path);
}

void particleCountFatal(const std::string& path, int lineNumber, size_t expected, const char* what) {
    particleLineFatal(
        path, lineNumber,
        "Incorrect data count, expected " + std::to_string(expected) + " " + what + " elements");
}

bool GlobalVariableParse::substitute(std::string& token) const {
    // Each stored name is longer than four characters and both starts and ends with "__", so a
    // field failing this test cannot hold one.
    if (token.size() <= 4 || countSubstring(token, "__", 2) < 2) return false;
    // Definition order decides between overlapping names: if "__A__" is 5 and was defined before
    // "__A__B__", the field "__A__B__" becomes "5B__".
    for (const GlobalVariable& v : variables_) {
        if (token.find(v.name) != std::string::npos) {
            replaceFirst(token, v.name, v.value);
            return true;
        }
    }
    return false;
}

bool GlobalVariableParse::parseDataValues(std::vector<std::string>& tokens, int lineNumber) {
    // Exactly two fields, the first starting with "__", make a definition; with more fields the
    // line is only substituted into. The minimum of four characters keeps the suffix test below in
    // range and lets "____" through to its own error.
    const bool definition = tokens.size() == 2 && tokens[0].size() >= 4 && startsWith(tokens[0], "__");
    if (definition) {
        const std::string& name = tokens[0];
        if (name.compare(name.size() - 2, 2, "__") != 0)
            DatasetFile::failAt("Global variable uses incorrect syntax (" + name + "), expected: \"__XXX__\"",
                                kVariablePlace);
        if (name.size() == 4)
            DatasetFile::failAt("Unnamed global variable defined (\"____\")", kVariablePlace);
        for (const GlobalVariable& v : variables_)
            if (v.name == name)
                DatasetFile::failAt("Redefining existing global variable: \"" + name + "\"", kVariablePlace);
        std::string value = tokens[1];
        // Earlier variables are resolved now, before this name is stored: with "__A__" as 5,
        // defining "__B__" as "x__A__" stores "x5".
        substitute(value);
        // A value that still holds its own name would put the name back into every field that
        // uses it: refuse it here rather than leave it in the records.
        if (value.find(name) != std::string::npos)
            particleLineFatal(path_, lineNumber, "Global variable \"" + name + "\" refers to itself");
        variables_.push_back({name, value});
        return true;
    }
    for (std::string& token : tokens) {
        if (substitute(token)) continue;
        // A field that names no defined variable would be read as a tag or a number with the
        // name still in it.
        if (looksLikeVariable(token))
            particleLineFatal(path_, lineNumber, "Undefined global variable \"" + token + "\"");
    }
    return false;
}

bool ParticleTemplateParser::parse(int lineNumber, std::vector<std::string>& tokens) {
    // Lines that do not open with a brace pass through when no template is open; otherwise they
    // are kept as they stand, with global variables already substituted by the caller, until the
    // end marker.
    if (tokens.empty() || !startsWith(tokens[0], "{")) {
        if (!hasTemplate()) return true;
        storedLines.push_back(tokens);
        return false;
    }
    // The marker starts with "{" too, so it must be recognised before the braces are stripped, or
    // it would be taken for a row of values.
    if (tokens[0] == templateEndMarker) {
        if (!hasTemplate())
            DatasetFile::failAt(
                "No template variables defined but template ended in line " + std::to_string(lineNumber),
                kTemplatePlace);
        return true;
    }
    // "{ ?a ?b }" and "{?a ?b}" both come out as the two tokens ?a and ?b.
    const std::string emptyMessage = "Empty template data found in line " + std::to_string(lineNumber);
    // The braces may stand alone or be glued to the first and last values.
    if (tokens[0] == "{")
        tokens.erase(tokens.begin());
    else
        eraseFirstChar(tokens[0]);
    // A lone "{" leaves no tokens, and back() below needs at least one.
    if (tokens.empty()) DatasetFile::failAt(emptyMessage, kTemplatePlace);
    if (startsWith(tokens.back(), "}"))
        tokens.pop_back();
    else if (!tokens.back().empty() && tokens.back().back() == '}')
        eraseLastChar(tokens.back());
    // Checked again because "{ }" and "{}" become empty only once the closing brace is gone.
    if (tokens.empty()) DatasetFile::failAt(emptyMessage, kTemplatePlace);

    // The first brace line of a block names the variables; later ones are rows of values.
    if (!hasTemplate()) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (!startsWith(tokens[i], kTemplatePrefix))
                DatasetFile::failAt(
                    "Template variable \"" + tokens[i] + "\" missing prefix: " + kTemplatePrefix,
                    kTemplatePlace);
            // Variables are replaced in list order, so with ?a listed before ?ab and given 5, a
            // field "?ab" would turn into "5b". Listing ?ab first avoids that.
            for (size_t j = i + 1; j < tokens.size(); ++j) {
                if (tokens[j] == tokens[i])
                    DatasetFile::failAt("Template variable \"" + tokens[i] + "\" is listed twice",
                                        kTemplatePlace);
                if (tokens[j].find(tokens[i]) != std::string::npos)
                    DatasetFile::failAt("Template variable \"" + tokens[i] +
                                            "\" is a subset of a later variable \"" + tokens[j] +
                                            "\"--the longer variable must be listed first",
                                        kTemplatePlace);
            }
        }
        // The list is not empty here, so this assignment is what makes hasTemplate() true and
        // opens the block.
        variables = tokens;
        return false;
    }
    // expandRows reads row[v] for each variable, so a shorter row would be read past its end. The
    // variable line of a next template also arrives here while the earlier one is open.
    if (tokens.size() != variables.size())
        DatasetFile::failAt("Particle template data on line " + std::to_string(lineNumber) +
                                " does not provide matching number of values (" +
                                std::to_string(variables.size()) +
                                ") (or you may have forgotten to close an earlier template)",
                            kTemplatePlace);
    // Rows may stand before or after the stored lines, because nothing is expanded until the end
    // marker.
    rows.push_back(tokens);
    return false;
}

std::vector<ParticleTemplateParser::ExpandedLine> ParticleTemplateParser::takeCopies(const char* place,
                                                                                     int markerLine,
                                                                                     size_t& perRow) {
    // firstVariable() below reads the front of the list, which must not be empty.
    if (!hasTemplate()) DatasetFile::failAt("No stored template data to build from", place);
    if (rows.empty()) {
        logWarning(
            datasetMessage("Template variables defined (beginning with \"" + firstVariable() +
                           "\"), but no templates were created from them--creating unmodified particles "
                           "instead"),
            place);
        rows.push_back(variables);  // each variable replaced by itself: the lines unchanged
    }
    std::vector<ExpandedLine> lines = expandRows(markerLine);
    // Must be read before clearTemplate() empties storedLines; the caller uses it to tell where
    // each copy begins.
    perRow = storedLines.size();
    clearTemplate();
    return lines;
}

void ParticleTemplateParser::checkClosed(const char* place) const {
    // takeCopies empties the variables, so a list still filled at the end of the file means stored
    // lines that never became records.
    if (hasTemplate())
        DatasetFile::failAt("Particle template beginning with variable \"" + firstVariable() +
                                "\" not closed properly (expected a \"" + templateEndMarker +
                                "\" after templated particles)",
                            place);
}

std::vector<ParticleTemplateParser::ExpandedLine> ParticleTemplateParser::expandRows(int markerLine) const {
    std::vector<ExpandedLine> out;
    const int base = markerLine - static_cast<int>(storedLines.size());
    // Copies come out whole, one row after another: two rows of three lines give six, with a new
    // copy at indexes 0 and 3.
    for (const auto& row : rows) {
        for (size_t k = 0; k < storedLines.size(); ++k) {
            ExpandedLine line{storedLines[k], base + static_cast<int>(k)};
            // The variables run in turn over the same token, so "?a?b" with 5 and 7 becomes "57",
            // and a later variable also acts on text an earlier one put in.
            for (std::string& token : line.tokens)
                for (size_t v = 0; v < variables.size(); ++v) replaceFirst(token, variables[v], row[v]);
            out.push_back(std::move(line));
        }
    }
    return out;
}

// All three lists go together: rows or lines left behind would be mixed into the next block.
void ParticleTemplateParser::clearTemplate() {
    variables.clear();
    rows.clear();
    storedLines.clear();
}
