#include "AppError.h"
#include "AtomicFile.h"
#include "DocumentCodec.h"
#include "DocumentReader.h"
#include "ProfileFile.h"

#include <QUrl>
#include <cstdio>

// Saves one file once, as the editor or the settings writer does;
// tst_killedsave stops it at a chosen point of the save (save_stop) and
// kills it there.
// The file is named by a file: URL, whose escapes carry any bytes of a name.
//   save_once document URL: reads the document, puts "new" for "old" in it
//     and saves it in its encoding, as the editor's save does.
//   save_once settings URL: stores [Sys] TmpFileName as a.tmp through the
//     profile-file writer.
int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const QByteArray kind = argv[1];
    const NativePath path = NativePath::fromLocalUrl(QUrl(QString::fromLatin1(argv[2])));
    try {
        if (kind == "document") {
            const QString source = QStringLiteral("save_once");
            const DocumentReader::Document document = DocumentReader::read(path, source);
            const QByteArray text = QByteArray(document.utf8).replace("old", "new");
            AtomicFile::write(path, DocumentCodec::encode(text, document.encoding, source), source);
            return 0;
        }
        if (kind == "settings")
            return ProfileFile::write(path.display(), u"Sys", u"TmpFileName", u"a.tmp") ? 0 : 1;
    } catch (const AppError &error) {
        std::fputs(qPrintable(error.description()), stderr);
        return 1;
    }
    return 2;
}
