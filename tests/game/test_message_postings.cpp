// Code names message templates by index, and the texts live in the data files: an index the
// files lack, or variables that code and text do not agree on, would only show when the message
// is posted in play. This finds every SHOW_MSG and COMBAT_MSG call in the sources and checks it
// against the shipped templates, and holds the calls to the names of world/message_ids.h: a bare
// number, or a name the header does not tie to its tag, would post another text after a line
// of the data moved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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
#include "support/shipped_content.h"
#include "world/message_ids.h"

namespace {

namespace fs = std::filesystem;

/// A name of world/message_ids.h: which data file and which line of it.
struct MessageName {
    bool combat = false;
    int index = 0;
};
using MessageNames = std::map<std::string, MessageName>;

/// One posting call found in a source file.
struct Posting {
    std::string place;  ///< file:line
    bool combat = false;
    /// Straight onto the strip (showMsgDirect): no variables, no actors, no knowledge check.
    bool direct = false;
    /// The template indices it may post: a literal, a constant of the file, or either branch of
    /// a choice between two of them; empty when the index is computed.
    std::vector<int> indices;
    /// What in the index argument names a template other than by its shared name: a bare number
    /// or a constant of the file's own.
    std::vector<std::string> unnamed;
    /// Shared names of the other data file's templates (an interface name at COMBAT_MSG).
    std::vector<std::string> misnamed;
    std::set<int> variables;  ///< which of %1-%3 the call passes
    std::set<int> actors;     ///< which of actor 1 and 2 the call passes
    bool position = false;    ///< the call passes a position
};

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t\n"));
    text.erase(text.find_last_not_of(" \t\n") + 1);
    return text;
}

bool isEmptyText(const std::string& text) {
    const std::string arg = trimmed(text);
    return arg.empty() || arg == "\"\"" || arg == "{}" || arg == "std::string()" || arg == "nullptr" ||
           arg == "Pos3D()" || arg == "Handle<Entity>()";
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

/// The integer constants a source text defines ("constexpr int kName = 5;"), by name.
std::map<std::string, int> fileConstants(const std::string& text) {
    static const std::regex definition(R"re(\bconst(?:expr)?\s+int\s+(\w+)\s*=\s*(\d+)\s*;)re");
    std::map<std::string, int> constants;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), definition); m != std::sregex_iterator();
         ++m)
        constants[(*m)[1].str()] = std::stoi((*m)[2].str());
    return constants;
}

/// The message names a header text defines ("inline constexpr int kMsgNoTu = 5;").
MessageNames messageNames(const std::string& header) {
    static const std::regex definition(
        R"re(\binline\s+constexpr\s+int\s+(k(Combat)?Msg\w+)\s*=\s*(\d+)\s*;)re");
    MessageNames names;
    for (auto m = std::sregex_iterator(header.begin(), header.end(), definition); m != std::sregex_iterator();
         ++m)
        names[(*m)[1].str()] = {(*m)[2].matched, std::stoi((*m)[3].str())};
    return names;
}

/// The name a template's tag gives it: the tag's words in CamelCase behind kMsg (interface) or
/// kCombatMsg (combat), as the header says.
std::string nameOfTag(const std::string& tag, bool combat) {
    std::string name = combat ? "kCombatMsg" : "kMsg";
    bool wordStart = true;
    for (const char c : tag) {
        if (c == '_') {
            wordStart = true;
            continue;
        }
        name += static_cast<char>(wordStart ? std::toupper(static_cast<unsigned char>(c))
                                            : std::tolower(static_cast<unsigned char>(c)));
        wordStart = false;
    }
    return name;
}

