#pragma once
// The text pipeline every message goes through once, when it is built: the variable texts go in
// for '%1' to '%3', then the two acting units for their codes ('[na]', '[p]', '{no}' ...), then
// the article markers ('@ apple') become "a" or "an" (a plural variable takes none). What cannot
// be resolved stays in the text.

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/handles.h"

class Entity;

/// A variable text of a message; one that is not given leaves its token in the text.
using MsgVar = std::optional<std::string_view>;

/// The whole pipeline: variables 1 to 3, then actor 1 and actor 2 (null handles are skipped),
/// then the articles. Codes inside variable texts are resolved too.
void processMsgText(std::string& text, MsgVar var1 = std::nullopt, MsgVar var2 = std::nullopt,
                    MsgVar var3 = std::nullopt, Handle<Entity> actor1 = {}, Handle<Entity> actor2 = {});
/// Puts the value in for the first '%n' only; an article marker just before it goes when the
/// value reads as a plural.
void modifyMsgWithVar(std::string& text, int n, std::string_view value);
/// Puts in the codes of actor 1 ('[...]', which 0) or actor 2 ('{...}', which 1).
void modifyMsgWithActor(std::string& text, Handle<Entity> actor, int which);
/// Turns every '@' marker into the article of the word that follows it.
void parseGrammar(std::string& text);
/// "an"/"An" before a vowel (by the one character), else "a"/"A".
std::string_view indefiniteArticle(char c, bool capitalised);
