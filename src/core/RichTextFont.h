#pragma once

#include <QString>

// The editor font as the settings file and the font dialog hold it.
struct RichTextFont
{
    QString Name;
    double Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Strikethrough = false;
    bool Underline = false;
};
