#include "platform/Cp932.h"
#include "platform/RtfReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

// Reads the RTF our clipboard conversion writes for about 1 MB of page text,
// one run per character, and reports the time it takes.
static QByteArray builderStyleRtf(qsizetype characters)
{
    const QString line = u"<div class=\"note\">本文とtext &amp; more</div>\r\n"_qs;
    const QString tags = u"<>/=\"&;"_qs;
    QByteArray rtf
        = R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fswiss MS Sans Serif;})"
          R"({\f2\fmodern\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}})"
          R"({\colortbl\red0\green0\blue0;\red255\green0\blue0;}\pard)";
    rtf.reserve(characters * 22);
    for (qsizetype i = 0; i < characters; ++i) {
        const QChar ch = line.at(i % line.size());
        if (ch == u'\r') {
            rtf += "\r\\par ";
        } else if (Cp932::byteCount(ch.unicode()) == 2) {
            const quint16 code = Cp932::code(ch.unicode());
            rtf += "\\plain\\f2\\fs23\\cf0 \\'" + QByteArray::number(code >> 8, 16).toUpper()
                + "\\'" + QByteArray::number(code & 0xFF, 16).toUpper();
        } else {
            rtf += tags.contains(ch) ? "\\plain\\f2\\fs23\\cf1 " : "\\plain\\f2\\fs23\\cf0 ";
            rtf += char(ch.unicode());
        }
    }
    rtf += '}';
    return rtf;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray rtf = builderStyleRtf(1'000'000);
    QTextStream out(stdout);
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QList<RtfRun> runs = RtfReader::read(rtf);
        out << "RtfReader::read: " << rtf.size() / 1'000'000.0 << " MB of RTF, " << runs.size()
            << " runs, " << timer.elapsed() << " ms" << Qt::endl;
    }
    return 0;
}
