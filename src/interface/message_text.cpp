#include "interface/message_text.h"

#include <cctype>

#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "world/units/entity.h"

namespace {

/// The pronoun of a table for the unit's gender; a gender outside the table reads as none.
std::string_view pronoun(const char* const (&table)[GENDER_TYPE_COUNT], const Entity& unit) {
    const int g = unit.getGender();
    return table[g >= 0 && g < GENDER_TYPE_COUNT ? g : GENDER_NONE];
}

/// Whether a name reads as a plural ("Throwing Knives", "Ravener Claws", "50cal Rounds"): its
/// last word ends in a small "s" after any letter but a, i, o, u or s, so "Nerve Gas", "Axis",
/// "Virus" and "Glass" stay singular, as does a capital "S" ("APDS").
bool readsAsPlural(std::string_view name) {
    const size_t n = name.size();
    if (n < 2 || name[n - 1] != 's') return false;
    const char before = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n - 2])));
    return std::string_view("aious ").find(before) == std::string_view::npos;
}

}  // namespace

void modifyMsgWithVar(std::string& text, int n, std::string_view value) {
    const char token[2] = {'%', static_cast<char>('0' + n)};
    const size_t at = text.find(token, 0, 2);
    if (at == std::string::npos) return;
    text.replace(at, 2, value);
    // A plural name takes no article ("throws Throwing Knives."): its marker and blank go, and at
    // the start of the text the name itself opens the sentence.
    if (at >= 2 && text[at - 2] == '@' && readsAsPlural(value)) {
        text.erase(at - 2, 2);
        if (at == 2 && !text.empty())
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
}

void modifyMsgWithActor(std::string& text, Handle<Entity> actor, int which) {
    const Entity* unit = actor.get();
    if (!unit) {
        logError("Actor does not exist for message \"" + text +
                     "\", should create this message before actor might die",
                 "modifyMsgWithActor()");
        return;
    }
    const char open = which == 0 ? '[' : '{';
    const char close = which == 0 ? ']' : '}';
    for (size_t p = text.find(open); p != std::string::npos;) {
        const size_t q = text.find(close, p + 1);
        if (q == std::string::npos) return;
        std::string_view with;
        bool replace = true;
        switch (text[p + 1]) {
            case 'N':
                with = pronoun(pronounSubjectCap, *unit);
                break;
            case 'O':
                with = pronoun(pronounObjectCap, *unit);
                break;
            case 'P':
                with = pronoun(pronounPossessiveCap, *unit);
                break;
            case 'n':
                // text[q] is the closing character, so p + 2 is always inside the text.
                if (text[p + 2] == 'a')
                    with = unit->getName();
                else if (text[p + 2] == 'o')
                    with = pronoun(pronounSubject, *unit);
                else
                    replace = false;
                break;
            case 'o':
                with = pronoun(pronounObject, *unit);
                break;
            case 'p':
                with = pronoun(pronounPossessive, *unit);
                break;
            case 'r': {
                const RaceData* race = unit->getRace();
                with = race ? std::string_view(race->name) : std::string_view();
                break;
            }
            default:
                logError("Unrecognized actor variable", "modifyMsgWithActor()");
                return;
        }
        if (!replace) {
            p = text.find(open, p + 1);
            continue;
        }
        text.replace(p, q - p + 1, with);
        // A name is data and may hold codes itself: they are not read again, so a name holding
        // its own code cannot grow the text for ever.
        p = text.find(open, p + with.size());
    }
}

std::string_view indefiniteArticle(char c, bool capitalised) {
    switch (c) {
        case 'a':
        case 'e':
        case 'i':
        case 'o':
        case 'u':
        case 'A':
        case 'E':
        case 'I':
        case 'O':
        case 'U':
            return capitalised ? "An" : "an";
        default:
            return capitalised ? "A" : "a";
    }
}

void parseGrammar(std::string& text) {
    for (size_t p = text.find('@'); p != std::string::npos; p = text.find('@', p + 2)) {
        if (p + 2 >= text.size() || text[p + 2] == ' ') {
            logError("Message \"" + text + "\" contains \"@\" not followed by a word", "parseGrammar()");
            return;
        }
        text.replace(p, 1, indefiniteArticle(text[p + 2], p == 0));
    }
}

void processMsgText(std::string& text, MsgVar var1, MsgVar var2, MsgVar var3, Handle<Entity> actor1,
                    Handle<Entity> actor2) {
    const MsgVar vars[3] = {var1, var2, var3};
    for (int n = 1; n <= 3; ++n)
        if (vars[n - 1]) modifyMsgWithVar(text, n, *vars[n - 1]);
    if (actor1.notNull()) modifyMsgWithActor(text, actor1, 0);
    if (actor2.notNull()) modifyMsgWithActor(text, actor2, 1);
    parseGrammar(text);
}