/// Fills in the indices an index argument names: a shared name, a number, a constant of the
/// file, or "c ? x : y" of two of them; none when it is computed. Numbers and the file's own
/// constants go to `unnamed`, names of the other file's templates to `misnamed`.
void resolveIndex(const std::string& argument, const std::map<std::string, int>& constants,
                  const MessageNames& names, Posting& p) {
    const std::string arg = trimmed(argument);
    if (const auto n = names.find(arg); n != names.end()) {
        if (n->second.combat == p.combat)
            p.indices.push_back(n->second.index);
        else
            p.misnamed.push_back(arg);
        return;
    }
    if (isNumber(arg) || constants.count(arg)) {
        p.indices.push_back(isNumber(arg) ? std::stoi(arg) : constants.at(arg));
        p.unnamed.push_back(arg);
        return;
    }
    const size_t ask = arg.find('?');
    const size_t colon = ask == std::string::npos ? ask : arg.find(':', ask);
    if (colon == std::string::npos || arg.find("::") != std::string::npos) return;
    Posting branches = p;
    branches.indices.clear();
    branches.unnamed.clear();
    branches.misnamed.clear();
    for (const std::string& branch : {arg.substr(ask + 1, colon - ask - 1), arg.substr(colon + 1)}) {
        const size_t before = branches.indices.size() + branches.misnamed.size();
        resolveIndex(branch, constants, names, branches);
        // A branch that is itself computed makes the whole choice computed.
        if (branches.indices.size() + branches.misnamed.size() != before + 1) return;
    }
    p.indices = branches.indices;
    p.unnamed = branches.unnamed;
    p.misnamed = branches.misnamed;
}

