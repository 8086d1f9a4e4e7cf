#pragma once
// The engine's start-up: the log's settings and every engine service in a fixed order.

#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/engine.h"

struct EngineSettings {
    int argc = 0;
    char** argv = nullptr;
    std::string resourcePath;  ///< mounted in front of the others when not empty
    int screenWidth = 160, screenHeight = 60;
    int defaultGlyphWidth = 6, defaultGlyphHeight = 12;
    std::string fontFolder = "core/fonts";
    int fontsPerSet = 3;
    std::vector<XFontTypeDesc> fontTypes = {{false, 32, 8}, {true, 32, 8}, {true, 16, 16}};
    bool logStarted = false;
    bool useIcon = true;
    XColor iconColorKey;  ///< black: the icon gets no transparent colour
};

/// Creates every engine service; any failure inside is a FATAL log entry.
void KILN_Init(const EngineSettings& settings);
/// Reads "kiln/icon.png" and gives it to the window (SDL's video must be up); an icon that
/// cannot be read is a WARNING, and the window goes without one.
void importIcon(const EngineSettings& settings);

/// The fatal message box over the root console's last frame: a black band across the screen,
/// the text centred in it in red.
void drawFatalBox(XConsole& root, const std::string& text);

/// The log callback: NOTICE to ERROR entries as the timed status text, a FATAL entry as a red
/// box over the last frame that waits for a key or button and ends the program with code 1.
/// Before the window exists the entry goes to standard error and the program ends at once.
void showFatalScreen(int level);

/// The start-up error screen: the message and "\n\nPress any key to exit" in the fatal box; a
/// key, a button or the window's close request ends the program with code 1. Without a root
/// console the message goes to standard error and the program ends at once with code 1.
[[noreturn]] void showFatalMessage(const std::string& message);
