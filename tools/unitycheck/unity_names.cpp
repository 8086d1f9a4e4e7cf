// Finds the file-local names that two sources of one target define: the unity build compiles up
// to eight of a target's sources as one file, so such a pair breaks the build as soon as a new
// source puts both in one batch, whichever batches they sit in today.
//
//     unity_names MANIFEST
//
// The manifest (written by the configure step) lists each target's sources: a line "T name"
// starts a target, each "S path" line after it is one of its sources (a relative path lies in
// the manifest's folder). The sources are read
// without a compiler: comments, string literals and preprocessor lines are dropped, and the
// declarations at namespace scope are walked by their braces. A name counts when it is
// defined there and another source of the same target could clash with it:
// - anything defined in an anonymous namespace (functions, variables, types, aliases);
// - functions and variables declared `static`, and const or constexpr variables;
// - types defined at namespace scope (a test fixture, a helper struct).
// Overloads within one source are fine; aliases that name the same type in both sources are
// too. Prints each clash with the two places and exits 1 when there is any, 2 on a file it
// cannot read.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    std::string text;
    int line;
};

bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

bool isIdent(const std::string& t) {
    return !t.empty() && isIdentStart(t[0]);
}

/// The source's tokens, without comments, preprocessor lines or the contents of literals (a
/// string becomes one token "\"", a character one "'").
std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    int line = 1;
    bool lineStart = true;
    size_t i = 0;
    const size_t n = s.size();
    auto skipTo = [&](size_t to) {
        for (; i < to && i < n; ++i)
            if (s[i] == '\n') ++line;
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i, lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            skipTo(end == std::string::npos ? n : end + 2);
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive runs to the end of its line, and on past each line ending in a backslash.
            while (i < n && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') ++line, ++i;
                ++i;
            }
            continue;
        }
        lineStart = false;
        // A raw string: R"delim( ... )delim", with an optional encoding prefix before the R.
        if (c == 'R' && i + 1 < n && s[i + 1] == '"' &&
            (i == 0 || !isIdentChar(s[i - 1]) || s[i - 1] == 'u' || s[i - 1] == 'U' || s[i - 1] == 'L' ||
             s[i - 1] == '8')) {
            const size_t open = s.find('(', i + 2);
            const std::string close = ")" + s.substr(i + 2, open - (i + 2)) + "\"";
            const size_t end = open == std::string::npos ? n : s.find(close, open);
            out.push_back({"\"", line});
            skipTo(end == std::string::npos ? n : end + close.size());
            continue;
        }
        if (c == '"' || c == '\'') {
            const int at = line;
            ++i;
            while (i < n && s[i] != c) {
                if (s[i] == '\\')
                    ++i;
                else if (s[i] == '\n')
                    ++line;
                ++i;
            }
            ++i;
            out.push_back({std::string(1, c), at});
            continue;
        }
        if (isIdentStart(c)) {
            const size_t start = i;
            while (i < n && isIdentChar(s[i])) ++i;
            // An encoding prefix belongs to the literal after it.
            if (i < n && (s[i] == '"' || s[i] == '\'')) {
                const std::string p = s.substr(start, i - start);
                if (p == "u8" || p == "u" || p == "U" || p == "L") continue;
            }
            out.push_back({s.substr(start, i - start), line});
            continue;
        }
        if (c >= '0' && c <= '9') {
            // Digits, digit separators, exponents with their signs, suffixes.
            const size_t start = i;
            while (i < n && (isIdentChar(s[i]) || s[i] == '.' || s[i] == '\'' ||
                             ((s[i] == '+' || s[i] == '-') &&
                              (s[i - 1] == 'e' || s[i - 1] == 'E' || s[i - 1] == 'p' || s[i - 1] == 'P'))))
                ++i;
            out.push_back({s.substr(start, i - start), line});
            continue;
        }
        // Only the pairs the walk must not take apart: "::" and comparisons (their "=" is no
        // initialiser).
        static const char* const pairs[] = {"::", "==", "!=", "<=", ">=", "->"};
        bool paired = false;
        for (const char* p : pairs)
            if (s.compare(i, 2, p) == 0) {
                out.push_back({p, line});
                i += 2;
                paired = true;
                break;
            }
        if (!paired) out.push_back({std::string(1, c), line}), ++i;
    }
    return out;
}

