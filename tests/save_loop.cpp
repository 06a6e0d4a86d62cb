#include "ProfileFile.h"
#include "RichTextBox.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

// Saves one file over and over until it is killed; tst_killedsave kills it
// at random moments and looks at the file.
//   save_loop document PATH: loads the document, puts "new" for "old" in
//     it and saves it, through the editor's save.
//   save_loop settings PATH: stores [Sys] TmpFileName as a.tmp and b.tmp in
//     turn, through the profile-file writer.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const auto ready = [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    };
    if (kind == u"document") {
        RichTextBox box;
        const DocumentCodec::Encoding encoding = box.LoadFile(path).encoding;
        box.setText(box.Text().replace(u"old"_qs, u"new"_qs));
        ready();
        for (;;)
            box.SaveFile(path, encoding);
    }
    if (kind == u"settings") {
        ready();
        for (;;) {
            if (!ProfileFile::write(path, u"Sys", u"TmpFileName", u"a.tmp")
                || !ProfileFile::write(path, u"Sys", u"TmpFileName", u"b.tmp"))
                return 1;
        }
    }
    return 2;
}
