/*
 * Lays out the search dialog and turns its fields into calls on the controller. A search button
 * goes through act, which reads the fields into a SearchRequest, stops at a pattern with an error,
 * stores the texts in their histories, then runs the controller's method and shows the string it
 * returns. The controller also calls in: it opens the dialog with a text to look for, and uses say
 * to show the result of a repeated search.
 */
#include "FindDialog.h"

#include "RichTextBox.h"
#include "SearchController.h"
#include "UserLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The names UserLists keeps the two histories under; the fields are filled from the same names
// that act stores to.
const QString kSearchHistory = u"searchHistory"_qs;
const QString kReplaceHistory = u"replaceHistory"_qs;

QComboBox *historyField(const QString &list, QWidget *parent)
{
    auto *field = new QComboBox(parent);
    field->setEditable(true);
    // The history is ours: Return searches and adds nothing by itself.
    field->setInsertPolicy(QComboBox::NoInsert);
    field->setMinimumContentsLength(28);
    field->addItems(UserLists::read(list));
    // Without this an editable box would start with its first entry as the text.
    field->setCurrentIndex(-1);
    return field;
}

} // namespace

// The widgets are children of the dialog, which deletes them. Their order of creation is also the
// Tab order: the two texts, the options, then the buttons.
FindDialog::FindDialog(SearchController &controller, RichTextBox &editor, QWidget *owner)
    : QDialog(owner)
    , m_controller(controller)
    , m_editor(editor)
    , m_findText(historyField(kSearchHistory, this))
    , m_patternError(new QLabel(this))
    , m_replaceLabel(new QLabel(u"置換後の文字列(&I):"_qs, this))
    , m_replaceText(historyField(kReplaceHistory, this))
    , m_matchCase(new QCheckBox(u"大文字と小文字を区別する(&C)"_qs, this))
    , m_wholeWord(new QCheckBox(u"単語単位で探す(&W)"_qs, this))
    , m_regex(new QCheckBox(u"正規表現(&E)"_qs, this))
    , m_widthInsensitive(new QCheckBox(u"全角と半角を区別しない(&Z)"_qs, this))
    , m_findNext(new QPushButton(u"次を検索(&N)"_qs, this))
    , m_findPrevious(new QPushButton(u"前を検索(&P)"_qs, this))
    , m_markAll(new QPushButton(u"すべて強調表示(&M)"_qs, this))
    , m_replace(new QPushButton(u"置換して次に(&R)"_qs, this))
    , m_replaceAll(new QPushButton(u"すべて置換(&A)"_qs, this))
    , m_close(new QPushButton(u"閉じる"_qs, this))
    , m_message(new QLabel(this))
{
    auto *findLabel = new QLabel(u"検索する文字列(&F):"_qs, this);
    findLabel->setBuddy(m_findText);
    m_replaceLabel->setBuddy(m_replaceText);
    m_patternError->setStyleSheet(u"color: #C00000"_qs);
    m_patternError->hide();

    auto *fields = new QGridLayout;
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findText, 0, 1);
    fields->addWidget(m_patternError, 1, 1);
    fields->addWidget(m_replaceLabel, 2, 0);
    fields->addWidget(m_replaceText, 2, 1);
    auto *options = new QVBoxLayout;
    for (QCheckBox *option : { m_matchCase, m_wholeWord, m_regex, m_widthInsensitive })
        options->addWidget(option);
    fields->addLayout(options, 3, 0, 1, 2);
    fields->addWidget(m_message, 4, 0, 1, 2);
    // Row 5 holds no widget and takes the spare height, so the rows above stay together.
    fields->setRowStretch(5, 1);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button :
         { m_findNext, m_findPrevious, m_markAll, m_replace, m_replaceAll, m_close })
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    // Return presses this button unless another button has the focus.
    m_findNext->setDefault(true);
    // The lambdas take the request from act instead of reading the fields again, so the check, the
    // histories and the action work on the same values.
    connect(m_findNext, &QPushButton::clicked, this,
            [this] { act([this](const SearchRequest &r) { return m_controller.find(r, true); }); });
    connect(m_findPrevious, &QPushButton::clicked, this, [this] {
        act([this](const SearchRequest &r) { return m_controller.find(r, false); });
    });
    connect(m_markAll, &QPushButton::clicked, this,
            [this] { act([this](const SearchRequest &r) { return m_controller.markAll(r); }); });
    connect(m_replace, &QPushButton::clicked, this,
            [this] { act([this](const SearchRequest &r) { return m_controller.replace(r); }); });
    connect(m_replaceAll, &QPushButton::clicked, this,
            [this] { act([this](const SearchRequest &r) { return m_controller.replaceAll(r); }); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Marks of another text would mislead.
    connect(m_findText, &QComboBox::editTextChanged, this, [this] {
        // A new text set by open comes through here too; remember blocks the signal, since the
        // text it puts back is the same.
        m_editor.clearFoundMarks();
        m_patternError->hide();
    });
}

void FindDialog::open(bool replacing, const QString &text)
{
    setWindowTitle(replacing ? u"置換"_qs : u"検索"_qs);
    for (QWidget *part : std::initializer_list<QWidget *> { m_replaceLabel, m_replaceText,
                                                            m_replace, m_replaceAll })
        part->setVisible(replacing);
    // With no text to offer, the one from the last search stays in the field.
    if (!text.isEmpty())
        m_findText->setEditText(text);
    m_message->clear();
    show();
    // The dialog may already be open behind another window, where show alone would change nothing.
    raise();
    activateWindow();
    m_findText->setFocus();
    m_findText->lineEdit()->selectAll();
}

void FindDialog::say(const QString &message)
{
    m_message->setText(message);
}

SearchRequest FindDialog::request() const
{
    SearchOptions options;
    options.matchCase = m_matchCase->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    options.regex = m_regex->isChecked();
    options.widthInsensitive = m_widthInsensitive->isChecked();
    return { m_findText->currentText(), options, m_replaceText->currentText() };
}

void FindDialog::act(const std::function<QString(const SearchRequest &)> &action)
{
    const SearchRequest asked = request();
    // Checked before remember, so a pattern with an error neither enters the history nor reaches
    // the controller.
    if (const std::optional<QString> error = SearchController::patternError(asked)) {
        m_patternError->setText(*error);
        m_patternError->show();
        m_message->clear();
        return;
    }
    m_patternError->hide();
    remember(m_findText, kSearchHistory, asked.pattern);
    // Hidden in find mode, where a replacement left from earlier is not part of the action and is
    // not stored.
    if (m_replaceText->isVisible())
        remember(m_replaceText, kReplaceHistory, asked.replacement);
    // An empty answer also wipes the message of the action before.
    say(action(asked));
}

void FindDialog::remember(QComboBox *field, const QString &list, const QString &value)
{
    // An empty replacement is valid, as it deletes the match, but makes no history entry.
    if (value.isEmpty())
        return;
    UserLists::add(list, value, kHistoryLength);
    // The list as the file has it now, with other windows' entries; the text stays.
    const QSignalBlocker quiet(field);
    // clear() empties the text and addItems may put the first entry there, so the value is set
    // back last. With signals blocked, these passing changes do not clear the marks in the editor.
    field->clear();
    field->addItems(UserLists::read(list));
    field->setEditText(value);
}
