#pragma once

#include "Color.h"
#include "RichTextFont.h"

#include <QString>

// The settings as zelk uses them: each key's stored value when it converts
// and can be used, else the prepared value compiled into the program, so a
// missing, hand-broken or junk-filled settings file still gives the
// prepared font, colors and tag characters.
class StoredSettings
{
public:
    // Name (a font of this system), size and the four styles, each on its own.
    static RichTextFont font();
    static Color textColor();
    static Color tagColor();
    static Color backColor();
    // Empty when the file says "Tags=": nothing is a tag character then. The
    // prepared set only where the key is missing or the file unreadable.
    static QString tags();
    static QString filter();
    static QString tmpFileName();
    // The file last chosen in the open dialog; empty when none was.
    static QString fileName();

    // What keeps the settings file from being read or kept, in Japanese
    // sentences for the user; empty when nothing does.
    static QString problem();
};