/// Every posting call of a source text (SHOW_MSG, COMBAT_MSG, showMsgDirect and the message
/// builders; declarations, definitions, and names inside comments or texts excluded).
std::vector<Posting> findPostings(const std::string& source, const std::string& file,
                                  const MessageNames& names = {}) {
    const std::string text = codeOnly(source);
    const std::map<std::string, int> constants = fileConstants(text);
    std::vector<Posting> found;
    for (const char* name : {"SHOW_MSG", "COMBAT_MSG", "showMsgDirect", "showInterfaceMessageDirect",
                             "makeInterfaceMessage", "makeCombatMessage"}) {
        const std::string word = name;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            if (at > 0 && (isWordChar(text[at - 1]) || text[at - 1] == '.')) continue;
            if (at + word.size() < text.size() && isWordChar(text[at + word.size()])) continue;
            size_t open = at + word.size();
            while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
            if (open >= text.size() || text[open] != '(') continue;
            std::vector<std::string> args = callArguments(text, open);
            if (args.empty()) continue;
            const std::string first = trimmed(args[0]);
            // "void SHOW_MSG(int index, ...)": a declaration, not a call.
            if (first.rfind("int ", 0) == 0) continue;
            Posting p;
            p.place =
                file + ":" +
                std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
            p.combat = word == "COMBAT_MSG" || word == "makeCombatMessage";
            // Straight onto the strip, or built without the knowledge check.
            p.direct = word != "SHOW_MSG" && word != "COMBAT_MSG";
            resolveIndex(first, constants, names, p);
            for (size_t k = 1; k <= 3 && k < args.size(); ++k)
                if (!isEmptyText(args[k])) p.variables.insert(static_cast<int>(k));
            for (size_t k = 4; k <= 5 && k < args.size(); ++k)
                if (!isEmptyText(args[k])) p.actors.insert(static_cast<int>(k) - 3);
            p.position = args.size() > 6 && !isEmptyText(args[6]);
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

/// The actors a template's text names: 1 for a "[..]" code, 2 for a "{..}" code.
std::set<int> usedActors(const std::string& text) {
    std::set<int> used;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[' && text.find(']', i) != std::string::npos) used.insert(1);
        if (text[i] == '{' && text.find('}', i) != std::string::npos) used.insert(2);
    }
    return used;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string describe(const std::set<int>& vars, const char* prefix = "%") {
    std::string out;
    for (int v : vars) out += (out.empty() ? "" : ", ") + std::string(prefix) + std::to_string(v);
    return out.empty() ? "none" : out;
}

/// What is wrong with one posting of one template; nothing when it fits. A template that calls
/// post with different variables (`varies`) may use only those every call passes; otherwise it
/// uses exactly the call's.
std::vector<std::string> postingFaults(const Posting& p, int index, bool varies = false) {
    const auto& templates = p.combat ? combatMessages : interfaceMessages;
    const std::string what =
        std::string(p.combat ? "combat" : "interface") + " message " + std::to_string(index);
    if (index < 0 || static_cast<size_t>(index) >= templates.size())
        return {p.place + " posts " + what + ", which the data lacks"};
    const MessageTemplate& t = *templates[static_cast<size_t>(index)];
    std::vector<std::string> faults;
    const std::set<int> used = usedVariables(t.text);
    const bool given = std::includes(p.variables.begin(), p.variables.end(), used.begin(), used.end());
    if (varies ? !given : used != p.variables)
        faults.push_back(p.place + ": " + what + " uses " + describe(used) + " but the code passes " +
                         describe(p.variables));
    const std::set<int> actors = usedActors(t.text);
    if (!std::includes(p.actors.begin(), p.actors.end(), actors.begin(), actors.end()))
        faults.push_back(p.place + ": " + what + " names " + describe(actors, "actor ") +
                         " but the code passes " + describe(p.actors, "actor "));
    // Posted through the knowledge check, a rule without what it needs shows nothing.
    const bool needsActor = t.knowledge == MSG_KNOWLEDGE_PLAYER || t.knowledge == MSG_KNOWLEDGE_ACTION;
    if (!p.direct && needsActor && !p.actors.count(1))
        faults.push_back(p.place + ": " + what + " (" + t.tag +
                         ") is told only about a unit, but the code passes no actor 1: it would never show");
    if (!p.direct && t.knowledge == MSG_KNOWLEDGE_POS && !p.position)
        faults.push_back(p.place + ": " + what + " (" + t.tag +
                         ") is told only at a seen position, but the code passes none: it would never show");
    return faults;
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
    EXPECT_EQ(p[0].indices, std::vector<int>{109});
    EXPECT_EQ(p[0].variables, (std::set<int>{1, 2}));
    EXPECT_TRUE(p[1].combat);
    EXPECT_EQ(p[1].variables, (std::set<int>{1, 2}));
    EXPECT_TRUE(p[2].indices.empty());
    EXPECT_TRUE(p[2].variables.empty());
    EXPECT_EQ(p[3].indices, std::vector<int>{7});
    EXPECT_EQ(p[3].place, "x.cpp:7");
    EXPECT_EQ(p[3].variables, (std::set<int>{1, 2}));
    EXPECT_EQ(usedVariables("%1 hands %3 to @2"), (std::set<int>{1, 3}));
    EXPECT_EQ(usedActors("[na] hands {p} rifle over"), (std::set<int>{1, 2}));
}

// The calls the game's code uses besides literal indices: a constant of the file, a choice of
// two, the strip's direct call, actors and a position.
TEST(MessagePostingScanner, ResolvesConstantsChoicesActorsAndDirectCalls) {
    const std::string source =
        "constexpr int kMsgSaved = 128;\n"
        "static const int kBurn = 12;\n"
        "showMsgDirect(kMsgSaved);\n"
        "SHOW_MSG(kneels ? 11 : 10, \"\", \"\", \"\", &actor);\n"
        "COMBAT_MSG(kBurn + severity, \"\", \"\", \"\", this);\n"
        "COMBAT_MSG(kBurn, name, \"\", \"\", nullptr, nullptr, pos);\n"
        "h.showMsgDirect = [](int index) { battleHooks.showMsgDirect(index); };\n"
        "add(makeCombatMessage(0), false);\n";
    const std::vector<Posting> p = findPostings(source, "y.cpp");
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].indices, std::vector<int>{128});
    EXPECT_TRUE(p[0].direct);
    EXPECT_EQ(p[1].indices, (std::vector<int>{11, 10}));
    EXPECT_EQ(p[1].actors, std::set<int>{1});
    EXPECT_TRUE(p[2].indices.empty());
    EXPECT_EQ(p[3].indices, std::vector<int>{12});
    EXPECT_TRUE(p[3].actors.empty());
    EXPECT_TRUE(p[3].position);
    EXPECT_EQ(p[4].indices, std::vector<int>{0});
    EXPECT_TRUE(p[4].combat && p[4].direct);
}