/// One file-local definition.
struct Definition {
    std::string key;   ///< namespace path and name
    std::string kind;  ///< "function", "variable", "type" or "alias"
    std::string text;  ///< for an alias, what it names
    std::string file;
    int line;
};

bool isKeyword(const std::string& t) {
    static const std::set<std::string> words = {
        "alignas",      "alignof",   "auto",     "bool",     "char",     "const",   "constexpr",
        "consteval",    "constinit", "decltype", "double",   "float",    "int",     "long",
        "noexcept",     "operator",  "short",    "signed",   "sizeof",   "static",  "unsigned",
        "void",         "volatile",  "return",   "typename", "template", "inline",  "extern",
        "thread_local", "mutable",   "explicit", "virtual",  "final",    "override"};
    return words.count(t) != 0;
}

class Walker {
public:
    Walker(std::vector<Token> tokens, std::string file) : t(std::move(tokens)), file(std::move(file)) {}

    std::vector<Definition> run() {
        size_t i = 0;
        walkScope(i, false, "");
        return found;
    }

private:
    const std::string& at(size_t i) const {
        static const std::string none;
        return i < t.size() ? t[i].text : none;
    }

    /// From an opening bracket to just past its closing one.
    size_t skipBalanced(size_t i) const {
        const std::string open = at(i);
        const std::string close = open == "{" ? "}" : open == "(" ? ")" : open == "[" ? "]" : ">";
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (at(i) == open)
                ++depth;
            else if (at(i) == close && --depth == 0)
                return i + 1;
        }
        return i;
    }

    /// Past a template's parameter list: angles count only outside parentheses.
    size_t skipTemplateParams(size_t i) const {
        int angles = 0;
        for (; i < t.size(); ++i) {
            if (at(i) == "(") {
                i = skipBalanced(i) - 1;
            } else if (at(i) == "<") {
                ++angles;
            } else if (at(i) == ">" && --angles == 0) {
                return i + 1;
            }
        }
        return i;
    }

    size_t skipToSemicolon(size_t i) const {
        for (; i < t.size() && at(i) != ";"; ++i)
            if (at(i) == "{" || at(i) == "(" || at(i) == "[") i = skipBalanced(i) - 1;
        return i + 1;
    }

    void note(const std::string& ns, const std::string& name, const std::string& kind, size_t tok,
              const std::string& text = "") {
        found.push_back({ns + name, kind, text, file, t[tok].line});
    }

    /// Reads declarations until the scope's closing brace (consumed) or the end.
    void walkScope(size_t& i, bool anonymous, const std::string& ns) {
        while (i < t.size()) {
            const std::string& w = at(i);
            if (w == "}") {
                ++i;
                return;
            }
            if (w == ";") {
                ++i;
            } else if (w == "namespace" || (w == "inline" && at(i + 1) == "namespace")) {
                size_t j = i + (w == "inline" ? 2 : 1);
                std::string name;
                while (j < t.size() && at(j) != "{" && at(j) != "=") name += at(j++);
                if (at(j) == "=") {
                    i = skipToSemicolon(j);
                    continue;
                }
                i = j + 1;
                walkScope(i, anonymous || name.empty(), name.empty() ? ns : ns + name + "::");
            } else if (w == "extern" && at(i + 1) == "\"" && at(i + 2) == "{") {
                i += 3;
                walkScope(i, anonymous, ns);
            } else if (w == "using") {
                if (isIdent(at(i + 1)) && at(i + 2) == "=") {
                    const size_t end = skipToSemicolon(i + 3);
                    std::string text;
                    for (size_t k = i + 3; k + 1 < end; ++k) text += at(k) + " ";
                    if (anonymous) note(ns, at(i + 1), "alias", i + 1, text);
                    i = end;
                } else {
                    i = skipToSemicolon(i);
                }
            } else if (w == "static_assert" || w == "typedef") {
                i = skipToSemicolon(i);
            } else {
                i = declaration(i, anonymous, ns);
            }
        }
    }

    /// One declaration at namespace scope: notes its name when it is a file-local definition and
    /// returns the index past it.
    size_t declaration(size_t i, bool anonymous, const std::string& ns) {
        const size_t start = i;
        bool isStatic = false, isConst = false, isExtern = false, isInline = false;
        size_t classKey = 0, firstParen = 0, equals = 0, varEnd = 0;
        bool initList = false;
        for (; i < t.size(); ++i) {
            const std::string& w = at(i);
            if (w == "[" && at(i + 1) == "[") {  // an attribute
                i = skipBalanced(i) - 1;
                continue;
            }
            if (w == "template" && at(i + 1) == "<") {
                i = skipTemplateParams(i + 1) - 1;
                continue;
            }
            if (w == "static") isStatic = true;
            if (w == "const" || w == "constexpr") isConst = true;
            if (w == "extern") isExtern = true;
            if (w == "inline") isInline = true;
            if ((w == "class" || w == "struct" || w == "union" || w == "enum") && !classKey && !firstParen &&
                !equals)
                classKey = i;
            if (w == "=" && !equals && !firstParen) equals = i;
            if (w == ":" && firstParen && !equals) initList = true;
            if (w == "[" && !varEnd && !firstParen && !equals) varEnd = i;
            if (w == "(") {
                if (!firstParen && !equals) firstParen = i;
                i = skipBalanced(i) - 1;
                continue;
            }
            if (w == "[") {
                i = skipBalanced(i) - 1;
                continue;
            }
            if (w == "}") return i;  // stray: the scope's end
            if (w == ";") {
                if (!firstParen && !classKey)
                    noteVariable(start, equals, varEnd, i, anonymous, ns, isStatic, isConst, isExtern,
                                 isInline);
                return i + 1;
            }
            if (w != "{") continue;
            if (classKey && !firstParen && !equals) {
                noteType(classKey, ns);
                i = skipBalanced(i) - 1;
                classKey = 0;
                continue;  // on to the ";" (and any variables after the body)
            }
            if (firstParen && !equals) {
                // In a constructor's initialiser list, "name{...}" initialises a member.
                if (initList && (isIdent(at(i - 1)) || at(i - 1) == ">")) {
                    i = skipBalanced(i) - 1;
                    continue;
                }
                noteFunction(start, firstParen, anonymous, ns, isStatic);
                return skipBalanced(i);
            }
            // A braced initialiser.
            noteVariable(start, equals, varEnd, i, anonymous, ns, isStatic, isConst, isExtern, isInline);
            return skipToSemicolon(skipBalanced(i));
        }
        return i;
    }

    /// The declared name: the identifier before `before`, unless it is qualified, a keyword or
    /// the declaration's first token (a macro's invocation); empty then.
    std::string nameBefore(size_t start, size_t before) const {
        if (before == 0 || before <= start) return "";
        const size_t k = before - 1;
        if (k == start || !isIdent(at(k)) || isKeyword(at(k))) return "";
        if (at(k - 1) == "::" || at(k - 1) == "operator" || at(k - 1) == "~") return "";
        return at(k);
    }

    void noteFunction(size_t start, size_t paren, bool anonymous, const std::string& ns, bool isStatic) {
        const std::string name = nameBefore(start, paren);
        if (!name.empty() && (anonymous || isStatic))
            note(ns, name, "function", paren - 1, parameterTypes(paren));
    }

    /// The types of the parameters in the parentheses that open at `paren`, without their names
    /// and default values: overloads differ here.
    std::string parameterTypes(size_t paren) const {
        const size_t close = skipBalanced(paren) - 1;
        std::string types;
        std::vector<std::string> param;
        auto flush = [&] {
            // A trailing identifier after a type is the parameter's name.
            if (param.size() > 1 && isIdent(param.back()) && !isKeyword(param.back()) &&
                param[param.size() - 2] != "::")
                param.pop_back();
            for (const std::string& p : param) types += p + " ";
            types += ",";
            param.clear();
        };
        int depth = 0;
        bool defaultValue = false;
        for (size_t k = paren + 1; k < close; ++k) {
            const std::string& w = at(k);
            if (w == "(" || w == "<" || w == "[" || w == "{") ++depth;
            if (w == ")" || w == ">" || w == "]" || w == "}") --depth;
            if (depth == 0 && w == ",") {
                flush();
                defaultValue = false;
            } else if (depth == 0 && w == "=") {
                defaultValue = true;
            } else if (!defaultValue) {
                param.push_back(w);
            }
        }
        flush();
        return types;
    }

    void noteVariable(size_t start, size_t equals, size_t bracket, size_t end, bool anonymous,
                      const std::string& ns, bool isStatic, bool isConst, bool isExtern, bool isInline) {
        size_t before = end;
        if (equals && equals < before) before = equals;
        if (bracket && bracket < before) before = bracket;
        const std::string name = nameBefore(start, before);
        if (name.empty() || isExtern || isInline) return;
        if (anonymous || isStatic || isConst) note(ns, name, "variable", before - 1);
    }

    void noteType(size_t key, const std::string& ns) {
        size_t k = key + 1;
        while (at(k) == "class" || at(k) == "struct" || (at(k) == "[" && at(k + 1) == "[")) {
            if (at(k) == "[")
                k = skipBalanced(k);
            else
                ++k;
        }
        if (!isIdent(at(k)) || at(k + 1) == "<" || at(k + 1) == "::") return;  // unnamed, a specialisation
        note(ns, at(k), "type", k);
    }

    std::vector<Token> t;
    std::string file;
    std::vector<Definition> found;
};

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

