#pragma once

#include "AppDir.h"
#include "Cp932.h"
#include "EditorColors.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "TestSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A program folder whose settings hold known colors and a tag set, and the
// main window started from it, shown with the editor focused.
class ColoredForm
{
public:
    static constexpr Color kText = TestSettings::kText;
    static constexpr Color kTag = TestSettings::kTag;

    ColoredForm() { AppDir::setOverride(m_programDir.path()); }
    ~ColoredForm() { AppDir::setOverride({}); }

    std::unique_ptr<Form1> start(const QString &tags = u"<>/="_qs)
    {
        return startWith(TestSettings::textColor(tags));
    }

    // The main window started from the settings file settings.
    std::unique_ptr<Form1> startWith(const QByteArray &settings)
    {
        QFile ini(m_programDir.filePath(u"zelk.ini"_qs));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        ini.write(settings);
        ini.close();
        auto form = std::make_unique<Form1>();
        form->show();
        form->RichTextBox1->setFocus();
        return form;
    }

    static QString colors(const Form1 &form)
    {
        return colorPattern(*form.RichTextBox1, kText, kTag);
    }

private:
    QTemporaryDir m_programDir;
};
