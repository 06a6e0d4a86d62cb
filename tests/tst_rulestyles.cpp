#include "RuleStyles.h"
#include "TagSet.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// What RuleStyles::write does, a character at a time: each byte of a tag
// character takes the tag style, every other byte the text style.
QByteArray stylesOneByOne(const QByteArray &utf8, const QString &tags, char textStyle,
                          char tagStyle)
{
    const QList<uint> tagCharacters = tags.toUcs4();
    QByteArray styles;
    for (const char32_t ch : QString::fromUtf8(utf8).toUcs4()) {
        const qsizetype bytes = QString::fromUcs4(&ch, 1).toUtf8().size();
        styles += QByteArray(bytes, tagCharacters.contains(ch) ? tagStyle : textStyle);
    }
    return styles;
}

// Tag characters and others that share their first two bytes in UTF-8
// (＜ and ＞ and ｶ; あ and い; é and è; 😀 and 😁), of one to four bytes.
const QString kCharacters = u"<>/=\"' abc\t\n＜＞ｶあい漢éè"_qs;
const QStringList kAstral = { u"😀"_qs, u"😁"_qs };

QString randomCharacters(QRandomGenerator &random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (random.bounded(10) == 0)
            text += kAstral[random.bounded(kAstral.size())];
        else
            text += kCharacters[random.bounded(kCharacters.size())];
    }
    return text;
}

QByteArray written(const RuleStyles &rule, const QByteArray &utf8)
{
    QByteArray styles(utf8.size(), '?');
    rule.write(reinterpret_cast<const uchar *>(utf8.constData()), long(utf8.size()), styles.data());
    return styles;
}

} // namespace

class TestRuleStyles : public QObject
{
    Q_OBJECT

private slots:
    // Every length up to three vectors and more, at four offsets, so that
    // tag characters of every length start and end on each side of a
    // vector's edge and of the text's end.
    void writesAsOneByOne_data()
    {
        QTest::addColumn<QString>("tags");

        QTest::newRow("ascii") << u"<>/="_qs;
        QTest::newRow("ascii and wide") << u"<>＜＞"_qs;
        QTest::newRow("wide only") << u"＜＞"_qs;
        QTest::newRow("two bytes and astral") << u"é😀<"_qs;
        QTest::newRow("none") << QString();
        // More than the vectors compare: a look-up per byte, and every
        // character of several bytes decoded.
        QTest::newRow("seventeen ascii") << u"<>/=\"'abcdefghijk"_qs;
        QTest::newRow("nine prefixes") << u"＜é😀あ漢\u0100\u0800\uFF61\U00020000"_qs;
    }
    void writesAsOneByOne()
    {
        QFETCH(QString, tags);

        const TagSet tagSet(tags);
        for (const auto &[textStyle, tagStyle] : { std::pair<char, char>(0, 1), { 5, 9 } }) {
            const RuleStyles rule(tagSet, textStyle, tagStyle);
            for (quint32 seed = 1; seed <= 20; ++seed) {
                QRandomGenerator random(seed);
                const QString text = randomCharacters(random, 60);
                for (const QString &before : { u""_qs, u"a"_qs, u"ab"_qs, u"abc"_qs }) {
                    for (qsizetype length = 0; length <= text.size(); ++length) {
                        if (length > 0 && text[length - 1].isHighSurrogate())
                            continue;
                        const QByteArray utf8 = (before + text.first(length)).toUtf8();
                        QVERIFY2(written(rule, utf8)
                                     == stylesOneByOne(utf8, tags, textStyle, tagStyle),
                                 qPrintable(u"seed %1, %2 characters after \"%3\", styles %4/%5"_qs
                                                .arg(seed)
                                                .arg(length)
                                                .arg(before)
                                                .arg(int(textStyle))
                                                .arg(int(tagStyle))));
                    }
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRuleStyles)
#include "tst_rulestyles.moc"
