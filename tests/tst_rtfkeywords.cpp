#include "RtfKeywords.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

namespace {

using Keyword = RtfKeywords::Keyword;

// The plain look-up the table stands for.
QHash<QByteArray, Keyword> byName()
{
    QHash<QByteArray, Keyword> names;
    for (const RtfKeywords::Entry &entry : RtfKeywords::entries())
        names.insert(entry.name.toByteArray(), entry.keyword);
    return names;
}

} // namespace

class TestRtfKeywords : public QObject
{
    Q_OBJECT

private slots:
    // A second entry of a name would never be found.
    void eachControlWordIsListedOnce()
    {
        QSet<QByteArray> seen;
        for (const RtfKeywords::Entry &entry : RtfKeywords::entries()) {
            QVERIFY2(!seen.contains(entry.name.toByteArray()), entry.name.data());
            seen.insert(entry.name.toByteArray());
        }
    }

    // Every control word, whatever the others in its slot of the table.
    void everyControlWordIsFound()
    {
        for (const RtfKeywords::Entry &entry : RtfKeywords::entries())
            QVERIFY2(RtfKeywords::find(entry.name) == entry.keyword, entry.name.data());
    }

    // Names beside the control words (each one's prefixes, a letter more,
    // in capitals), the empty one and random ones, up to the longest a
    // control word is read with: none is taken for another.
    void otherNamesAreUnknown()
    {
        const QHash<QByteArray, Keyword> names = byName();
        QList<QByteArray> others { QByteArray() };
        for (const QByteArray &name : names.keys()) {
            for (qsizetype length = 1; length < name.size(); ++length)
                others += name.first(length);
            for (char letter = 'a'; letter <= 'z'; ++letter)
                others += name + letter;
            others += name.toUpper();
        }
        QRandomGenerator random(1252);
        for (int i = 0; i < 20000; ++i) {
            QByteArray name;
            const int length = random.bounded(1, 33);
            for (int k = 0; k < length; ++k)
                name += char(random.bounded(2) ? 'a' + random.bounded(26)
                                               : 'A' + random.bounded(26));
            others += name;
        }
        for (const QByteArray &name : std::as_const(others)) {
            QVERIFY2(RtfKeywords::find(name) == names.value(name), name.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestRtfKeywords)
#include "tst_rtfkeywords.moc"
