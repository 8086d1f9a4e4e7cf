// Code names message templates by index, and the texts live in the data files: an index the
// files lack, or variables that code and text do not agree on, would only show when the message
// is posted in play. This finds every SHOW_MSG and COMBAT_MSG call in the sources and checks it
// against the shipped templates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "engine/color.h"
#include "game/dataset_registration.h"
#include "interface/message_data.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

/// One posting call found in a source file.
struct Posting {
    std::string place;  ///< file:line
    bool combat = false;
    int index = -1;           ///< -1: the index is computed, not a literal
    std::set<int> variables;  ///< which of %1-%3 the call passes
};

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t\n"));
    text.erase(text.find_last_not_of(" \t\n") + 1);
    return text;
}

bool isEmptyText(const std::string& text) {
    const std::string arg = trimmed(text);
    return arg.empty() || arg == "\"\"" || arg == "{}" || arg == "std::string()" || arg == "nullptr";
}

/// The arguments of the call whose "(" is at `open`, split at top-level commas; empty when the
/// call does not close.
std::vector<std::string> callArguments(const std::string& text, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    char quote = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\')
                args.back() += text[i++];
            else if (c == quote)
                quote = 0;
            args.back() += c;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') {
            if (depth-- == 0) return args;
        }
        if (c == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return {};
}

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The source with every // and /* */ comment and the inside of every string and character
/// literal blanked out (line breaks and the quotes kept, so line numbers still hold and an
/// argument stays empty or not): a call that was commented out posts nothing, and a name inside
/// a text, as in "SHOW_MSG()" naming a place in a log entry, is no call either.
std::string codeOnly(const std::string& source) {
    std::string text = source;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote || c == '\n') {
                quote = 0;
                continue;
            }
            text[i] = ' ';
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') text[++i] = ' ';
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            for (; i < text.size() && text[i] != '\n'; ++i) text[i] = ' ';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (; i < stop; ++i)
                if (text[i] != '\n') text[i] = ' ';
            --i;
        }
    }
    return text;
}

/// Every SHOW_MSG / COMBAT_MSG call of a source text (declarations, definitions, and names inside
/// comments or texts excluded).
std::vector<Posting> findPostings(const std::string& source, const std::string& file) {
    const std::string text = codeOnly(source);
    std::vector<Posting> found;
    for (const char* name : {"SHOW_MSG", "COMBAT_MSG"}) {
        const std::string word = name;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            if (at > 0 && isWordChar(text[at - 1])) continue;
            size_t open = at + word.size();
            while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
            if (open >= text.size() || text[open] != '(') continue;
            std::vector<std::string> args = callArguments(text, open);
            if (args.empty()) continue;
            const std::string first = trimmed(args[0]);
            // "void SHOW_MSG(int index, ...)": a declaration, not a call.
            if (first.find(' ') != std::string::npos) continue;
            Posting p;
            p.place =
                file + ":" +
                std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
            p.combat = word == "COMBAT_MSG";
            if (isNumber(first)) p.index = std::stoi(first);
            for (size_t k = 1; k <= 3 && k < args.size(); ++k)
                if (!isEmptyText(args[k])) p.variables.insert(static_cast<int>(k));
            found.push_back(p);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Posting& a, const Posting& b) { return a.place < b.place; });
    return found;
}

/// The variables %1-%3 a template's text uses.
std::set<int> usedVariables(const std::string& text) {
    std::set<int> used;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '3') used.insert(text[i + 1] - '0');
    return used;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string describe(const std::set<int>& vars) {
    std::string out;
    for (int v : vars) out += (out.empty() ? "%" : ", %") + std::to_string(v);
    return out.empty() ? "none" : out;
}

}  // namespace

TEST(MessagePostingScanner, FindsCallsIndicesAndVariables) {
    const std::string source =
        "void SHOW_MSG(int index, const std::string& v1 = \"\");\n"
        "SHOW_MSG(109, item->getName(), slotName(a, b), \"\", actor);\n"
        "COMBAT_MSG(105, f(\"x,y\"), ammo, {}, actor, Handle());\n"
        "SHOW_MSG(code, \"\", \"\", \"\");\n"
        "// SHOW_MSG(3, who);\n"
        "/* COMBAT_MSG(4, a, b);\n"
        "   SHOW_MSG(5); */ COMBAT_MSG(7, \"http://x\", '\"'); // SHOW_MSG(6);\n"
        "logError(\"no template | SHOW_MSG()\", \"\\\" COMBAT_MSG(8)\");\n";
    const std::vector<Posting> p = findPostings(source, "x.cpp");
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].place, "x.cpp:2");
    EXPECT_FALSE(p[0].combat);
    EXPECT_EQ(p[0].index, 109);
    EXPECT_EQ(p[0].variables, (std::set<int>{1, 2}));
    EXPECT_TRUE(p[1].combat);
    EXPECT_EQ(p[1].variables, (std::set<int>{1, 2}));
    EXPECT_EQ(p[2].index, -1);
    EXPECT_TRUE(p[2].variables.empty());
    EXPECT_EQ(p[3].index, 7);
    EXPECT_EQ(p[3].place, "x.cpp:7");
    EXPECT_EQ(p[3].variables, (std::set<int>{1, 2}));
    EXPECT_EQ(usedVariables("%1 hands %3 to @2"), (std::set<int>{1, 3}));
}

class ShippedMessages : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        previous_ = fs::current_path();
        fs::current_path(fs::path(VANGUARD_SOURCE_DIR) / "content");
        dataFolder = "data";
        buildNamedColors();
        registerDatasetLoaders();
        DataLoaders::loadDataset();
    }
    void TearDown() override {
        clearDatasetRecords();
        fs::current_path(previous_);
        LogCapture::TearDown();
    }
    fs::path previous_;
};

TEST_F(ShippedMessages, EveryPostedTemplateExistsAndAgreesOnItsVariables) {
    ASSERT_GE(interfaceMessages.size(), static_cast<size_t>(kInterfaceMessageMinimum));
    ASSERT_GE(combatMessages.size(), static_cast<size_t>(kCombatMessageCount));
    std::vector<Posting> postings;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VANGUARD_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string rel = fs::relative(entry.path(), VANGUARD_SOURCE_DIR).string();
        for (Posting& p : findPostings(readFile(entry.path()), rel)) postings.push_back(p);
    }
    if (postings.empty()) GTEST_SKIP() << "no SHOW_MSG or COMBAT_MSG call in src/ yet: nothing to check";
    for (const Posting& p : postings) {
        if (p.index < 0) continue;  // a computed index: checked at run time (ERROR, nothing shown)
        const auto& templates = p.combat ? combatMessages : interfaceMessages;
        const char* kind = p.combat ? "combat" : "interface";
        if (static_cast<size_t>(p.index) >= templates.size()) {
            ADD_FAILURE() << p.place << " posts " << kind << " message " << p.index
                          << ", which the data lacks";
            continue;
        }
        const std::set<int> used = usedVariables(templates[static_cast<size_t>(p.index)]->text);
        EXPECT_EQ(used, p.variables) << p.place << ": " << kind << " message " << p.index << " uses "
                                     << describe(used) << " but the code passes " << describe(p.variables);
    }
    std::cout << postings.size() << " posting calls checked\n";
}
