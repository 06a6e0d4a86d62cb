/*
 * Draws a few sample lines into an image that is then thrown away, so that the font and its glyphs
 * are loaded ahead of need. afterFirstPaint() waits for the editor's first paint and then leaves
 * drawSampleText() to the event loop.
 */
#include "FontWarmUp.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <Qsci/qsciscintillabase.h>
#include <algorithm>
#include <iterator>

namespace {

const QString kSampleLines[] = {
    QStringLiteral("<!DOCTYPE html> <a href=\"#\">&amp;</a> 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    QStringLiteral("abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;=?@[\\]^_`{|}~"),
    QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよら"
                   "りるれろわをんがぎぐげござじずぜぞだでどばびぶべぼぱぴぷぺぽゃゅょっ"),
    QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラ"
                   "リルレロワヲンガギグゲゴザジズゼゾダデドバビブベボパピプペポャュョッー"),
    QStringLiteral(
        "、。・「」『』（）！？：日本語の文字を表示する会社人年月時間大小中上下前後新東京本"),
};

} // namespace

void FontWarmUp::afterFirstPaint(QsciScintillaBase &editor, const RichTextFont &font)
{
    // The zero timer lets the paint finish first. Both the connection and the timer have the
    // editor as context, so neither runs once it is gone; font is a reference, read when the timer
    // fires.
    QObject::connect(
        &editor, &QsciScintillaBase::SCN_PAINTED, &editor,
        [&editor, &font] { QTimer::singleShot(0, &editor, [&font] { drawSampleText(font); }); },
        Qt::SingleShotConnection);
}

void FontWarmUp::drawSampleText(const RichTextFont &richTextFont)
{
    QFont font(richTextFont.Name);
    // QFont takes no point size of zero or less; the default size stays then.
    if (richTextFont.Size > 0)
        font.setPointSizeF(richTextFont.Size);
    font.setBold(richTextFont.Bold);
    font.setItalic(richTextFont.Italic);
    const QFontMetrics metrics(font);
    int width = 1;
    for (const QString &line : kSampleLines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Glyphs that would fall outside the image are not drawn at all.
    QImage image(width, metrics.height() * int(std::size(kSampleLines)),
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font);
    int baseline = metrics.ascent();
    for (const QString &line : kSampleLines) {
        painter.drawText(0, baseline, line);
        baseline += metrics.height();
    }
}