// Calls name their templates through the shared header; a number or a constant of the file's
// own is reported, and so is a name of the other data file's templates.
TEST(MessagePostingScanner, ResolvesSharedNamesAndReportsTheRest) {
    const MessageNames names = {{"kMsgGameSaved", {false, 128}}, {"kCombatMsgDies", {true, 78}}};
    struct Case {
        const char* source;
        std::vector<int> indices;
        std::vector<std::string> unnamed;
        std::vector<std::string> misnamed;
    };
    const Case cases[] = {
        {"showMsgDirect(kMsgGameSaved);", {128}, {}, {}},
        {"COMBAT_MSG(kCombatMsgDies, \"\", \"\", \"\", this);", {78}, {}, {}},
        {"SHOW_MSG(128);", {128}, {"128"}, {}},
        {"constexpr int kMine = 128;\nshowMsgDirect(kMine);", {128}, {"kMine"}, {}},
        {"SHOW_MSG(up ? kMsgGameSaved : 5);", {128, 5}, {"5"}, {}},
        {"COMBAT_MSG(kMsgGameSaved);", {}, {}, {"kMsgGameSaved"}},
        {"SHOW_MSG(up ? kCombatMsgDies : kMsgGameSaved);", {128}, {}, {"kCombatMsgDies"}},
        {"COMBAT_MSG(kCombatMsgDies + cause);", {}, {}, {}},
        {"SHOW_MSG(up ? kMsgGameSaved : base + 1);", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::vector<Posting> p = findPostings(c.source, "n.cpp", names);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].indices, c.indices);
        EXPECT_EQ(p[0].unnamed, c.unnamed);
        EXPECT_EQ(p[0].misnamed, c.misnamed);
    }
}

