#include "SamplePage.h"

#include "AppError.h"
#include "Cp932.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>

namespace {

const QStringList kSentences = {
    u"日本語の文章を書いています。"_qs,
    u"ひらがなとカタカナ、そして漢字がまざった文です。"_qs,
    u"今日はとてもいい天気ですね。"_qs,
    u"東京都千代田区丸の内一丁目二番三号"_qs,
    u"お問い合わせは下のフォームからどうぞ。"_qs,
    u"新しい製品のご案内をお送りします。"_qs,
    u"会議は午後三時から第二会議室で行います。"_qs,
    u"ホームページを更新しました。"_qs,
    u"ｶﾀｶﾅの半角文字も使われます。"_qs,
    u"価格は税込みで千二百円です。"_qs,
    u"Web ページの作成と HTML の編集"_qs,
    u"Release notes, version 2.1"_qs,
};

const QStringList kEntities = {
    u"&amp;"_qs, u"&lt;"_qs, u"&gt;"_qs, u"&nbsp;"_qs, u"&copy;"_qs, u"&quot;"_qs, u"&#12354;"_qs,
};

const QString kHead
    = u"<!DOCTYPE html>\r\n<html lang=\"ja\">\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
      "<title>製品のご案内</title>\r\n"
      "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\">\r\n"
      "</head>\r\n<body>\r\n"_qs;
const QString kTail = u"</body>\r\n</html>\r\n"_qs;

class PageWriter
{
public:
    QString block()
    {
        switch (m_random.bounded(8)) {
        case 0:
            return u"<h2 id=\"section%1\">%2</h2>\r\n"_qs.arg(number(), sentence());
        case 1:
            return u"<p class=\"lead\">%1%2%3<a href=\"page%4.html#top\" title=\"%5\">%6</a>%7</p>\r\n"_qs
                .arg(sentence(), entity(), sentence(), number(), sentence(), sentence(), entity());
        case 2:
            return u"<img src=\"images/photo%1.jpg\" width=\"320\" height=\"240\" alt=\"%2\"><br>\r\n"_qs
                .arg(number(), sentence());
        case 3:
            return u"<ul>\r\n<li>%1</li>\r\n<li><b>%2</b>%3</li>\r\n<li>%4</li>\r\n</ul>\r\n"_qs
                .arg(sentence(), sentence(), entity(), sentence());
        case 4:
            return u"<table border=\"1\" cellpadding=\"4\">\r\n<tr><th>%1</th><td align=\"right\">%2円</td></tr>\r\n</table>\r\n"_qs
                .arg(sentence(), number());
        case 5:
            return u"<div style=\"color: #336699; margin: 0 auto;\"><span class='note'>%1</span>%2</div>\r\n"_qs
                .arg(sentence(), sentence());
        case 6:
            return u"<!-- %1 -->\r\n"_qs.arg(sentence());
        default:
            return u"<form action=\"/cgi-bin/mail.cgi\" method=\"post\"><input type=\"text\" name=\"q%1\" value=\"%2\"></form>\r\n"_qs
                .arg(number(), sentence());
        }
    }

private:
    QString sentence() { return kSentences.at(m_random.bounded(kSentences.size())); }
    QString entity() { return kEntities.at(m_random.bounded(kEntities.size())); }
    QString number() { return QString::number(m_random.bounded(10000)); }

    QRandomGenerator m_random { 932 };
};

} // namespace

QString SamplePage::make(qsizetype cp932Bytes)
{
    PageWriter writer;
    QString page = kHead;
    // Every character of the page fits code page 932, so its size adds up block by block.
    qsizetype bytes = Cp932::encode(kHead).size() + Cp932::encode(kTail).size();
    while (bytes < cp932Bytes) {
        const QString block = writer.block();
        bytes += Cp932::encode(block).size();
        page += block;
    }
    return page + kTail;
}

qint64 SamplePage::write(const QString &text, const QString &path)
{
    const QByteArray bytes = Cp932::encode(text);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw AppError::fromFile(file, errno, path, AppError::FileAccess::Write,
                                 QStringLiteral("SamplePage"));
    return bytes.size();
}