/// Whether two definitions of one name in two sources break a batch that holds both: overloads
/// (functions whose parameters differ) and aliases of the same type do not.
bool clash(const Definition& a, const Definition& b) {
    if (a.file == b.file) return false;
    if (a.kind != b.kind) return true;
    if (a.kind == "function") return a.text == b.text;
    if (a.kind == "alias") return a.text != b.text;
    return true;
}

/// Prints the clashes among one target's sources; their number.
int checkTarget(const std::string& target, const std::vector<std::string>& sources, const std::string& base,
                bool& unreadable) {
    std::map<std::string, std::vector<Definition>> byKey;
    for (const std::string& path : sources) {
        std::string text;
        if (!readFile(path.front() == '/' ? path : base + path, text)) {
            std::cerr << path << ": cannot be read (target " << target << ")\n";
            unreadable = true;
            continue;
        }
        for (Definition& d : Walker(tokenize(text), path).run()) byKey[d.key].push_back(std::move(d));
    }
    int clashes = 0;
    for (const auto& [key, defs] : byKey) {
        std::vector<const Definition*> involved;
        for (const Definition& a : defs)
            for (const Definition& b : defs)
                if (clash(a, b)) {
                    involved.push_back(&a);
                    break;
                }
        if (involved.empty()) continue;
        std::cout << target << ": '" << key << "' is defined in";
        for (size_t k = 0; k < involved.size(); ++k)
            std::cout << (k == 0                     ? " "
                          : k + 1 == involved.size() ? " and "
                                                     : ", ")
                      << involved[k]->file << ":" << involved[k]->line << " (" << involved[k]->kind << ")";
        std::cout << "\n";
        ++clashes;
    }
    return clashes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: unity_names MANIFEST\n";
        return 2;
    }
    std::ifstream manifest(argv[1]);
    if (!manifest) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 2;
    }
    // A relative source path is read from the manifest's folder.
    const std::string manifestPath = argv[1];
    const size_t slash = manifestPath.rfind('/');
    const std::string base = slash == std::string::npos ? "" : manifestPath.substr(0, slash + 1);
    std::vector<std::pair<std::string, std::vector<std::string>>> targets;
    std::string line;
    int lineNo = 0;
    while (std::getline(manifest, line)) {
        ++lineNo;
        if (line.size() > 2 && line.compare(0, 2, "T ") == 0) {
            targets.push_back({line.substr(2), {}});
        } else if (line.size() > 2 && line.compare(0, 2, "S ") == 0 && !targets.empty()) {
            targets.back().second.push_back(line.substr(2));
        } else if (!line.empty()) {
            std::cerr << argv[1] << ": line " << lineNo << ": expected \"T target\" or \"S source\"\n";
            return 2;
        }
    }
    int clashes = 0, files = 0;
    bool unreadable = false;
    for (const auto& [target, sources] : targets) {
        clashes += checkTarget(target, sources, base, unreadable);
        files += static_cast<int>(sources.size());
    }
    if (unreadable) return 2;
    std::cout << files << " sources of " << targets.size() << " targets: " << clashes
              << (clashes == 1 ? " file-local name" : " file-local names")
              << " defined twice in one target\n";
    return clashes ? 1 : 0;
}