// Each mismatch between a call and its template, on a few templates of our own.
TEST(MessagePostingFaults, NameEveryMismatchOfTemplateAndCall) {
    interfaceMessages.clear();
    const std::pair<int, const char*> templates[] = {{MSG_KNOWLEDGE_GLOBAL, "Saved %1."},
                                                     {MSG_KNOWLEDGE_PLAYER, "[na] kneels."},
                                                     {MSG_KNOWLEDGE_POS, "Something breaks."},
                                                     {MSG_KNOWLEDGE_GLOBAL, "[na] hands {na} the %1."}};
    for (const auto& [knowledge, text] : templates)
        interfaceMessages.push_back(std::make_unique<MessageTemplate>(
            static_cast<int>(interfaceMessages.size()), "T" + std::to_string(interfaceMessages.size()),
            knowledge, nullptr, text));
    struct Case {
        const char* call;
        const char* fault;    ///< "" for none
        bool varies = false;  ///< other calls post the template with other variables
    };
    const Case cases[] = {
        {"SHOW_MSG(0, name);", ""},
        {"SHOW_MSG(0, name, more);", "", true},
        {"SHOW_MSG(0);", "interface message 0 uses %1 but the code passes none", true},
        {"SHOW_MSG(0);", "interface message 0 uses %1 but the code passes none"},
        {"SHOW_MSG(0, a, b);", "uses %1 but the code passes %1, %2"},
        {"SHOW_MSG(4, a);", "posts interface message 4, which the data lacks"},
        {"SHOW_MSG(1, \"\", \"\", \"\", &unit);", ""},
        {"SHOW_MSG(1);", "interface message 1 names actor 1 but the code passes none"},
        {"SHOW_MSG(1);", "(T1) is told only about a unit, but the code passes no actor 1"},
        {"showMsgDirect(1);", "names actor 1 but the code passes none"},
        {"SHOW_MSG(2);", "(T2) is told only at a seen position, but the code passes none"},
        {"SHOW_MSG(2, \"\", \"\", \"\", nullptr, nullptr, at);", ""},
        {"SHOW_MSG(3, item, \"\", \"\", giver);", "names actor 1, actor 2 but the code passes actor 1"},
        {"SHOW_MSG(3, item, \"\", \"\", giver, taker);", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::vector<Posting> p = findPostings(c.call, "z.cpp");
        ASSERT_EQ(p.size(), 1u);
        ASSERT_EQ(p[0].indices.size(), 1u);
        std::string faults;
        for (const std::string& f : postingFaults(p[0], p[0].indices[0], c.varies)) faults += f + "\n";
        if (*c.fault == 0) {
            EXPECT_EQ(faults, "");
        } else {
            EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
        }
    }
    interfaceMessages.clear();
}

class ShippedMessages : public ShippedContentTest {};

MessageNames shippedMessageNames() {
    return messageNames(readFile(fs::path(VANGUARD_SOURCE_DIR) / "src/world/message_ids.h"));
}

// A name must not drift from its template: each one is the name of the tag on its line, and
// every template but the spare lines has its name.
TEST_F(ShippedMessages, EveryMessageNameIsTheNameOfTheTagOnItsLine) {
    const MessageNames names = shippedMessageNames();
    // The header read here is the one the code compiles.
    EXPECT_EQ(names.at("kMsgNoTu").index, kMsgNoTu);
    EXPECT_EQ(names.at("kCombatMsgDies").index, kCombatMsgDies);
    EXPECT_EQ(names.at("kMsgLoadNoSave").index, kMsgLoadNoSave);
    // The file must hold every message the code posts by name: the minimum a message file is
    // held to is one past the last name (it stood at 136 while the names ran to 141).
    int lastInterface = -1;
    for (const auto& [name, at] : names)
        if (!at.combat) lastInterface = std::max(lastInterface, at.index);
    EXPECT_EQ(kInterfaceMessageMinimum, lastInterface + 1);
    for (const auto& [name, at] : names) {
        SCOPED_TRACE(name);
        const auto& templates = at.combat ? combatMessages : interfaceMessages;
        const size_t count = at.combat ? static_cast<size_t>(kCombatMessageCount) : templates.size();
        ASSERT_LT(static_cast<size_t>(at.index), count) << "no such line";
        EXPECT_EQ(nameOfTag(templates[static_cast<size_t>(at.index)]->tag, at.combat), name);
    }
    for (const bool combat : {false, true}) {
        const auto& templates = combat ? combatMessages : interfaceMessages;
        const size_t count = combat ? static_cast<size_t>(kCombatMessageCount) : templates.size();
        for (size_t i = 0; i < count; ++i) {
            const std::string& tag = templates[i]->tag;
            if (tag.rfind("SPARE_", 0) == 0) continue;
            const auto n = names.find(nameOfTag(tag, combat));
            EXPECT_TRUE(n != names.end() && n->second.index == static_cast<int>(i) &&
                        n->second.combat == combat)
                << (combat ? "combat" : "interface") << " template " << i << " (" << tag << ") has no name";
        }
    }
}

TEST_F(ShippedMessages, EveryPostedTemplateExistsAndAgreesOnItsVariablesActorsAndKnowledge) {
    ASSERT_GE(interfaceMessages.size(), static_cast<size_t>(kInterfaceMessageMinimum));
    ASSERT_GE(combatMessages.size(), static_cast<size_t>(kCombatMessageCount));
    const MessageNames names = shippedMessageNames();
    std::vector<Posting> postings;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VANGUARD_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string rel = fs::relative(entry.path(), VANGUARD_SOURCE_DIR).string();
        for (Posting& p : findPostings(readFile(entry.path()), rel, names)) postings.push_back(p);
    }
    if (postings.empty()) GTEST_SKIP() << "no SHOW_MSG or COMBAT_MSG call in src/ yet: nothing to check";
    // The variable sets each template is posted with.
    std::map<std::pair<bool, int>, std::set<std::set<int>>> variableSets;
    for (const Posting& p : postings)
        for (int index : p.indices) variableSets[{p.combat, index}].insert(p.variables);
    int checked = 0;
    for (const Posting& p : postings) {
        for (const std::string& what : p.unnamed)
            ADD_FAILURE() << p.place << " posts a message by " << what
                          << ": name it by its tag from world/message_ids.h";
        for (const std::string& name : p.misnamed)
            ADD_FAILURE() << p.place << " posts " << name << " as "
                          << (p.combat ? "a combat" : "an interface")
                          << " message: the name is of the other data file";
        // A computed index is checked at run time (ERROR, nothing shown).
        for (int index : p.indices) {
            ++checked;
            const bool varies = variableSets[{p.combat, index}].size() > 1;
            for (const std::string& fault : postingFaults(p, index, varies)) ADD_FAILURE() << fault;
        }
    }
    // The save and load messages go straight onto the strip, named through the shared header.
    std::set<int> saveLoad;
    for (const Posting& p : postings)
        if (p.place.rfind("src/game/gm_save.cpp:", 0) == 0)
            saveLoad.insert(p.indices.begin(), p.indices.end());
    EXPECT_EQ(saveLoad, (std::set<int>{104, 127, 128, 129, 130, 141}));
    std::cout << postings.size() << " posting calls, " << checked << " template postings checked\n";
}
