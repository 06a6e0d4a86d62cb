#include "SetColor.h"

#include "Cp932.h"
#include "RichTextBox.h"
#include "TagSet.h"

namespace {

// The editor reports a character by its code page 932 code, or by its
// Unicode value when code page 932 cannot hold it.
QString characterOfKeyAscii(int KeyAscii)
{
    if (KeyAscii < 0x80)
        return QString(QChar(KeyAscii));
    if (KeyAscii <= 0xFF)
        return Cp932::decode(QByteArray(1, char(KeyAscii)));
    if (KeyAscii <= 0xFFFF && Cp932::isLeadByte(uchar(KeyAscii >> 8))) {
        const char bytes[] = { char(KeyAscii >> 8), char(KeyAscii & 0xFF) };
        return Cp932::decode(QByteArrayView(bytes, 2));
    }
    const char32_t ch = char32_t(KeyAscii);
    return QString::fromUcs4(&ch, 1);
}

} // namespace

void SetColor(RichTextBox &editor, const TagColoring &coloring, int StartPoint, int EndPoint)
{
    const int caret = editor.SelStart();
    if (StartPoint <= EndPoint) {
        const TagSet tags(coloring.textTag);
        editor.restyleRange(StartPoint, EndPoint + 1, [&](char32_t ch) {
            return tags.contains(ch) ? coloring.tagColor : coloring.textColor;
        });
    }
    editor.setSelStart(caret);
}

void RecolorAll(RichTextBox &editor, const TagColoring &coloring)
{
    SetColor(editor, coloring, 0, editor.TextLength());
}

std::optional<Color> KeyPressColor(int KeyAscii, const TagColoring &coloring)
{
    if (KeyAscii < ' ')
        return std::nullopt;
    return coloring.textTag.contains(characterOfKeyAscii(KeyAscii)) ? coloring.tagColor
                                                                    : coloring.textColor;
}
