#pragma once
// The game's whole table of key and mouse bindings, ids 5 to 166 in input domains 0 to 14.

#include <vector>

#include "engine/command.h"

/// The bindings in table order (by domain, within a domain by id); each binding's domain is
/// its id's (commandDomain).
const std::vector<CommandBinding>& gameCommandBindings();

/// Adds domains 1 to 14 after the root's domain 0 and every binding of the table to its domain;
/// domain 1 is switched on (live from the next input event).
void registerGameCommands(XCommandMgr& manager);
